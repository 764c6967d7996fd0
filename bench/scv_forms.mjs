// The figures of bench/scv_forms.sh (which sets the environment, the demo bank and the kit's test
// page up): the "Data Simpanan" tab of a computed SCV report in the real page in turn for three
// rounds with the data kit's client-mode table fed the same rows. Every figure is printed beside
// its target; nothing fails on a figure.
import path from 'node:path';
import { captchaRecorder, demoPasswords, mariadb, signIn } from '../web/tests/browser/common.mjs';
import { FixtureServer } from '../web/tests/browser/datakit.mjs';
import { scvTable } from '../web/tests/browser/scv_setup.mjs';
import { api } from '../web/tests/browser/slik_screens.mjs';
import { alternate, atMost, benchPage, env, figures, getMedianMs, heapMb, kitTableLoad, painted, printTable, reportRounds, sleep, startServer, stopBench, timeRowsAndComparison } from './browser_bench.mjs';

const PREFIX = '202512_0';
const TABLE = `${PREFIX}_scv_simpanan`;
const MAIN = env('ROVALT_BENCH_MAIN_DB');
const SYS = env('ROVALT_BENCH_SYS_DB');
const WORK = env('ROVALT_BENCH_WORK');

/** Step `code` of report `prefix` through its progress route, to its end. */
async function runStep(base, token, code, periode, prefix) {
  const started = await api(base, token, 'POST', `/scv/hitung/${code}/hitung?periode=${periode}&prefixTable=${prefix}`);
  if (!started?.success) throw new Error(`${code} ${prefix}: ${JSON.stringify(started)}`);
  for (const until = Date.now() + 3_600_000; Date.now() < until; await sleep(200)) {
    const p = await api(base, token, 'GET', `/scv/hitung/${code}/progress`);
    if (p?.status === 'done') return;
    if (p?.status !== 'processing') throw new Error(`${code} ${prefix} ended: ${JSON.stringify(p)}`);
  }
  throw new Error(`${code} ${prefix} did not end`);
}

/** Reports 202511_0 and 202512_0, made afresh, their customers and deposits computed. */
async function makeReports(base, token) {
  // The working tables are made from the templates the schema patch puts in the bank.
  await scvTable(base, token, 'scv_simpanan');
  // The core columns the deposits step reads that the generated core lacks.
  mariadb(`ALTER TABLE \`${MAIN}\`.deptrans ADD COLUMN IF NOT EXISTS BUNGA_TRANS_BMHD DECIMAL(20,2)`);
  mariadb(`ALTER TABLE \`${MAIN}\`.dep_history_perpanjangan ADD COLUMN IF NOT EXISTS tgl_perpanjangan DATE, ADD COLUMN IF NOT EXISTS suku_bunga_lama DECIMAL(7,4)`);
  mariadb(`UPDATE \`${MAIN}\`.dep_history_perpanjangan SET tgl_perpanjangan = tgl_registrasi_baru, suku_bunga_lama = 7 WHERE tgl_perpanjangan IS NULL`);
  const old = await api(base, token, 'POST', '/raw-query', { query: "SELECT id FROM status_pelaporan WHERE kode_laporan = 'SCV' AND periode IN ('202511', '202512')" });
  for (const r of old?.responseData ?? []) await api(base, token, 'POST', '/scv/delete-laporan', { id: Number(r.id) });
  for (const bulan of ['11', '12']) {
    const made = await api(base, token, 'POST', '/scv/create-laporan', { tahun: '2025', bulan });
    if (made?.responseCode !== '00') throw new Error(`report 2025-${bulan} was not created: ${JSON.stringify(made)}`);
    for (const code of ['DN', 'DS']) await runStep(base, token, code, `2025${bulan}`, `2025${bulan}_0`);
  }
}

async function main() {
  const password = demoPasswords().ADMIN;
  const { base, proc } = await startServer(WORK, MAIN, SYS, path.join(WORK, 'rovalt.log'));
  const kit = new FixtureServer({ mainDb: MAIN, sysDb: SYS, staticDir: env('ROVALT_BENCH_KIT_DIR') });
  let browser;
  const { rows, report } = figures();
  try {
    await kit.start();
    const opened = await benchPage();
    browser = opened.browser;
    const { page, cdp } = opened;
    const token = await signIn(page, base, { settle: true });
    await makeReports(base, token);
    const count = (t) => Number(mariadb(`SELECT COUNT(*) FROM \`${MAIN}_pelaporan\`.\`${t}\``).trim());
    const n = (k) => k.toLocaleString('en-US');
    const cur = count(TABLE);
    const prev = count('202511_0_scv_simpanan');
    console.log(`${TABLE}: ${n(cur)} rows; comparison month 202511_0: ${n(prev)} rows`);

    // The workspace of 202512_0 opens on its customers; the deposits tab is timed in the page,
    // from the click to the second frame after its rows (then the comparison's figures) are there.
    await page.evaluate(() => (location.hash = '/app/scv/proses'));
    const card = page.getByTestId('report-list-card').filter({ has: page.getByTestId('report-periode').getByText('2025-12', { exact: true }) });
    await card.getByRole('button', { name: 'Buka' }).click();
    await page.getByTestId('scv-preview').waitFor();
    const openTab = async () => {
      await painted(page);
      return timeRowsAndComparison(page, '[data-testid="scv-form-area"] [data-testid="scv-form-simpanan"]', '[data-testid="scv-sidebar"] [data-testid="scv-form-simpanan"]');
    };
    const back = () => page.getByTestId('scv-sidebar').getByTestId('scv-form-nasabah').click();
    // The first open loads the tab's code; the measured ones are what a user sees later.
    await openTab();
    await back();
    await page.getByTestId('scv-form-area').getByTestId('scv-form-nasabah').waitFor();
    const shellHeap = await heapMb(cdp);
    // The data kit's table fed the same rows, in a browser context of its own so that its heap is
    // its page's alone; as for the tab, only reading and drawing count. The two in turn.
    const kitContext = await browser.newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID' });
    await kitContext.addInitScript(captchaRecorder);
    const kitPage = await kitContext.newPage();
    kitPage.setDefaultTimeout(300_000);
    const kitCdp = await kitContext.newCDPSession(kitPage);
    const urls = [];
    const note = (r) => r.url().includes('/api/scv/simpanan?') && urls.push(r.url());
    let tab;
    let tabHeap;
    let kitLoad;
    const tabRound = async () => {
      urls.length = 0;
      page.on('request', note);
      tab = await openTab();
      page.off('request', note);
      tabHeap = await heapMb(cdp);
      await back();
      await page.getByTestId('scv-form-area').getByTestId('scv-form-nasabah').waitFor();
      return tab.first;
    };
    const kitRound = async () => {
      kitLoad = await kitTableLoad(kitPage, kitCdp, kit.base, TABLE, password);
      return kitLoad.first;
    };
    const firsts = await alternate(3, tabRound, kitRound);
    const { baseHeap: kitBaseHeap, heap: kitHeap, urls: kitUrls, token: kitToken } = kitLoad;

    // The same reads from Node: how much of each first-rows time is the server's.
    const kitGet = kitUrls.length ? await getMedianMs(kitUrls[kitUrls.length - 1], kitToken) : NaN;
    const reads = [];
    for (const u of urls) reads.push(await getMedianMs(u, token));

    reportRounds(report, 'first rows (fetch included), Data Simpanan / kit table', firsts, 1.5, '1.5× kit');
    report('Data Simpanan with the comparison drawn, last round', tab.all, 'ms', '-');
    report('GET of the rows from Node, kit fixture (median of 3)', kitGet, 'ms', '-');
    urls.forEach((u, i) => report(`GET from Node, read ${i + 1} of ${urls.length}: ${new URL(u).search} (median of 3)`, reads[i], 'ms', '-'));
    report('JS heap, kit page with its table', kitHeap, 'MB', '-');
    report('JS heap, signed-in page with Data Simpanan', tabHeap, 'MB', '-');
    const kitOwn = kitHeap - kitBaseHeap;
    report('JS heap of the kit table (over its empty page)', kitOwn, 'MB', '-');
    report('JS heap of Data Simpanan (over the customers tab)', tabHeap - shellHeap, 'MB', atMost(1.5 * kitOwn, '1.5× kit'));
    console.log(`(Data Simpanan holds its ${n(cur)} rows and the comparison's ${n(prev)} + ${n(cur)}; the kit table its ${n(cur)} rows.)`);
    printTable(rows);
  } finally {
    await kit.stop();
    await stopBench(browser, proc);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
