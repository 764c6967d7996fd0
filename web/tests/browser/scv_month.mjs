// A month of SCV work in the page against the real server and the demo bank, signed in as ADMIN:
// December 2025's first correction made and computed from its workspace, its upload archive saved
// by "Generate File Kirim", the four files read back by "Import TXT" (with a copy under the name
// the export gives when no participant code is set), and a second archive byte for byte the first.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { apiCall, mariadb, signIn } from './common.mjs';
import { alertSays } from './lapbul_screens.mjs';
import { createDecemberCorrection, runHitung } from './scv_reports.mjs';
import { scvTable } from './scv_setup.mjs';

const TEMPLATES = { DK: 'scv_kewajiban', DN: 'scv_nasabah', DSJ: 'scv_simpanan_joint', DSN: 'scv_simpanan' };
const PARTICIPANT = 'SCV_KODE_KEPESERTAAN_LPS';

/** The archive's entries unpacked into `dir`: name → bytes. */
function unpack(zip, dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const r = spawnSync('unzip', ['-q', '-o', zip, '-d', dir], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`unzip ${zip}: ${r.stderr}`);
  return Object.fromEntries(
    fs
      .readdirSync(dir)
      .sort()
      .map((n) => [n, fs.readFileSync(path.join(dir, n))]),
  );
}

export function registerScvMonthTests(test, ctx) {
  const { assert, out } = ctx;

  test('scv month: a computed correction\'s "Generate File Kirim" saves SCV_202512.zip; "Import TXT" reads its four files back; generated again, the files are the same bytes; "Data Nasabah" counts the customers', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base());
    await scvTable(ctx.base(), token, 'scv_nasabah');
    const main = process.env.ROVALT_BROWSER_MAIN_DB;
    // The month is made here from the start: a correction left by another check goes first.
    const left = mariadb(`SELECT id FROM \`${main}\`.status_pelaporan WHERE kode_laporan='SCV' AND prefix_table='202512_1'`).trim();
    for (const id of left.split('\n').filter(Boolean)) {
      const gone = await apiCall(ctx.base(), token, 'POST', '/scv/delete-laporan', { id: Number(id) });
      assert(gone.body?.responseCode === '00', `deleting report ${id}: ${JSON.stringify(gone.body)}`);
    }
    // The file names carry the participant code; the import must take the placeholder's too.
    const set = { keyname: PARTICIPANT, keyvalue: '60012345', keterangan: '' };
    let saved = await apiCall(ctx.base(), token, 'PUT', `/setting-parameter-scv/${PARTICIPANT}`, set);
    if (saved.body?.responseCode !== '00') saved = await apiCall(ctx.base(), token, 'POST', '/setting-parameter-scv', set);
    assert(saved.body?.responseCode === '00', `the participant code was not saved: ${JSON.stringify(saved.body)}`);

    // The core columns the deposits step reads that the generated core lacks: the month-end
    // accrual postings and a rollover's own date and former rate.
    mariadb(`ALTER TABLE \`${main}\`.deptrans ADD COLUMN IF NOT EXISTS BUNGA_TRANS_BMHD DECIMAL(20,2)`);
    mariadb(`ALTER TABLE \`${main}\`.dep_history_perpanjangan ADD COLUMN IF NOT EXISTS tgl_perpanjangan DATE, ADD COLUMN IF NOT EXISTS suku_bunga_lama DECIMAL(7,4)`);
    mariadb(`UPDATE \`${main}\`.dep_history_perpanjangan SET tgl_perpanjangan = tgl_registrasi_baru, suku_bunga_lama = 7`);

    await createDecemberCorrection(page, ctx.base(), assert);
    const run = await runHitung(page);
    const title = (await run.end.textContent()) ?? '';
    assert(title.includes('Perhitungan SCV Selesai!'), `the run ended "${title}"`);
    await run.end.getByRole('button', { name: 'Tutup & Refresh' }).click();
    await run.dialog.waitFor({ state: 'detached' });

    const generate = async (name) => {
      await page.getByRole('button', { name: 'Generate File Kirim' }).click();
      const gen = page.getByTestId('scv-generate');
      const dialog = page.getByRole('dialog').filter({ has: gen });
      const download = page.waitForEvent('download', { timeout: 120_000 });
      await dialog.getByRole('button', { name: 'Generate ZIP' }).click();
      const file = await download;
      assert(file.suggestedFilename() === 'SCV_202512.zip', `saved as ${file.suggestedFilename()}`);
      const zip = path.join(out, name);
      await file.saveAs(zip);
      await alertSays(page, 'Berkas pelaporan (SCV_202512.zip) berhasil dikemas', assert);
      await dialog.getByRole('button', { name: 'Tutup', exact: true }).click();
      await dialog.waitFor({ state: 'detached' });
      return unpack(zip, path.join(out, `${name}.d`));
    };
    const first = await generate('scv-month-1.zip');
    const names = Object.keys(first);
    const want = ['DK', 'DN', 'DSJ', 'DSN'].map((c) => `${c}_60012345_20251231_M_K1.txt`);
    assert(JSON.stringify(names) === JSON.stringify(want), `the archive holds ${JSON.stringify(names)}`);
    const dataLines = (bytes) => bytes.toString('latin1').split('\r\n').length - 1;

    // The four files and the DK file once more under the placeholder's name, in that order.
    const dir = path.join(out, 'scv-month-import');
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    const files = [...names.map((n) => [n, first[n]]), ['DK_000000_20251231_M_K1.txt', first[names[0]]]];
    for (const [n, bytes] of files) fs.writeFileSync(path.join(dir, n), bytes);
    await page.getByRole('button', { name: 'Import TXT', exact: true }).click();
    const form = page.getByTestId('scv-import-txt');
    await form.getByText('Import Data Pelaporan SCV').waitFor();
    await page.getByTestId('scv-import-input').setInputFiles(files.map(([n]) => path.join(dir, n)));
    await form.getByText(`📋 ${files.length} File dipilih:`).waitFor();
    await form.getByRole('button', { name: 'Mulai Import' }).click();
    await page.getByRole('alertdialog').filter({ hasText: 'Konfirmasi Import' }).getByRole('button', { name: 'Ya, import!' }).click();
    const log = page.getByTestId('scv-import-log');
    for (const [n, bytes] of files) {
      const rows = dataLines(bytes);
      const line = rows > 0 ? `✅ ${n}: ${rows} baris ke ${TEMPLATES[n.split('_')[0]]}` : `⚠️ ${n}: File kosong atau hanya header`;
      await log.getByText(line, { exact: true }).waitFor({ timeout: 120_000 }).catch(async () => {
        assert(false, `no log line "${line}"; the log reads ${(await log.textContent().catch(() => '')) ?? ''}`);
      });
    }
    const counted = (await log.locator('p').allTextContents()).filter((l) => l.startsWith('✅')).length;
    assert(counted >= 4, `only ${counted} files went in`);
    await page.screenshot({ path: path.join(out, 'scv-month-import.png') });
    await page.getByRole('dialog').filter({ has: form }).getByRole('button', { name: /Tutup|Close/ }).first().click();
    await form.waitFor({ state: 'detached' });

    const second = await generate('scv-month-2.zip');
    for (const n of names) assert(Buffer.compare(first[n], second[n]) === 0, `${n} differs after the import`);

    await page.getByTestId('scv-sidebar').getByTestId('scv-form-nasabah').click();
    await page.getByText('SCV - Daftar Nasabah', { exact: true }).first().waitFor();
    const total = page.getByText(/^Total [\d.,]+ data nasabah terdaftar$/);
    await total.waitFor({ timeout: 60_000 });
    const shown = ((await total.textContent()) ?? '').replace(/\D/g, '');
    assert(shown === String(dataLines(first[names[1]])), `the screen counts ${shown} customers`);
    await page.screenshot({ path: path.join(out, 'scv-month-nasabah.png') });
  });
}
