// The LAPBUL report list and preview against the real server and the demo bank, signed in as
// ADMIN: report 202512 is created from the list, filled by the demo generator right after, opened,
// and its Form 0600 tab is read, filtered and edited; every figure is checked against SQL.
//
// Needs ROVALT_BROWSER_PASSWORD_FILE, the demo bank the suite runs on, and the demo generator
// (ROVALT_DEMO_BANK_BIN, else beside the executable as the build lays it out).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { mariadb, signIn } from './common.mjs';

const PREFIX = '202512_0';
const NAME = 'Pelaporan Rutin Desember 2025';

function demoBankBin() {
  if (process.env.ROVALT_DEMO_BANK_BIN) return process.env.ROVALT_DEMO_BANK_BIN;
  return path.join(path.dirname(path.dirname(process.env.ROVALT_BIN)), 'tools', 'demo-bank', 'demo-bank');
}

export function fillLapbul(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-fill-'));
  try {
    const r = spawnSync(
      demoBankBin(),
      [
        '--fill-lapbul', prefix,
        '--main-db', process.env.ROVALT_BROWSER_MAIN_DB, '--sys-db', process.env.ROVALT_BROWSER_SYS_DB,
        '--host', process.env.ROVALT_TEST_DB_HOST, '--port', process.env.ROVALT_TEST_DB_PORT,
        '--user', process.env.ROVALT_TEST_DB_USER, '--password', process.env.ROVALT_TEST_DB_PASSWORD,
      ],
      { cwd: dir, encoding: 'utf8', timeout: 600_000 },
    );
    if (r.status !== 0) throw new Error(`filling ${prefix} failed: ${r.stderr || r.error}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const formTable = (table) => `\`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`${PREFIX}_${table}\``;
const scalar = (sql) => mariadb(sql).trim();

/** The alert's text once it shows `expected`; then closes it. */
export async function alertSays(page, expected, assert, timeout = 30_000) {
  const dialog = page.getByRole('alertdialog');
  await dialog.getByText(expected, { exact: false }).waitFor({ timeout });
  assert(await dialog.isVisible(), `no alert with ${expected}`);
  await dialog.getByRole('button').first().click();
  await dialog.waitFor({ state: 'detached' });
}

export function registerLapbulScreenTests(test, ctx) {
  const { assert, out } = ctx;

  test('LAPBUL: /app/lapbul-bpr opens the list; creating December 2025 shows its card once, a second creation is refused', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    await signIn(page, ctx.base());
    await page.goto(`${ctx.base()}/#/app/lapbul-bpr`);
    await page.getByText('Lapbul - Proses').first().waitFor();
    await page.getByText('Laporan Bulanan BPR').first().waitFor();

    const create = async () => {
      await page.getByRole('button', { name: /Buat Laporan Baru/ }).click();
      await page.locator('#lapbul-tahun').fill('2025');
      await page.locator('#lapbul-bulan').selectOption('12');
      await page.locator('#lapbul-jenis').selectOption('0');
      await page.getByRole('radio', { name: 'Tidak' }).check();
      await page.getByRole('button', { name: 'Buat Laporan', exact: true }).click();
    };
    await create();
    await alertSays(page, 'Laporan baru berhasil dibuat', assert);
    const card = page.getByTestId('report-list-card').filter({ hasText: NAME });
    await card.waitFor();
    assert(await card.getByText('Draft').first().isVisible(), 'the new card is not "Draft"');
    assert(await card.getByText('Administrator').first().isVisible(), 'the creator is not "Administrator"');

    await create();
    await alertSays(page, 'Laporan periode 202512 dengan jenis tersebut sudah ada', assert);
    await page.getByRole('button', { name: 'Batal' }).click();
    assert((await page.getByTestId('report-list-card').filter({ hasText: NAME }).count()) === 1, 'a second card was drawn');
    assert(scalar(`SELECT COUNT(*) FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}\`.status_pelaporan WHERE kode_laporan='LAPBUL' AND periode='202512' AND jenis_pelaporan='0'`) === '1', 'the register holds a second row');
    await page.screenshot({ path: `${out}/lapbul-list.png` });
  });

  test('LAPBUL: the preview pages Form 0600 by the SQL count, filters kualitas 5, and an edit saves and reads back', async () => {
    const page = ctx.page();
    fillLapbul(PREFIX);
    const total = Number(scalar(`SELECT COUNT(*) FROM ${formTable('lbi_2018_06')}`));
    assert(total > 0, 'the fill left Form 0600 empty');
    await page.goto(`${ctx.base()}/#/app/lapbul-bpr`);
    await page.getByTestId('report-list-card').filter({ hasText: NAME }).getByRole('button', { name: 'Buka' }).click();
    await page.getByTestId('lapbul-preview').waitFor();
    const gets = [];
    const onGet = (r) => r.method() === 'GET' && r.url().includes('/lapbul/form0600?') && !r.url().includes('countOnly=true') && gets.push(r.url());
    page.on('request', onGet);
    await page.getByRole('tab', { name: /^0600 Daftar Kredit yang Diberikan$/ }).click();
    const tab = page.getByTestId('lapbul-form-0600');
    await tab.getByText('NAMA NASABAH').first().waitFor();
    await page.waitForFunction((n) => document.querySelector('[data-testid="lapbul-form-total"]')?.textContent === `Total ${n} baris`, total.toLocaleString('id-ID'));
    page.off('request', onGet);
    // One request for the form's first page, none cut off and sent again.
    assert(gets.length === 1, `opening the form sent ${gets.length} page requests: ${JSON.stringify(gets)}`);
    assert((await page.getByTestId('lapbul-form-page').textContent()).startsWith('Halaman 1 dari'), 'not on page 1');
    await page.screenshot({ path: `${out}/lapbul-preview-0600.png` });

    // The column filter travels to the server: kualitas 5.
    const kol5 = Number(scalar(`SELECT COUNT(*) FROM ${formTable('lbi_2018_06')} WHERE kualitas='5'`));
    const filtered = page.waitForResponse((r) => r.url().includes('/lapbul/form0600?') && r.url().includes('kualitas=5'));
    const box = tab.getByLabel('Filter KUALITAS', { exact: true });
    await box.fill('5');
    await filtered;
    await page.waitForFunction((n) => document.querySelector('[data-testid="lapbul-form-total"]')?.textContent === `Total ${n} baris`, kol5.toLocaleString('id-ID'));
    await box.fill('');
    await page.waitForFunction((n) => document.querySelector('[data-testid="lapbul-form-total"]')?.textContent === `Total ${n} baris`, total.toLocaleString('id-ID'));

    // Edit the first row's baki_debet.
    const edit = tab.getByRole('button', { name: /^Ubah baris / }).first();
    const id = (await edit.getAttribute('aria-label')).replace('Ubah baris ', '');
    const before = Number(scalar(`SELECT baki_debet FROM ${formTable('lbi_2018_06')} WHERE id=${Number(id)}`));
    const after = (before + 12345).toFixed(2);
    await edit.click();
    await page.locator('#lapbul-edit-baki_debet').fill(after);
    await page.getByRole('button', { name: 'Simpan', exact: true }).click();
    await alertSays(page, 'Record berhasil disimpan', assert);
    assert(Number(scalar(`SELECT baki_debet FROM ${formTable('lbi_2018_06')} WHERE id=${Number(id)}`)).toFixed(2) === after, 'the edit did not reach the table');
    const shown = Number(after).toLocaleString('id-ID', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
    await tab.getByText(shown).first().waitFor();
    await page.screenshot({ path: `${out}/lapbul-preview-edited.png` });
  });

  test('LAPBUL: the cross-validation shows the edit on VAL-03; the exports save their files; a PDF-only ZIP is refused unchanged; "Sudah Lapor" turns the card green', async () => {
    const page = ctx.page();
    const preview = page.getByTestId('lapbul-preview');
    await preview.waitFor();
    await page.getByRole('button', { name: 'Validasi Silang' }).click();
    const val03 = page.locator('[data-testid="lapbul-validasi"] tr[data-id="VAL-03"]');
    await val03.waitFor({ timeout: 30_000 });
    assert((await val03.getAttribute('data-match')) === 'false', 'VAL-03 does not fail after the edit');
    // The filled report balances, so the difference is the edit's.
    const selisih = (await val03.getByTestId('selisih').textContent()).trim();
    assert(selisih === '12.345', `VAL-03 differs by ${selisih}, not by the edit`);
    assert(await page.getByTestId('lapbul-validasi').getByText('WARNING', { exact: true }).isVisible(), 'the overall status is not WARNING');

    for (const [button, name] of [['Export TXT (ZIP)', 'LAPBUL_202512.zip'], ['Export Excel', 'Laporan_202512.xlsx']]) {
      const download = page.waitForEvent('download', { timeout: 120_000 });
      await page.getByRole('button', { name: button, exact: true }).click();
      const d = await download;
      assert(d.suggestedFilename() === name, `${button} saved ${d.suggestedFilename()}`);
      const file = path.join(out, name);
      await d.saveAs(file);
      assert(fs.statSync(file).size > 0 && fs.readFileSync(file).subarray(0, 2).toString() === 'PK', `${name} is not an archive`);
      // One message says what was produced, with the file's name.
      await alertSays(page, `File ${name} berhasil dibuat dan diunduh.`, assert);
    }

    const counts = () => scalar(`SELECT (SELECT COUNT(*) FROM ${formTable('lbi_2018_06')}), (SELECT COUNT(*) FROM ${formTable('lbi_2018_01')}), (SELECT COUNT(*) FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}\`.status_pelaporan)`);
    const before = counts();
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-zip-'));
    fs.writeFileSync(path.join(dir, 'lampiran.pdf'), '%PDF-1.4\n%%EOF\n');
    const zipped = spawnSync('zip', ['-q', 'hanya-pdf.zip', 'lampiran.pdf'], { cwd: dir });
    assert(zipped.status === 0, 'zip failed');
    await page.getByLabel('Pilih file TXT atau ZIP Lapbul').setInputFiles(path.join(dir, 'hanya-pdf.zip'));
    await alertSays(page, 'Gagal import file TXT Lapbul: tidak ditemukan file TXT kirim Lapbul yang valid dalam unggahan', assert);
    fs.rmSync(dir, { recursive: true, force: true });
    assert(counts() === before, 'the refused import changed rows');

    await page.getByLabel('Status Laporan').selectOption('Sudah Lapor');
    await alertSays(page, 'Status laporan berhasil diperbarui', assert);
    const stored = scalar(`SELECT status_lapor FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}\`.status_pelaporan WHERE kode_laporan='LAPBUL' AND prefix_table='${PREFIX}'`);
    assert(stored === 'Sudah Lapor', `the register row reads ${JSON.stringify(stored)}`);
    await page.screenshot({ path: `${out}/lapbul-preview-checks.png` });
    await page.getByRole('button', { name: 'Kembali' }).click();
    const card = page.getByTestId('report-list-card').filter({ hasText: NAME });
    await card.getByTestId('report-status').getByText('Sudah Lapor', { exact: true }).waitFor();
    const green = await card.evaluate((el) => ({
      bar: el.querySelector('[data-testid="report-card-bar"]')?.className ?? '',
      pill: el.querySelector('[data-testid="report-status"]')?.className ?? '',
    }));
    assert(green.bar.includes('bg-emerald-500') && green.pill.includes('text-emerald-700'), `the card is not green: ${JSON.stringify(green)}`);
  });

  test('LAPBUL: the Form 0600 row editor names an amount with letters, an impossible date and a text over its column and sends none; a refused save keeps the dialog with the edits', async () => {
    const page = ctx.page();
    const main = process.env.ROVALT_BROWSER_MAIN_DB;
    const columns = (type) => mariadb(`SELECT COLUMN_NAME, COALESCE(CHARACTER_MAXIMUM_LENGTH, 0) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '${main}' AND TABLE_NAME = 'lbi_2018_06' AND DATA_TYPE = '${type}' ORDER BY ORDINAL_POSITION`)
      .trim().split('\n').filter(Boolean).map((l) => l.split('\t'));
    await page.goto(`${ctx.base()}/#/app/lapbul-bpr`);
    await page.getByTestId('report-list-card').filter({ hasText: NAME }).getByRole('button', { name: 'Buka' }).click();
    await page.getByTestId('lapbul-preview').waitFor();
    await page.getByRole('tab', { name: /^0600 Daftar Kredit yang Diberikan$/ }).click();
    const tab = page.getByTestId('lapbul-form-0600');
    await tab.getByRole('button', { name: /^Ubah baris / }).first().click();
    const dialog = page.getByRole('dialog').filter({ hasText: 'Ubah Data Form 0600' });
    await dialog.waitFor();
    /** The first column of the list whose field the dialog shows. */
    const shown = async (list) => {
      for (const [name, len] of list) if ((await dialog.locator(`#lapbul-edit-${name}`).count()) === 1) return [name, Number(len)];
      return null;
    };
    const date = await shown(columns('date'));
    const text = await shown(columns('varchar'));
    assert(date && text, `no date or text field of Form 0600 in the dialog: ${date} ${text}`);
    const posts = [];
    const onRequest = (r) => r.method() === 'POST' && /\/lapbul\/form0600$/.test(new URL(r.url()).pathname) && posts.push(r.url());
    page.on('request', onRequest);
    try {
      const save = () => dialog.getByRole('button', { name: 'Simpan', exact: true }).click();
      const kept = await dialog.locator(`#lapbul-edit-${text[0]}`).inputValue();
      // prettier-ignore
      const typos = [
        ['baki_debet', 'satu juta', 'harus berupa angka'],
        [date[0], '20251345', 'tanggal tidak valid'],
        [text[0], 'X'.repeat(text[1] + 1), `paling banyak ${text[1]} karakter`],
      ];
      for (const [name, typed, says] of typos) {
        const input = dialog.locator(`#lapbul-edit-${name}`);
        const before = await input.inputValue();
        await input.fill(typed);
        await save();
        await dialog.locator(`[data-field="${name}"][data-invalid="true"]`).getByTestId('row-editor-field-error').filter({ hasText: says }).waitFor();
        assert(posts.length === 0, `Form 0600 was sent with ${name} = ${typed.slice(0, 20)}`);
        assert((await input.inputValue()) === typed, `the dialog no longer shows what was typed in ${name}`);
        await input.fill(before);
      }
      await page.route(/\/lapbul\/form0600(\?|$)/, (route) =>
        route.request().method() === 'POST'
          ? route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ responseCode: '99', responseDesc: 'Data Form 0600 ditolak server', responseData: { field: 'baki_debet' } }) })
          : route.continue(),
      );
      await dialog.locator('#lapbul-edit-baki_debet').fill('1250,75');
      await save();
      await dialog.locator('[data-field="baki_debet"][data-invalid="true"]').getByText('Data Form 0600 ditolak server').waitFor();
      assert(posts.length === 1, `the refused save went ${posts.length} times`);
      assert((await dialog.locator('#lapbul-edit-baki_debet').inputValue()) === '1250,75' && (await dialog.locator(`#lapbul-edit-${text[0]}`).inputValue()) === kept, 'the refusal lost the edits');
      await page.getByRole('button', { name: /^(OK|Mengerti|Tutup)$/ }).first().click().catch(() => {});
    } finally {
      page.off('request', onRequest);
      await page.unroute(/\/lapbul\/form0600(\?|$)/).catch(() => {});
    }
    await dialog.getByRole('button', { name: 'Batal', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
  });
}
