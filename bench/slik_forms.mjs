// The figures of bench/slik_forms.sh (which sets the environment, the demo bank and the kit's test
// page up): FormF01 of a filled SLIK report in the real page beside the data kit's client-mode
// table fed the same rows, and what holds each page's heap. Every figure is printed beside its
// target; nothing fails on a figure.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demoPasswords, mariadb } from '../web/tests/browser/common.mjs';
import { FixtureServer, freePort } from '../web/tests/browser/datakit.mjs';
import { api, fillSlik } from '../web/tests/browser/slik_screens.mjs';
import { benchPage, env, figures, getMedianMs, heapMb, kitTableLoad, markScroller, painted, printTable, quantile, scrollFrames, sleep, timeRowsAndComparison } from './browser_bench.mjs';
import { heapBreakdown, printBreakdown } from './heap_breakdown.mjs';

const SCROLL_FRAMES = 600;
const PREFIX = '202512_0';
const F01 = `${PREFIX}_slik_f01`;

/** The built rovalt on a port of its own, headless, on the bench's databases. */
async function startRovalt(mainDb, sysDb) {
  const db = { host: env('ROVALT_TEST_DB_HOST'), port: Number(env('ROVALT_TEST_DB_PORT')), user: env('ROVALT_TEST_DB_USER'), password: env('ROVALT_TEST_DB_PASSWORD') };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-bench-slik-'));
  const port = await freePort();
  const section = (name) => ({ ...db, name });
  fs.writeFileSync(
    path.join(dir, 'config.json'),
    JSON.stringify({ server: { port, bpr_name: 'PT BPR Bench' }, database_main: section(mainDb), database_sys: section(sysDb), database_ckpn: section('') }),
  );
  const proc = spawn(env('ROVALT_BIN'), [], { cwd: dir, env: { ...process.env, HOME: dir, HEADLESS: 'true' }, stdio: 'ignore' });
  process.once('exit', () => proc.exitCode === null && proc.kill('SIGKILL'));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    const up = await fetch(`${base}/api/health`).then((r) => r.status < 500, () => false);
    if (up) break;
    if (i > 600 || proc.exitCode !== null) throw new Error('rovalt did not start');
    await sleep(100);
  }
  const stop = async () => {
    if (proc.exitCode === null) proc.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { base, stop };
}

/** Signs the demo ADMIN in through the page; the start-up patch may still be giving him his role. */
async function signIn(page, base, password) {
  for (let i = 0; i < 120; i++) {
    await page.goto(`${base}/`);
    await page.getByText('Masuk ke Dashboard').waitFor();
    await page.locator('#login-username').fill('admin');
    await page.locator('#login-password').fill(password);
    await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
    const login = page.waitForResponse((r) => r.url().endsWith('/api/auth/login') && r.request().method() === 'POST');
    await page.getByText('Masuk ke Dashboard').click();
    const token = (await (await login).json().catch(() => null))?.responseData?.[0]?.token;
    const home = await page.waitForFunction(() => location.hash === '#/app', null, { timeout: 20_000 }).then(() => true, () => false);
    if (token && home) {
      await page.waitForLoadState('networkidle');
      return token;
    }
    await sleep(500);
  }
  throw new Error('signing in as ADMIN failed');
}

/** Reports 202511_0 (the comparison's month) and 202512_0, made afresh and filled by the demo bank. */
async function makeReports(base, token) {
  const old = await api(base, token, 'POST', '/raw-query', { query: "SELECT id FROM status_pelaporan WHERE kode_laporan = 'SLIK' AND periode IN ('202511', '202512')" });
  for (const r of old?.responseData ?? []) await api(base, token, 'POST', '/slik/delete-laporan', { id: r.id });
  for (const bulan of ['11', '12']) {
    const made = await api(base, token, 'POST', '/slik/create-laporan', {
      tahun: 2025, bulan, jenis_pelaporan: '0', kode_laporan: 'SLIK', duplikasi_data: 'tidak', dibuat_oleh: 'Bench',
    });
    if (made?.responseCode !== '00') throw new Error(`report 2025-${bulan} was not created: ${JSON.stringify(made)}`);
    fillSlik(`2025${bulan}_0`);
  }
}

async function main() {
  const mainDb = env('ROVALT_BENCH_MAIN_DB');
  const sysDb = env('ROVALT_BENCH_SYS_DB');
  const password = demoPasswords().ADMIN;
  const rovalt = await startRovalt(mainDb, sysDb);
  const kit = new FixtureServer({ mainDb, sysDb, staticDir: env('ROVALT_BENCH_KIT_DIR') });
  let browser;
  const { rows, report } = figures();
  try {
    await kit.start();
    const opened = await benchPage();
    browser = opened.browser;
    const { page, cdp } = opened;

    const token = await signIn(page, rovalt.base, password);
    await makeReports(rovalt.base, token);
    const count = (t) => Number(mariadb(`SELECT COUNT(*) FROM \`${mainDb}_pelaporan\`.\`${t}\``).trim());
    const n = (k) => k.toLocaleString('en-US');
    const cur = count(F01);
    const prev = count('202511_0_slik_f01');
    console.log(`${F01}: ${n(cur)} rows; comparison month 202511_0: ${n(prev)} rows`);

    // FormF01 in the real page: the report list, then the preview opens on F01. The first open
    // loads the preview's code; the second, measured, is what a user sees on each later open.
    const list = page.getByTestId('slik-list-monthly');
    const card = list.getByTestId('report-list-card').filter({ has: page.getByTestId('report-periode').getByText('2025-12', { exact: true }) });
    const preview = page.getByTestId('slik-preview-monthly');
    const form = preview.getByTestId('slik-segment-F01');
    // Timed in the page, from the click to the second frame after the rows (then the
    // comparison's figures) are there, so that nothing of the driver is counted.
    const openF01 = async () => {
      await card.getByRole('button', { name: 'Buka' }).waitFor();
      await painted(page);
      // The list's own "Buka" of December, marked for the timing to click.
      await page.evaluate(() => {
        const card = [...document.querySelectorAll('[data-testid="report-list-card"]')].find((c) => c.querySelector('[data-testid="report-periode"]')?.textContent.trim() === '2025-12');
        [...card.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Buka').setAttribute('data-bench-open', '');
      });
      const times = await timeRowsAndComparison(page, '[data-testid="slik-segment-F01"]', '[data-bench-open]');
      await form.getByRole('button', { name: 'Bandingkan ulang data periode bulan lalu' }).waitFor();
      return times;
    };
    await page.evaluate(() => (location.hash = '/app/slik/proses'));
    await openF01();
    await preview.getByRole('button', { name: 'Kembali', exact: true }).click();
    const shellHeap = await heapMb(cdp);
    const f01Urls = [];
    const noteF01 = (r) => r.url().includes('/api/slik/f01?') && f01Urls.push(r.url());
    page.on('request', noteF01);
    const f01 = await openF01();
    page.off('request', noteF01);
    await form.getByTestId('slik-segment-total').filter({ hasText: new RegExp(`^Total ${cur} `) }).waitFor();
    const f01Heap = await heapMb(cdp);
    if (!(await markScroller(page, '[data-testid="slik-segment-F01"] table'))) throw new Error('FormF01 has no scroll area');
    const f01Scroll = await scrollFrames(page, '[data-bench-scroll]', SCROLL_FRAMES);
    // What holds the heap (after the scroll, so that the snapshot's pause is not in its frames).
    const parts = (c) => heapBreakdown(c).catch((e) => ({ totalMb: NaN, shown: [], failed: String(e) }));
    const f01Parts = await parts(cdp);

    // The data kit's table fed the same rows: its test page over the same table. A first load of
    // one row signs in and loads the table's code; the measured load then follows a hash change
    // in the same document, so that, as for FormF01, only reading and drawing the rows count.
    const { first: kitFirst, baseHeap: kitBaseHeap, heap: kitHeap, urls: kitUrls, token: kitToken } = await kitTableLoad(page, cdp, kit.base, F01, password);
    if (!(await markScroller(page, '[data-testid="data-table"] table'))) throw new Error('the kit table has no scroll area');
    const kitScroll = await scrollFrames(page, '[data-bench-scroll]', SCROLL_FRAMES);
    const kitParts = await parts(cdp);

    // The same reads from Node: how much of each first-rows time is the server's.
    const kitGet = kitUrls.length ? await getMedianMs(kitUrls[kitUrls.length - 1], kitToken) : NaN;
    const f01Get = f01Urls.length ? await getMedianMs(f01Urls[0], token) : NaN;

    const frame = 1000 / 60;
    report('first rows, kit table (fetch included)', kitFirst, 'ms', '-');
    report('first rows, FormF01 (fetch included)', f01.first, 'ms', `≤ ${(1.5 * kitFirst).toFixed(0)} ms (1.5× kit)`);
    report('FormF01 with the comparison drawn', f01.all, 'ms', '-');
    report('GET of the rows from Node, kit fixture (median of 3)', kitGet, 'ms', '-');
    report(`GET of the rows from Node, /api/slik/f01 (median of 3; ${f01Urls.length} reads on opening)`, f01Get, 'ms', '-');
    report('scroll frame p50, kit table', quantile(kitScroll.gaps, 0.5), 'ms', '-');
    report('scroll frame p95, kit table', quantile(kitScroll.gaps, 0.95), 'ms', '-');
    report('scroll frame p50, FormF01', quantile(f01Scroll.gaps, 0.5), 'ms', '-');
    report('scroll frame p95, FormF01', quantile(f01Scroll.gaps, 0.95), 'ms', `≤ ${(1.5 * quantile(kitScroll.gaps, 0.95)).toFixed(1)} ms (1.5× kit)`);
    report('dropped frames, kit table', kitScroll.gaps.filter((g) => g > 1.5 * frame).length, `of ${kitScroll.gaps.length}`, '-');
    report('dropped frames, FormF01', f01Scroll.gaps.filter((g) => g > 1.5 * frame).length, `of ${f01Scroll.gaps.length}`, '-');
    report('JS heap, kit page with its table', kitHeap, 'MB', '-');
    report('JS heap, signed-in page with FormF01', f01Heap, 'MB', '-');
    const kitOwn = kitHeap - kitBaseHeap;
    report('JS heap of the kit table (over its empty page)', kitOwn, 'MB', '-');
    report('JS heap of FormF01 (over the report list)', f01Heap - shellHeap, 'MB', `≤ ${(1.5 * kitOwn).toFixed(1)} MB (1.5× kit)`);
    console.log(`(FormF01 holds its ${n(cur)} rows and the comparison's ${n(prev)} + ${n(cur)}; the kit table its ${n(cur)} rows.)`);
    printTable(rows);
    printBreakdown('signed-in page with FormF01', f01Parts);
    printBreakdown('kit page with its table', kitParts);
  } finally {
    await browser?.close().catch(() => {});
    await kit.stop();
    await rovalt.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
