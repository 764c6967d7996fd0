// The LAPBUL review checks on the filled December 2025 report, after the list and preview checks
// made it: the status of one report leaves its duplicate alone and an unoffered stored status
// stays shown until a pick; a form's workbook import saves by batches (a refused batch stores
// nothing); the resume panel shows the server's figures for the whole bank and for one office;
// November 2025 is created and filled, then the month comparison lists its ten metrics and the
// Form 0600 comparison bar counts the accounts SQL counts.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { mariadb, signIn } from './common.mjs';
import { ensureFilledReport } from './lapbul_hitung.mjs';
import { alertSays, fillLapbul } from './lapbul_screens.mjs';

const ExcelJS = createRequire(import.meta.url)('exceljs');
const MAIN = () => `\`${process.env.ROVALT_BROWSER_MAIN_DB}\``;
const table = (prefix, t) => `\`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`${prefix}_${t}\``;
const scalar = (sql) => mariadb(sql).trim();
const statusOf = (prefix) => scalar(`SELECT status_lapor FROM ${MAIN()}.status_pelaporan WHERE kode_laporan='LAPBUL' AND prefix_table='${prefix}'`);
const nameOf = (prefix) => scalar(`SELECT nama_laporan FROM ${MAIN()}.status_pelaporan WHERE kode_laporan='LAPBUL' AND prefix_table='${prefix}'`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The register's writes copy or create every form table: slow on a loaded machine.
const SLOW = 180_000;

/** Runs a check with patient waits; the suite's default comes back afterwards. */
const patient = (ctx, fn) => async () => {
  const page = ctx.page();
  page.setDefaultTimeout(60_000);
  try {
    await fn(page);
  } finally {
    page.setDefaultTimeout(10_000);
  }
};

/** Polls `probe` until it gives a truthy value; the last value names the failure. */
async function until(probe, what, ms = 60_000) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await probe();
    if (last && last.ok !== false) return last;
    await sleep(250);
  }
  throw new Error(`${what}: ${JSON.stringify(last)}`);
}

/** The "id-ID" figure the page shows, back to a number. */
const figure = (text) => {
  const t = text.trim();
  return t === '' || t === '-' ? null : Number(t.replace(/\./g, '').replace(',', '.'));
};

const cardOf = (page, prefix) => page.getByTestId('report-list-card').filter({ hasText: nameOf(prefix) });

async function openList(page, base) {
  await page.goto(`${base}/#/app/lapbul-bpr`);
  // The same address does not load the page again: reload for the register as stored now.
  await page.reload();
  await page.getByText('Lapbul - Proses').first().waitFor();
  await page.getByTestId('report-list-card').first().waitFor();
}

async function openReport(page, base, prefix) {
  await openList(page, base);
  await cardOf(page, prefix).getByRole('button', { name: 'Buka' }).click();
  await page.getByTestId('lapbul-preview').waitFor();
}

async function pickStatus(page, status, assert) {
  await page.getByLabel('Status Laporan').selectOption(status);
  await alertSays(page, 'Status laporan berhasil diperbarui', assert);
}

async function workbook(rows) {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('Data');
  for (const r of rows) sheet.addRow(r);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-xlsx-')), 'form0600.xlsx');
  await book.xlsx.writeFile(file);
  return file;
}

export function registerLapbulReviewTests(test, ctx) {
  const { assert, out } = ctx;

  test('LAPBUL: a status pick changes its own report only (the duplicate 202512_1 stays "Draft"); a stored "Selesai" shows until a pick', patient(ctx, async (page) => {
    await page.setViewportSize({ width: 1366, height: 868 });
    // December 2025 filled, whatever the earlier checks left.
    await ensureFilledReport(ctx.base(), await signIn(page, ctx.base()), assert);
    await openList(page, ctx.base());
    await cardOf(page, '202512_0').getByTitle('Duplikasi Laporan (Ubah Jenis / Koreksi)').click();
    await page.locator('#lapbul-dup-jenis').selectOption('1');
    await page.getByRole('button', { name: 'Duplikasi', exact: true }).click();
    await alertSays(page, 'Laporan berhasil diduplikasi', assert, SLOW);
    assert(statusOf('202512_1') === 'Draft', `the duplicate starts as ${statusOf('202512_1')}`);

    await openReport(page, ctx.base(), '202512_0');
    // An earlier check may have left "Sudah Lapor": step away first so the pick is a change.
    if (statusOf('202512_0') === 'Sudah Lapor') await pickStatus(page, 'Belum Lapor', assert);
    await pickStatus(page, 'Sudah Lapor', assert);
    assert(statusOf('202512_0') === 'Sudah Lapor', `202512_0 reads ${statusOf('202512_0')}`);
    assert(statusOf('202512_1') === 'Draft', `the pick on 202512_0 changed 202512_1 to ${statusOf('202512_1')}`);
    await page.getByRole('button', { name: 'Kembali' }).click();
    const green = cardOf(page, '202512_0');
    await green.getByTestId('report-status').getByText('Sudah Lapor', { exact: true }).waitFor();
    assert((await green.getByTestId('report-card-bar').getAttribute('class')).includes('bg-emerald-500'), 'the reported card is not green');
    const dup = cardOf(page, '202512_1');
    assert((await dup.getByTestId('report-status').textContent()).includes('Draft'), 'the duplicate card is not "Draft"');
    assert((await dup.getByTestId('report-card-bar').getAttribute('class')).includes('bg-amber-400'), 'the duplicate card is not amber');

    mariadb(`UPDATE ${MAIN()}.status_pelaporan SET status_lapor='Selesai' WHERE kode_laporan='LAPBUL' AND prefix_table='202512_1'`);
    const sent = [];
    const watch = (r) => r.url().includes('/update-status-laporan') && sent.push(r.url());
    page.on('request', watch);
    await openList(page, ctx.base());
    await cardOf(page, '202512_1').getByTestId('report-status').getByText('Selesai', { exact: true }).waitFor();
    await openReport(page, ctx.base(), '202512_1');
    const picker = page.getByLabel('Status Laporan');
    assert((await picker.inputValue()) === 'Selesai', `the picker shows ${await picker.inputValue()}`);
    await page.screenshot({ path: `${out}/lapbul-status-selesai.png` });
    assert(sent.length === 0 && statusOf('202512_1') === 'Selesai', 'opening the report sent a status');
    await pickStatus(page, 'Draft', assert);
    page.off('request', watch);
    assert(sent.length === 1 && statusOf('202512_1') === 'Draft', `after the pick: ${sent.length} requests, ${statusOf('202512_1')}`);
  }));

  test('LAPBUL: a Form 0600 workbook import saves every row through the batch route; a sheet with a bad amount stores nothing', patient(ctx, async (page) => {
    const f06 = table('202512_1', 'lbi_2018_06');
    await page.getByRole('tab', { name: /^0600 Daftar Kredit yang Diberikan$/ }).click();
    const tab = page.getByTestId('lapbul-form-0600');
    await tab.getByText('NAMA NASABAH').first().waitFor();
    const before = Number(scalar(`SELECT COUNT(*) FROM ${f06}`));
    const posts = [];
    const watch = (r) => r.url().includes('/lapbul/form0600') && r.method() === 'POST' && posts.push(r.url());
    page.on('request', watch);

    const good = await workbook([
      ['SANDI KANTOR', 'NOMOR CIF', 'NO REKENING', 'BAKI DEBET', 'KUALITAS', 'NAMA NASABAH', 'CATATAN'],
      ['001', 'IMP-1', 'IMP-REK-1', 1500000.5, '1', 'diabaikan', 'x'],
      [],
      ['001', 'IMP-2', 'IMP-REK-2', 2500000, '3', '', ''],
      ['002', 'IMP-3', 'IMP-REK-3', 0, '5', '', ''],
    ]);
    await page.getByLabel('Pilih file Excel Form 0600').setInputFiles(good);
    await alertSays(page, 'Semua data (3) berhasil diimpor dan disimpan ke database.', assert);
    assert(posts.length === 1 && posts[0].includes('/lapbul/form0600/bulk?prefixTable=202512_1'), `the import sent ${JSON.stringify(posts)}`);
    assert(Number(scalar(`SELECT COUNT(*) FROM ${f06}`)) === before + 3, 'the import did not add three rows');
    const stored = scalar(`SELECT GROUP_CONCAT(CONCAT(nomor_cif,'|',baki_debet,'|',kualitas,'|',flag_detail) ORDER BY nomor_cif) FROM ${f06} WHERE nomor_cif LIKE 'IMP-%'`);
    assert(stored === 'IMP-1|1500000.50|1|D01,IMP-2|2500000.00|3|D01,IMP-3|0.00|5|D01', `stored ${stored}`);

    const bad = await workbook([
      ['NOMOR CIF', 'BAKI DEBET'],
      ['IMP-4', 10],
      ['IMP-5', 'bukan angka'],
    ]);
    await page.getByLabel('Pilih file Excel Form 0600').setInputFiles(bad);
    await alertSays(page, 'Penyimpanan berhenti pada baris Excel 3', assert);
    page.off('request', watch);
    assert(Number(scalar(`SELECT COUNT(*) FROM ${f06}`)) === before + 3, 'the refused batch stored rows');
  }));

  test('LAPBUL: the resume shows the server figures for the bank and one office; November filled, the month comparison lists its ten metrics and Form 0600 counts SQL\'s new accounts', patient(ctx, async (page) => {
    await openReport(page, ctx.base(), '202512_0');
    await page.getByRole('button', { name: 'Resume Laporan vs Core' }).click();
    const api = (route) => page.evaluate(async (u) => (await fetch(u)).json(), route);
    const shown = () =>
      page.$$eval('[data-testid="lapbul-resume"] tr[data-key]', (trs) => trs.map((tr) => [tr.getAttribute('data-key'), ...[...tr.querySelectorAll('td')].slice(1, 3).map((td) => td.textContent)]));
    const matches = async (kantor) => {
      const [r, c] = await Promise.all([api(`/api/lapbul/resume?prefixTable=202512_0&kodeKantor=${kantor}`), api(`/api/lapbul/resume-core?periode=202512&kodeKantor=${kantor}`)]);
      const rows = await shown();
      if (rows.length !== 10) return { ok: false, rows };
      const off = rows.filter(([k, rep, core]) => Math.abs(figure(rep) - Number(r[k] ?? 0)) > 0.005 || (k in c ? Math.abs(figure(core) - Number(c[k])) > 0.005 : core.trim() !== '-'));
      return off.length === 0 ? { ok: true, r } : { ok: false, off, r, c };
    };
    const bank = await until(() => matches(''), 'the whole-bank resume differs from the server');
    assert(Number(bank.r.total_aset ?? 0) !== 0, 'the whole-bank resume is empty');
    const office = await page.getByLabel('Kantor', { exact: true }).evaluate((s) => [...s.options].map((o) => o.value).find((v) => v !== ''));
    assert(office, 'the office picker lists no office');
    await page.getByLabel('Kantor', { exact: true }).selectOption(office);
    await until(() => matches(office), `the resume of office ${office} differs from the server`);
    await page.screenshot({ path: `${out}/lapbul-resume-office.png` });
    await page.getByLabel('Kantor', { exact: true }).selectOption('');

    // November, created from the list and filled by the generator.
    await openList(page, ctx.base());
    await page.getByRole('button', { name: /Buat Laporan Baru/ }).click();
    await page.locator('#lapbul-tahun').fill('2025');
    await page.locator('#lapbul-bulan').selectOption('11');
    await page.locator('#lapbul-jenis').selectOption('0');
    await page.getByRole('radio', { name: 'Tidak' }).check();
    await page.getByRole('button', { name: 'Buat Laporan', exact: true }).click();
    await alertSays(page, 'Laporan baru berhasil dibuat', assert, SLOW);
    fillLapbul('202511_0');

    await openReport(page, ctx.base(), '202512_0');
    await page.getByRole('button', { name: 'Komparasi Bulan Lalu' }).click();
    const panel = page.getByTestId('lapbul-komparasi');
    await panel.locator('tbody tr').first().waitFor({ timeout: 60_000 });
    const labels = await panel.locator('tbody tr td:first-child').allTextContents();
    const want = [
      'Total Aset',
      'Total Baki Debet Kredit',
      'Total Simpanan Tabungan',
      'Total Simpanan Deposito',
      'Total DPK (Tabungan + Deposito)',
      'Total Ekuitas',
      'Laba Bersih Tahun Berjalan',
      'Nominal Kredit NPL (Kol 3,4,5)',
      'Rasio NPL Gross (%)',
      'Rasio LDR (%)',
    ];
    assert(JSON.stringify(labels) === JSON.stringify(want), `the comparison lists ${JSON.stringify(labels)}`);
    const heads = await panel.locator('thead th').allTextContents();
    assert(heads[1] === '202511' && heads[2] === '202512', `the comparison's periods are ${JSON.stringify(heads)}`);
    const kredit = await panel.locator('tbody tr').nth(1).locator('td').allTextContents();
    const sum = (p) => Number(scalar(`SELECT COALESCE(SUM(baki_debet),0) FROM ${table(p, 'lbi_2018_06')}`));
    assert(Math.abs(figure(kredit[1]) - sum('202511_0')) < 0.01 && Math.abs(figure(kredit[2]) - sum('202512_0')) < 0.01, `loans compare as ${JSON.stringify(kredit)}`);

    // The Form 0600 bar: accounts of December that November lacks, by SQL.
    await page.getByRole('tab', { name: /^0600 Daftar Kredit yang Diberikan$/ }).click();
    const bar = page.getByTestId('lapbul-compare-0600');
    await page.waitForFunction(() => document.querySelector('[data-testid="lapbul-compare-0600"]')?.getAttribute('data-state') === 'ready', null, { timeout: 120_000 });
    const key = (p) => `SELECT DISTINCT LOWER(TRIM(COALESCE(no_rekening, ''))) k FROM ${table(p, 'lbi_2018_06')}`;
    const added = Number(scalar(`SELECT COUNT(*) FROM (${key('202512_0')}) d WHERE d.k NOT IN (${key('202511_0')})`));
    const removed = Number(scalar(`SELECT COUNT(*) FROM (${key('202511_0')}) n WHERE n.k NOT IN (${key('202512_0')})`));
    const count = async (title) => figure((await bar.getByTitle(title).textContent()).replace(/[^\d.]/g, ''));
    await until(async () => (await count('Klik untuk melihat data baru dibanding bulan lalu')) === added, `"Baru" is not ${added}`);
    assert((await count('Klik untuk melihat data yang terhapus dibanding bulan lalu')) === removed, `"Dihapus" is not ${removed}`);
    assert((await count('Klik untuk melihat data yang berubah nilainya dibanding bulan lalu')) > 0, 'no loan changed between the months');
    await page.screenshot({ path: `${out}/lapbul-compare-0600.png` });
  }));
}
