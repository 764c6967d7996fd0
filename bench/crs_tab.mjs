// The figures of bench/crs_tab.sh (which starts the server on the bank with its 2025 domestic
// rows calculated and included): the CRS screen's domestic tab of 2025 in the real page, from
// "Buka" to its first rows drawn, alternated for ROVALT_BENCH_ROUNDS rounds (3 by default) with
// the same list read and parsed from Node (the reference; target: the tab's median at most twice
// the reference's), beside the page's own read of the rows; then a scripted scroll through the
// whole table. Figures and met/missed only; nothing fails on a figure.
import { apiCall, signIn } from '../web/tests/browser/common.mjs';
import { alternate, benchPage, env, figures, markScroller, painted, printTable, quantile, reportRounds, scrollFrames } from './browser_bench.mjs';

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

    // Each round opens the tab afresh (a new load of the page, the session kept), then reads the
    // same list from Node: the reference, the rows' read and parse without the page.
    const openTab = async () => {
      await page.goto(`${base}/index.html?load=${Date.now()}#/app/crs`);
      const open = page.locator('[data-testid="crs-list"] tr').filter({ hasText: 'bench' }).getByRole('button', { name: 'Buka' });
      await open.waitFor({ timeout: 60_000 }).catch(async (e) => {
        throw new Error(`no registration to open on the CRS screen: ${(await page.locator('body').innerText()).slice(0, 600)}`, { cause: e });
      });
      await painted(page);
      // Timed in the page, from the click to the second frame after the first rows are there;
      // the page's read of the rows is taken from its resource timing on the same clock.
      return page.evaluate(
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
                  resolve({
                    first,
                    fetchStart: read ? read.startTime - t0 : NaN,
                    fetchFirstByte: read ? read.responseStart - t0 : NaN,
                    fetchMs: read ? read.responseEnd - read.startTime : NaN,
                    bytes: read?.encodedBodySize ?? NaN,
                  });
                }),
              );
            };
            button.click();
            poll();
          }),
        [ROWS, YEAR],
      );
    };
    const rounds = Number(process.env.ROVALT_BENCH_ROUNDS || 3);
    const tabs = [];
    const openedTab = async () => {
      tabs.push(await openTab());
      return tabs.at(-1).first;
    };
    const fetched = async () => {
      const t0 = Date.now();
      const res = await fetch(`${base}/api/crs/domestik?tahun=${YEAR}`, { headers: { Authorization: `Bearer ${token}` } });
      await res.json();
      return Date.now() - t0;
    };
    const r = await alternate(rounds, openedTab, fetched);
    const tab = tabs[tabs.length - 1];
    const count = await page.evaluate(() => document.querySelector('[data-testid="crs-strip-JmlDataRekening"]')?.textContent ?? '?');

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
    // The reference: GET /api/crs/domestik from Node with its parse.
    reportRounds(report, 'first rows from "Buka" (fetch included) / the GET from Node', r, 2);
    report('the page\'s GET /api/crs/domestik, last opening', tab.fetchMs, 'ms', '-');
    report('  its start after "Buka"', tab.fetchStart, 'ms', '-');
    report('  its first byte after "Buka"', tab.fetchFirstByte, 'ms', '-');
    report('first rows drawn after that GET ended (the tab\'s other reads, the drawing)', tab.first - tab.fetchStart - tab.fetchMs, 'ms', '-');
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
