// The SLIK text import, set-up and debtor screens inside the signed-in page, against the real
// server and the demo bank: the F06 and K01 files of a generated upload ZIP read back into the
// columns they came from, a file with a refused line leaving its table as it was; the settings
// saved without losing a description, a reference value with a quote and a backslash stored as
// typed; a financial statement balanced and saved twice as one row.
//
// Needs what slik_screens.mjs needs (ROVALT_BROWSER_PASSWORD_FILE, ROVALT_DEMO_BANK_BIN, …).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { mariadb, signOut } from './common.mjs';
import { api, fillSlik, signIn } from './slik_screens.mjs';

const PERIODE = '202510';
const PREFIX = `${PERIODE}_0`;
const here = path.dirname(fileURLToPath(import.meta.url));

const main = () => process.env.ROVALT_BROWSER_MAIN_DB;
const rep = () => `${main()}_pelaporan`;
const q = (s) => `'${String(s).replace(/\\/g, '\\\\').replace(/'/g, "''")}'`;
const rowsOf = (out) => out.split('\n').filter((l) => l !== '').map((l) => l.split('\t'));

/** The import screen's column lists, read from its source: the page's own table, not a copy. */
function importColumns() {
  const src = fs.readFileSync(path.join(here, '../../src/features/slik/import/slikImportLogic.ts'), 'utf8');
  const out = {};
  for (const m of src.matchAll(/^\s+([A-Z]\d{2}): '([a-z0-9_ ]+)',$/gm)) out[m[1]] = m[2].split(' ');
  return out;
}

/** A file field and the stored value mean the same: dates without dashes, numbers by value. */
function sameValue(field, stored) {
  if (stored === 'NULL') return field === '';
  if (field === stored) return true;
  if (/^\d{4}-\d{2}-\d{2}/.test(stored) && field === stored.slice(0, 10).replace(/-/g, '')) return true;
  const a = Number(field.replace(',', '.'));
  const b = Number(stored);
  return field !== '' && Number.isFinite(a) && Number.isFinite(b) && Math.trunc(a * 100) === Math.trunc(b * 100);
}

/** The 1-based line of the reference grid whose `sandi` input holds `sandi`, waited for. */
async function rowWithSandi(grid, sandi) {
  for (const until = Date.now() + 30_000; Date.now() < until; ) {
    const values = await grid
      .getByTestId('slik-reference-row')
      .evaluateAll((rows) => rows.map((r) => r.querySelector('input[aria-label^="sandi "]')?.value ?? null))
      .catch(() => []);
    const i = values.indexOf(sandi);
    if (i >= 0) return i + 1;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`no grid row with sandi ${sandi}`);
}

async function closeAlert(page, text) {
  const alert = page.getByRole('alertdialog');
  await alert.getByText(text, { exact: true }).waitFor({ timeout: 30_000 });
  await alert.getByRole('button', { name: 'Mengerti' }).click();
  await alert.waitFor({ state: 'detached' });
}

export function registerSlikSetupTests(test, ctx) {
  test('SLIK - Import TXT: the F06 and K01 files of the upload ZIP go back into their own columns; a refused line leaves the table as it was', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    try {
      token = await signIn(page, base);
      const old = await api(base, token, 'POST', '/raw-query', { query: `SELECT id FROM status_pelaporan WHERE kode_laporan = 'SLIK' AND periode = '${PERIODE}'` });
      for (const r of old?.responseData ?? []) await api(base, token, 'POST', '/slik/delete-laporan', { id: r.id });
      const made = await api(base, token, 'POST', '/slik/create-laporan', { tahun: 2025, bulan: '10', jenis_pelaporan: '0', kode_laporan: 'SLIK', dibuat_oleh: 'ADMIN', duplikasi_data: 'tidak' });
      assert(made?.responseCode === '00', `report ${PREFIX} was not created: ${JSON.stringify(made)}`);
      fillSlik(PREFIX);

      // The import reads by the columns the segment endpoints list, status_kirim aside.
      const lists = importColumns();
      assert(Object.keys(lists).length === 9, `the import names ${Object.keys(lists)}`);
      for (const [code, cols] of Object.entries(lists)) {
        const reply = await api(base, token, 'GET', `/slik/${code.toLowerCase()}?prefixTable=${PREFIX}&limit=1`);
        const want = (reply?.columns ?? []).map((c) => c.name).filter((c) => !['id', 'status_kirim', 'nama_nasabah'].includes(c));
        if (code === 'D01' || code === 'M01') want.push('status_kirim');
        assert(JSON.stringify(cols) === JSON.stringify(want), `${code}: the import reads ${cols.join(',')} where the table lists ${want.join(',')}`);
      }

      const res = await fetch(`${base}/api/slik/generate-txt-folder`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ periode: PERIODE, prefixTable: PREFIX, jenisLaporan: '0', noSurat: '' }),
      });
      assert(res.ok && !(res.headers.get('content-type') ?? '').includes('json'), `the ZIP was not generated: ${res.status}`);
      const zipPath = path.join(out, `SLIK_${PERIODE}.zip`);
      fs.writeFileSync(zipPath, Buffer.from(await res.arrayBuffer()));
      const entries = spawnSync('unzip', ['-Z1', zipPath], { encoding: 'utf8' }).stdout.trim().split('\n');
      const files = {};
      for (const code of ['F06', 'K01']) {
        const name = entries.find((e) => e.includes(`.${code}.`));
        assert(name, `no ${code} file in ${entries}`);
        files[code] = { name, text: spawnSync('unzip', ['-p', zipPath, name], { encoding: 'utf8' }).stdout };
        assert(files[code].text.split('\r\n').filter(Boolean).length > 1, `${name} holds no data line`);
      }
      // Something to overwrite: the import must replace it, not add to it.
      mariadb(`UPDATE \`${rep()}\`.\`${PREFIX}_slik_f06\` SET keterangan = 'SEBELUM IMPORT'`);

      await page.evaluate(() => (location.hash = '/app/slik/proses'));
      const list = page.getByTestId('slik-list-monthly');
      const card = list.getByTestId('report-list-card').filter({ has: page.getByTestId('report-periode').getByText('2025-10', { exact: true }) });
      await card.waitFor({ timeout: 30_000 });
      await card.getByRole('button', { name: 'Buka' }).click();
      const preview = page.getByTestId('slik-preview-monthly');
      await preview.waitFor();
      assert((await preview.getAttribute('data-prefix')) === PREFIX, `the preview opened ${await preview.getAttribute('data-prefix')}`);

      const runImport = async (chosen) => {
        await preview.getByRole('button', { name: 'Import TXT' }).click();
        const form = page.getByTestId('slik-import-txt');
        await form.waitFor();
        await form.getByTestId('slik-import-input').setInputFiles([
          ...chosen.map((f) => ({ name: f.name, mimeType: 'text/plain', buffer: Buffer.from(f.text) })),
          { name: 'catatan.txt', mimeType: 'text/plain', buffer: Buffer.from('bukan file SLIK') },
        ]);
        await form.getByText(`📋 ${chosen.length} File dipilih:`).waitFor();
        assert((await form.getByText('catatan.txt').count()) === 0, 'a file of another name was kept');
        await form.getByRole('button', { name: 'Mulai Import' }).click();
        const question = page.getByRole('alertdialog');
        await question.getByText('Yakin ingin melakukan proses import? Harap backup data terlebih dahulu.').waitFor();
        await question.getByRole('button', { name: 'Ya, import!' }).click();
        const log = form.getByTestId('slik-import-log');
        await log.locator('p').nth(chosen.length - 1).waitFor({ timeout: 60_000 });
        await form.getByRole('button', { name: 'Mulai Import' }).waitFor();
        return { form, lines: await log.locator('p').allTextContents() };
      };

      const { lines } = await runImport([files.F06, files.K01]);
      await page.screenshot({ path: path.join(out, 'slik-import-txt.png') });
      for (const code of ['F06', 'K01']) {
        const f = files[code];
        const data = f.text.split('\r\n').filter(Boolean).slice(1);
        const want = `✅ ${f.name}: ${data.length} baris ke slik_${code.toLowerCase()}`;
        assert(lines.includes(want), `log ${JSON.stringify(lines)} lacks ${want}`);
        const cols = lists[code];
        const stored = rowsOf(mariadb(`SELECT ${cols.map((c) => `\`${c}\``).join(', ')} FROM \`${rep()}\`.\`${PREFIX}_slik_${code.toLowerCase()}\` ORDER BY id`));
        assert(stored.length === data.length, `${code}: ${stored.length} rows for ${data.length} lines`);
        data.forEach((line, i) => {
          const fields = line.split('|');
          cols.forEach((c, j) => {
            const field = (fields[j] ?? '').trim();
            assert(sameValue(field, stored[i][j]), `${code} line ${i + 1} ${c}: file ${JSON.stringify(field)}, table ${JSON.stringify(stored[i][j])}`);
          });
        });
      }
      await page.keyboard.press('Escape');
      await page.getByTestId('slik-import-txt').waitFor({ state: 'detached' });

      // A date no calendar has: the server refuses the line and the table keeps its rows.
      const f06 = `\`${rep()}\`.\`${PREFIX}_slik_f06\``;
      const before = mariadb(`SELECT * FROM ${f06} ORDER BY id`);
      const bad = files.F06.text.split('\r\n');
      const fields = bad[1].split('|');
      fields[lists.F06.indexOf('tanggal_mulai')] = '20251399';
      bad[1] = fields.join('|');
      const { form, lines: badLines } = await runImport([{ name: files.F06.name, text: bad.join('\r\n') }]);
      assert(badLines.length === 1 && badLines[0].startsWith(`⚠️ ${files.F06.name}: gagal insert`), `log ${JSON.stringify(badLines)}`);
      assert(mariadb(`SELECT * FROM ${f06} ORDER BY id`) === before, 'the refused file changed the F06 table');
      await form.getByText(badLines[0]).waitFor();
      await page.screenshot({ path: path.join(out, 'slik-import-txt-refused.png') });
      await page.keyboard.press('Escape');
    } finally {
      await signOut(page, base, token);
    }
  });

  test('SLIK - Pengaturan: "Simpan" keeps a description set by SQL; a reference value D\'Ana\\x is stored exactly', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    const sys = process.env.ROVALT_BROWSER_SYS_DB;
    let token = '';
    const refTable = `\`${main()}\`.\`slik_ref31_jenis_agunan\``;
    let edited = null;
    try {
      const key = mariadb("SELECT keyname FROM sys_mysysid WHERE keyname LIKE 'SLIK%' ORDER BY keyname LIMIT 1", sys).trim();
      assert(key !== '', 'the demo bank has no SLIK setting');
      const note = "Diuji peramban: jangan dihapus (O'Brien)";
      mariadb(`UPDATE sys_mysysid SET KETERANGAN = ${q(note)} WHERE keyname = ${q(key)}`, sys);
      token = await signIn(page, base);
      await page.evaluate(() => (location.hash = '/app/slik/pengaturan'));
      const setup = page.getByTestId('slik-setup');
      const settings = setup.getByTestId('slik-setup-settings');
      await settings.getByText('Pengaturan Parameter SLIK', { exact: true }).waitFor();
      await settings.getByText(key, { exact: true }).waitFor({ timeout: 30_000 });
      await page.screenshot({ path: path.join(out, 'slik-setup-settings.png') });
      await settings.getByRole('button', { name: 'Simpan', exact: true }).click();
      await page.getByRole('alertdialog').getByText('Parameter berhasil disimpan!').waitFor({ timeout: 60_000 });
      assert(await page.getByRole('alertdialog').getByText('Berhasil', { exact: true }).isVisible(), 'the notice is not "Berhasil"');
      await closeAlert(page, 'Parameter berhasil disimpan!');
      const kept = mariadb(`SELECT KETERANGAN FROM sys_mysysid WHERE keyname = ${q(key)}`, sys).trim();
      assert(kept === note, `the description became ${JSON.stringify(kept)}`);

      await setup.getByRole('tab', { name: 'Referensi' }).click();
      const ref = setup.getByTestId('slik-setup-reference');
      await ref.getByText('-- Pilih Tabel --').click();
      await page.getByText('slik_ref31_jenis_agunan', { exact: true }).click();
      const grid = ref.getByTestId('slik-reference-grid');
      await grid.getByTestId('slik-reference-row').first().waitFor({ timeout: 30_000 });
      mariadb(`DELETE FROM ${refTable} WHERE sandi = 'ZUJI1'`);
      const value = "D'Ana\\x";
      const entry = grid.getByTestId('slik-reference-entry');
      await entry.getByLabel('Baru sandi').fill('ZUJI1');
      await entry.getByLabel('Baru kode_agunan').fill('ZUJI1');
      await entry.getByLabel('Baru deskripsi').fill(value);
      await entry.getByRole('button', { name: 'Tambah' }).click();
      await closeAlert(page, 'Data berhasil ditambahkan!');
      assert(mariadb(`SELECT HEX(deskripsi) FROM ${refTable} WHERE sandi = 'ZUJI1'`).trim() === Buffer.from(value).toString('hex').toUpperCase(), 'the added value differs byte for byte');

      // An existing row edited in the grid and written back by "Simpan".
      const first = rowsOf(mariadb(`SELECT sandi, deskripsi FROM ${refTable} WHERE sandi <> 'ZUJI1' ORDER BY sandi LIMIT 1`))[0];
      edited = first;
      // The grid is read again after the insert: the new row shows once that read is in.
      await rowWithSandi(grid, 'ZUJI1');
      const n = await rowWithSandi(grid, first[0]);
      await grid.getByLabel(`deskripsi ${n}`, { exact: true }).fill(`${value} 2`);
      await ref.getByRole('button', { name: 'Simpan', exact: true }).click();
      await closeAlert(page, 'Data referensi berhasil disimpan!');
      const stored = mariadb(`SELECT HEX(deskripsi) FROM ${refTable} WHERE sandi = ${q(first[0])}`).trim();
      assert(stored === Buffer.from(`${value} 2`).toString('hex').toUpperCase(), `the edited value is stored as ${stored}`);
      await page.screenshot({ path: path.join(out, 'slik-setup-reference.png') });
    } finally {
      mariadb(`DELETE FROM ${refTable} WHERE sandi = 'ZUJI1'`);
      if (edited) mariadb(`UPDATE ${refTable} SET deskripsi = ${q(edited[1])} WHERE sandi = ${q(edited[0])}`);
      await signOut(page, base, token);
    }
  });

  test('SLIK - Keuangan: an unbalanced statement cannot be saved, Auto-Balance closes it, and two saves leave one row with its totals', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    let cif = '';
    try {
      cif = mariadb('SELECT n.nasabah_id FROM nasabah n WHERE n.nasabah_id NOT IN (SELECT nasabah_id FROM slik_keuangan WHERE nasabah_id IS NOT NULL) ORDER BY n.nasabah_id LIMIT 1', main()).trim();
      assert(cif !== '', 'every demo customer has a statement');
      token = await signIn(page, base);
      await page.evaluate(() => (location.hash = '/app/slik/data-keuangan'));
      const list = page.getByTestId('slik-keuangan-list');
      await list.getByText('Data Keuangan Debitur Badan Usaha').waitFor();
      await list.getByTestId('slik-keuangan-row').first().waitFor({ timeout: 30_000 });
      await page.screenshot({ path: path.join(out, 'slik-keuangan-list.png') });

      const enter = async (shot) => {
        await list.getByRole('button', { name: 'Tambah Data' }).click();
        const picker = page.getByTestId('nasabah-picker');
        await picker.getByTestId('nasabah-row').first().waitFor({ timeout: 30_000 });
        await picker.getByPlaceholder('Cari berdasarkan No. CIF / ID Nasabah, Nama Lengkap, atau Alamat...').fill(cif);
        await picker.getByTestId('nasabah-row').filter({ hasText: cif }).first().getByRole('button', { name: 'Pilih' }).click();
        const form = page.getByTestId('slik-keuangan-form');
        await form.waitFor();
        await form.getByLabel('Kas & Setara Kas').fill('1.000.000');
        await form.getByLabel('Pinjaman Jangka Pendek').fill('600000');
        assert((await form.getByLabel('Kas & Setara Kas').inputValue()) === '1.000.000', 'the amount is not shown with dots');
        await form.getByText('Neraca Belum Seimbang!').waitFor();
        await form.getByText('Selisih: Rp 400.000 (Aset > Liab+Ekuitas)').waitFor();
        const save = form.getByRole('button', { name: 'Belum Seimbang (Selisih)' });
        assert(await save.isDisabled(), 'an unbalanced statement can be saved');
        if (shot) await page.screenshot({ path: path.join(out, 'slik-keuangan-unbalanced.png') });
        await form.getByRole('button', { name: '⚡ Auto-Balance Neraca' }).click();
        assert((await form.getByLabel('Ekuitas (Modal Sendiri)').inputValue()) === '400.000', 'equity was not set to 400.000');
        await form.getByText('Neraca Seimbang (Balance)').waitFor();
        if (shot) await page.screenshot({ path: path.join(out, 'slik-keuangan-balanced.png') });
        await form.getByRole('button', { name: 'Simpan Data Keuangan' }).click();
        await form.waitFor({ state: 'detached', timeout: 30_000 });
      };
      await enter(true);
      await list.getByTestId('slik-keuangan-row').filter({ hasText: cif }).first().waitFor({ timeout: 30_000 });
      await enter(false);
      await list.getByTestId('slik-keuangan-row').filter({ hasText: cif }).first().waitFor({ timeout: 30_000 });
      const stored = rowsOf(
        mariadb(
          `SELECT aset, aset_lancar, aset_tidak_lancar, liabilitas, liabilitas_jnk_pendek, liabilitas_jnk_panjang, laba_rugi_bruto, laba_rugi_sebelum_pajak, ekuitas, tgl_laporan FROM slik_keuangan WHERE nasabah_id = ${q(cif)}`,
          main(),
        ),
      );
      assert(stored.length === 1, `${stored.length} rows for ${cif}`);
      const want = [1000000, 1000000, 0, 600000, 600000, 0, 0, 0, 400000];
      assert(want.every((v, i) => Number(stored[0][i]) === v), `stored ${stored[0].join(', ')}`);
      assert(/^\d{4}-\d{2}-\d{2}$/.test(stored[0][9]), `date ${stored[0][9]}`);

      await page.evaluate(() => (location.hash = '/app/slik/data-manajemen'));
      const owners = page.getByTestId('slik-pemilik-list');
      await owners.getByText('Data Manajemen Debitur Badan Usaha').waitFor();
      await owners.getByTestId('slik-pemilik-row').first().waitFor({ timeout: 30_000 });
      await page.screenshot({ path: path.join(out, 'slik-pemilik-list.png') });
      await owners.getByRole('button', { name: 'Tambah Data Pemilik' }).click();
      // The page's customer list is loaded once: the second picker opens without a request.
      const picker = page.getByTestId('nasabah-picker');
      await picker.getByTestId('nasabah-row').first().waitFor();
      await picker.getByTestId('nasabah-row').first().getByRole('button', { name: 'Pilih' }).click();
      const form = page.getByTestId('slik-pemilik-form');
      await form.getByText('Tambah Data Pemilik / Pengurus').waitFor();
      await page.screenshot({ path: path.join(out, 'slik-pemilik-form.png') });
      await form.getByRole('button', { name: 'Batal' }).click();
    } finally {
      if (cif) mariadb(`DELETE FROM slik_keuangan WHERE nasabah_id = ${q(cif)}`, main());
      await signOut(page, base, token);
    }
  });
}
