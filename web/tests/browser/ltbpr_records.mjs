// The LTBPR single-record, fixed-row, narrative and PDF-chapter forms against the real server
// and the demo bank, signed in as ADMIN on the December 2025 annual report: what each form shows
// is what reaches its table.
import path from 'node:path';
import { apiCall, mariadb, signIn } from './common.mjs';
import { ensureFilledReport } from './lapbul_hitung.mjs';
import { alertSays } from './lapbul_screens.mjs';
import { scvTable } from './scv_setup.mjs';

const MAIN = () => process.env.ROVALT_BROWSER_MAIN_DB;
const form = (t) => `\`${MAIN()}_pelaporan\`.\`202512_0_${t}\``;
const scalar = (sql) => mariadb(sql).trim();
const PDF = (text) => Buffer.from(`%PDF-1.4\n% ${text}\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n`);

/** Signs in, makes sure the 2025 annual report exists, empties `tables`, opens its workspace. */
async function openReport(ctx, tables) {
  const page = ctx.page();
  await page.setViewportSize({ width: 1366, height: 868 });
  const base = ctx.base();
  const token = await signIn(page, base);
  await scvTable(base, token, 'ltbpr_E0500');
  await ensureFilledReport(base, token, ctx.assert);
  const list = await apiCall(base, token, 'GET', '/ltbpr/list-laporan');
  const rows = Array.isArray(list.body?.responseData) ? list.body.responseData : [];
  if (!rows.some((r) => r.periode === '202512')) {
    const made = await apiCall(base, token, 'POST', '/ltbpr/create-laporan', { tahun: 2025, bulan: 12, jenis_pelaporan: '0', nomor_surat: null, dibuat_oleh: 'ADMIN', duplikasi_data: 'tidak' });
    ctx.assert(made.body?.responseCode === '00', `creating the annual report failed: ${JSON.stringify(made.body)}`);
  }
  for (const t of tables) mariadb(`DELETE FROM ${form(t)}`);
  await page.goto(`${base}/#/app/ltbpr/proses`);
  const cards = page.getByTestId('ltbpr-report-list');
  await cards.getByText('Pelaporan 2025', { exact: true }).waitFor();
  await cards.getByRole('button', { name: 'Buka' }).first().click();
  await page.getByTestId('ltbpr-heading').getByText('Pelaporan Tahunan BPR — Desember 2025', { exact: true }).waitFor();
  return page;
}

async function openTab(page, code) {
  await page.getByRole('tab', { name: code, exact: true }).click();
  const pane = page.getByTestId(`ltbpr-form-ltbpr_${code.toLowerCase()}`);
  await pane.waitFor();
  return pane;
}

/** The JSON reply of the POST to `path` that `act` sets off. */
async function postReply(page, path, act) {
  const reply = page.waitForResponse((r) => r.url().includes(`/api/${path}`) && r.request().method() === 'POST');
  await act();
  return (await reply).json();
}

export function registerLtbprRecordTests(test, ctx) {
  const { assert, out } = ctx;

  test('ltbpr records: A0301 saved twice is one row (the second an update); E0500 shows and stores 616 = 5, 625 = 1, 630 = 6; E0800 saved twice keeps five rows', async () => {
    const page = await openReport(ctx, ['ltbpr_A0301', 'ltbpr_E0800']);

    const a0301 = await openTab(page, 'A0301');
    await a0301.locator('#no_akta_pendirian').fill('AKTA-17');
    const first = await postReply(page, 'ltbpr/forma0301', () => a0301.getByRole('button', { name: 'Simpan', exact: true }).click());
    await alertSays(page, 'Data berhasil disimpan!', assert);
    assert(first.mode === 'insert', `the first save answered ${JSON.stringify(first)}`);
    await a0301.locator('#tempat_kedudukan').fill('Bandung');
    const second = await postReply(page, 'ltbpr/forma0301', () => a0301.getByRole('button', { name: 'Simpan', exact: true }).click());
    await alertSays(page, 'Data berhasil disimpan!', assert);
    assert(second.mode === 'update', `the second save answered ${JSON.stringify(second)}`);
    const stored = scalar(`SELECT CONCAT_WS('|', COUNT(*), MAX(no_akta_pendirian), MAX(tempat_kedudukan), MAX(kode_komponen), MAX(periode)) FROM ${form('ltbpr_A0301')}`);
    assert(stored === '1|AKTA-17|Bandung|03001|2025-12-31', `A0301 holds ${stored}`);

    const e0500 = await openTab(page, 'E0500');
    const shown = async (code, key) => ((await e0500.getByTestId(`fixed-${code}-${key}`).textContent()) ?? '').trim();
    const until = (code, key, want) => e0500.getByTestId(`fixed-${code}-${key}`).filter({ hasText: new RegExp(`^${want}$`) }).waitFor({ timeout: 10_000 });
    await e0500.getByLabel('611 Direksi Jumlah Orang', { exact: true }).fill('2');
    await e0500.getByLabel('612 Direksi Jumlah Orang', { exact: true }).fill('3');
    await until('616', 'jml_direksi', '5');
    await e0500.getByLabel('621 Direksi Jumlah Orang', { exact: true }).fill('1');
    await until('630', 'jml_direksi', '6');
    await until('625', 'jml_direksi', '1');
    // The commissioners' column adds up on its own: still nothing there.
    assert((await shown('630', 'jml_komisaris')) === '', `630 shows ${await shown('630', 'jml_komisaris')} for the commissioners`);
    await page.screenshot({ path: path.join(out, 'ltbpr-e0500.png') });
    await e0500.getByRole('button', { name: '💾 Simpan' }).click();
    await alertSays(page, 'Semua data berhasil disimpan!', assert, 60_000);
    const totals = scalar(`SELECT GROUP_CONCAT(CONCAT(kode_komponen, '=', jml_direksi) ORDER BY kode_komponen) FROM ${form('ltbpr_E0500')} WHERE kode_komponen IN ('616', '625', '630')`);
    assert(totals === '616=5,625=1,630=6', `E0500 stores ${totals}`);
    const e0500Rows = scalar(`SELECT COUNT(*) FROM ${form('ltbpr_E0500')}`);
    assert(e0500Rows === '13', `E0500 holds ${e0500Rows} rows`);

    const e0800 = await openTab(page, 'E0800');
    // A negative count is refused: the field keeps its value.
    const fraud = e0800.getByLabel('911 Anggota Direksi Thn Laporan', { exact: true });
    await fraud.fill('4');
    await fraud.fill('-2');
    assert((await fraud.inputValue()) === '4', `E0800 took ${await fraud.inputValue()}`);
    for (let i = 0; i < 2; i++) {
      await e0800.getByRole('button', { name: '💾 Simpan' }).click();
      await alertSays(page, 'Data berhasil disimpan!', assert, 60_000);
    }
    const e0800Rows = scalar(`SELECT CONCAT_WS('|', COUNT(*), SUM(jml_direksi)) FROM ${form('ltbpr_E0800')}`);
    assert(e0800Rows === '5|4', `E0800 holds ${e0800Rows}`);
  });

  test('ltbpr records: a PDF chapter previews its upload, a second upload previews the second also after reopening; the organisation chart keeps one LAPBUL row and names a missing file', async () => {
    const page = await openReport(ctx, ['ltbpr_C0100']);
    let pane = await openTab(page, 'C0100');
    for (const name of ['pertama.pdf', 'kedua.pdf']) {
      await pane.locator('input[type=file]').setInputFiles({ name, mimeType: 'application/pdf', buffer: PDF(name) });
      await alertSays(page, 'File PDF berhasil diupload dan disimpan!', assert, 60_000);
      await pane.locator(`iframe[data-path*="${name}"]`).waitFor();
    }
    const last = scalar(`SELECT path FROM ${form('ltbpr_C0100')} ORDER BY id DESC LIMIT 1`);
    assert(/^\/uploads\/pdf\/.*kedua\.pdf$/.test(last), `C0100 last stored ${last}`);
    await openTab(page, 'A0400');
    pane = await openTab(page, 'C0100');
    const frame = pane.getByTestId('pdf-preview');
    await frame.waitFor();
    assert((await frame.getAttribute('data-path')) === last, `the reopened chapter frames ${await frame.getAttribute('data-path')}`);
    assert((await frame.getAttribute('height')) === '600', 'the preview is not 600 px high');
    // The frame shows the file fetched with the session, not an address the browser would load bare.
    const src = (await frame.getAttribute('src')) ?? '';
    const framed = src.startsWith('blob:') ? await page.evaluate((u) => fetch(u).then((r) => r.text()), src) : '';
    assert(framed.includes('kedua.pdf'), `the frame at ${src} holds ${framed.slice(0, 60)}`);

    const chart = `\`${MAIN()}_pelaporan\`.\`202512_0_lbi_2018_00_19\``;
    const a0501 = await openTab(page, 'A0501');
    await a0501.locator('input[type=file]').setInputFiles({ name: 'struktur.pdf', mimeType: 'application/pdf', buffer: PDF('struktur') });
    await alertSays(page, 'File PDF berhasil diupload dan disimpan!', assert, 60_000);
    await a0501.getByTestId('pdf-preview').waitFor();
    const charts = scalar(`SELECT CONCAT_WS('|', COUNT(*), MAX(path)) FROM ${chart}`);
    assert(/^1\|\/uploads\/pdf\/.*struktur\.pdf$/.test(charts), `form0019 holds ${charts}`);
    mariadb(`UPDATE ${chart} SET path = '/uploads/pdf/tidak-ada.pdf'`);
    await openTab(page, 'A0400');
    const missing = await openTab(page, 'A0501');
    await missing.getByText('Gagal menampilkan PDF. Pastikan file tersedia dan path benar.').waitFor();
    await missing.getByText(/^Path: .*\/uploads\/pdf\/tidak-ada\.pdf$/).waitFor();
  });

  test('ltbpr records: the NPL generator on an empty A0304 shows one row per suggestion and saves none; a row whose text is longer than its column is named and not sent, and saved alone once it fits', async () => {
    const page = await openReport(ctx, ['ltbpr_A0304']);
    const pane = await openTab(page, 'A0304');
    await pane.getByRole('button', { name: 'Generate Analisis NPL Otomatis' }).click();
    await alertSays(page, 'Draft Narasi NPL Dihasilkan', assert, 60_000);
    const rows = pane.getByTestId('a0304-row');
    assert((await rows.count()) === 3, `A0304 shows ${await rows.count()} rows`);
    assert((await pane.locator('#uraian_0').inputValue()).startsWith('Faktor penyebab terjadinya kredit bermasalah pada '), 'the first row holds no cause paragraph');
    assert(scalar(`SELECT COUNT(*) FROM ${form('ltbpr_A0304')}`) === '0', 'the generator stored rows');
    // The component's name is longer than its column holds: the row names it and sends nothing.
    const posted = [];
    const onRequest = (r) => r.method() === 'POST' && /\/ltbpr\/forma0304$/.test(new URL(r.url()).pathname) && posted.push(r.url());
    page.on('request', onRequest);
    try {
      const name = rows.nth(1).getByLabel('Nama Komponen', { exact: true });
      const drafted = await name.inputValue();
      assert(drafted.length > 50, `the drafted name has ${drafted.length} characters`);
      await rows.nth(1).getByRole('button', { name: 'Simpan', exact: true }).click();
      await rows.nth(1).getByTestId('row-editor-refusal').filter({ hasText: `Nama Komponen: paling banyak 50 karakter (terisi ${drafted.length})` }).waitFor();
      assert(posted.length === 0, `the long name was sent: ${posted}`);
      assert(scalar(`SELECT COUNT(*) FROM ${form('ltbpr_A0304')}`) === '0', 'the refused row was stored');
      assert((await name.inputValue()) === drafted, 'the refused row lost its name');
      await name.fill(drafted.slice(0, 50));
      await rows.nth(1).getByRole('button', { name: 'Simpan', exact: true }).click();
      await alertSays(page, 'Data berhasil disimpan!', assert, 60_000);
      assert(posted.length === 1, `the row was sent ${posted.length} times`);
    } finally {
      page.off('request', onRequest);
    }
    const saved = scalar(`SELECT CONCAT_WS('|', COUNT(*), MAX(CHAR_LENGTH(nama_komponen)), MAX(uraian LIKE 'Strategi dan langkah penanganan%')) FROM ${form('ltbpr_A0304')}`);
    assert(saved === '1|50|1', `A0304 holds ${saved}`);
  });
}
