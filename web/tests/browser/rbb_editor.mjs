// The RBB form editor and narrative editor against the real server, signed in as ADMIN: in-place
// edits go out as one silent batch save whatever their number, the totals row and the balance
// line follow the typed value, a bank just below the core-capital threshold has no X+1/X+2 cells
// and sends none; 0610 stops at five rows; 0810's schedule is a quarter code; a realisation
// report shows only its four toolbar items; narratives split to the portal's limit, save one
// request per point and survive a reload; switching forms with unsaved text asks first; a bad
// workbook and an oversized attachment lose nothing.
import path from 'node:path';
import { apiCall, mariadb, signIn } from './common.mjs';

const BELOW = 49_999_999_999;

/** Waits for the alert titled `title`, then closes it with its first button. */
async function alertSays(page, title, assert, timeout = 30_000) {
  const dialog = page.getByRole('alertdialog');
  await dialog.getByRole('heading', { name: title }).waitFor({ timeout });
  assert(await dialog.isVisible(), `no alert titled ${title}`);
  await dialog.getByRole('button').first().click();
  await dialog.waitFor({ state: 'detached' });
}

async function removeModuleReports(base, token) {
  const list = await apiCall(base, token, 'GET', '/rbb/list-laporan');
  for (const r of list.body?.data ?? []) await apiCall(base, token, 'POST', '/rbb/delete-laporan', { id: Number(r.id) });
}

async function createReport(base, token, assert, { tahun, kode = 'RBBPRK27', modal = BELOW }) {
  const r = await apiCall(base, token, 'POST', '/rbb/create-laporan', { tahun, bulan: kode === 'RBBPRK27' ? 12 : 6, kode_laporan: kode, jenis_pelaporan: '0', modal_inti: modal, nomor_surat: '', duplikasi_data: 'tidak' });
  assert(r.body?.success === true, `creating ${kode} ${tahun} answered ${JSON.stringify(r.body).slice(0, 300)}`);
  const list = (await apiCall(base, token, 'GET', '/rbb/list-laporan')).body?.data ?? [];
  const mine = list.find((x) => x.kode_laporan === kode && String(x.periode).startsWith(String(tahun)));
  assert(mine, `the register lists no ${kode} ${tahun}`);
  return String(mine.prefix_table || `${mine.periode}_0`);
}

/** Opens the report whose card names `periode` from the list. */
async function openReport(page, base, periode) {
  await page.goto(`${base}/#/app/rbb/proses`);
  // An open editor keeps the route: a fresh load starts at the list.
  await page.reload();
  await page.getByText('Daftar Pelaporan RBB & REB BPR').waitFor();
  await page.getByPlaceholder('Cari laporan / no surat...').fill(periode);
  const card = page.getByTestId('rbb-report-list').getByTestId('report-list-card').first();
  await card.getByRole('button', { name: 'Buka', exact: true }).click();
  await page.getByTestId('rbb-preview').waitFor();
}

async function openForm(page, code) {
  await page.getByTestId('rbb-sidebar').locator(`[data-testid="rbb-form-link"][data-code="${code}"]`).click();
  await page.getByTestId('rbb-form-title').filter({ hasText: `Form ${code}` }).waitFor();
}

const cellText = async (page, sandi, column) => ((await page.locator(`[data-testid="rbb-grid-row"][data-sandi="${sandi}"] td[data-col="${column}"]`).textContent()) ?? '').trim();

/** Polls `read` until `ok` holds, at most `ms`. */
async function until(read, ok, ms = 20_000) {
  const end = Date.now() + ms;
  let v = await read();
  while (!ok(v) && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 100));
    v = await read();
  }
  return v;
}

function recorder(page, pattern, method = 'POST') {
  const seen = [];
  const on = (r) => {
    if (pattern.test(new URL(r.url()).pathname) && r.method() === method) seen.push({ body: r.postDataJSON?.() ?? null, silent: r.headers()['x-silent'], url: r.url() });
  };
  page.on('request', on);
  return { seen, stop: () => page.off('request', on) };
}

export function registerRbbEditorTests(test, ctx) {
  const { assert, out } = ctx;
  const db = () => process.env.ROVALT_BROWSER_MAIN_DB;
  const year = new Date().getFullYear() + 1;

  test('rbb editor: 0310 edits go as one silent batch save, totals and balance follow, X+1/X+2 cut below the threshold; 0610 row limit and footers; 1000 parent office; 0810 quarter code; REB toolbar', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1600, height: 900 });
    const token = await signIn(page, ctx.base());
    await removeModuleReports(ctx.base(), token);
    const prefix = await createReport(ctx.base(), token, assert, { tahun: year });
    const rows0310 = await until(async () => (await apiCall(ctx.base(), token, 'GET', `/rbb/0310?prefixTable=${prefix}&kodeLaporan=RBBPRK27`)).body?.data ?? [], (d) => d.length > 0);
    assert(rows0310.length > 30, `form 0310 holds ${rows0310.length} rows`);

    await openReport(page, ctx.base(), `${year}12`);
    const modal = ((await page.getByTestId('rbb-editor-modal').textContent()) ?? '').trim();
    assert(modal === 'Modal Inti: Rp 49.999.999.999 (< 50M)', `the header reads ${modal}`);
    await openForm(page, '0310');
    await page.locator('[data-testid="rbb-grid-row"][data-sandi="1101010000"]').waitFor();
    for (const column of ['proyeksi_des_next1', 'proyeksi_des_next2']) {
      const t = await cellText(page, '1101010000', column);
      assert(t === 'NULL (< 50M)', `${column} reads ${t}`);
    }

    const batches = recorder(page, /\/api\/rbb\/batch-save$/);
    const kas = page.getByLabel('1101010000 saldo_nov', { exact: true });
    await kas.fill('1.250.000');
    await page.getByRole('button', { name: 'Simpan Perubahan (1 sel)' }).waitFor();
    const total = await until(() => cellText(page, '1000000000', 'saldo_nov'), (t) => t.startsWith('1.250.000'));
    assert(total.startsWith('1.250.000'), `the assets total reads ${total}`);
    const line = ((await page.getByTestId('rbb-balance-saldo_nov').textContent()) ?? '').trim();
    assert(line === 'Nov (X-1): Selisih Rp 1.250.000', `the balance line reads ${line}`);
    await page.screenshot({ path: path.join(out, 'rbb-editor-0310-draft.png') });
    await page.getByRole('button', { name: 'Simpan Perubahan (1 sel)' }).click();
    await alertSays(page, 'Berhasil Disimpan', assert, 60_000);
    assert(batches.seen.length === 1 && batches.seen[0].silent === 'true', `batch saves ${JSON.stringify(batches.seen).slice(0, 300)}`);
    const sent = batches.seen[0].body;
    assert(sent.formCode === '0310' && sent.prefixTable === prefix && sent.rows.length === 1 && sent.rows[0].saldo_nov === '1250000', `the batch body was ${JSON.stringify(sent)}`);
    const stored = mariadb(`SELECT saldo_nov FROM \`${db()}_pelaporan\`.\`${prefix}_rbb_0310\` WHERE sandi='1101010000'`).trim();
    assert(Number(stored) === 1_250_000, `the table holds ${stored}`);
    const after = await until(() => cellText(page, '1000000000', 'saldo_nov'), (t) => t.startsWith('1.250.000'));
    assert(after.startsWith('1.250.000'), `after the reload the assets total reads ${after}`);

    // Thirty cells in ten rows: still one request, and no X+1/X+2 cell among them.
    const editable = rows0310.filter((r) => /^1\d{9}$/.test(r.sandi) && !['1000000000'].includes(r.sandi)).slice(0, 10);
    for (const [i, r] of editable.entries()) {
      for (const column of ['proyeksi_des_prev', 'proyeksi_jun', 'proyeksi_des']) await page.getByLabel(`${r.sandi} ${column}`, { exact: true }).fill(String(1000 + i));
    }
    await page.getByRole('button', { name: 'Simpan Perubahan (30 sel)' }).click();
    await alertSays(page, 'Berhasil Disimpan', assert, 60_000);
    assert(batches.seen.length === 2, `${batches.seen.length} batch saves after the 30-cell edit`);
    const big = batches.seen[1].body.rows;
    const cells = big.reduce((n, r) => n + Object.keys(r).filter((k) => !['id', 'sandi'].includes(k)).length, 0);
    assert(big.length === 10 && cells === 30, `the second batch carried ${big.length} rows and ${cells} cells`);
    assert(big.every((r) => !('proyeksi_des_next1' in r) && !('proyeksi_des_next2' in r)), 'a cut projection went out');

    // Unsaved cells hold the wizard and the pull back; "Hitung Ulang" saves them first, then recalculates everything.
    await page.getByLabel('1101020000 saldo_nov', { exact: true }).fill('5000');
    await page.getByRole('button', { name: 'Proyeksi Cepat' }).click();
    await alertSays(page, 'Simpan Perubahan Inline Dulu?', assert);
    await page.getByRole('button', { name: 'Tarik Lapbul' }).click();
    await alertSays(page, 'Simpan atau Batalkan Edit Dulu', assert);
    const recalcs = recorder(page, /\/api\/rbb\/recalculate$/);
    await page.getByRole('button', { name: 'Hitung Ulang' }).click();
    await alertSays(page, 'Hitung Ulang Selesai', assert, 120_000);
    recalcs.stop();
    assert(batches.seen.length === 3 && batches.seen[2].body.rows[0].saldo_nov === '5000', `the recalculation saved ${JSON.stringify(batches.seen[2]?.body)}`);
    assert(recalcs.seen.length === 1 && recalcs.seen[0].body.formCode === 'ALL' && recalcs.seen[0].silent === 'true', `recalculations ${JSON.stringify(recalcs.seen)}`);
    await page.getByRole('button', { name: /Simpan Perubahan \(/ }).waitFor({ state: 'detached' });
    batches.stop();

    // 0610: five rows, then the sixth is refused in the page.
    for (let i = 1; i <= 5; i++) {
      const r = await apiCall(ctx.base(), token, 'POST', '/rbb/0610', { prefixTable: prefix, kodeLaporan: 'RBBPRK27', row: { flag_detail: 'D01', sandi: '061010000000', sektor_ekonomi: `00${i}`, baki_debet_nov: '0', baki_debet_des_prev: '0', proyeksi_jun: '0', proyeksi_des: '0' } });
      assert(r.body?.success === true, `row ${i} of 0610 answered ${JSON.stringify(r.body).slice(0, 200)}`);
    }
    await openForm(page, '0610');
    await page.getByText('Maks 5 baris (5/5)').waitFor();
    await page.getByRole('button', { name: 'Tambah Baris' }).click();
    await alertSays(page, 'Batas Maksimal 5 Baris', assert);
    assert((await page.getByTestId('rbb-row-dialog').count()) === 0, 'the row dialog opened past the limit');
    const footer = page.getByTestId('rbb-footer');
    await footer.getByRole('button', { name: 'Buka Catatan' }).click();
    await footer.getByPlaceholder('Isi Alasan/Pertimbangan untuk Form 0610...').fill('Sektor perdagangan tetap terbesar.');
    await footer.getByPlaceholder('Isi Strategi untuk Form 0610...').fill('Fokus pada pedagang pasar.');
    await footer.getByRole('button', { name: 'Simpan Footer F01 & F02' }).click();
    await alertSays(page, 'Footer F01 & F02 Disimpan', assert);
    const kept = (await apiCall(ctx.base(), token, 'GET', `/rbb/footer?prefixTable=${prefix}&formCode=0610`)).body?.data;
    assert(kept?.alasan === 'Sektor perdagangan tetap terbesar.' && kept?.strategi === 'Fokus pada pedagang pasar.', `the footer holds ${JSON.stringify(kept)}`);

    // 1000: a parent office only for the special finance centres, and required there.
    await openForm(page, '1000');
    await page.getByRole('button', { name: 'Tambah Baris' }).click();
    const office = page.getByTestId('rbb-row-dialog');
    const parent = office.getByRole('combobox', { name: 'Kantor Induk SKK' });
    assert(await parent.isDisabled(), 'the parent office is open for a head office');
    await office.getByRole('combobox', { name: 'Jaringan Kantor' }).click();
    await page.getByRole('listbox').getByRole('option').filter({ has: page.getByText('Sentra Keuangan Khusus', { exact: true }) }).click();
    assert(!(await parent.isDisabled()), 'the parent office stays closed for a special finance centre');
    await page.getByRole('button', { name: 'Simpan Baris' }).click();
    await alertSays(page, 'Kantor Induk Wajib Diisi', assert);
    await page.getByRole('button', { name: 'Batal' }).click();
    await office.waitFor({ state: 'detached' });

    // 0810: the schedule picks one of the four quarters and is stored as its code.
    await openForm(page, '0810');
    await page.getByRole('button', { name: 'Tambah Baris' }).click();
    const dialog = page.getByTestId('rbb-row-dialog');
    await dialog.waitFor();
    await dialog.getByLabel('Uraian').fill('Penggantian aplikasi inti');
    await dialog.getByRole('combobox', { name: 'Target Waktu Pelaksanaan' }).click();
    const options = page.getByRole('listbox').getByRole('option');
    await options.first().waitFor();
    const labels = (await options.allTextContents()).map((t) => t.trim());
    assert(labels.length === 4 && labels.every((t, i) => t.includes(`TW${i + 1}`)), `the quarter list is ${JSON.stringify(labels)}`);
    await options.first().click();
    await page.getByRole('button', { name: 'Simpan Baris' }).click();
    await alertSays(page, 'Berhasil Disimpan', assert, 60_000);
    const target = await until(() => mariadb(`SELECT target_waktu FROM \`${db()}_pelaporan\`.\`${prefix}_rbb_0810\``).trim(), (t) => t !== '');
    assert(target === '01', `0810 stored target_waktu ${target}`);

    // A realisation report: the file actions and the full-screen switch only.
    await createReport(ctx.base(), token, assert, { tahun: year, kode: 'REBPRK27', modal: 0 });
    await openReport(page, ctx.base(), `${year}06`);
    const toolbar = (await page.getByTestId('rbb-toolbar').getByRole('button').allTextContents()).map((t) => t.trim());
    assert(JSON.stringify(toolbar) === JSON.stringify(['Import Excel', 'Export', 'Validasi & Kirim VOZAV', 'Layar Penuh']), `the REB toolbar is ${JSON.stringify(toolbar)}`);
    await page.screenshot({ path: path.join(out, 'rbb-editor-reb.png') });
  });

  test('rbb editor: "Tarik Lapbul" on plan 2026 shows the server stored Nov/Des of 0310; "Upload TXT" delivers every chosen file', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1600, height: 900 });
    const token = await signIn(page, ctx.base());
    const list = (await apiCall(ctx.base(), token, 'GET', '/rbb/list-laporan')).body?.data ?? [];
    const plan = list.find((r) => r.kode_laporan === 'RBBPRK27' && r.periode === '202612');
    const prefix = plan ? String(plan.prefix_table) : await createReport(ctx.base(), token, assert, { tahun: 2026 });
    await openReport(page, ctx.base(), '202612');
    await openForm(page, '0310');
    await page.locator('[data-testid="rbb-grid-row"][data-sandi="1101010000"]').waitFor();

    const pulls = recorder(page, /\/api\/rbb\/tarik-lapbul$/);
    const answer = page.waitForResponse((r) => r.url().endsWith('/api/rbb/tarik-lapbul'), { timeout: 300_000 });
    await page.getByRole('button', { name: 'Tarik Lapbul' }).click();
    const confirm = page.getByRole('alertdialog').filter({ hasText: 'Tarik Data Realisasi dari Lapbul?' });
    await confirm.getByText('November (2025-11) dan Desember (2025-12)', { exact: false }).waitFor();
    await confirm.getByRole('button', { name: 'Ya, Tarik Data Lapbul' }).click();
    const reply = await (await answer).json();
    pulls.stop();
    assert(pulls.seen.length === 1 && pulls.seen[0].silent === 'true' && pulls.seen[0].body.periode === '202612', `pull requests ${JSON.stringify(pulls.seen)}`);
    if (reply.success === true) {
      await alertSays(page, 'Sukses Menarik Data', assert, 60_000);
      const stored = mariadb(`SELECT sandi, ROUND(COALESCE(saldo_nov,0)), ROUND(COALESCE(proyeksi_des_prev,0)) FROM \`${db()}_pelaporan\`.\`${prefix}_rbb_0310\``)
        .trim()
        .split('\n')
        .map((l) => l.split('\t'));
      let compared = 0;
      for (const [sandi, nov, des] of stored) {
        const inputs = page.locator(`[data-testid="rbb-grid-row"][data-sandi="${sandi}"] td input`);
        if ((await inputs.count()) === 0) continue;
        const shown = async (column) => Number((await page.getByLabel(`${sandi} ${column}`, { exact: true }).inputValue()).replace(/\./g, '') || '0');
        const got = await until(async () => [await shown('saldo_nov'), await shown('proyeksi_des_prev')], (v) => v[0] === Number(nov) && v[1] === Number(des), 10_000);
        assert(got[0] === Number(nov) && got[1] === Number(des), `${sandi} shows ${got}, the table holds ${nov} / ${des}`);
        compared++;
      }
      assert(compared > 30, `${compared} rows compared`);
    } else {
      const alert = page.getByRole('alertdialog');
      await alert.getByRole('heading', { name: 'Gagal Tarik Lapbul' }).waitFor({ timeout: 60_000 });
      await alert.getByText(reply.error, { exact: false }).waitFor();
      await alert.getByRole('button').first().click();
    }

    await page.getByRole('button', { name: 'Upload TXT' }).click();
    const upload = page.getByTestId('rbb-lapbul-upload');
    await upload.waitFor();
    const names = ['LBBPRK-0100-R-M-20251231-600000-01.txt', 'LBBPRK-0200-R-M-20251231-600000-01.txt'];
    await upload.locator('input[type="file"]').setInputFiles(names.map((name) => ({ name, mimeType: 'text/plain', buffer: Buffer.from('H01|600000|2025-12-31\n') })));
    await upload.getByText(`✓ 2 berkas dipilih (${names.join(', ')})`).waitFor();
    const sent = page.waitForRequest((r) => r.url().endsWith('/api/rbb/import-lapbul-txt'));
    const imported = page.waitForResponse((r) => r.url().endsWith('/api/rbb/import-lapbul-txt'), { timeout: 300_000 });
    await page.getByRole('button', { name: 'Upload & Sinkronkan' }).click();
    const request = await sent;
    assert(request.headers()['x-silent'] === 'true', 'the upload is not silent');
    // The browser hides a body holding files from the recorder; the server's count stands in.
    const body = request.postDataBuffer()?.toString('latin1') ?? null;
    if (body !== null) for (const n of names) assert(body.includes(`filename="${n}"`), `the upload carries no ${n}`);
    const r = await (await imported).json();
    const total = r.data?.importSummary?.totalFiles;
    const named = (reply) => names.every((n) => String(reply.message).includes(n));
    assert(r.success === true && total === 2 && named(r), `the import answered ${JSON.stringify(r).slice(0, 400)}`);
    const alert = page.getByRole('alertdialog');
    await alert.getByRole('heading', { name: 'Import & Sinkronisasi Berhasil' }).waitFor({ timeout: 60_000 });
    await alert.getByText('Terdeteksi 2 file.', { exact: false }).waitFor();
    await alert.getByRole('button').first().click();
    await alert.waitFor({ state: 'detached' });

    // Inside the desktop window an upload travels as one JSON file: the two go as one archive.
    await page.evaluate(() => {
      window.rovaltApp = {};
    });
    await page.getByRole('button', { name: 'Upload TXT' }).click();
    await upload.waitFor();
    await upload.locator('input[type="file"]').setInputFiles(names.map((name) => ({ name, mimeType: 'text/plain', buffer: Buffer.from('H01|600000|2025-12-31\n') })));
    const sentJson = page.waitForRequest((q) => q.url().endsWith('/api/rbb/import-lapbul-txt'));
    const importedJson = page.waitForResponse((q) => q.url().endsWith('/api/rbb/import-lapbul-txt'), { timeout: 300_000 });
    await page.getByRole('button', { name: 'Upload & Sinkronkan' }).click();
    const jsonBody = (await sentJson).postDataJSON();
    assert(jsonBody?.filename === 'lapbul_txt.zip' && jsonBody.tahunRbb === '2026', `the desktop upload sent ${JSON.stringify(jsonBody).slice(0, 200)}`);
    const r2 = await (await importedJson).json();
    assert(r2.success === true && r2.data?.importSummary?.totalFiles === 2 && named(r2), `the archive import answered ${JSON.stringify(r2).slice(0, 400)}`);
    await alert.getByRole('heading', { name: 'Import & Sinkronisasi Berhasil' }).waitFor({ timeout: 60_000 });
    await alert.getByRole('button').first().click();
    await page.evaluate(() => {
      delete window.rovaltApp;
    });
  });

  test('rbb editor: a 2,500-character narrative splits to points of at most 1,900, saves one silent request per point and shows after a reload; switching forms asks first', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1600, height: 900 });
    const token = await signIn(page, ctx.base());
    const list = (await apiCall(ctx.base(), token, 'GET', '/rbb/list-laporan')).body?.data ?? [];
    const plan = list.find((r) => r.kode_laporan === 'RBBPRK27' && r.periode === `${year}12`);
    const prefix = plan ? String(plan.prefix_table) : await createReport(ctx.base(), token, assert, { tahun: year });
    await openReport(page, ctx.base(), `${year}12`);
    await openForm(page, '0100');
    const item = page.locator('[data-testid="rbb-narrative-item"][data-sandi="0121"]');
    await item.waitFor();
    const sentence = 'Bank memperluas penyaluran kredit produktif kepada usaha mikro di wilayah kerja dengan pendampingan rutin. ';
    const text = sentence.repeat(Math.ceil(2500 / sentence.length)).slice(0, 2500);
    await item.getByRole('textbox').first().fill(text);
    await item.getByRole('button', { name: 'Pecah Otomatis Jadi Poin Baru' }).click();
    await alertSays(page, 'Narasi Berhasil Dipecah', assert);
    const points = await item.getByRole('textbox').evaluateAll((els) => els.map((e) => e.value));
    assert(points.length >= 2 && points.every((p) => p.length > 0 && p.length <= 1900), `the split gave ${points.map((p) => p.length)}`);

    // The server's suggestion route answers with its own words, shown as they come.
    const gen = recorder(page, /\/api\/rbb\/generate-narrative$/);
    await page.getByRole('button', { name: 'Generate Narasi Cerdas' }).click();
    const reply = await until(async () => gen.seen.length, (n) => n === 1);
    assert(reply === 1 && gen.seen[0].body.formCode === '0100' && gen.seen[0].body.gaya === 'moderat', `suggestion requests ${JSON.stringify(gen.seen)}`);
    const genReply = await apiCall(ctx.base(), token, 'POST', '/rbb/generate-narrative', { prefixTable: prefix, formCode: '0100', gaya: 'moderat' });
    if (genReply.body?.success === true) await alertSays(page, 'Draft Narasi Cerdas Dihasilkan', assert, 60_000);
    else {
      const alert = page.getByRole('alertdialog');
      await alert.getByRole('heading', { name: 'Gagal Generate Narasi' }).waitFor({ timeout: 60_000 });
      await alert.getByText(genReply.body?.error ?? '', { exact: false }).waitFor();
      await alert.getByRole('button').first().click();
      await alert.waitFor({ state: 'detached' });
    }
    gen.stop();
    // The suggestions, when the server gives them, take the places of the points they match.
    const shown = await item.getByRole('textbox').evaluateAll((els) => els.map((e) => e.value));

    await page.getByTestId('rbb-sidebar').locator('[data-testid="rbb-form-link"][data-code="0200"]').click();
    const confirm = page.getByRole('alertdialog').filter({ hasText: 'Perubahan Belum Disimpan' });
    await confirm.waitFor();
    await confirm.getByRole('button', { name: 'Batal' }).click();
    await confirm.waitFor({ state: 'detached' });
    assert(((await page.getByTestId('rbb-form-title').textContent()) ?? '').includes('Form 0100'), 'a cancelled switch left the form');

    const saves = recorder(page, /\/api\/rbb\/0100$/);
    await page.getByRole('button', { name: 'Simpan Semua Narasi' }).first().click();
    await alertSays(page, 'Narasi Disimpan', assert, 60_000);
    const dirty = await until(async () => saves.seen.length, (n) => n >= shown.length);
    saves.stop();
    assert(dirty === saves.seen.length && saves.seen.every((s) => s.silent === 'true'), `narrative saves ${JSON.stringify(saves.seen.map((s) => s.silent))}`);
    const for0121 = saves.seen.filter((s) => s.body.row.sandi === '0121').map((s) => s.body.row.uraian);
    assert(JSON.stringify(for0121) === JSON.stringify(shown), `0121 saves carried ${for0121.map((p) => p.length)}`);

    await page.reload();
    await openReport(page, ctx.base(), `${year}12`);
    await openForm(page, '0100');
    const back = await until(() => page.locator('[data-testid="rbb-narrative-item"][data-sandi="0121"]').getByRole('textbox').evaluateAll((els) => els.map((e) => e.value)), (v) => v.length === shown.length);
    assert(JSON.stringify(back) === JSON.stringify(shown), `after the reload 0121 shows ${back.map((p) => p.length)}`);
  });

  test('rbb editor: a text file named .xlsx shows the server refusal and the grid is unchanged; an attachment is framed only from the upload folder; a 25 MiB one is refused in the page', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1600, height: 900 });
    const token = await signIn(page, ctx.base());
    const list = (await apiCall(ctx.base(), token, 'GET', '/rbb/list-laporan')).body?.data ?? [];
    const plan = list.find((r) => r.kode_laporan === 'RBBPRK27' && r.periode === `${year}12`);
    assert(plan, 'the plan of the first editor check is gone');
    const prefix = String(plan.prefix_table);
    await openReport(page, ctx.base(), `${year}12`);
    await openForm(page, '0310');
    await page.locator('[data-testid="rbb-grid-row"][data-sandi="1101010000"]').waitFor();
    const before = await page.getByTestId('rbb-grid').locator('tbody').textContent();

    const form = new FormData();
    form.append('file', new Blob(['bukan workbook']), 'palsu.xlsx');
    form.append('prefixTable', prefix);
    form.append('kodeLaporan', 'RBBPRK27');
    const direct = await fetch(`${ctx.base()}/api/rbb/import-excel`, { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: form }).then((r) => r.json());
    assert(direct.success !== true && typeof direct.error === 'string' && direct.error !== '', `the server took a text file as a workbook: ${JSON.stringify(direct)}`);
    await page.getByTestId('rbb-excel-input').setInputFiles({ name: 'palsu.xlsx', mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer: Buffer.from('bukan workbook') });
    const dialog = page.getByRole('alertdialog');
    await dialog.getByRole('heading', { name: 'Gagal Impor Excel' }).waitFor({ timeout: 60_000 });
    await dialog.getByText(direct.error, { exact: false }).waitFor();
    await dialog.getByRole('button').first().click();
    await page.reload();
    await openReport(page, ctx.base(), `${year}12`);
    await openForm(page, '0310');
    await page.locator('[data-testid="rbb-grid-row"][data-sandi="1101010000"]').waitFor();
    const after = await page.getByTestId('rbb-grid').locator('tbody').textContent();
    assert(after === before, 'the grid changed after a refused import');

    await openForm(page, '0910');
    // A small attachment is stored and framed from the upload folder; an address set by hand is not.
    const pdf = Buffer.from('%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n');
    const attached = page.waitForResponse((r) => r.url().endsWith('/api/rbb/upload-pdf'), { timeout: 120_000 });
    await page.getByTestId('rbb-pdf-input').setInputFiles({ name: 'lampiran.pdf', mimeType: 'application/pdf', buffer: pdf });
    const stored = await (await attached).json();
    assert(stored.success === true && /^\/uploads\/pdf\/[^/]+\.pdf$/.test(stored.filePath ?? ''), `the upload answered ${JSON.stringify(stored).slice(0, 300)}`);
    await alertSays(page, 'Berhasil Diunggah', assert, 60_000);
    await page.getByText('Dokumen PDF Terlampir').waitFor();
    await page.getByRole('button', { name: 'Preview Dokumen' }).click();
    const frame = page.getByTestId('rbb-pdf-preview').locator('iframe');
    await frame.waitFor();
    // The upload folder answers only with the session: the frame shows the fetched bytes.
    const src = await frame.getAttribute('src');
    assert(src?.startsWith('blob:') && (await frame.getAttribute('data-path')) === stored.filePath, `the frame loads ${src}`);
    await page.keyboard.press('Escape');
    await page.getByTestId('rbb-pdf-preview').waitFor({ state: 'detached' });
    mariadb(`UPDATE \`${db()}_pelaporan\`.\`${prefix}_rbb_0910\` SET path='http://example.invalid/x.pdf'`);
    await page.reload();
    await openReport(page, ctx.base(), `${year}12`);
    await openForm(page, '0910');
    await page.getByText('http://example.invalid/x.pdf').waitFor();
    await page.getByRole('button', { name: 'Preview Dokumen' }).click();
    await page.getByTestId('rbb-pdf-preview').getByText('File Tidak Valid').waitFor();
    assert((await page.getByTestId('rbb-pdf-preview').locator('iframe').count()) === 0, 'a remote address was framed');
    await page.keyboard.press('Escape');

    const uploads = recorder(page, /\/api\/rbb\/upload-pdf$/);
    await page.getByTestId('rbb-pdf-input').setInputFiles({ name: 'besar.pdf', mimeType: 'application/pdf', buffer: Buffer.alloc(25 * 1024 * 1024, 0x20) });
    await alertSays(page, 'File Terlalu Besar', assert);
    uploads.stop();
    assert(uploads.seen.length === 0, `${uploads.seen.length} upload request(s) for an oversized file`);
    await removeModuleReports(ctx.base(), token);
  });

  test('rbb editor: the row dialog names letters in an amount and a text over its column and sends neither; a refused save keeps the dialog with the edits', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base());
    const year = new Date().getFullYear() + 1;
    const listed = (await apiCall(ctx.base(), token, 'GET', '/rbb/list-laporan')).body?.data ?? [];
    if (!listed.some((x) => x.kode_laporan === 'RBBPRK27' && String(x.periode).startsWith(String(year)))) await createReport(ctx.base(), token, assert, { tahun: year });
    await openReport(page, ctx.base(), `${year}12`);
    await openForm(page, '1000');
    const length = Number(mariadb(`SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '${db()}' AND TABLE_NAME = 'rbb_1000' AND COLUMN_NAME = 'alamat_lengkap'`).trim());
    const posts = [];
    const onRequest = (r) => r.method() === 'POST' && /\/api\/rbb\/1000$/.test(new URL(r.url()).pathname) && posts.push(r.url());
    page.on('request', onRequest);
    try {
      await page.getByRole('button', { name: 'Tambah Baris' }).click();
      const dialog = page.getByTestId('rbb-row-dialog');
      await dialog.waitFor();
      const modal = page.getByRole('dialog').filter({ has: dialog });
      const save = () => modal.getByRole('button', { name: 'Simpan Baris', exact: true }).click();
      const amount = modal.locator('#rbb-row-biaya_investasi');
      const address = modal.locator('#rbb-row-alamat_lengkap');
      await address.fill('Jl. Uji Coba 1');
      // prettier-ignore
      const typos = [
        [amount, 'dua miliar', 'harus berupa angka', '2000000000'],
        [address, 'A'.repeat(length + 1), `paling banyak ${length} karakter`, 'Jl. Uji Coba 1'],
      ];
      for (const [input, typed, says, good] of typos) {
        await input.fill(typed);
        await save();
        await modal.getByTestId('row-editor-refusal').filter({ hasText: says }).waitFor();
        assert(posts.length === 0, `the row was sent with ${typed.slice(0, 20)}`);
        assert((await input.inputValue()) === typed, 'the dialog no longer shows what was typed');
        await input.fill(good);
      }
      await page.route(/\/api\/rbb\/1000$/, (route) =>
        route.request().method() === 'POST'
          ? route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ success: false, error: 'Baris 1000 ditolak server', message: 'Baris 1000 ditolak server' }) })
          : route.continue(),
      );
      await save();
      await alertSays(page, 'Gagal Simpan', assert);
      await modal.getByTestId('row-editor-refusal').filter({ hasText: 'Baris 1000 ditolak server' }).waitFor();
      assert(posts.length === 1, `the refused row went ${posts.length} times`);
      assert((await amount.inputValue()) === '2000000000' && (await address.inputValue()) === 'Jl. Uji Coba 1', 'the refusal lost the edits');
    } finally {
      page.off('request', onRequest);
      await page.unroute(/\/api\/rbb\/1000$/).catch(() => {});
    }
    await page.getByRole('button', { name: 'Batal' }).click();
    await page.getByTestId('rbb-row-dialog').waitFor({ state: 'detached' });
  });
}
