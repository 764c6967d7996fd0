// The SLIK history search, report page and loan registers inside the signed-in page, against
// the real server and the demo bank with two months filled: an account of both months is found
// in 202512 and 202511 and its workbook saved; report 202512_0's D01 shows 41 numbered columns
// and, with a search active, its workbook still holds every row; each register's save stores a
// row for every loan listed.
//
// Needs what slik_screens.mjs needs (ROVALT_BROWSER_PASSWORD_FILE, ROVALT_DEMO_BANK_BIN, …).
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { mariadb } from './common.mjs';
import { api, fillSlik, signIn } from './slik_screens.mjs';

const rep = () => `${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan`;
const table = (prefix, seg) => `\`${rep()}\`.\`${prefix}_slik_${seg}\``;

async function closeAlert(page, text) {
  const alert = page.getByRole('alertdialog');
  await alert.getByText(text, { exact: true }).waitFor({ timeout: 30_000 });
  await alert.getByRole('button', { name: 'Mengerti' }).click();
  await alert.waitFor({ state: 'detached' });
}

// The page lets go of the session before the server ends it: a live page whose token is
// revoked under it would log the refused requests it still sends.
async function signOut(page, base, token) {
  await page.goto(`${base}/`).catch(() => {});
  await page.evaluate(() => sessionStorage.clear()).catch(() => {});
  await page.reload().catch(() => {});
  await page.getByText('Masuk ke Dashboard').waitFor().catch(() => {});
  await fetch(`${base}/api/auth/logout`, { method: 'POST', headers: { Authorization: `Bearer ${token}` } }).catch(() => {});
}

/** The report of the month, created when the register lacks it, then filled afresh. */
async function filledMonth(base, token, assert, tahun, bulan) {
  const periode = `${tahun}${bulan}`;
  const have = await api(base, token, 'POST', '/raw-query', { query: `SELECT id FROM status_pelaporan WHERE kode_laporan = 'SLIK' AND periode = '${periode}'` });
  if (!(have?.responseData ?? []).length) {
    const made = await api(base, token, 'POST', '/slik/create-laporan', { tahun, bulan, jenis_pelaporan: '0', kode_laporan: 'SLIK', dibuat_oleh: 'ADMIN', duplikasi_data: 'tidak' });
    assert(made?.responseCode === '00', `report ${periode} was not created: ${JSON.stringify(made)}`);
  }
  fillSlik(`${periode}_0`);
  return `${periode}_0`;
}

/** The names of a saved workbook's sheets and the number of rows of each, in order. */
function workbookSheets(file) {
  const read = (entry) => spawnSync('unzip', ['-p', file, entry], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 }).stdout;
  const names = [...read('xl/workbook.xml').matchAll(/<sheet [^>]*name="([^"]+)"/g)].map((m) => m[1]);
  return names.map((name, i) => ({ name, rows: (read(`xl/worksheets/sheet${i + 1}.xml`).match(/<row /g) ?? []).length }));
}

async function pick(page, scope, label, option) {
  await scope.getByRole('combobox', { name: label }).click();
  await page.getByRole('option', { name: option }).first().click();
}

export function registerSlikHistoryTests(test, ctx) {
  test('SLIK - History Data and Report: an account of two months, its workbook; D01 with 41 columns, a searched export of every row', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    const token = await signIn(page, base);
    try {
      const nov = await filledMonth(base, token, assert, 2025, '11');
      const dec = await filledMonth(base, token, assert, 2025, '12');
      // An account no other month holds: the same demo bank fills every month alike.
      const acc = `H${Date.now()}`;
      for (const prefix of [nov, dec]) mariadb(`UPDATE ${table(prefix, 'f01')} SET no_rekening = '${acc}' ORDER BY id LIMIT 1`);

      await page.evaluate(() => (location.hash = '/app/slik/history'));
      const hist = page.getByTestId('slik-history');
      await hist.getByText('History Data SLIK OJK', { exact: true }).waitFor();
      const cari = hist.getByRole('button', { name: 'Cari', exact: true });
      assert(await cari.isDisabled(), '"Cari" is enabled without keyword and segment');
      await hist.getByPlaceholder('Masukkan kata kunci pencarian...').fill(acc);
      assert(await cari.isDisabled(), '"Cari" is enabled without a segment');
      await pick(page, hist, 'Segmen', 'F01 - Fasilitas');
      await cari.click();
      await hist.getByTestId('slik-history-periods').filter({ hasText: 'Ditemukan dalam 2 periode: 202512, 202511' }).waitFor({ timeout: 60_000 });
      await hist.getByText('Data Ditemukan di Segmen F01', { exact: true }).waitFor();
      await page.screenshot({ path: path.join(out, 'slik-history-summary.png') });

      await hist.getByRole('button', { name: 'Lihat History Detail' }).click();
      const detail = hist.getByTestId('slik-history-detail');
      await detail.waitFor();
      const periods = await detail.getByTestId('slik-history-row').locator('td:first-child').allTextContents();
      assert(JSON.stringify(periods) === JSON.stringify(['202512', '202511']), `detail periods ${periods}`);
      await page.screenshot({ path: path.join(out, 'slik-history-detail.png') });
      const download = page.waitForEvent('download', { timeout: 120_000 });
      await detail.getByRole('button', { name: 'Export Excel' }).click();
      const xlsx = await download;
      assert(xlsx.suggestedFilename() === `SLIK_History_no_rekening_${acc}.xlsx`, `history workbook saved as ${xlsx.suggestedFilename()}`);
      const histPath = path.join(out, 'slik-history.xlsx');
      await xlsx.saveAs(histPath);
      const histSheets = workbookSheets(histPath);
      assert(JSON.stringify(histSheets) === JSON.stringify([{ name: 'Resume', rows: 2 }, { name: 'Detail', rows: 3 }]), `history sheets ${JSON.stringify(histSheets)}`);
      await closeAlert(page, 'File Excel berhasil diunduh.');

      // The report page on 202512_0, form D01.
      await page.evaluate(() => (location.hash = '/app/slik/report'));
      const report = page.getByTestId('slik-report-page');
      await report.getByText('Laporan SLIK OJK BPR', { exact: true }).waitFor();
      await report.getByTestId('slik-report-periode').getByRole('combobox').waitFor({ timeout: 30_000 });
      await pick(page, report.getByTestId('slik-report-periode'), 'Periode Data', /\(Desember 2025\)$/);
      await page.waitForFunction(() => document.querySelector('[data-testid="slik-report-page"]')?.getAttribute('data-prefix') === '202512_0');
      await pick(page, report.getByTestId('slik-report-form'), 'Jenis Form SLIK', 'Form D01 — DATA DEBITUR PERSEORANGAN');
      await report.getByRole('button', { name: 'Tampilkan Laporan' }).click();
      const toolbar = report.getByTestId('slik-report-toolbar');
      await toolbar.waitFor({ timeout: 60_000 });
      const numbers = await report.getByTestId('slik-report-numbers').locator('th').allTextContents();
      assert(numbers.length === 41 && numbers[0] === 'I' && numbers[40] === 'XLI', `column numbers ${numbers}`);
      const labels = await report.getByTestId('slik-report-labels').locator('th').allTextContents();
      assert(labels.length === 41 && labels[1] === 'CIF', `labels ${labels}`);
      const total = Number(mariadb(`SELECT COUNT(*) FROM ${table(dec, 'd01')}`).trim());
      assert(total > 1, `D01 of ${dec} holds ${total} rows`);
      await toolbar.getByTestId('slik-report-count').filter({ hasText: `Total ${total} baris` }).waitFor();
      await page.screenshot({ path: path.join(out, 'slik-report-d01.png') });

      const cif = mariadb(`SELECT cif FROM ${table(dec, 'd01')} ORDER BY id LIMIT 1`).trim();
      await toolbar.getByPlaceholder('Cari data laporan...').fill(cif);
      await toolbar.getByTestId('slik-report-count').filter({ hasText: '(Tersaring)' }).waitFor();
      const kept = Number((await toolbar.getByTestId('slik-report-count').textContent()).match(/Total (\d+) baris/)[1]);
      assert(kept >= 1 && kept < total, `the search kept ${kept} of ${total}`);
      await page.screenshot({ path: path.join(out, 'slik-report-d01-search.png') });
      const d01Download = page.waitForEvent('download', { timeout: 120_000 });
      await toolbar.getByRole('button', { name: 'Export Excel' }).click();
      const d01 = await d01Download;
      assert(d01.suggestedFilename() === 'd01_202512.xlsx', `report workbook saved as ${d01.suggestedFilename()}`);
      const d01Path = path.join(out, 'd01_202512.xlsx');
      await d01.saveAs(d01Path);
      const d01Sheets = workbookSheets(d01Path);
      assert(d01Sheets.length === 1 && d01Sheets[0].name === 'Form D01' && d01Sheets[0].rows === total + 1, `report sheets ${JSON.stringify(d01Sheets)} for ${total} rows`);
      const status = page.getByTestId('slik-report-export-status');
      await status.getByText('Export Berhasil').waitFor();
      await status.getByText('d01_202512.xlsx').waitFor();
      await page.keyboard.press('Escape');
      await status.waitFor({ state: 'detached' });
    } finally {
      await signOut(page, base, token);
    }
  });

  test('SLIK - Debius and Hapus Tagih: the lists as the server gives them; a save stores a row for every loan listed', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    const token = await signIn(page, base);
    try {
      for (const [route, endpoint, testId, reg, heading] of [
        ['/app/slik/debius', '/slik/debius-registered', 'slik-debius', 'slik_debius_registered', 'Daftar Rekening Debius (Hapus Buku)'],
        ['/app/slik/hapus-tagih', '/slik/hapus-tagih-registered', 'slik-hapus-tagih', 'slik_hapus_tagih_registered', 'Daftar Rekening Hapus Tagih (Kondisi 04)'],
      ]) {
        const listed = (await api(base, token, 'GET', endpoint))?.data ?? [];
        const chosen = listed.filter((r) => r.is_registered === 1).length;
        await page.evaluate((r) => (location.hash = r), route);
        const screen = page.getByTestId(testId);
        await screen.getByText(heading, { exact: true }).waitFor();
        const first = listed.length === 0 ? 0 : 1;
        const want = `Menampilkan ${first}-${Math.min(25, listed.length)} dari ${listed.length} data (${chosen} rekening dipilih)`;
        await screen.getByTestId('register-footer').filter({ hasText: want }).waitFor({ timeout: 30_000 });
        await page.screenshot({ path: path.join(out, `${testId}.png`) });
        const save = screen.getByRole('button', { name: 'Simpan Konfigurasi' });
        await save.click();
        await closeAlert(page, route.endsWith('debius') ? 'Berhasil menyimpan pendaftaran Debius' : 'Berhasil menyimpan pendaftaran Hapus Tagih');
        const stored = Number(mariadb(`SELECT COUNT(*) FROM \`${rep()}\`.\`${reg}\` WHERE no_rekening IN (${listed.map((r) => `'${String(r.no_rekening).replace(/'/g, "''")}'`).join(',') || "''"})`).trim());
        assert(stored === new Set(listed.map((r) => r.no_rekening)).size, `${reg}: ${stored} rows stored for ${listed.length} loans listed`);
      }
    } finally {
      await signOut(page, base, token);
    }
  });
}
