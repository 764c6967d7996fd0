// The figures of bench/datakit_table.sh (which sets the environment, the demo bank and the kit's
// test page up). Every figure is printed beside its target; nothing fails on a figure.
import fs from 'node:fs';
import { FixtureServer, sql } from '../web/tests/browser/datakit.mjs';
import { alternate, atMost, chromium, env, figures, heapMb, markScroller, printTable, quantile, reportRounds, scrollFrames, sleep } from './browser_bench.mjs';

const ROWS = 100_000;
const DEC = '202512_0_lbi_2018_11';
const NOV = '202511_0_lbi_2018_11';
const SCROLL_FRAMES = 600;

// One LBI savings table per month end: the accounts open by then, with the balance of that day
// (the account's current balance where the history has no row).
function makeSavingsTables(mainDb) {
  const M = `\`${mainDb}\``;
  const P = `\`${mainDb}_pelaporan\``;
  for (const [table, day] of [[DEC, '2025-12-31'], [NOV, '2025-11-30']]) {
    sql(
      `DROP TABLE IF EXISTS ${P}.\`${table}\`; CREATE TABLE ${P}.\`${table}\` LIKE ${M}.lbi_2018_11;
       INSERT INTO ${P}.\`${table}\` (flag_detail, sandi_kantor, nomor_cif, no_rekening, jenis, hub_dengan_bank, gol_nasabah,
         lokasi_nasabah, tgl_mulai, suku_bunga, nominal, jumlah, status_data)
       SELECT 'D', LEFT(t.kode_kantor, 3), t.nasabah_id, t.no_rekening, t.kode_produk, t.kode_keterkaitan, '874', '0391',
         t.tgl_buka, t.suku_bunga, IFNULL(h.saldo_akhir, t.saldo_akhir), IFNULL(h.saldo_akhir, t.saldo_akhir), t.status
       FROM ${M}.tabung t LEFT JOIN ${M}.tabung_history h ON h.no_rekening = t.no_rekening AND h.tanggal = '${day}'
       WHERE t.tgl_buka <= '${day}' ORDER BY t.no_rekening LIMIT ${ROWS}`,
    );
  }
  return sql(`SELECT COUNT(*) FROM ${P}.\`${DEC}\``)[0][0];
}

// F01 as a filled report holds it: 40,000 loans (the bank's loans repeated under numbered
// accounts where it has fewer) in 51 columns, every column filled.
const WIDE = '202512_9_slik_f01_lebar';
const WIDE_ROWS = 40_000;
function makeWideF01(mainDb) {
  const M = `\`${mainDb}\``;
  const P = `\`${mainDb}_pelaporan\``;
  // The demo bank keeps a loan's balance under one of two names, as banks' systems do.
  const named = sql(`SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='${mainDb}' AND TABLE_NAME='kredit_history' AND COLUMN_NAME='baki_debet'`)[0][0] === '1';
  const balance = named ? 'h.baki_debet' : 'h.saldo_bank';
  sql(
    `DROP TABLE IF EXISTS ${P}.\`${WIDE}\`; CREATE TABLE ${P}.\`${WIDE}\` LIKE ${M}.slik_f01;
     ALTER TABLE ${P}.\`${WIDE}\` DROP COLUMN kode_kantor_temp, DROP COLUMN no_rekening_cbs, DROP COLUMN kode_gabung, DROP COLUMN selisih;
     INSERT INTO ${P}.\`${WIDE}\` (flag_detail, no_rekening, cif, kode_sifat_kredit, kode_jenis_kredit, kode_akad_pembiayaan, no_akad_awal,
       tanggal_akad_awal, no_akad_akhir, tanggal_akad_akhir, baru_perpanjangan, tanggal_awal_kredit, tanggal_mulai, tanggal_jatuh_tempo,
       kode_kategori_debitur, kode_jenis_penggunaan, kode_orientasi_penggunaan, kode_sektor_ekonomi, kode_kab, nilai_proyek, kode_valuta,
       suku_bunga, jenis_suku_bunga, kredit_program_pemerintah, take_over_dari, sumber_dana, plafon_awal, plafon, realisasi, denda,
       baki_debet, nilai_dalam_mata_uang_asal, kode_kolektibilitas, tanggal_macet, kode_sebab_macet, tunggakan_pokok, tunggakan_bunga,
       jumlah_hari_tunggakan, frekuensi_tunggakan, frekuensi_restrukturisasi, tanggal_restrukturisasi_awal, tanggal_restrukturisasi_akhir,
       cara_restrukturisasi, kode_kondisi, tanggal_kondisi, keterangan, kode_kantor_cabang, operasi_data, status_kirim, nama_nasabah)
     SELECT 'D', CONCAT(k.no_rekening, '-', s.seq), CONCAT(n.nasabah_id, '-', s.seq), '9', IFNULL(k.slik_kode_jenis_kredit, '20'), '00',
       CONCAT('PK/', k.no_rekening), k.tgl_realisasi, CONCAT('PK/', k.no_rekening, '/', s.seq), k.tgl_realisasi, '1', k.tgl_realisasi,
       k.tgl_realisasi, k.tgl_jatuh_tempo, '99', '3', '3', '004190', '0391', IFNULL(h.plafond, k.plafond), 'IDR', k.suku_bunga_per_tahun,
       '2', '00', '', '01', k.plafond, IFNULL(h.plafond, k.plafond), k.plafond, 0, ${balance}, ${balance},
       CASE h.kolektibilitas WHEN 'L' THEN '1' WHEN 'DPK' THEN '2' WHEN 'KL' THEN '3' WHEN 'D' THEN '4' WHEN 'M' THEN '5' ELSE h.kolektibilitas END,
       NULL, '', h.tunggakan_pokok, h.tunggakan_bunga, h.hari_menunggak_pokok, 0, 0, NULL, NULL, '', '00', NULL,
       CONCAT('Kredit ', n.nama_nasabah), IFNULL(o.sandi_cabang, '001'), 'U', 1, n.nama_nasabah
     FROM ${M}.kredit k JOIN ${M}.kredit_history h ON h.no_rekening = k.no_rekening AND h.tanggal = '2025-12-31'
     JOIN ${M}.nasabah n ON n.nasabah_id = k.nasabah_id LEFT JOIN ${M}.app_kode_kantor o ON o.kode_kantor = k.kode_kantor
     JOIN ${M}.seq_1_to_1000 s ORDER BY s.seq, k.no_rekening LIMIT ${WIDE_ROWS}`,
  );
  return Number(sql(`SELECT COUNT(*) FROM ${P}.\`${WIDE}\``)[0][0]);
}

// Collects long tasks from the start of every document.
function watchLongTasks() {
  window.__longTasks = [];
  window.__longTaskEntries = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) {
      window.__longTasks.push(e.duration);
      window.__longTaskEntries.push({ start: e.startTime, duration: e.duration });
    }
  }).observe({ type: 'longtask', buffered: true });
}

async function main() {
  const mainDb = env('ROVALT_BENCH_MAIN_DB');
  const server = new FixtureServer({ mainDb, sysDb: env('ROVALT_BENCH_SYS_DB'), staticDir: env('ROVALT_BENCH_KIT_DIR') });
  const password = Object.fromEntries(fs.readFileSync(env('ROVALT_BENCH_PASSWORD_FILE'), 'utf8').trim().split('\n').map((l) => l.trim().split(/\s+/))).ADMIN;
  let browser;
  const { rows, report } = figures();
  try {
    await server.start();
    for (let i = 0; sql(`SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='${mainDb}_pelaporan'`)[0][0] !== '1'; i++) {
      if (i > 300) throw new Error('the reporting database was not created');
      await sleep(200);
    }
    const count = Number(makeSavingsTables(mainDb));
    const n = (k) => k.toLocaleString('en-US');
    const small = Math.min(10_000, count);
    console.log(`${DEC}: ${n(count)} rows`);

    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
    const context = await browser.newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID' });
    await context.addInitScript(watchLongTasks);
    const page = await context.newPage();
    page.setDefaultTimeout(300_000);
    const cdp = await context.newCDPSession(page);
    const heap = () => heapMb(cdp);
    const open = async (hash, shown) => {
      await page.goto(`${server.base}/index.html?load=${Date.now()}#/${hash}`);
      await page.waitForFunction(() => typeof window.kit?.start === 'function');
      const t0 = Date.now();
      await page.evaluate(([u, p]) => window.kit.start(u, p), ['admin', password]);
      await page.locator(shown).first().waitFor();
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      return Date.now() - t0;
    };
    const scroll = (selector) => scrollFrames(page, selector, SCROLL_FRAMES);
    const domNodes = () => page.evaluate(() => document.getElementsByTagName('*').length);
    const tableScroller = '[data-testid="data-table"] table';
    const scrollerOf = () => markScroller(page, tableScroller);

    // The data table over every row in turn with its ceiling, the same cells in a bare virtual
    // list; the bare list, opened last, is then measured further.
    const firsts = await alternate(
      3,
      () => open(`client?table=${DEC}`, 'tbody tr[data-row-id]'),
      () => open(`bare?table=${DEC}`, '[data-testid="bare-scroll"] [data-index]'),
    );
    const bareHeap = await heap();
    const bareNodes = await domNodes();
    const bare = await scroll('[data-testid="bare-scroll"]');
    const frame = 1000 / 60;

    // The data table over every row, and over a tenth of them for the DOM count.
    await open(`client?table=${DEC}&limit=${small}`, 'tbody tr[data-row-id]');
    const nodes10k = await domNodes();
    await open(`client?table=${DEC}`, 'tbody tr[data-row-id]');
    const tableHeap = await heap();
    const nodes100k = await domNodes();
    if (!(await scrollerOf())) throw new Error('the table has no scroll area');
    const table = await scroll('[data-bench-scroll]');

    reportRounds(report, 'first paint (fetch included), DataTable / bare list', firsts);
    const p95Bare = quantile(bare.gaps, 0.95);
    report('scroll frame p50, bare', quantile(bare.gaps, 0.5), 'ms', '-');
    report('scroll frame p95, bare (ceiling)', p95Bare, 'ms', '-');
    report('scroll frame p50, DataTable', quantile(table.gaps, 0.5), 'ms', '-');
    report('scroll frame p95, DataTable', quantile(table.gaps, 0.95), 'ms', atMost(1.5 * p95Bare, '1.5× ceiling'));
    report('dropped frames, bare', bare.gaps.filter((g) => g > 1.5 * frame).length, `of ${bare.gaps.length}`, '-');
    report('dropped frames, DataTable', table.gaps.filter((g) => g > 1.5 * frame).length, `of ${table.gaps.length}`, '-');
    report('long tasks while scrolling, DataTable', table.longTasks.length, `(max ${Math.max(0, ...table.longTasks).toFixed(0)} ms)`, '-');
    report('JS heap, bare', bareHeap, 'MB', '-');
    report('JS heap, DataTable', tableHeap, 'MB', atMost(2 * bareHeap, '2× ceiling'));
    report('DOM nodes, bare', bareNodes, '', '-');
    report(`DOM nodes, DataTable ${n(small)} rows`, nodes10k, '', '-');
    report(`DOM nodes, DataTable ${n(count)} rows`, nodes100k, '', atMost(1.1 * nodes10k, `flat in the row count: within 10 % of ${n(small)} rows`));

    // F01 as wide as it is: the bare list and the table over the same 40,000 × 51 cells.
    const wideCount = makeWideF01(mainDb);
    // From the rows' arrival in the page to their first frame (the listing's fetch left out).
    const sinceRows = () => page.evaluate(() => performance.now() - (window.kit.rowsFrom ?? NaN));
    // The table in turn with the bare list, each round's time from the rows' arrival kept too;
    // the bare list, opened last, is scrolled first.
    const tableRows = [];
    const bareRows = [];
    const opened = (hash, shown, since) => async () => {
      const ms = await open(hash, shown);
      since.push(await sinceRows());
      return ms;
    };
    const wide = await alternate(
      3,
      opened(`client?table=${WIDE}&limit=${WIDE_ROWS}`, 'tbody tr[data-row-id]', tableRows),
      opened(`bare?table=${WIDE}&limit=${WIDE_ROWS}`, '[data-testid="bare-scroll"] [data-index]', bareRows),
    );
    const wideBareFirst = quantile(wide.reference, 0.5);
    const wideFirst = quantile(wide.program, 0.5);
    const wideBareRows = quantile(bareRows, 0.5);
    const wideRows = quantile(tableRows, 0.5);
    const wideBare = await scroll('[data-testid="bare-scroll"]');
    await open(`client?table=${WIDE}&limit=${WIDE_ROWS}`, 'tbody tr[data-row-id]');
    if (!(await scrollerOf())) throw new Error('the wide table has no scroll area');
    const wideTable = await scroll('[data-bench-scroll]');
    const wideP95Bare = quantile(wideBare.gaps, 0.95);
    const wideName = `${n(wideCount)} × 51`;
    report(`first paint, bare list ${wideName} (fetch included), min of ${wide.reference.length}`, Math.min(...wide.reference), 'ms', '-');
    report(`first paint, bare list ${wideName} (fetch included), median`, wideBareFirst, 'ms', '-');
    report(`first paint, DataTable ${wideName} (fetch included), min of ${wide.program.length}`, Math.min(...wide.program), 'ms', '-');
    report(`first paint, DataTable ${wideName} (fetch included), median`, wideFirst, 'ms', atMost(wideBareFirst + 1000, 'bare + 1 s'));
    report(`rows in to first rows, bare list ${wideName}, median`, wideBareRows, 'ms', '-');
    report(`rows in to first rows, DataTable ${wideName}, median`, wideRows, 'ms', atMost(1000));
    report(`scroll frame p50, bare ${wideName}`, quantile(wideBare.gaps, 0.5), 'ms', '-');
    report(`scroll frame p95, bare ${wideName}`, wideP95Bare, 'ms', '-');
    report(`scroll frame p50, DataTable ${wideName}`, quantile(wideTable.gaps, 0.5), 'ms', '-');
    report(`scroll frame p95, DataTable ${wideName}`, quantile(wideTable.gaps, 0.95), 'ms', atMost(Math.min(33, 2 * wideP95Bare), '2× bare, at most 33'));
    await open(`client?table=${DEC}`, 'tbody tr[data-row-id]');

    // Keystroke and sort to paint: from the input event to the frame after the status changed.
    const toPaint = (act) =>
      page.evaluate(
        (what) =>
          new Promise((resolve) => {
            const status = document.querySelector('[data-testid="table-status"]');
            const firstRow = () => document.querySelector('tbody tr[data-row-id]')?.getAttribute('data-row-id');
            const before = [status?.textContent, firstRow()].join('|');
            const t0 = performance.now();
            const done = () => requestAnimationFrame(() => resolve(performance.now() - t0));
            const check = () => ([document.querySelector('[data-testid="table-status"]')?.textContent, firstRow()].join('|') !== before ? done() : setTimeout(check, 1));
            if (what === 'key') {
              const box = document.querySelector('input[aria-label="Filter nomor cif"]');
              const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
              set.call(box, `${box.value}1`);
              box.dispatchEvent(new Event('input', { bubbles: true }));
            } else {
              document.querySelector('[title="Klik untuk urutkan kolom nominal"]').click();
            }
            check();
          }),
        act,
      );
    report(`keystroke to paint (${n(count)} rows)`, await toPaint('key'), 'ms', atMost(200));
    await page.getByRole('textbox', { name: 'Filter nomor cif', exact: true }).fill('');
    await page.waitForFunction(() => document.querySelector('[data-testid="table-status"]')?.textContent?.startsWith('Total'));
    report(`sort to paint (${n(count)} rows)`, await toPaint('sort'), 'ms', '-');

    // A 500-row server page: a header sort's round trip to painted rows, beside the same GET.
    await open(`server?table=${DEC}&pageSize=500`, 'tbody tr[data-row-id]');
    // Timed twice: by the page's clock from the click event to the frame after the new first row
    // (the page's own round trip), and by the driver's clock around its click, which adds the
    // driver's own checks before it clicks and its polling afterwards.
    const trips = [];
    const driverTrips = [];
    let lastUrl = '';
    for (let i = 0; i < 5; i++) {
      const t0 = Date.now();
      await page.evaluate(() => {
        window.__trip = new Promise((resolve) => {
          const firstRow = () => document.querySelector('tbody tr[data-row-id]')?.getAttribute('data-row-id');
          const before = firstRow();
          window.addEventListener(
            'click',
            () => {
              const c0 = performance.now();
              const check = () => (firstRow() !== before ? requestAnimationFrame(() => resolve(performance.now() - c0)) : requestAnimationFrame(check));
              check();
            },
            { capture: true, once: true },
          );
        });
      });
      const [req] = await Promise.all([page.waitForRequest((r) => r.url().includes('sortBy=')), page.getByTitle('Klik untuk urutkan kolom nominal', { exact: true }).click()]);
      lastUrl = req.url();
      trips.push(await page.evaluate(() => window.__trip));
      driverTrips.push(Date.now() - t0);
    }
    const token = await page.evaluate(() => sessionStorage.getItem('kit-token'));
    const gets = [];
    for (let i = 0; i < 5; i++) {
      const t0 = Date.now();
      const res = await fetch(lastUrl, { headers: { Authorization: `Bearer ${token}` } });
      await res.json();
      gets.push(Date.now() - t0);
    }
    const getMs = quantile(gets, 0.5);
    report('GET of a 500-row page from Node (median)', getMs, 'ms', '-');
    report('server page round trip to paint (median)', quantile(trips, 0.5), 'ms', atMost(getMs + 100, 'GET + 100'));
    report('the same, by the driver (its click included)', quantile(driverTrips, 0.5), 'ms', '-');

    // compareTables of the two months (a Web Worker above 5,000 rows a set).
    const t0 = Date.now();
    await open(`compare?a=${NOV}&b=${DEC}&key=no_rekening`, '[aria-label="Bandingkan ulang data periode bulan lalu"]');
    await page.getByTestId('compare-spinner').waitFor({ state: 'detached' });
    const compareMs = Date.now() - t0;
    // Reading the two months (two large JSON replies) is the fetch's; the comparison starts once both are in.
    const { loading, comparing } = await page.evaluate(() => {
      const from = window.kit.compareFrom ?? 0;
      return { loading: window.__longTaskEntries.filter((e) => e.start < from).map((e) => e.duration), comparing: window.__longTaskEntries.filter((e) => e.start >= from).map((e) => e.duration) };
    });
    report('compare of the two months (fetch included)', compareMs, 'ms', '-');
    report('longest task while reading the two months', Math.max(0, ...loading), 'ms', '-');
    report('longest task while comparing', Math.max(0, ...comparing), 'ms', atMost(100));

    printTable(rows);
  } finally {
    await browser?.close().catch(() => {});
    await server.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
