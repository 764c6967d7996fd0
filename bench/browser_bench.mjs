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
 * Scrolls the element `step` pixels each frame for `frames` frames (at most 20 s, so a slow table
 * still gets its figures) and returns the frame intervals; `window.__longTasks`, when an init
 * script collects long tasks there, gives those seen meanwhile.
 */
export function scrollFrames(page, selector, frames, step = 120) {
  return page.evaluate(
    ([sel, count, px]) =>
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
          el.scrollTop += px;
          if (++n < count && now - started < 20_000) requestAnimationFrame(step);
          else resolve({ gaps: gaps.slice(1), longTasks: [...(window.__longTasks ?? [])] });
        };
        requestAnimationFrame(step);
      }),
    [selector, frames, step],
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

/**
 * Prints figure rows `[name, measured, target, met]` as aligned columns, each judged target
 * followed by "met" or "missed", then (when some target was judged) the verdict line: how many
 * were met, and "met" only when all were.
 */
export function printTable(rows) {
  const w = Math.max(...rows.map((r) => r[0].length));
  const v = Math.max(...rows.map((r) => r[1].length));
  console.log(`${'figure'.padEnd(w)}  ${'measured'.padEnd(v)}  target`);
  for (const [name, value, target, met] of rows) {
    console.log(`${name.padEnd(w)}  ${value.padEnd(v)}  ${target}${met === undefined ? '' : `: ${met ? 'met' : 'missed'}`}`);
  }
  const judged = rows.filter((r) => r[3] !== undefined);
  const met = judged.filter((r) => r[3]).length;
  // A table whose targets are texts alone has nothing to judge.
  if (judged.length) console.log(`verdict: ${met} of ${judged.length} targets met: ${met === judged.length ? 'met' : 'missed'}`);
}

/**
 * The browser benchmarks' way of comparing the page with its reference, as bench/rounds.h is the
 * drivers': `rounds` rounds (three at least) of `program` then `reference`, each an async call
 * answering its milliseconds, so a warming cache or a busy neighbour falls on both alike.
 */
export async function alternate(rounds, program, reference) {
  const out = { program: [], reference: [] };
  for (let i = 0; i < Math.max(rounds, 3); i++) {
    out.program.push(await program());
    out.reference.push(await reference());
  }
  return out;
}

/**
 * Adds the rounds of `alternate` to the figures: min and median of both, and the ratio of the
 * medians against `target` (shown unjudged when there is none).
 */
export function reportRounds(report, label, r, target, why = '') {
  const n = r.program.length;
  report(`${label}: program, min of ${n}`, Math.min(...r.program), 'ms', '-');
  report(`${label}: program, median of ${n}`, quantile(r.program, 0.5), 'ms', '-');
  report(`${label}: reference, min of ${n}`, Math.min(...r.reference), 'ms', '-');
  report(`${label}: reference, median of ${n}`, quantile(r.reference, 0.5), 'ms', '-');
  report(`${label}: program / reference (medians)`, quantile(r.program, 0.5) / Math.max(quantile(r.reference, 0.5), 1e-9), '×', target == null ? '-' : atMost(target, why));
}

/** A figure's target: at most `bound` (in the figure's unit), `why` saying where it comes from. */
export const atMost = (bound, why = '') => ({ bound, why });

/** The median of three GETs of `url` from Node on `bearer`'s session, in ms: the server's share. */
export async function getMedianMs(url, bearer) {
  const times = [];
  for (let i = 0; i < 3; i++) {
    const t0 = Date.now();
    const res = await fetch(url, { headers: { Authorization: `Bearer ${bearer}` } });
    await res.json();
    times.push(Date.now() - t0);
  }
  return quantile(times, 0.5);
}

/**
 * Clicks `clickSelector` and times, in the page (so that nothing of the driver counts), to the
 * second frame after the form `formSelector` shows its first rows (`first`) and after its month
 * comparison has been computed (`all`).
 */
export function timeRowsAndComparison(page, formSelector, clickSelector) {
  return page.evaluate(
    ([formSelector, clickSelector]) =>
      new Promise((resolve) => {
        const form = () => document.querySelector(formSelector);
        const rowsDrawn = () => form()?.querySelector('tbody tr[data-row-id]');
        // The bar stands idle before its rows arrive: done is its spinner seen and gone again.
        let spun = false;
        const compared = () => {
          const spinning = Boolean(form()?.querySelector('[data-testid="compare-spinner"]'));
          spun ||= spinning;
          return spun && !spinning;
        };
        const t0 = performance.now();
        const out = {};
        const frames = (then) => requestAnimationFrame(() => requestAnimationFrame(() => then(performance.now() - t0)));
        const poll = () => {
          if (out.first === undefined && rowsDrawn()) {
            out.first = -1;
            frames((ms) => (out.first = ms));
          }
          if (out.all === undefined && compared()) {
            out.all = -1;
            frames((ms) => (out.all = ms));
          }
          if (out.first > 0 && out.all > 0) resolve(out);
          else setTimeout(poll, 1);
        };
        document.querySelector(clickSelector).click();
        poll();
      }),
    [formSelector, clickSelector],
  );
}

/**
 * The data kit's client-mode table over `table`, on its test page at `kitBase`. A first load of
 * one row signs in and loads the table's code; the measured load then follows a hash change in
 * the same document, so that only reading and drawing the rows count. The first rows' time, the
 * heap of the empty page and with the table, the kit's reads and its session token.
 */
export async function kitTableLoad(page, cdp, kitBase, table, password) {
  await page.goto(`${kitBase}/index.html?load=${Date.now()}#/client?table=${table}&limit=1`);
  await page.waitForFunction(() => typeof window.kit?.start === 'function');
  await page.evaluate((p) => window.kit.start('admin', p), password);
  await page.locator('tbody tr[data-row-id]').first().waitFor();
  await painted(page);
  const baseHeap = await heapMb(cdp);
  const urls = [];
  const note = (r) => r.url().includes('/api/kit-fixture/') && urls.push(r.url());
  page.on('request', note);
  const first = await page.evaluate(
    (table) =>
      new Promise((resolve) => {
        const t0 = performance.now();
        const drawn = () => document.querySelectorAll('tbody tr[data-row-id]').length > 1;
        const poll = () => (drawn() ? requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - t0))) : setTimeout(poll, 1));
        location.hash = `#/client?table=${table}`;
        poll();
      }),
    table,
  );
  page.off('request', note);
  const heap = await heapMb(cdp);
  const token = await page.evaluate(() => sessionStorage.getItem('kit-token'));
  return { first, baseHeap, heap, urls, token };
}

/** Chromium at 1366×868 with the captcha recorder: the browser, its page and the page's CDP session. */
export async function benchPage() {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
  const context = await browser.newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID' });
  await context.addInitScript(captchaRecorder);
  const page = await context.newPage();
  page.setDefaultTimeout(300_000);
  return { browser, page, cdp: await context.newCDPSession(page) };
}

/**
 * The table of figures being gathered, and the call that adds one: `target` is '-' for a figure
 * shown for its own sake, or atMost(…), which the figure is judged against.
 */
export function figures() {
  const rows = [];
  // Ratios sit near their bounds, so they keep two decimals.
  const text = (value, unit) => (Number.isFinite(value) ? `${value.toFixed(unit === '×' ? 2 : 1)} ${unit}`.trim() : String(value));
  const report = (name, value, unit, target) => {
    if (typeof target !== 'object') return rows.push([name, text(value, unit), target]);
    const bound = `≤ ${text(target.bound, unit)}${target.why ? ` (${target.why})` : ''}`;
    return rows.push([name, text(value, unit), bound, Number.isFinite(value) && value <= target.bound]);
  };
  return { rows, report };
}
