// The CRS screen against the real server and the demo bank, signed in as ADMIN with the
// institution's tax number set: a new international registration of 2025 opens on the
// international tab; the domestic calculation's words show in green; unticking "Lapor" under
// "Wajib Lapor" drops the row after the reload; a controlling person without a name is refused;
// the preview is titled with the file name; "Export XML" saves the server's bytes under that
// name; the strip's <NilaiSaldo> is the file's header total.
import fs from 'node:fs';
import path from 'node:path';
import { apiCall, mariadb, signIn } from './common.mjs';

const NPWP = '0123456789012345';
const FILE = `${NPWP}-ID-2025-01.xml`;

async function toastSays(page, text, assert, timeout = 120_000) {
  const toast = page.getByTestId('crs-toast').filter({ hasText: text });
  await toast.first().waitFor({ timeout });
  return toast.first();
}

export function registerCrsScreenTests(test, ctx) {
  const { assert, out } = ctx;

  test('crs screen: a new 2025 international registration opens on its tab; the calculation answers in green; "Lapor" unticked under "Wajib Lapor" leaves the list; a nameless controlling person is refused; preview and export carry the file name and the server bytes; the strip shows the file header total', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1440, height: 900 });
    const base = ctx.base();
    const token = await signIn(page, base);
    const cfg = await apiCall(base, token, 'POST', '/crs/config', {
      npwp_lk_pelapor: '0123.4567.8901.2345', nama_lk_pelapor: 'PT BPR Demo', alamat_lk: 'Jl. Merdeka 1', kota_lk: '', kode_pos_lk: '', jenis_lk: 'DI', threshold_op: 100000000,
    });
    assert(cfg.status === 200, `the settings answered ${JSON.stringify(cfg.body)}`);
    const before = await apiCall(base, token, 'GET', '/crs/laporan');
    for (const r of Array.isArray(before.body?.responseData) ? before.body.responseData : []) await apiCall(base, token, 'DELETE', `/crs/laporan/${encodeURIComponent(r.id)}`);

    await page.goto(`${base}/#/app/crs`);
    await page.getByText('Pelaporan Pertukaran Informasi Keuangan (AIK / CRS)').first().waitFor();
    await page.getByRole('button', { name: /Buat Pelaporan Baru/ }).click();
    const create = page.getByRole('dialog').filter({ hasText: 'Buat Pelaporan CRS Baru' });
    await create.getByLabel('Tahun Data').selectOption('2025');
    await create.getByLabel('Jalur Pelaporan').selectOption('INTERNASIONAL');
    await create.getByRole('button', { name: 'Buat & Buka' }).click();
    await toastSays(page, 'Pelaporan CRS Tahun 2025 berhasil dibuat', assert);
    await page.getByRole('tab', { name: 'CRS Internasional (CRS_OECD v3.0)', selected: true }).waitFor();

    await page.getByRole('tab', { name: 'CRS Domestik (DJPDomestik v2.0)' }).click();
    await page.getByRole('button', { name: 'Proses & Tarik Data Simpanan' }).click();
    const done = await toastSays(page, 'Berhasil tarik', assert);
    const cls = (await done.getAttribute('class')) ?? '';
    assert(cls.includes('bg-green-600'), `the calculation's toast is not green: ${cls}`);

    await page.getByRole('button', { name: /^Wajib Lapor \(\d+\)$/ }).click();
    const first = page.getByRole('checkbox', { name: /^Lapor / }).first();
    await first.waitFor();
    const label = (await first.getAttribute('aria-label')) ?? '';
    // The box follows the stored row: it changes once the save and the reload are through.
    await first.click();
    await page.getByRole('checkbox', { name: label, exact: true }).waitFor({ state: 'detached', timeout: 60_000 });

    await page.getByRole('button', { name: /^ENTITAS \(\d+\)$/ }).click();
    await page.getByRole('button', { name: /^CP \(\d+\)$/ }).first().click();
    const persons = page.getByRole('dialog').filter({ hasText: 'DataPengendaliEntitas' });
    await persons.getByRole('button', { name: 'Tambah Pengendali', exact: true }).click();
    await toastSays(page, 'Nama Pengendali Entitas wajib diisi', assert);
    await page.keyboard.press('Escape');
    await persons.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Preview XML', exact: true }).click();
    const preview = page.getByRole('dialog').filter({ hasText: `Preview XML Coretax — ${FILE}` });
    await preview.waitFor();
    await page.keyboard.press('Escape');
    await preview.waitFor({ state: 'detached' });

    const downloaded = page.waitForEvent('download', { timeout: 120_000 });
    await page.getByRole('button', { name: 'Export XML', exact: true }).click();
    const download = await downloaded;
    assert(download.suggestedFilename() === FILE, `saved as ${download.suggestedFilename()}`);
    const saved = path.join(out, FILE);
    await download.saveAs(saved);
    await toastSays(page, `File berhasil diunduh: ${FILE}`, assert);
    const res = await fetch(`${base}/api/crs/domestik/export-xml?tahun=2025&urutan=01`, { headers: { Authorization: `Bearer ${token}` } });
    const server = Buffer.from(await res.arrayBuffer());
    assert(Buffer.compare(server, fs.readFileSync(saved)) === 0, 'the saved file differs from the server bytes');
    const header = /<NilaiSaldo>([^<]*)</.exec(server.toString('utf8'))?.[1];
    const strip = ((await page.getByTestId('crs-strip-NilaiSaldo').textContent()) ?? '').trim();
    assert(strip === header, `the strip shows ${strip}, the file ${header}`);
    await page.screenshot({ path: path.join(out, 'crs-domestik.png') });
  });
}

/**
 * The drawn cells of a column of the list (header text `column`) and its TOTAL, as text. The
 * table draws only the columns in view: the column is scrolled into view first, and a cell is
 * found by its place counted over the spans of the columns not drawn.
 */
async function columnTexts(table, column) {
  return table.evaluate(async (root, name) => {
    const named = (c) => [...c.querySelectorAll('span')].some((s) => s.textContent?.trim() === name);
    const heads = [...root.querySelectorAll('thead tr')].find((tr) => [...tr.children].some(named));
    const head = heads ? [...heads.children].find(named) : null;
    head?.scrollIntoView({ block: 'nearest', inline: 'center' });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const at = heads ? [...heads.children].indexOf(head) : -1;
    const cell = (tr) => {
      let place = 0;
      for (const td of tr?.children ?? []) {
        const span = td.colSpan || 1;
        if (at >= place && at < place + span) return span === 1 ? (td.textContent ?? '').trim() : null;
        place += span;
      }
      return null;
    };
    return {
      cells: [...root.querySelectorAll('tbody tr[data-index]')].map(cell).filter((c) => c !== null),
      total: cell(root.querySelector('[data-testid="totals-top"]')) ?? '',
    };
  }, column);
}

export function registerCrsListTests(test, ctx) {
  const { assert } = ctx;

  test('crs list: an account of Rp 475.000.000 shows 475.000.000 without decimals, and TOTAL under "Wajib Lapor" is the sum of the shown rows and the strip\'s <NilaiSaldo>; its correction dialog names what it cannot send and keeps a refused edit', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1440, height: 900 });
    const base = ctx.base();
    const token = await signIn(page, base);
    const list = await apiCall(base, token, 'GET', '/crs/laporan');
    const report = (Array.isArray(list.body?.responseData) ? list.body.responseData : []).find((r) => String(r.tahun_data ?? r.tahun) === '2025');
    assert(report, 'no CRS report of 2025: the crs screen check makes it');
    const main = process.env.ROVALT_BROWSER_MAIN_DB;
    const id = mariadb(`SELECT id FROM \`${main}\`.rovalt_crs_domestik WHERE tahun_data = '2025' AND is_included = 1 ORDER BY id LIMIT 1`).trim();
    assert(id, 'the 2025 calculation left no reportable account');
    mariadb(`UPDATE \`${main}\`.rovalt_crs_domestik SET saldo_atau_nilai = 475000000 WHERE id = ${id}`);
    const account = mariadb(`SELECT nomor_rekening FROM \`${main}\`.rovalt_crs_domestik WHERE id = ${id}`).trim();

    await page.goto(`${base}/#/app/crs`);
    await page.getByRole('button', { name: 'Buka', exact: true }).first().click();
    await page.getByRole('tab', { name: 'CRS Domestik (DJPDomestik v2.0)' }).click();
    await page.getByRole('button', { name: /^Wajib Lapor \(\d+\)$/ }).click();
    await page.getByRole('textbox', { name: 'Cari' }).fill(account);
    const table = page.getByTestId('data-table');
    await table.getByText(account, { exact: true }).first().waitFor();
    const one = await columnTexts(table, 'SaldoAtauNilai (IDR)');
    assert(one.cells.length === 1 && one.cells[0] === '475.000.000', `the account shows ${JSON.stringify(one.cells)}`);
    assert(one.total === '475.000.000', `the TOTAL of the one account is ${one.total}`);

    await page.getByRole('textbox', { name: 'Cari' }).fill('');
    const wanted = Number(mariadb(`SELECT COUNT(*) FROM \`${main}\`.rovalt_crs_domestik WHERE tahun_data = '2025' AND is_included = 1`).trim());
    await page.waitForFunction(([n]) => document.querySelectorAll('[data-testid="data-table"] tbody tr[data-index]').length >= Math.min(n, 5), [wanted]);
    const all = await columnTexts(table, 'SaldoAtauNilai (IDR)');
    assert(all.cells.length > 0, 'no cell of SaldoAtauNilai (IDR) is drawn');
    assert(all.cells.every((c) => /^-?\d{1,3}(\.\d{3})*$/.test(c)), `amounts with decimals or text: ${all.cells.filter((c) => !/^-?\d{1,3}(\.\d{3})*$/.test(c)).slice(0, 3)}`);
    const sum = mariadb(`SELECT CAST(SUM(saldo_atau_nilai) AS DECIMAL(20,0)) FROM \`${main}\`.rovalt_crs_domestik WHERE tahun_data = '2025' AND is_included = 1`).trim();
    const shownSum = Number(all.total.replace(/\./g, ''));
    assert(shownSum === Number(sum), `TOTAL ${all.total}, the stored rows add up to ${sum}`);
    const strip = ((await page.getByTestId('crs-strip-NilaiSaldo').textContent()) ?? '').trim();
    assert(Number(strip) === shownSum, `TOTAL ${all.total}, <NilaiSaldo> ${strip}`);

    // The correction dialog is the shared row editor: what it cannot send is named, nothing goes,
    // and a refused save keeps the dialog with the user's values.
    await page.getByRole('textbox', { name: 'Cari' }).fill(account);
    await table.getByText(account, { exact: true }).first().waitFor();
    const puts = [];
    const onRequest = (r) => r.method() === 'PUT' && /\/crs\/domestik$/.test(new URL(r.url()).pathname) && puts.push(r.url());
    page.on('request', onRequest);
    try {
      await page.getByTitle('Edit Semua Elemen XML').first().click();
      const dialog = page.getByRole('dialog').filter({ hasText: `Edit Elemen XML <DataRekening> — ${account}` });
      await dialog.waitFor();
      const field = (label) => dialog.getByLabel(label, { exact: true });
      const save = () => dialog.getByRole('button', { name: 'Simpan Perubahan', exact: true }).click();
      await field('TempatLahirPemegangRek').fill('Bandung Uji');
      const length = Number(mariadb(`SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '${main}' AND TABLE_NAME = 'rovalt_crs_domestik' AND COLUMN_NAME = 'nama_pemegang_rek'`).trim());
      // prettier-ignore
      const typos = [
        ['SaldoAtauNilai', 'empat ratus juta', 'SaldoAtauNilai: harus berupa angka', '475000000'],
        ['TglLahirPemegangRek (YYYY-MM-DD)', '2025-13-45', 'TglLahirPemegangRek (YYYY-MM-DD): tanggal tidak valid', '1980-05-17'],
        ['NamaPemegangRek', 'N'.repeat(length + 1), `NamaPemegangRek: paling banyak ${length} karakter`, 'PT UJI KOREKSI'],
      ];
      for (const [label, typed, says, good] of typos) {
        await field(label).fill(typed);
        await save();
        await dialog.getByTestId('row-editor-refusal').filter({ hasText: says }).waitFor();
        assert(puts.length === 0, `the correction was sent with ${label} = ${typed.slice(0, 20)}`);
        assert((await field(label).inputValue()) === typed && (await field('TempatLahirPemegangRek').inputValue()) === 'Bandung Uji', `the dialog lost what was typed in ${label}`);
        await field(label).fill(good);
      }
      await page.route(/\/crs\/domestik$/, (route) =>
        route.request().method() === 'PUT'
          ? route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ responseCode: '99', responseDesc: 'Data CRS ditolak server' }) })
          : route.continue(),
      );
      await save();
      await dialog.getByTestId('row-editor-refusal').filter({ hasText: 'Data CRS ditolak server' }).waitFor();
      assert(puts.length === 1, `the refused correction went ${puts.length} times`);
      assert((await field('NamaPemegangRek').inputValue()) === 'PT UJI KOREKSI' && (await field('SaldoAtauNilai').inputValue()) === '475000000', 'the refusal lost the edits');
      await page.unroute(/\/crs\/domestik$/);
      await save();
      await dialog.waitFor({ state: 'detached' });
      assert(mariadb(`SELECT nama_pemegang_rek FROM \`${main}\`.rovalt_crs_domestik WHERE id = ${id}`).trim() === 'PT UJI KOREKSI', 'the accepted correction is not stored');
    } finally {
      page.off('request', onRequest);
      await page.unroute(/\/crs\/domestik$/).catch(() => {});
    }
  });
}
