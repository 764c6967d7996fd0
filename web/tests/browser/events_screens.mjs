// The four event-report screens against the real server and the demo bank, signed in as ADMIN
// with the page clock held at 1 January 2026 03:00 WIB (still 31 December in UTC): new drafts and
// defaults carry the Jakarta date, documents uploaded before the first save reach the archive,
// the narrative button shows each outcome, the SAFT mode follows the kind at once, PKAP and LSF
// save only their kind's forms, and the monthly report's figures arrive without invented values.
import fs from 'node:fs';
import path from 'node:path';
import { apiCall, captchaRecorder, mariadb, screenshotsInBothThemes, signIn } from './common.mjs';
import { ensureFilledReport } from './lapbul_hitung.mjs';
import { alertSays } from './lapbul_screens.mjs';

const PDF = { name: 'bukti.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n') };
const NOW = new Date('2026-01-01T03:00:00+07:00');

async function eventsPage(ctx) {
  const context = await ctx.page().context().browser().newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID', timezoneId: 'UTC', acceptDownloads: true });
  await context.addInitScript(captchaRecorder);
  const page = await context.newPage();
  screenshotsInBothThemes(page);
  page.setDefaultTimeout(20_000);
  page.on('dialog', (d) => void d.accept());
  await page.clock.setFixedTime(NOW);
  const token = await signIn(page, ctx.base(), { settle: true });
  return { context, page, token };
}

const v1 = (base, token, method, route, body) => apiCall(base, token, method, `/v1${route}`, body);

async function savedBytes(download) {
  return fs.readFileSync(await download.path());
}

export function registerEventScreenTests(test, ctx) {
  const { assert, out } = ctx;

  test('insidental: a Jakarta-dated draft, an early PDF, narrative outcomes, save, preview equal to the server text and a ZIP byte-equal to the server archive', async () => {
    const { context, page, token } = await eventsPage(ctx);
    const base = ctx.base();
    try {
      await page.goto(`${base}/#/app/insidental/proses`);
      await page.getByRole('button', { name: '+ Buat Laporan Insidental Baru' }).click();
      const draft = (await page.locator('select[name="sesi"] option:checked').textContent()) ?? '';
      assert(/^Draft: LINS_20260101_[0-9a-f]{8}$/.test(draft), `the draft reads ${draft}`);
      const id = draft.slice('Draft: '.length);
      assert((await page.locator('input[name="periode_data"]').inputValue()) === '2026-01-01', 'periode_data is not the Jakarta date');

      await page.getByRole('tab', { name: /Form 0200/ }).click();
      await page.getByRole('button', { name: 'Unggah Dokumen PDF' }).click();
      await page.locator('input[name="pdf"]').setInputFiles(PDF);
      await page.getByRole('button', { name: 'Unggah Berkas' }).click();
      await alertSays(page, '✅ Dokumen PDF berhasil diunggah!', assert);

      await page.getByRole('tab', { name: /Form 0100/ }).click();
      await page.getByRole('button', { name: 'Tambah Kejadian' }).click();
      const editor = page.getByRole('dialog').filter({ hasText: 'Tambah Kejadian Insidental Baru (Form 0100)' });
      assert((await editor.locator('input[name="sandi_laporan"]').inputValue()) === 'KL001', 'the new event is not KL001');
      assert((await editor.locator('input[name="tanggal_kejadian"]').inputValue()) === '2026-01-01', 'the event date is not the Jakarta date');
      await editor.getByTitle('Pilih Topik Kasus/Uraian').click();
      await editor.getByText('Pilih Skenario / Topik Kasus:').waitFor();
      await editor.getByRole('menuitem', { name: 'Relokasi / Pemindahan Kantor Kas' }).click();
      await alertSays(page, 'Berhasil membuat 2 poin narasi standar POJK untuk PT BPR DEMO SEJAHTERA. Silakan periksa atau sesuaikan sebelum menyimpan.', assert);
      assert((await editor.locator('textarea[name="alasan"]').inputValue()).length > 0, 'alasan stayed empty');
      assert((await editor.locator('textarea[name="langkah_perbaikan"]').inputValue()).length > 0, 'langkah_perbaikan stayed empty');

      const cases = [
        [{ status: 200, body: { responseCode: '00', responseDesc: 'Sukses', responseData: { success: true, bank_name: 'X', suggestions: [] } } }, 'Tidak ada saran narasi untuk formulir ini.'],
        [{ status: 500, body: { responseCode: '50', responseDesc: 'uji gagal' } }, 'uji gagal'],
      ];
      for (const [reply, words] of cases) {
        await page.route('**/api/v1/smart-narrative/generate', (r) => r.fulfill({ status: reply.status, contentType: 'application/json', body: JSON.stringify(reply.body) }));
        await editor.getByTestId('smart-narrative').locator('button').first().click();
        await alertSays(page, words, assert);
        await page.unroute('**/api/v1/smart-narrative/generate');
      }
      await editor.getByRole('button', { name: 'Simpan Kejadian' }).click();

      await page.getByRole('button', { name: 'Simpan Data' }).click();
      await alertSays(page, '✅ Laporan insidental berhasil disimpan!', assert);
      const list = await v1(base, token, 'GET', '/insidental/list');
      assert((list.body?.responseData ?? []).some((r) => r.id === id), `the list lacks ${id}`);

      await page.getByRole('button', { name: 'Generate VOZAV TXT' }).click();
      await page.getByTestId('gen-cards').waitFor();
      const server = await v1(base, token, 'GET', `/insidental/generate-txt?id=${encodeURIComponent(id)}`);
      const shown = await page.locator('textarea[name="txt_preview"]').inputValue();
      assert(shown === server.body?.responseData?.txt_content, 'the preview differs from the server text');
      await page.screenshot({ path: path.join(out, 'events-insidental.png') });

      const downloaded = page.waitForEvent('download');
      await page.getByRole('button', { name: /Unduh Paket VOZAV ZIP/ }).click();
      const download = await downloaded;
      assert(download.suggestedFilename() === 'LINS_600123_20260101.zip', `saved as ${download.suggestedFilename()}`);
      const zip = await fetch(`${base}/api/v1/insidental/download-zip?id=${encodeURIComponent(id)}`, { headers: { Authorization: `Bearer ${token}` } });
      const expected = Buffer.from(await zip.arrayBuffer());
      const saved = await savedBytes(download);
      assert(saved.equals(expected), 'the saved ZIP differs from the server archive');
      assert(saved.includes(Buffer.from('LINS-0200-')), 'the early PDF is missing from the archive');

      // A period the calendar does not have is refused as the server words it, the report kept.
      const before = await v1(base, token, 'GET', `/insidental/detail?id=${encodeURIComponent(id)}`);
      await page.locator('input[name="periode_data"]').fill('2025-13-01');
      await page.getByRole('button', { name: 'Simpan Data' }).click();
      await alertSays(page, '❌ Gagal menyimpan: periode_data tidak valid: 2025-13-01', assert);
      const after = await v1(base, token, 'GET', `/insidental/detail?id=${encodeURIComponent(id)}`);
      assert(JSON.stringify(after.body) === JSON.stringify(before.body), 'a refused save changed the stored report');
      await v1(base, token, 'DELETE', `/insidental/delete?id=${encodeURIComponent(id)}`);
    } finally {
      await context.close();
    }
  });

  test('SAFT: the incidental kind switches tab, badge and document form before saving; an empty fraud id keeps the dialog; an unsaved report cannot be generated', async () => {
    const { context, page } = await eventsPage(ctx);
    try {
      await page.goto(`${ctx.base()}/#/app/saft/proses`);
      await page.getByRole('button', { name: '+ Buat Laporan SAFT Baru' }).first().click();
      const draft = (await page.locator('select[name="sesi"] option:checked').textContent()) ?? '';
      assert(/^Draft: SAFTS_20260101_[0-9a-f]{8}$/.test(draft), `the draft reads ${draft}`);
      await page.locator('select[name="kode_laporan"]').selectOption('SAFTI3');
      await page.getByRole('tab', { name: 'Form 01B: Fraud Signifikan (0)' }).waitFor();
      assert(((await page.getByTestId('saft-badge').textContent()) ?? '').includes('01B, 02B'), 'the badge did not switch');
      await page.getByRole('tab', { name: /Dokumen PDF/ }).click();
      await page.getByRole('button', { name: 'Unggah Dokumen PDF' }).click();
      assert((await page.locator('select[name="kode_form"]').inputValue()) === '02B', 'the upload form is not 02B');
      await page.getByRole('dialog').getByRole('button', { name: 'Batal' }).click();

      await page.getByRole('tab', { name: /Form 01B/ }).click();
      await page.getByRole('button', { name: 'Tambah Kejadian Fraud' }).click();
      const dialog = page.getByRole('dialog').filter({ hasText: 'Tambah Fraud Signifikan (Form 01B)' });
      assert((await dialog.locator('input[name="id_kejadian_fraud"]').inputValue()) === 'AS12026000011', 'the 01B default id is not of the Jakarta year');
      await dialog.locator('input[name="id_kejadian_fraud"]').fill('');
      await dialog.getByRole('button', { name: 'Simpan Kejadian' }).click();
      await alertSays(page, 'ID Kejadian Fraud wajib diisi!', assert);
      assert(await dialog.isVisible(), 'the dialog closed');
      await dialog.getByRole('button', { name: 'Batal' }).click();

      await page.getByRole('button', { name: 'Generate VOZAV TXT' }).click();
      await alertSays(page, '❌ Gagal generate berkas teks: laporan tidak ditemukan: ', assert);
    } finally {
      await context.close();
    }
  });

  test('PKAP: export of an unsaved report sends nothing; saved with its id; PDF name checked in the page; total assets from the monthly report; EKAP saves no PKAP form', async () => {
    const { context, page, token } = await eventsPage(ctx);
    const base = ctx.base();
    try {
      await ensureFilledReport(base, token, assert);
      const sent = [];
      page.on('request', (r) => {
        if (r.url().includes('/api/v1/pkap/')) sent.push({ url: r.url(), body: r.postData() });
      });
      await page.goto(`${base}/#/app/pkap/proses`);
      await page.getByRole('button', { name: '+ Buat Laporan PKAP/EKAP Baru' }).click();
      await page.getByRole('button', { name: 'Ekspor VOZAV OJK (TXT & ZIP)' }).click();
      await alertSays(page, 'Silakan simpan laporan terlebih dahulu!', assert);
      assert(!sent.some((r) => r.url.includes('generate-txt')), 'an unsaved export was sent');

      await page.locator('input[name="periode"]').fill('2025-12-31');
      await page.getByRole('button', { name: 'Simpan', exact: true }).click();
      await alertSays(page, '✅ Laporan PKAP berhasil disimpan!', assert);
      await page.waitForFunction(() => (document.querySelector('select[name="sesi"]')?.value ?? '').length === 36);
      const id = await page.locator('select[name="sesi"]').inputValue();

      await page.getByRole('tab', { name: /Form 01.02/ }).click();
      const before = sent.length;
      await page.locator('input[name="pdf"]').setInputFiles({ name: 'laporan.docx', mimeType: 'application/octet-stream', buffer: Buffer.from('PK') });
      await alertSays(page, 'Hanya berkas format .pdf yang diperbolehkan!', assert);
      assert(!sent.slice(before).some((r) => r.url.includes('upload-doc')), 'a refused file was sent');
      await page.locator('input[name="pdf"]').setInputFiles({ ...PDF, name: 'LAPORAN.PDF' });
      await alertSays(page, '✅ Berkas PDF berhasil diunggah!', assert);

      const lapbul = await apiCall(base, token, 'GET', '/v1/lapbul-sync/keuangan?periode=202512');
      const total = Math.round(Number(lapbul.body?.data?.total_aset ?? lapbul.body?.responseData?.total_aset ?? 0));
      await page.getByRole('button', { name: 'Tarik Lapbul' }).click();
      await alertSays(page, `Berhasil sinkronisasi Total Aset dari Lapbul (202512): Rp ${total.toLocaleString('id-ID')}`, assert);

      await page.locator('select[name="jenis_laporan"]').selectOption('EKAP');
      const saving = page.waitForRequest((r) => r.url().includes('/api/v1/pkap/save'));
      await page.getByRole('button', { name: 'Simpan', exact: true }).click();
      const body = JSON.parse((await saving).postData() ?? '{}');
      await alertSays(page, '✅ Laporan EKAP berhasil disimpan!', assert);
      assert(!('pkap_form_0101' in body) && !('pkap_form_0103' in body) && 'ekap_form_0101' in body, `the EKAP save sent ${Object.keys(body)}`);
      await page.screenshot({ path: path.join(out, 'events-pkap.png') });
      await v1(base, token, 'POST', `/pkap/delete?id=${encodeURIComponent(id)}`);
    } finally {
      await context.close();
    }
  });

  test('LSF: a new RAKB archive holds only R01; the green-loan pull asks for 202512, fills T1 without district or invented rate and highlights it; classes are stored as codes; a .docx is refused', async () => {
    const { context, page, token } = await eventsPage(ctx);
    const base = ctx.base();
    const made = [];
    try {
      await ensureFilledReport(base, token, assert);
      await page.goto(`${base}/#/app/lsf/proses`);
      await page.getByRole('button', { name: '+ Buat Laporan LSF Baru' }).click();
      let saving = page.waitForResponse((r) => r.url().includes('/api/v1/lsf/save'));
      await page.getByRole('button', { name: 'Simpan Data' }).click();
      made.push((await (await saving).json())?.responseData?.id);
      await alertSays(page, 'Laporan RAKB berhasil disimpan!', assert);
      const downloaded = page.waitForEvent('download');
      await page.getByRole('button', { name: /Unduh ZIP VOZAV/ }).first().click();
      const zip = await savedBytes(await downloaded);
      assert(zip.includes(Buffer.from('RAKBA-R01-R-A-20260101-600123-01.txt')), 'the R01 file is missing');
      for (const other of ['-R02-', '-R03-', '-R04-', '-R05-']) assert(!zip.includes(Buffer.from(other)), `the archive holds ${other}`);

      await page.getByRole('tab', { name: 'Form R06 (PDF Publikasi)' }).click();
      await page.locator('input[name="pdf"]').setInputFiles({ name: 'laporan.docx', mimeType: 'application/octet-stream', buffer: Buffer.from('PK') });
      await alertSays(page, 'Format Tidak Sesuai', assert);

      await page.getByRole('tab', { name: 'Kredit Tematik TKBI & Sektor Usaha Potensial (Triwulanan)' }).click();
      await page.getByRole('button', { name: '← Kembali' }).click();
      await page.getByRole('button', { name: '+ Buat Laporan LSF Baru' }).click();
      await page.getByRole('tab', { name: 'Form T1 (Kredit Taksonomi TKBI)' }).waitFor();
      await page.locator('input[name="periode_data"]').fill('2025-12-31');
      const pulling = page.waitForResponse((r) => r.url().includes('/api/v1/lapbul-sync/kredit-hijau'));
      await page.getByRole('button', { name: 'Tarik Kredit Hijau dari Lapbul' }).click();
      const pulled = await pulling;
      assert(new URL(pulled.url()).searchParams.get('periode') === '202512', `the pull asked for ${pulled.url()}`);
      const summary = (await pulled.json())?.responseData ?? {};
      const items = summary.items ?? [];
      if (items.length > 0) {
        await alertSays(page, `dari Lapbul ${summary.periode_lapbul || '202512'} ${items.length} debitur perlu dilengkapi (Kab/Kota, suku bunga).`, assert);
      } else {
        await alertSays(page, 'Tidak ditemukan rekening kredit bertema sektor hijau / KKUB', assert);
      }
      const rows = page.locator('tr[data-incomplete], tbody tr').filter({ has: page.locator('input[name="nama_debitur"]') });
      assert((await rows.count()) === items.length, `T1 holds ${await rows.count()} rows for ${items.length} items`);
      if (items.length > 0) {
        assert((await page.locator('tr[data-incomplete="true"]').count()) === items.length, 'the pulled rows are not highlighted');
        const rate = await rows.first().locator('input[name="suku_bunga"]').inputValue();
        assert(Number(rate) === Number(items[0].suku_bunga || 0), `the rate reads ${rate}, LAPBUL gave ${items[0].suku_bunga}`);
      } else {
        await page.getByRole('button', { name: 'Tambah Debitur TKBI' }).click();
      }
      await rows.first().locator('select[name="klasifikasi"]').selectOption('2');
      saving = page.waitForResponse((r) => r.url().includes('/api/v1/lsf/save'));
      await page.getByRole('button', { name: 'Simpan Data' }).click();
      const lsfq = (await (await saving).json())?.responseData?.id;
      made.push(lsfq);
      await alertSays(page, 'Laporan LSFQ berhasil disimpan!', assert);
      const stored = mariadb(`SELECT CONCAT(klasifikasi, '|', IFNULL(kabupaten_kota, '')) FROM rovalt_lsf_items_t1 WHERE laporan_id = '${String(lsfq).replace(/'/g, '')}' ORDER BY order_num, id`, process.env.ROVALT_BROWSER_MAIN_DB).split('\n').map((s) => s.trim()).filter(Boolean);
      assert(stored.length > 0 && stored.every((c) => /^[12]\|/.test(c)), `stored classes ${stored}`);
      // The row set to the transition class is stored "2"; pulled rows invent no district.
      assert(stored[0].startsWith('2|'), `the first T1 row is stored ${stored[0]}`);
      if (items.length > 0) assert(stored.every((c) => c.endsWith('|')), `pulled rows hold a district: ${stored}`);
      await page.screenshot({ path: path.join(out, 'events-lsf.png') });
    } finally {
      for (const id of made.filter(Boolean)) await v1(base, token, 'POST', `/lsf/delete?id=${encodeURIComponent(id)}`);
      await context.close();
    }
  });
}
