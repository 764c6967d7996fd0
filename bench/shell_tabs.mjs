// The figures of bench/shell_tabs.sh (which sets the environment and the demo bank up).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { freePort } from '../web/tests/browser/datakit.mjs';
import { alternate, atMost, chromium, env, figures, heapMb, printTable, quantile, reportRounds, sleep } from './browser_bench.mjs';

// Rounds of switches then a fresh mount.
const SWITCHES_A_ROUND = 6;
const MOUNTS = 20;
const IDLE_MS = 10_000;

async function main() {
  const db = { host: env('ROVALT_TEST_DB_HOST'), port: Number(env('ROVALT_TEST_DB_PORT')), user: env('ROVALT_TEST_DB_USER'), password: env('ROVALT_TEST_DB_PASSWORD') };
  const passwords = Object.fromEntries(fs.readFileSync(env('ROVALT_BENCH_PASSWORD_FILE'), 'utf8').trim().split('\n').map((l) => l.trim().split(/\s+/)));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-bench-tabs-'));
  const port = await freePort();
  const section = (name) => ({ ...db, name });
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({
    server: { port, bpr_name: 'PT BPR Bench' },
    database_main: section(env('ROVALT_BENCH_MAIN_DB')),
    database_sys: section(env('ROVALT_BENCH_SYS_DB')),
    database_ckpn: section(''),
  }));
  const proc = spawn(env('ROVALT_BIN'), [], { cwd: dir, env: { ...process.env, HOME: dir, HEADLESS: 'true' }, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  let browser;
  try {
    for (let i = 0; ; i++) {
      const up = await fetch(`${base}/api/health`).then((r) => r.status < 500, () => false);
      if (up) break;
      if (i > 300) throw new Error('rovalt did not start');
      await sleep(100);
    }
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
    const context = await browser.newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID' });
    await context.addInitScript(() => {
      const fillText = CanvasRenderingContext2D.prototype.fillText;
      const fillRect = CanvasRenderingContext2D.prototype.fillRect;
      window.__drawnCaptcha = '';
      CanvasRenderingContext2D.prototype.fillRect = function (x, y, w, h) {
        if (x === 0 && y === 0 && w === this.canvas.width && h === this.canvas.height) window.__drawnCaptcha = '';
        return fillRect.call(this, x, y, w, h);
      };
      CanvasRenderingContext2D.prototype.fillText = function (t, ...r) {
        window.__drawnCaptcha += t;
        return fillText.call(this, t, ...r);
      };
    });
    const page = await context.newPage();
    page.setDefaultTimeout(60_000);
    const cdp = await context.newCDPSession(page);
    const heap = () => heapMb(cdp);

    // The start-up patch gives the administrator his role on a thread of its own.
    for (let i = 0; i < 600; i++) {
      await page.goto(`${base}/`);
      await page.getByText('Masuk ke Dashboard').waitFor();
      await page.locator('#login-username').fill('admin');
      await page.locator('#login-password').fill(passwords.ADMIN);
      await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
      await page.getByText('Masuk ke Dashboard').click();
      const signedIn = await page.waitForFunction(() => location.hash === '#/app', null, { timeout: 20_000 }).then(() => true, () => false);
      if (signedIn) break;
      await sleep(500);
    }
    await page.getByTestId('title-bar').waitFor();
    await page.waitForTimeout(1000);
    const heapOne = await heap();

    const go = (a) => page.evaluate((x) => (location.hash = x), a);
    for (const a of ['/app/pengaturan/menu', '/app/pengaturan/role', '/app/about', '/app/slik/proses', '/app/scv/proses', '/app/pengaturan/user']) {
      await go(a);
      await page.locator(`[data-tab-path="${a}"][aria-selected="true"]`).waitFor();
    }
    await page.getByRole('row').filter({ hasText: 'TELLER01' }).waitFor();
    await page.getByText('7/7 Tab').waitFor();
    await page.waitForTimeout(1000);
    const heapSeven = await heap();

    // Click to the second frame after it, in the page, so nothing of the driver is counted.
    const switchOnce = (target) =>
      page.evaluate(
        (p) =>
          new Promise((resolve) => {
            const tab = document.querySelector(`[data-tab-path="${p}"]`);
            const start = performance.now();
            tab.click();
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start)));
          }),
        target,
      );
    // A round: a few switches between two tabs (ending on the one to be closed), then that screen
    // mounted afresh, its tab closed and opened again until its rows show; the switches' median
    // is the round's figure.
    const switches = [];
    const switchRound = async () => {
      const round = [];
      for (let i = 0; i < SWITCHES_A_ROUND; i++) round.push(await switchOnce(i % 2 === 0 ? '/app/pengaturan/menu' : '/app/pengaturan/user'));
      switches.push(...round);
      return quantile(round, 0.5);
    };
    const mountOnce = async () => {
      await page.locator('[data-tab-path="/app/pengaturan/user"]').getByRole('button', { name: 'Tutup Tab (atau klik tengah mouse)' }).click();
      await page.locator('[data-tab-path="/app/pengaturan/user"]').waitFor({ state: 'detached' });
      return page.evaluate(
        () =>
          new Promise((resolve) => {
            const start = performance.now();
            location.hash = '/app/pengaturan/user';
            const seen = () => [...document.querySelectorAll('[data-tab-view="/app/pengaturan/user"] tr')].some((r) => r.textContent.includes('TELLER01'));
            const poll = () => (seen() ? requestAnimationFrame(() => resolve(performance.now() - start)) : requestAnimationFrame(poll));
            poll();
          }),
      );
    };
    const rounds = await alternate(MOUNTS, switchRound, mountOnce);
    const mounts = rounds.reference;

    // Idle with seven tabs: what changes in the hidden ones, and what blocks the main thread.
    const idle = await page.evaluate(
      (ms) =>
        new Promise((resolve) => {
          const hidden = document.querySelector('main > [hidden]');
          let mutations = 0;
          const observer = new MutationObserver((list) => (mutations += list.length));
          observer.observe(hidden, { subtree: true, childList: true, attributes: true, characterData: true });
          const longTasks = [];
          const tasks = new PerformanceObserver((list) => longTasks.push(...list.getEntries().map((e) => e.duration)));
          tasks.observe({ type: 'longtask' });
          setTimeout(() => {
            observer.disconnect();
            tasks.disconnect();
            resolve({ mutations, longTasks });
          }, ms);
        }),
      IDLE_MS,
    );

    const { rows, report } = figures();
    reportRounds(report, `tab switch (median of ${SWITCHES_A_ROUND} a round) / fresh mount`, rounds, 0.5);
    report(`tab switch, p95 of all ${switches.length}`, quantile(switches, 0.95), 'ms', '-');
    report(`fresh mount, p95 of ${mounts.length}`, quantile(mounts, 0.95), 'ms', '-');
    report(`DOM mutations in hidden tabs, idle ${IDLE_MS / 1000} s with 7 tabs`, idle.mutations, '', atMost(0));
    report(`long tasks, idle ${IDLE_MS / 1000} s with 7 tabs`, idle.longTasks.length, '', atMost(0));
    report('JS heap at one tab', heapOne, 'MiB', '-');
    report('JS heap at seven tabs', heapSeven, 'MiB', '-');
    printTable(rows);
  } finally {
    await browser?.close().catch(() => {});
    proc.kill('SIGTERM');
    await sleep(500);
    if (proc.exitCode === null) proc.kill('SIGKILL');
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
