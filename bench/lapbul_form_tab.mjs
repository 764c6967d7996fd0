// The figures of bench/lapbul_form_tab.sh (which sets the environment and the demo bank up).
// Every figure is printed beside its target; nothing fails on a figure.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { mariadb } from '../web/tests/browser/common.mjs';
import { env, fillLapbul, heapMb, openLapbulReport, quantile, startServer, stopBench } from './browser_bench.mjs';

const PREFIX = '202512_0';
const PAGES_WANTED = 50;
let PAGES = PAGES_WANTED;
const MAIN = env('ROVALT_BENCH_MAIN_DB');
const SYS = env('ROVALT_BENCH_SYS_DB');
const WORK = env('ROVALT_BENCH_WORK');

const f1100 = `\`${MAIN}_pelaporan\`.\`${PREFIX}_lbi_2018_11\``;

/**
 * Opens the report, clicks the Form 1100 tab and pages through it; each step waits until the
 * pager names the page, the load has ended and the first row is another one.
 */
async function walk(page, cdp, base) {
  await page.goto(`${base}/#/app/lapbul-bpr`);
  await page.reload();
  await page.getByTestId('report-list-card').first().getByRole('button', { name: 'Buka' }).click();
  await page.getByTestId('lapbul-preview').waitFor();
  // A tab reads its code, then the form's name where the catalogue has one.
  const tab = (code) => page.getByRole('tab', { name: new RegExp(`^${code}( |$)`) });
  await tab('0100').waitFor();
  const shown = (n, before) =>
    page.waitForFunction(
      ([n, before]) => {
        const tab = document.querySelector('[data-testid="lapbul-form-1100"]');
        const pager = tab?.querySelector('[data-testid="lapbul-form-page"]');
        const first = tab?.querySelector('button[aria-label^="Ubah baris "]');
        // While a page loads both pager buttons are off; at either end one of them stays on.
        const buttons = [...(tab?.querySelectorAll('[data-testid="lapbul-form-pager"] button') ?? [])];
        if (!pager || !first || buttons.length < 2 || buttons.every((b) => b.disabled)) return false;
        if (!pager.textContent.startsWith(`Halaman ${n} dari`)) return false;
        const label = first.getAttribute('aria-label');
        return label !== before ? label : false;
      },
      [n, before],
      { polling: 'raf', timeout: 300_000 },
    );
  const firstLabel = async () => page.$eval('[data-testid="lapbul-form-1100"] button[aria-label^="Ubah baris "]', (b) => b.getAttribute('aria-label'));
  // What the first page waited for: every request from the click until the page showed.
  const waterfall = [];
  const started = new Map();
  const onRequest = (req) => started.set(req, performance.now());
  const onDone = (req) => {
    if (!started.has(req)) return;
    const u = new URL(req.url());
    waterfall.push({ what: `${req.method()} ${u.pathname}${u.search.replace(/prefixTable=[^&]*&?/, '')}`, from: started.get(req), to: performance.now() });
  };
  page.on('request', onRequest);
  page.on('requestfinished', onDone);
  page.on('requestfailed', onDone);
  const t0 = performance.now();
  await tab('1100').click();
  await shown(1, null);
  const first = performance.now() - t0;
  page.off('request', onRequest);
  for (const [req, from] of started) if (!waterfall.some((w) => w.from === from)) waterfall.push({ what: `${req.method()} ${new URL(req.url()).pathname} (still open)`, from, to: NaN });
  page.off('requestfinished', onDone);
  page.off('requestfailed', onDone);
  const heap = { 1: await heapMb(cdp) };
  const steps = [];
  let label = await firstLabel();
  for (let n = 2; n <= PAGES + 1; n++) {
    const t = performance.now();
    await page.getByTestId('lapbul-form-1100').getByTestId('lapbul-form-pager').getByRole('button', { name: 'Berikutnya' }).click();
    label = await (await shown(n, label)).jsonValue();
    steps.push(performance.now() - t);
    if (n === Math.min(26, PAGES + 1) || n === PAGES + 1) heap[n - 1] = await heapMb(cdp);
  }
  const dom = await page.evaluate(() => document.getElementsByTagName('*').length);
  const requests = waterfall.sort((a, b) => a.from - b.from).map((w) => ({ ...w, from: w.from - t0, to: w.to - t0 }));
  return { first, steps, total: steps.reduce((a, b) => a + b, 0), heap, dom, requests };
}

async function main() {
  process.env.ROVALT_BROWSER_MAIN_DB = MAIN;
  process.env.ROVALT_BROWSER_SYS_DB = SYS;
  const { base, proc } = await startServer(WORK, MAIN, SYS, path.join(WORK, 'rovalt.out'));
  let browser;
  try {
    const { context, page, again } = await openLapbulReport(base, MAIN, (b) => (browser = b));
    const fillStart = performance.now();
    if (!again || Number(mariadb(`SELECT COUNT(*) FROM ${f1100}`).trim()) === 0) {
      console.log('filling 202512_0...');
      fillLapbul(WORK, PREFIX, MAIN, SYS);
    }
    const rows = Number(mariadb(`SELECT COUNT(*) FROM ${f1100}`).trim());
    console.log(`Form 1100 of ${PREFIX}: ${rows.toLocaleString('en-US')} rows (filled in ${((performance.now() - fillStart) / 1000).toFixed(0)} s)`);
    if (rows < 100 * (PAGES_WANTED + 1)) {
      // A small bank for a try of the script: as many pages as it has.
      PAGES = Math.max(1, Math.ceil(rows / 100) - 1);
      console.log(`note: ${PAGES} pages only (the large scale has ${PAGES_WANTED}); figures of a try, not of the benchmark`);
    }

    const cdp = await context.newCDPSession(page);

    // The server run records its listing answers; the static run replays them from files.
    const pagesDir = fs.mkdtempSync(path.join(WORK, 'pages-'));
    const listing = /\/api\/lapbul\/form1100\?/;
    const isPage = (u) => listing.test(u) && new URL(u).searchParams.get('limit') === '100';
    // The tab's count comes on a request of its own; it is replayed too.
    const isCount = (u) => listing.test(u) && new URL(u).searchParams.get('countOnly') === 'true';
    const fileOf = (u) => path.join(pagesDir, isCount(u) ? 'count.json' : `page-${new URL(u).searchParams.get('page')}.json`);
    const saving = [];
    const record = (res) => {
      if (!isPage(res.url()) && !isCount(res.url())) return;
      const file = fileOf(res.url());
      const auth = res.request().headers().authorization;
      // A page left before its last names came was aborted by the tab: its reply is read again.
      const body = res.body().catch(() => fetch(res.url(), { headers: auth ? { Authorization: auth } : {} }).then(async (r) => Buffer.from(await r.arrayBuffer())));
      saving.push(body.then((b) => fs.writeFileSync(file, b)));
    };
    page.on('response', record);
    const server = await walk(page, cdp, base);
    page.off('response', record);
    await Promise.all(saving);

    await page.route(listing, (route) => {
      const u = route.request().url();
      if (!isPage(u) && !isCount(u)) return route.continue();
      return route.fulfill({ status: 200, contentType: 'application/json', body: fs.readFileSync(fileOf(u)) });
    });
    const ceiling = await walk(page, cdp, base);

    const ms = (v) => `${v.toFixed(1)} ms`;
    const mb = (v) => `${v.toFixed(1)} MB`;
    const out = [
      ['first page', ms(server.first), ms(ceiling.first), server.first / ceiling.first, '≤ 1.5×'],
      ['page p50', ms(quantile(server.steps, 0.5)), ms(quantile(ceiling.steps, 0.5)), quantile(server.steps, 0.5) / quantile(ceiling.steps, 0.5), '≤ 1.5×'],
      ['page p95', ms(quantile(server.steps, 0.95)), ms(quantile(ceiling.steps, 0.95)), quantile(server.steps, 0.95) / quantile(ceiling.steps, 0.95), '≤ 1.5×'],
      [`${PAGES} pages`, ms(server.total), ms(ceiling.total), server.total / ceiling.total, '≤ 1.5×'],
      ['heap page 1', mb(server.heap[1]), mb(ceiling.heap[1]), null, ''],
      [`heap page ${Math.min(25, PAGES)}`, mb(server.heap[Math.min(25, PAGES)]), mb(ceiling.heap[Math.min(25, PAGES)]), null, ''],
      [`heap page ${PAGES}`, mb(server.heap[PAGES]), mb(ceiling.heap[PAGES]), null, `flat: server +${(server.heap[PAGES] - server.heap[1]).toFixed(1)} MB over ${PAGES} pages`],
      ['DOM nodes', String(server.dom), String(ceiling.dom), null, ''],
    ];
    console.log('\nrequests of the first page (server run; ms from the tab click, the page shown at ' + server.first.toFixed(0) + '):');
    for (const w of server.requests) console.log(`  ${w.from.toFixed(0).padStart(6)} → ${Number.isNaN(w.to) ? '   …' : w.to.toFixed(0).padStart(6)}  ${w.what.slice(0, 110)}`);
    console.log(`\nmachine: ${os.cpus().length} cores, load ${os.loadavg().map((l) => l.toFixed(1)).join(' / ')} (1/5/15 min) — figures under shared load`);
    console.log(`${'figure'.padEnd(16)}${'server'.padStart(14)}${'static JSON'.padStart(14)}${'ratio'.padStart(9)}  target`);
    for (const [name, a, b, ratio, target] of out)
      console.log(`${name.padEnd(16)}${a.padStart(14)}${b.padStart(14)}${(ratio === null ? '' : `${ratio.toFixed(2)}×`).padStart(9)}  ${target}`);
  } finally {
    await stopBench(browser, proc);
  }
}

main().catch((err) => {
  console.error(err?.stack ?? err);
  process.exit(1);
});
