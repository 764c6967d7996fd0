// The RBB editor's file views against the real server, shown through the test page
// (tests/browser/harness): the projection dashboard draws the server's summary (four periods
// below the core-capital threshold, six at it); the letter generator opened on a fixed clock
// numbers its letter for the year, names the effective bank, and attaches its PDF through the
// upload route, while a stored path that points elsewhere is not framed; the package dialog
// sends no core capital, counts the server's findings, and saves the archive byte for byte as
// the download route serves it.
import fs from 'node:fs';
import path from 'node:path';
import { apiCall, captchaRecorder, mariadb, signIn } from './common.mjs';
import { alertSays } from './lapbul_screens.mjs';

const YEAR_LOW = 2041;
const YEAR_HIGH = 2042;

async function planOf(base, token, year, modalInti) {
  const list = await apiCall(base, token, 'GET', '/rbb/list-laporan');
  for (const r of list.body?.data ?? []) if (String(r.periode).startsWith(String(year))) await apiCall(base, token, 'POST', '/rbb/delete-laporan', { id: Number(r.id) });
  const made = await apiCall(base, token, 'POST', '/rbb/create-laporan', { tahun: year, bulan: 12, kode_laporan: 'RBBPRK27', jenis_pelaporan: '0', modal_inti: modalInti, nomor_surat: '', duplikasi_data: 'tidak' });
  if (made.status !== 200) throw new Error(`creating plan ${year} answered ${made.status} ${JSON.stringify(made.body)}`);
  const row = ((await apiCall(base, token, 'GET', '/rbb/list-laporan')).body?.data ?? []).find((r) => String(r.periode).startsWith(String(year)));
  if (!row) throw new Error(`plan ${year} is not listed`);
  const prefixTable = row.prefix_table && !['null', 'undefined'].includes(row.prefix_table) ? row.prefix_table : `${row.periode}_${row.jenis_pelaporan || '0'}`;
  return {
    periode: String(row.periode),
    kodeLaporan: 'RBBPRK27',
    jenisPelaporan: String(row.jenis_pelaporan ?? '0'),
    noSurat: row.no_surat ?? '',
    prefixTable,
    idLaporan: String(row.id),
    statusLapor: row.status_lapor || 'Draft',
    modalInti: Number(row.modal_inti) || 0,
  };
}

/** A page of its own (downloads on, the clock fixed when asked) signed in as ADMIN. */
async function screenPage(ctx, fixedTime) {
  const context = await ctx.page().context().browser().newContext({ viewport: { width: 1366, height: 900 }, locale: 'id-ID', timezoneId: 'Asia/Jakarta', acceptDownloads: true });
  await context.addInitScript(captchaRecorder);
  const page = await context.newPage();
  page.setDefaultTimeout(20_000);
  if (fixedTime) await page.clock.setFixedTime(fixedTime);
  let login = null;
  const onLogin = async (r) => {
    if (r.url().endsWith('/api/auth/login')) login = await r.json().catch(() => null);
  };
  page.on('response', onLogin);
  const token = await signIn(page, ctx.base());
  page.off('response', onLogin);
  return { context, page, token, user: login?.responseData?.[0] ?? null };
}

async function openScreen(ctx, page, token, screen) {
  await page.goto(`${ctx.harness()}/index.html?api=${encodeURIComponent(`${ctx.base()}/api`)}`);
  await page.waitForFunction(() => typeof window.openRbbScreen === 'function');
  await page.evaluate(([t, s]) => window.openRbbScreen(t, s), [token, screen]);
}

const table = (prefix, form) => `\`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`${prefix}_rbb_${form}\``;

export function registerRbbFileTests(test, ctx) {
  const { assert, out } = ctx;

  test('rbb files: the projection dashboard shows the server summary, four periods below the threshold and six at it', async () => {
    const { context, page, token } = await screenPage(ctx);
    try {
      for (const [year, modal, columns, badge] of [
        [YEAR_LOW, 0, 4, 'Periode 1 Tahun (Modal Inti < 50M)'],
        [YEAR_HIGH, 60_000_000_000, 6, 'Periode Lengkap 3 Tahun (Modal Inti ≥ 50M)'],
      ]) {
        const plan = await planOf(ctx.base(), token, year, modal);
        mariadb(`UPDATE ${table(plan.prefixTable, '0310')} SET proyeksi_des_prev = 1000000000, proyeksi_des = 1234567890 WHERE sandi = '1104010100'`);
        mariadb(`UPDATE ${table(plan.prefixTable, '0400')} SET proyeksi_des = 12 WHERE sandi = '0421110'`);
        mariadb(`UPDATE ${table(plan.prefixTable, '0400')} SET proyeksi_des = 5 WHERE sandi = '0421240'`);
        const summary = await apiCall(ctx.base(), token, 'GET', `/rbb/projection-summary?prefixTable=${encodeURIComponent(plan.prefixTable)}`);
        const periods = summary.body?.data?.periods ?? [];
        assert(periods.length === columns, `the server summary of ${year} has ${periods.length} periods`);
        const desX = periods.find((p) => p.periodKey === 'proyeksi_des');
        assert(desX?.kredit === 1234567890 && desX?.kpmm === 12 && desX?.nplGross === 5, `the summary's December X is ${JSON.stringify(desX)}`);

        await openScreen(ctx, page, token, { view: 'dashboard', selection: plan });
        await page.getByTestId('rbb-dashboard').waitFor();
        const heads = await page.getByTestId('rbb-dashboard-matrix').locator('thead th').allInnerTexts();
        assert(JSON.stringify(heads.slice(1)) === JSON.stringify(periods.map((p) => p.periodLabel)), `the matrix columns are ${JSON.stringify(heads)}`);
        assert((await page.getByTestId('rbb-dashboard-badge').innerText()) === badge, `the badge of ${year} reads ${await page.getByTestId('rbb-dashboard-badge').innerText()}`);
        const card = async (id) => (await page.getByTestId(id).innerText()).replace(/\s+/g, ' ');
        assert((await card('rbb-card-kredit')).includes('1.23 M') && (await card('rbb-card-kredit')).includes('↑ +23.5% YoY'), `the credit card reads ${await card('rbb-card-kredit')}`);
        assert((await card('rbb-card-kpmm')).includes('12.00%') && (await card('rbb-card-kpmm')).includes('Aman (≥ 12%)'), `the KPMM card reads ${await card('rbb-card-kpmm')}`);
        assert((await card('rbb-card-npl')).includes('5.00%') && (await card('rbb-card-npl')).includes('Sehat (≤ 5%)'), `the NPL card reads ${await card('rbb-card-npl')}`);
        const balance = summary.body.data.neracaIsBalanced ? '✓ BALANCE (SELISIH RP 0)' : 'PERLU PENYEIMBANGAN';
        assert((await page.getByTestId('rbb-dashboard-balance').innerText()) === balance, `the balance badge is not ${balance}`);
        for (const tab of ['Laba Rugi (0320)', 'Rasio Kunci (0400)']) await page.getByRole('tab', { name: tab }).click();
        await page.getByTestId('rbb-chart-rasio').getByText('Target KPMM (12%)').waitFor();
      }
      await page.screenshot({ path: path.join(out, 'rbb-dashboard.png'), fullPage: true });
    } finally {
      await context.close();
    }
  });

  test('rbb files: the letter numbers itself for the year, names the bank, downloads and attaches its PDF through the upload route; a foreign path is not framed', async () => {
    const { context, page, token, user } = await screenPage(ctx, new Date('2026-03-01T10:00:00+07:00'));
    try {
      const plan = await planOf(ctx.base(), token, YEAR_LOW, 0);
      await openScreen(ctx, page, token, { view: 'letter', formCode: '0920', selection: plan, user });
      const dialog = page.getByTestId('rbb-pdf-generator');
      const number = dialog.getByLabel('Nomor Surat');
      await number.waitFor();
      assert((await number.inputValue()) === '00920/DIR-BPR/RBB/XI/2026', `the 0920 letter number is ${await number.inputValue()}`);
      const preview = () => page.getByTestId('rbb-letter-preview').innerText();
      assert((await preview()).includes('Periode Rencana Bisnis Bank (RBB) Tahun 2027 s.d. 2029'), 'the letter does not plan 2027 to 2029');

      await openScreen(ctx, page, token, { view: 'letter', formCode: '9901', selection: plan, user });
      await page.getByTestId('rbb-letter-preview').waitFor();
      const office = String(user?.nama_kantor ?? '').trim();
      const text = await preview();
      assert(!/Dewan Komisaris PT BPR telah/.test(text), 'the 9901 clause names the bare "PT BPR"');
      if (office) assert(text.includes(`Dewan Komisaris ${office} telah`), `the 9901 clause does not name ${office}`);

      await page.screenshot({ path: path.join(out, 'rbb-letter-9901.png') });
      const bankName = await page.getByTestId('rbb-pdf-generator').evaluate(() => document.querySelector('[data-testid="rbb-letter-preview"] p')?.textContent ?? '');
      const download = page.waitForEvent('download');
      await page.getByRole('button', { name: 'Unduh PDF' }).click();
      const d = await download;
      const wantName = `RBB_9901_${bankName.replace(/[^A-Za-z0-9]/g, '_')}.pdf`;
      assert(d.suggestedFilename() === wantName, `the letter is offered as ${d.suggestedFilename()}, not ${wantName}`);
      const letterFile = path.join(out, 'rbb-letter-9901.pdf');
      await d.saveAs(letterFile);
      assert(fs.readFileSync(letterFile).subarray(0, 5).toString() === '%PDF-', 'the downloaded letter is not a PDF');
      await alertSays(page, 'Unduh Berhasil', assert);
      const answered = page.waitForResponse((r) => r.url().endsWith('/api/rbb/upload-pdf'));
      await page.getByRole('button', { name: 'Simpan & Lampirkan ke RBB' }).click();
      const reply = await (await answered).json();
      assert(/^RBB_9901_[^_]+_\d{13}\.pdf$/.test(reply.fileName ?? ''), `the upload was named ${reply.fileName}`);
      assert(reply.success === true && /^\/uploads\/pdf\/.+\.pdf$/.test(reply.filePath), `the upload answered ${JSON.stringify(reply)}`);
      await alertSays(page, 'Berhasil Dipasang ke RBB', assert);
      await page.getByText('Dokumen PDF Terlampir').waitFor();
      assert((await page.getByTestId('rbb-host-attached').innerText()) === reply.filePath, 'the editor was not handed the stored path');
      assert((await page.getByTestId('rbb-host-open').innerText()) === 'closed', 'the generator stayed open after attaching');
      const frame = page.getByTestId('rbb-pdf-preview').locator('iframe');
      await frame.waitFor();
      const src = await frame.getAttribute('src');
      assert(src?.startsWith('blob:') && (await frame.getAttribute('data-path')) === reply.filePath, `the frame loads ${src}`);
      const stored = mariadb(`SELECT path FROM ${table(plan.prefixTable, '9901')} ORDER BY id DESC LIMIT 1`).trim();
      assert(stored === reply.filePath, `the attachment row holds ${stored}`);
      const file = await fetch(`${ctx.base()}/api${reply.filePath}`, { headers: { Authorization: `Bearer ${token}` } });
      const bytes = Buffer.from(await file.arrayBuffer());
      assert(file.status === 200 && bytes.subarray(0, 5).toString() === '%PDF-', `the stored attachment answered ${file.status}`);

      // A path that points away from the upload folder is never framed.
      mariadb(`UPDATE ${table(plan.prefixTable, '9901')} SET path = 'http://example.invalid/x.pdf'`);
      const rows = await apiCall(ctx.base(), token, 'GET', `/rbb/9901?prefixTable=${encodeURIComponent(plan.prefixTable)}&kodeLaporan=RBBPRK27`);
      const foreign = JSON.stringify(rows.body).match(/"path":"([^"]*)"/)?.[1];
      assert(foreign === 'http://example.invalid/x.pdf', `the form answered ${JSON.stringify(rows.body).slice(0, 300)}`);
      await openScreen(ctx, page, token, { view: 'attachment', selection: plan, attachedPath: foreign });
      await page.getByTestId('rbb-pdf-preview').getByText('File Tidak Valid').waitFor();
      assert((await page.locator('iframe').count()) === 0, 'a foreign address was framed');
    } finally {
      await context.close();
    }
  });

  test('rbb files: the package dialog sends no core capital, counts the server findings and saves the archive as the server serves it', async () => {
    const { context, page, token } = await screenPage(ctx);
    try {
      const plan = await planOf(ctx.base(), token, YEAR_HIGH, 60_000_000_000);
      await openScreen(ctx, page, token, { view: 'generate', selection: plan });
      await page.getByTestId('rbb-generate-rule2').getByText('Seluruh proyeksi hingga Des X+2 wajib dilaporkan lengkap.').waitFor();
      const sent = page.waitForRequest((r) => r.url().endsWith('/api/rbb/generate-txt-folder'));
      const answered = page.waitForResponse((r) => r.url().endsWith('/api/rbb/generate-txt-folder'), { timeout: 120_000 });
      await page.getByRole('button', { name: 'Generate Berkas VOZAV Sekarang' }).click();
      const body = (await sent).postDataJSON();
      assert(!('modalInti' in body) && !('modal_inti' in body) && body.prefixTable === plan.prefixTable, `the generation body was ${JSON.stringify(body)}`);
      const reply = await (await answered).json();
      assert(reply.success === true, `the generation answered ${JSON.stringify(reply).slice(0, 400)}`);
      const v = reply.data.validations ?? [];
      const count = (level) => v.filter((x) => x.level === level).length;
      await alertSays(page, count('error') > 0 ? 'Berkas Dibuat dengan Catatan Error' : 'File VOZAV Berhasil Dibuat', assert, 60_000);
      for (const [id, n, word] of [['rbb-count-error', count('error'), 'Error'], ['rbb-count-warning', count('warning'), 'Peringatan'], ['rbb-count-info', count('info'), 'Info']])
        assert((await page.getByTestId(id).innerText()) === `${n} ${word}`, `${id} reads ${await page.getByTestId(id).innerText()}, the server has ${n}`);
      assert((await page.getByTestId('rbb-finding').count()) === v.length, 'the findings list differs from the server');
      const first = reply.data.files?.[0];
      if (first) assert((await page.getByTestId('rbb-generate-preview').innerText()) === first.preview, 'the first file is not previewed');

      await page.screenshot({ path: path.join(out, 'rbb-generate.png'), fullPage: true });
      // With the findings and the preview the dialog's body is long: its action row stays on
      // screen at 1024×700, "Tutup" last in it.
      await page.setViewportSize({ width: 1024, height: 700 });
      const actions = page.getByTestId('rbb-generate-actions');
      const tutup = actions.getByRole('button', { name: 'Tutup', exact: true });
      await page.waitForFunction(() => {
        const b = [...document.querySelectorAll('[data-testid="rbb-generate-actions"] button')].at(-1)?.getBoundingClientRect();
        return b && b.top >= 0 && b.bottom <= window.innerHeight;
      }, null, { timeout: 5000 }).catch(() => {});
      const box = await tutup.boundingBox();
      assert(box && box.y >= 0 && box.y + box.height <= 700, `at 1024×700 "Tutup" lies at ${JSON.stringify(box)}`);
      const names = await actions.getByRole('button').allTextContents();
      assert(names.at(-1)?.trim() === 'Tutup', `the action row reads ${JSON.stringify(names)}`);
      const tall = await page.getByRole('dialog').evaluate((d) => {
        const scroller = d.querySelector('.overflow-y-auto');
        return scroller ? scroller.scrollHeight > scroller.clientHeight : false;
      });
      assert(tall, 'the dialog body is short enough that the check shows nothing');
      await page.screenshot({ path: path.join(out, 'rbb-generate-1024x700.png') });
      await page.setViewportSize({ width: 1366, height: 900 });
      const zipName = reply.data.zipFilename;
      const download = page.waitForEvent('download');
      await page.getByRole('button', { name: 'Download Arsip ZIP' }).click();
      const d = await download;
      assert(d.suggestedFilename() === zipName, `the archive is offered as ${d.suggestedFilename()}, not ${zipName}`);
      const saved = path.join(out, 'rbb-package.zip');
      await d.saveAs(saved);
      const direct = await fetch(`${ctx.base()}/api/rbb/download-zip?file=${encodeURIComponent(zipName)}`, { headers: { Authorization: `Bearer ${token}` } });
      const want = Buffer.from(await direct.arrayBuffer());
      assert(direct.status === 200 && want.length > 22 && want.equals(fs.readFileSync(saved)), `the saved archive differs from the download route (${direct.status}, ${want.length} bytes)`);
    } finally {
      await context.close();
    }
  });
}
