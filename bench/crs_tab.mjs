// The figures of bench/crs_tab.sh (which starts the server on the bank with its 2025 domestic
// rows calculated and included): the CRS screen's domestic tab of 2025 in the real page, from
// "Buka" to its first rows drawn beside the page's own read of the rows, then a scripted scroll
// through the whole table. Figures only; nothing fails on a figure.
import { apiCall, signIn } from '../web/tests/browser/common.mjs';
import { benchPage, env, figures, getMedianMs, markScroller, painted, printTable, quantile, scrollFrames } from './browser_bench.mjs';

const YEAR = '2025';
const SCROLL_FRAMES = 900;
const ROWS = '[data-testid="crs-detail"] tbody tr[data-row-id]';

// Long tasks from the start of every document, for the scroll's count.
function watchLongTasks() {
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longTasks.push(e.duration);
  }).observe({ type: 'longtask', buffered: true });
}

/** The year's only registration, made afresh through the API (domestic, so it opens on that tab). */
async function freshRegistration(base, token) {
  const old = await apiCall(base, token, 'GET', '/crs/laporan');
  for (const r of Array.isArray(old.body?.responseData) ? old.body.responseData : []) {
    if (r.tahun_data === YEAR) await apiCall(base, token, 'DELETE', `/crs/laporan/${encodeURIComponent(r.id)}`);
  }
  const made = await apiCall(base, token, 'POST', '/crs/laporan', { tahun_data: YEAR, urutan: '01', jenis_laporan: 'DOMESTIK', keterangan: 'bench', status: 'DRAFT', is_nihil: false });
  if (made.status !== 200 || made.body?.success === false) throw new Error(`the registration was not made: ${JSON.stringify(made.body)}`);
}

async function main() {
  const base = env('ROVALT_BENCH_BASE');
  let browser;
  const { rows, report } = figures();
  try {
    const opened = await benchPage();
    browser = opened.browser;
    const { page } = opened;
    await page.context().addInitScript(watchLongTasks);
    const token = await signIn(page, base, { settle: true });
    await freshRegistration(base, token);

    await page.evaluate(() => (location.hash = '/app/crs'));
    const open = page.locator('[data-testid="crs-list"] tr').filter({ hasText: 'bench' }).getByRole('button', { name: 'Buka' });
    await open.waitFor({ timeout: 60_000 }).catch(async (e) => {
      throw new Error(`no registration to open on the CRS screen: ${(await page.locator('body').innerText()).slice(0, 600)}`, { cause: e });
    });
    await painted(page);
    // Timed in the page, from the click to the second frame after the first rows are there; the
    // page's read of the rows is taken from its resource timing on the same clock.
    const tab = await page.evaluate(
      ([rowSel, year]) =>
        new Promise((resolve) => {
          performance.clearResourceTimings();
          const button = [...document.querySelectorAll('[data-testid="crs-list"] tr')].find((tr) => tr.textContent.includes('bench')).querySelector('button');
          const t0 = performance.now();
          const poll = () => {
            if (!document.querySelector(rowSel)) return setTimeout(poll, 1);
            requestAnimationFrame(() =>
              requestAnimationFrame(() => {
                const first = performance.now() - t0;
                const read = performance.getEntriesByType('resource').find((e) => e.name.includes(`/api/crs/domestik?tahun=${year}`));
                resolve({ first, fetchStart: read ? read.startTime - t0 : NaN, fetchMs: read ? read.responseEnd - read.startTime : NaN, bytes: read?.encodedBodySize ?? NaN });
              }),
            );
          };
          button.click();
          poll();
        }),
      [ROWS, YEAR],
    );
    const count = await page.evaluate(() => document.querySelector('[data-testid="crs-strip-JmlDataRekening"]')?.textContent ?? '?');
    const nodeGet = await getMedianMs(`${base}/api/crs/domestik?tahun=${YEAR}`, token);

    // Through the whole table in SCROLL_FRAMES frames.
    if (!(await markScroller(page, ROWS))) throw new Error('the domestic table has no scroll area');
    const height = await page.evaluate(() => {
      const el = document.querySelector('[data-bench-scroll]');
      return el.scrollHeight - el.clientHeight;
    });
    const scroll = await scrollFrames(page, '[data-bench-scroll]', SCROLL_FRAMES, Math.max(1, Math.ceil(height / SCROLL_FRAMES)));
    const reached = await page.evaluate(() => {
      const el = document.querySelector('[data-bench-scroll]');
      return (100 * (el.scrollTop + el.clientHeight)) / el.scrollHeight;
    });

    console.log(`domestic tab of ${YEAR}: ${count} included rows, ${(tab.bytes / 1048576).toFixed(1)} MB of JSON`);
    report('first rows drawn, from "Buka" (fetch included)', tab.first, 'ms', '-');
    report('the page\'s GET /api/crs/domestik, same opening', tab.fetchMs, 'ms', '-');
    report('  its start after "Buka"', tab.fetchStart, 'ms', '-');
    report('first rows drawn after that GET ended (the tab\'s other reads, the drawing)', tab.first - tab.fetchStart - tab.fetchMs, 'ms', '-');
    report('GET /api/crs/domestik from Node (median of 3)', nodeGet, 'ms', '-');
    report(`scroll frame median (${scroll.gaps.length} frames)`, quantile(scroll.gaps, 0.5), 'ms', '-');
    report('scroll frame p95', quantile(scroll.gaps, 0.95), 'ms', '-');
    report('scroll frame longest', Math.max(...scroll.gaps), 'ms', '-');
    report('dropped frames (> 1.5 × 16.7 ms)', scroll.gaps.filter((g) => g > 25).length, `of ${scroll.gaps.length}`, '-');
    report('long tasks while scrolling', scroll.longTasks.length, `(max ${Math.max(0, ...scroll.longTasks).toFixed(0)} ms)`, '-');
    report('table scrolled through', reached, '%', '-');
    printTable(rows);
  } finally {
    await browser?.close().catch(() => {});
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
