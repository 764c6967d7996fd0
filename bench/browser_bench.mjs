// Shared parts of the browser benchmarks: Debian's chromium through the page's playwright-core,
// the environment they need, the program started headless on a bench's databases, quantiles,
// the heap after a collection, a scripted scroll's frame intervals, the element that scrolls a
// table, and the printed table of figures.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { captchaRecorder, mariadb, signIn } from '../web/tests/browser/common.mjs';
import { freePort } from '../web/tests/browser/datakit.mjs';

const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'web');
export const { chromium } = createRequire(path.join(web, 'package.json'))('playwright-core');

export const env = (n) => {
  if (!process.env[n]) throw new Error(`${n} is not set`);
  return process.env[n];
};

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * rovalt headless from an empty folder of its own under `work`, on the bench's databases `main`
 * and `sys`, its output appended to `logFile`; resolves once it answers.
 */
export async function startServer(work, main, sys, logFile) {
  const dir = fs.mkdtempSync(path.join(work, 'run-'));
  const port = await freePort();
  const db = (name) => ({ host: env('ROVALT_TEST_DB_HOST'), port: Number(env('ROVALT_TEST_DB_PORT')), name, user: env('ROVALT_TEST_DB_USER'), password: env('ROVALT_TEST_DB_PASSWORD') });
  fs.writeFileSync(path.join(dir, 'config.json'), JSON.stringify({ server: { port, bpr_name: 'PT BPR Uji Beban' }, database_main: db(main), database_sys: db(sys), database_ckpn: db('') }));
  const log = fs.openSync(logFile, 'a');
  const proc = spawn(env('ROVALT_BIN'), [], { cwd: dir, env: { ...process.env, HOME: dir, HEADLESS: 'true' }, stdio: ['ignore', log, log] });
  const base = `http://127.0.0.1:${port}`;
  for (const until = Date.now() + 120_000; Date.now() < until; await sleep(200)) {
    if (proc.exitCode !== null) break;
    try {
      if ((await fetch(`${base}/api/health`)).status < 500) return { base, proc };
    } catch {
      // not listening yet
    }
  }
  throw new Error(`rovalt did not start: ${fs.readFileSync(logFile, 'utf8').slice(-2000)}`);
}

export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
}

/** The page's JS heap in MB, right after a garbage collection. */
export async function heapMb(cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  return (await cdp.send('Runtime.getHeapUsage')).usedSize / 1048576;
}

/** Closes the bench's browser (if it was launched) and stops its rovalt. */
export async function stopBench(browser, proc) {
  await browser?.close().catch(() => {});
  proc.kill('SIGTERM');
}

/**
 * Once rovalt at `base` has made the reporting database of `main`: chromium at 1366×868 (handed
 * to `gotBrowser` at once, for the caller to close), the demo ADMIN signed in through the page,
 * and LAPBUL report 202512_0 created through the API. `again`: a reused bank
 * (ROVALT_BENCH_BANK_WORK) had the report already.
 */
export async function openLapbulReport(base, main, gotBrowser) {
  for (let i = 0; mariadb(`SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='${main}_pelaporan'`).trim() !== '1'; i++) {
    if (i > 600) throw new Error('the reporting database was not created');
    await sleep(200);
  }
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
  gotBrowser(browser);
  const context = await browser.newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID' });
  await context.addInitScript(captchaRecorder);
  const page = await context.newPage();
  page.setDefaultTimeout(120_000);
  await signIn(page, base);
  const created = await page.evaluate(async () => {
    const res = await fetch('/api/lapbul/create-laporan', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ kode_laporan: 'LAPBUL', tahun: '2025', bulan: '12', jenis_pelaporan: '0', nomor_surat: null, dibuat_oleh: 'Administrator', duplikasi_data: 'tidak' }),
    });
    return res.json();
  });
  const again = Boolean(process.env.ROVALT_BENCH_BANK_WORK) && /sudah ada/.test(created.responseMessage ?? '');
  if (created.responseCode !== '00' && !again) throw new Error(`create-laporan: ${JSON.stringify(created)}`);
  return { context, page, again };
}

/** Fills LAPBUL report `prefix` of the bench's bank from its data with the demo generator. */
export function fillLapbul(work, prefix, main, sys) {
  const r = spawnSync(
    env('ROVALT_DEMO_BANK_BIN'),
    ['--fill-lapbul', prefix, '--main-db', main, '--sys-db', sys, '--host', env('ROVALT_TEST_DB_HOST'), '--port', env('ROVALT_TEST_DB_PORT'), '--user', env('ROVALT_TEST_DB_USER'), '--password', env('ROVALT_TEST_DB_PASSWORD')],
    { cwd: work, encoding: 'utf8', timeout: 3_600_000 },
  );
  if (r.status !== 0) throw new Error(`filling ${prefix} failed: ${r.stderr || r.error}`);
}

/**
 * Scrolls the element a fixed step each frame for `frames` frames (at most 20 s, so a slow table
 * still gets its figures) and returns the frame intervals; `window.__longTasks`, when an init
 * script collects long tasks there, gives those seen meanwhile.
 */
export function scrollFrames(page, selector, frames) {
  return page.evaluate(
    ([sel, count]) =>
      new Promise((resolve) => {
        const el = document.querySelector(sel);
        const gaps = [];
        if (window.__longTasks) window.__longTasks.length = 0;
        let last = performance.now();
        const started = last;
        let n = 0;
        const step = () => {
          const now = performance.now();
          gaps.push(now - last);
          last = now;
          el.scrollTop += 120;
          if (++n < count && now - started < 20_000) requestAnimationFrame(step);
          else resolve({ gaps: gaps.slice(1), longTasks: [...(window.__longTasks ?? [])] });
        };
        requestAnimationFrame(step);
      }),
    [selector, frames],
  );
}

/** Marks the nearest scrolling ancestor of `selector` with `data-bench-scroll`; false without one. */
export function markScroller(page, selector) {
  return page.evaluate((sel) => {
    for (const old of document.querySelectorAll('[data-bench-scroll]')) old.removeAttribute('data-bench-scroll');
    let el = document.querySelector(sel);
    while (el && !(el.scrollHeight > el.clientHeight && getComputedStyle(el).overflowY !== 'visible')) el = el.parentElement;
    if (el) el.setAttribute('data-bench-scroll', '');
    return Boolean(el);
  }, selector);
}

/** Resolves after the next two frames: what was rendered is painted. */
export const painted = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

/** Prints figure rows `[name, measured, target]` as aligned columns. */
export function printTable(rows) {
  const w = Math.max(...rows.map((r) => r[0].length));
  const v = Math.max(...rows.map((r) => r[1].length));
  console.log(`${'figure'.padEnd(w)}  ${'measured'.padEnd(v)}  target`);
  for (const [name, value, target] of rows) console.log(`${name.padEnd(w)}  ${value.padEnd(v)}  ${target}`);
}
