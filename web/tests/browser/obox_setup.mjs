// The OBOX book-entry and set-up screens against the real server and the demo bank, signed in
// as ADMIN: the closing stock as the amounts are typed and a negative one refused without a
// request, the whole entry saved, opened again and deleted; OP002's own-module placement row
// picking two interbank accounts joined by ";" and saved into the mapping table; the settings
// refusing a key without the OBX prefix, and a save after a search still writing the edited
// key, its description kept.
import path from 'node:path';
import ExcelJS from 'exceljs';
import { alertSays } from './lapbul_screens.mjs';
import { apiCall, mariadb, signIn, signOut } from './common.mjs';

const MAIN = () => process.env.ROVALT_BROWSER_MAIN_DB;
const SYS = () => `\`${process.env.ROVALT_BROWSER_SYS_DB}\``;
const scalar = (sql) => mariadb(sql).trim();

/** The database that holds an OBOX table, looked for as the server looks for it; '' when none. */
function obxSchema(table) {
  const m = MAIN();
  return scalar(
    `SELECT table_schema FROM information_schema.tables WHERE table_name = '${table}' AND table_schema IN ('${m}_obx', '${m}', '${m}_pelaporan') ORDER BY FIELD(table_schema, '${m}_obx', '${m}', '${m}_pelaporan') LIMIT 1`,
  );
}

/**
 * An OBOX table of the demo bank, qualified. The schema patch creates (and seeds) them; when
 * the maintenance checks have not run it before, it is run here, and asked again while another
 * run holds it.
 */
async function obxTable(base, token, table) {
  for (const until = Date.now() + 600_000; !obxSchema(table); ) {
    if (Date.now() > until) throw new Error(`the schema patch made no ${table}`);
    const reply = await apiCall(base, token, 'POST', '/patch-aplikasi');
    if (reply.body?.success === false && !obxSchema(table)) await new Promise((r) => setTimeout(r, 1000));
  }
  return `\`${obxSchema(table)}\`.\`${table}\``;
}

export function registerOboxSetupTests(test, ctx) {
  const { assert, out } = ctx;

  test('obox_setup: Entry Buku shows the closing stock 102 for 100 + 20 - 15 - 2 - 1; used 130 is refused as negative and nothing is sent; the whole entry saves, opens by a double click and deletes', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base(), { settle: true });
    const sent = [];
    const record = (req) => {
      if (req.url().includes('/api/obox/entry-buku') && req.method() !== 'GET') sent.push(`${req.method()} ${req.url()}`);
    };
    page.on('request', record);
    try {
      const table = await obxTable(ctx.base(), token, 'obx_entry_buku');
      const before = scalar(`SELECT COUNT(*) FROM ${table}`);
      await page.goto(`${ctx.base()}/#/app/obox/entry-buku`);
      const screen = page.getByTestId('entry-buku');
      await screen.getByText(`Total ${before} pencatatan`, { exact: false }).waitFor({ timeout: 30_000 });
      await screen.getByRole('button', { name: 'Tambah Data' }).click();
      const editor = page.getByTestId('entry-buku-editor');
      await editor.waitFor();
      const dialog = page.getByRole('dialog').filter({ has: editor });
      await dialog.getByText('Tambah Catatan Buku OBOX').waitFor();
      assert(await dialog.getByRole('button', { name: 'Hapus', exact: true }).isDisabled(), 'Hapus is enabled on a new entry');
      const closing = editor.getByLabel('Jumlah Stok Akhir', { exact: true });
      for (const [label, amount] of [
        ['Jumlah Stok Awal', '100'],
        ['Tambahan Stok', '20'],
        ['Jumlah Digunakan', '15'],
        ['Jumlah Rusak', '2'],
        ['Jumlah Hilang', '1'],
      ]) {
        await editor.getByLabel(label, { exact: true }).fill(amount);
      }
      await page.waitForFunction((el) => el.value === '102', await closing.elementHandle(), { timeout: 10_000 });
      await editor.getByLabel('Jumlah Digunakan', { exact: true }).fill('130');
      await page.waitForFunction((el) => el.value === '-13', await closing.elementHandle(), { timeout: 10_000 });
      await page.screenshot({ path: `${out}/obox-entry-buku-negative.png` });
      await dialog.getByRole('button', { name: 'Simpan', exact: true }).click();
      await alertSays(page, 'Jumlah Stok Akhir tidak boleh minus!', assert);
      assert(sent.length === 0, `the refused entry was sent: ${sent.join(', ')}`);
      assert(scalar(`SELECT COUNT(*) FROM ${table}`) === before, 'the entry table changed');

      // The same entry made whole is saved, opens again by a double click and is deleted.
      const [office, officeName] = scalar(`SELECT sandi_kantor, nama_kantor FROM \`${MAIN()}\`.lbi_2018_00_4 ORDER BY sandi_kantor LIMIT 1`).split('\t');
      assert(office, 'the demo bank has no office');
      const day = `sandi_kantor = '${office}' AND jenis = '1' AND tanggal = '2024-01-15'`;
      scalar(`DELETE FROM ${table} WHERE ${day}`);
      const start = Number(scalar(`SELECT COUNT(*) FROM ${table}`));
      await editor.getByLabel('Jumlah Digunakan', { exact: true }).fill('15');
      await page.waitForFunction((el) => el.value === '102', await closing.elementHandle(), { timeout: 10_000 });
      await editor.getByRole('combobox', { name: 'Jenis' }).click();
      await page.getByRole('option', { name: /Buku Tabungan/ }).first().click();
      await editor.getByRole('combobox', { name: 'Sandi Kantor' }).click();
      await page.getByRole('option', { name: new RegExp(officeName.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')) }).first().click();
      await editor.getByLabel('Tanggal', { exact: true }).fill('20240115');
      await dialog.getByRole('button', { name: 'Simpan', exact: true }).click();
      await alertSays(page, 'Data berhasil disimpan!', assert);
      await dialog.waitFor({ state: 'detached' });
      const saved = scalar(`SELECT CAST(jml_stok_awal AS SIGNED), CAST(jml_stok_akhir AS SIGNED) FROM ${table} WHERE ${day}`);
      assert(saved === '100\t102', `the saved entry reads ${JSON.stringify(saved)}`);
      assert(Number(scalar(`SELECT COUNT(*) FROM ${table}`)) === start + 1, 'the save did not add one entry');

      const id = scalar(`SELECT id FROM ${table} WHERE ${day}`);
      const row = screen.locator(`tr[data-row-id="id:${id}"]`);
      await row.waitFor({ timeout: 30_000 });
      await row.dblclick();
      await dialog.getByText('Edit Catatan Buku OBOX').waitFor();
      await dialog.getByRole('button', { name: 'Hapus', exact: true }).click();
      const ask = page.getByRole('alertdialog').filter({ hasText: 'Yakin ingin menghapus data ?' });
      await ask.getByRole('button', { name: 'Ya, hapus!' }).click();
      await alertSays(page, 'Data berhasil dihapus!', assert);
      assert(scalar(`SELECT COUNT(*) FROM ${table} WHERE ${day}`) === '0', 'the entry was not deleted');
    } finally {
      page.off('request', record);
      await signOut(page, ctx.base(), token);
    }
  });

  test('obox_setup: Entry Buku import skips a row without kind and office and computes the closing stock; the export writes every entry to FormEntryBuku.xlsx', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base(), { settle: true });
    let cleanup = null;
    try {
      const table = await obxTable(ctx.base(), token, 'obx_entry_buku');
      const office = scalar(`SELECT sandi_kantor FROM \`${MAIN()}\`.lbi_2018_00_4 ORDER BY sandi_kantor LIMIT 1`);
      const day = `sandi_kantor = '${office}' AND jenis = '2' AND tanggal = '2024-01-16'`;
      cleanup = `DELETE FROM ${table} WHERE ${day}`;
      scalar(cleanup);
      const wb = new ExcelJS.Workbook();
      const ws = wb.addWorksheet('Entry Buku');
      ws.addRow(['JENIS', 'SANDI KANTOR', 'TANGGAL', 'JML STOK AWAL', 'TAMBAHAN STOK', 'JML DIGUNAKAN', 'JML RUSAK', 'JML HILANG', 'JML STOK AKHIR']);
      // The sheet's closing stock is wrong on purpose: the screen computes its own.
      ws.addRow(['2', office, new Date(Date.UTC(2024, 0, 16)), 50, 10, 5, 1, 0, 999]);
      ws.addRow(['', '', '2024-01-17', 7, 0, 0, 0, 0, 7]);
      const file = path.join(out, 'obox-entry-buku-import.xlsx');
      await wb.xlsx.writeFile(file);

      await page.goto(`${ctx.base()}/#/app/obox/entry-buku`);
      const screen = page.getByTestId('entry-buku');
      await screen.getByText('pencatatan stok buku tabungan', { exact: false }).waitFor({ timeout: 30_000 });
      const chooser = page.getByTestId('entry-buku-import');
      await chooser.setInputFiles(file);
      await alertSays(page, 'Semua data (1) berhasil diimpor dan disimpan ke database.', assert, 60_000);
      const saved = scalar(`SELECT COUNT(*), CAST(MAX(jml_stok_akhir) AS SIGNED) FROM ${table} WHERE ${day}`);
      assert(saved === '1\t54', `the imported entry reads ${JSON.stringify(saved)}`);
      assert(scalar(`SELECT COUNT(*) FROM ${table} WHERE tanggal = '2024-01-17' AND jml_stok_awal = 7`) === '0', 'the row without kind and office was saved');
      assert((await chooser.inputValue()) === '', 'the file chooser still holds the workbook');

      const total = Number(scalar(`SELECT COUNT(*) FROM ${table}`));
      await screen.getByText(`Total ${total} pencatatan`, { exact: false }).waitFor({ timeout: 30_000 });
      const [got] = await Promise.all([page.waitForEvent('download'), screen.getByRole('button', { name: 'Export Excel', exact: true }).click()]);
      assert(got.suggestedFilename() === 'FormEntryBuku.xlsx', `file name ${got.suggestedFilename()}`);
      const exported = path.join(out, 'FormEntryBuku.xlsx');
      await got.saveAs(exported);
      await alertSays(page, 'Data berhasil diexport ke Excel', assert);
      const back = new ExcelJS.Workbook();
      await back.xlsx.readFile(exported);
      const sheet = back.getWorksheet('Entry Buku');
      assert(sheet, 'no sheet Entry Buku');
      assert(sheet.rowCount === total + 1, `the sheet holds ${sheet.rowCount - 1} entries of ${total}`);
      const header = sheet.getRow(1).values.slice(1);
      assert(JSON.stringify(header) === JSON.stringify(['JENIS', 'SANDI KANTOR', 'TANGGAL', 'JML STOK AWAL', 'TAMBAHAN STOK', 'JML DIGUNAKAN', 'JML RUSAK', 'JML HILANG', 'JML STOK AKHIR']), `the header reads ${JSON.stringify(header)}`);
    } finally {
      if (cleanup) scalar(cleanup);
      await signOut(page, ctx.base(), token);
    }
  });

  test('obox_setup: Mapping "Form OP002" own-module row opens the bank-account lookup, two picks join with ";" and the save stores them; the non-module row opens the chart', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base(), { settle: true });
    const where = `kode_group = 'OP002' AND deskripsi = 'Penempatan Pada Bank Lain Modul'`;
    let restore = null;
    try {
      const table = await obxTable(ctx.base(), token, 'obx_mapping');
      const original = scalar(`SELECT HEX(kode_perk) FROM ${table} WHERE ${where}`);
      // The later checks read this row; it gets its codes back whatever happens here.
      restore = `UPDATE ${table} SET kode_perk = ${original === '' ? "''" : `UNHEX('${original}')`} WHERE ${where}`;
      const accounts = scalar(`SELECT no_rekening FROM \`${MAIN()}\`.aba WHERE no_rekening <> '' ORDER BY no_rekening LIMIT 2`).split('\n');
      assert(accounts.length === 2, `the demo bank has ${accounts.length} interbank accounts`);
      await page.goto(`${ctx.base()}/#/app/obox/pengaturan`);
      await page.getByTestId('obox-setup').waitFor();
      await page.getByRole('tab', { name: 'Mapping', exact: true }).click();
      await page.getByRole('tab', { name: 'Form OP002', exact: true }).click();
      const grid = page.getByTestId('obox-mapping-op002');
      const field = grid.getByLabel('kode_perk Penempatan Pada Bank Lain Modul', { exact: true });
      await field.waitFor({ timeout: 30_000 });
      await field.fill('');

      const lookup = page.getByRole('dialog').filter({ has: page.getByTestId('rekening-picker') });
      for (const no of accounts) {
        await grid.getByRole('button', { name: 'Pilih Penempatan Pada Bank Lain Modul', exact: true }).click();
        await lookup.getByText('Lookup Data Rekening Bank').waitFor();
        await lookup.getByPlaceholder('Cari nomor rekening, nama bank, atau rekening bank...').fill(no);
        const pick = lookup.locator(`li[data-rekening="${no}"]`).getByRole('button', { name: 'Pilih' });
        await pick.waitFor({ timeout: 30_000 });
        await pick.click();
        await lookup.waitFor({ state: 'detached' });
      }
      assert((await field.inputValue()) === accounts.join(';'), `the field reads ${await field.inputValue()}`);
      await page.screenshot({ path: `${out}/obox-mapping-op002.png` });

      await page.getByTestId('obox-mapping').getByRole('button', { name: 'Simpan', exact: true }).click();
      await page.getByRole('alertdialog').getByText('Mapping Tersimpan', { exact: true }).waitFor({ timeout: 30_000 });
      await alertSays(page, 'Mapping untuk Form OP002 berhasil disimpan.', assert);
      const stored = scalar(`SELECT kode_perk FROM ${table} WHERE ${where}`);
      assert(stored === accounts.join(';'), `the mapping holds ${JSON.stringify(stored)}`);

      await grid.getByRole('button', { name: 'Pilih Penempatan Pada Bank Lain Non Modul', exact: true }).click();
      const chart = page.getByRole('dialog').filter({ has: page.getByTestId('perkiraan-picker') });
      await chart.waitFor();
      assert((await page.getByTestId('rekening-picker').count()) === 0, 'the non-module row opened the bank-account lookup');
      await page.keyboard.press('Escape');
      await chart.waitFor({ state: 'detached' });
    } finally {
      if (restore) scalar(restore);
      await signOut(page, ctx.base(), token);
    }
  });

  test('obox_setup: Pengaturan refuses "obx_test"; a save after a search still writes the edited OBX key and keeps its description', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    scalar(`INSERT INTO ${SYS()}.sys_mysysid (KEYNAME, KEYVALUE, KETERANGAN) VALUES ('OBX_UJI_LAYAR', 'lama', 'Keterangan uji') ON DUPLICATE KEY UPDATE KEYVALUE='lama', KETERANGAN='Keterangan uji'`);
    const token = await signIn(page, ctx.base(), { settle: true });
    try {
      await page.goto(`${ctx.base()}/#/app/obox/pengaturan`);
      const settings = page.getByTestId('obox-setup-settings');
      const box = settings.getByLabel('OBX_UJI_LAYAR', { exact: true });
      await box.waitFor({ timeout: 30_000 });

      await settings.getByPlaceholder('KEYNAME (ex: OBX_...)').fill('obx_test');
      await settings.getByPlaceholder('VALUE', { exact: true }).fill('1');
      await settings.getByRole('button', { name: 'Tambah', exact: true }).click();
      await alertSays(page, "KEYNAME harus diawali dengan 'OBX'", assert);
      assert(scalar(`SELECT COUNT(*) FROM ${SYS()}.sys_mysysid WHERE KEYNAME = 'obx_test'`) === '0', 'obx_test was stored');

      await box.fill('baru');
      await settings.getByPlaceholder('Cari parameter...').fill('zzqx tidak ada');
      await settings.getByText('Tidak ada parameter OBOX ditemukan.').waitFor();
      await settings.getByRole('button', { name: 'Simpan', exact: true }).click();
      await alertSays(page, 'Parameter berhasil disimpan!', assert);
      const row = scalar(`SELECT KEYVALUE, KETERANGAN FROM ${SYS()}.sys_mysysid WHERE KEYNAME = 'OBX_UJI_LAYAR'`);
      assert(row === 'baru\tKeterangan uji', `the setting row reads ${JSON.stringify(row)}`);
      await page.screenshot({ path: `${out}/obox-settings.png` });
    } finally {
      scalar(`DELETE FROM ${SYS()}.sys_mysysid WHERE KEYNAME IN ('OBX_UJI_LAYAR', 'obx_test')`);
      await signOut(page, ctx.base(), token);
    }
  });
}
