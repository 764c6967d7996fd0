// The OBOX form screen against the real server and the demo bank: report 20251231_0 is created
// and its CR006 computed through the API, then the screen is mounted alone on the test-only page
// (tests/browser/harness) as the report preview would show it. Checked: the header and the 50
// rows a page, an attachment uploaded without a typed name and opened on the session, and the
// screen's own workbook imported back. Every figure is read from SQL.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { apiCall as api, mariadb, signIn, signOut } from './common.mjs';

const PERIODE = '20251231';
const PREFIX = '20251231_0';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const scalar = (sql) => mariadb(sql).trim();
const work = (table) => `\`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`${PREFIX}_${table}\``;

/** Polls `probe` until it answers something truthy, within `ms`. */
async function until(probe, what, ms = 120_000) {
  for (const end = Date.now() + ms; Date.now() < end; ) {
    const v = await probe();
    if (v) return v;
    await sleep(200);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** The OBOX templates come with the maintenance patch: run it when the database lacks them. */
async function ensureTemplates(base, token, assert) {
  const main = process.env.ROVALT_BROWSER_MAIN_DB;
  const have = () => Number(scalar(`SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_NAME = 'obx_cr_006' AND TABLE_SCHEMA IN ('${main}', '${main}_obx')`)) > 0;
  if (have()) return;
  await until(async () => {
    const r = await api(base, token, 'POST', '/patch-aplikasi');
    return r.status === 200 && !/sedang berjalan/.test(String(r.body?.message ?? ''));
  }, 'the maintenance patch', 600_000);
  assert(have(), 'the maintenance patch made no OBOX templates');
}

/** Report 20251231_0 with its CR006 computed (an earlier run's report is kept). */
async function ensureComputedCr006(base, token, assert) {
  const r = await api(base, token, 'POST', '/obox/create-laporan', { tahun: '2025', bulan: '12', tanggal: '31' });
  assert(r.body?.responseCode === '00' || /sudah ada/i.test(String(r.body?.responseMessage ?? '')), `creating ${PREFIX} failed: ${JSON.stringify(r.body)}`);
  const start = await api(base, token, 'POST', `/obox/hitung/cr006/hitung?periode=${PERIODE}&prefixTable=${PREFIX}`);
  assert(start.body?.success === true, `CR006 did not start: ${JSON.stringify(start.body)}`);
  const end = await until(async () => {
    const p = (await api(base, token, 'GET', '/obox/hitung/cr006/progress')).body;
    return ['done', 'error', 'stopped'].includes(p?.status) ? p : null;
  }, 'the CR006 calculation', 300_000);
  assert(end.status === 'done', `CR006 ended ${JSON.stringify(end)}`);
  // More rows than one page: the demo fortnight may disburse fewer loans than that.
  const n = Number(scalar(`SELECT COUNT(*) FROM ${work('obx_cr_006')}`));
  assert(n > 0, 'CR006 computed no rows');
  const cols = 'flag_detail, sandi_kantor, nama_debitur, no_cif, no_id, kode_kelompok_kredit, jenis, tgl_mulai, tgl_jt, jenis_debitur, sektor_ekonomi, kategori_usaha, persen_suku_bunga, perhitungan_suku_bunga, plafon_awal, plafon_efektif, baki_debet, jenis_agunan, nilai_agunan';
  for (let copy = 1; Number(scalar(`SELECT COUNT(*) FROM ${work('obx_cr_006')}`)) <= 60; copy++) {
    mariadb(`INSERT INTO ${work('obx_cr_006')} (no_rekening, ${cols}) SELECT CONCAT('K${copy}-', no_rekening), ${cols} FROM ${work('obx_cr_006')} WHERE no_rekening NOT LIKE 'K%-%'`);
  }
}

async function openScreen(page, ctx, token, template) {
  await page.goto(`${ctx.harness()}/index.html?api=${encodeURIComponent(`${ctx.base()}/api`)}`);
  await page.waitForFunction(() => typeof window.openOboxForm === 'function');
  await page.evaluate(([t, s]) => window.openOboxForm(t, s), [token, { template, periode: PERIODE, prefixTable: PREFIX }]);
}

/**
 * Scrolls the table's rows to the top or the bottom (the body draws only the rows in view) and
 * answers the drawn rows as place on the page and text, once two frames have been drawn.
 */
function scrollRows(screen, to) {
  return screen.evaluate(async (root, where) => {
    const rows = () => [...root.querySelectorAll('tr[data-index]')];
    let box = rows()[0]?.parentElement ?? null;
    while (box && box.scrollHeight <= box.clientHeight) box = box.parentElement;
    if (box) box.scrollTop = where === 'top' ? 0 : box.scrollHeight;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return rows().map((tr) => ({ at: Number(tr.dataset.index), text: tr.textContent ?? '' }));
  }, to);
}

/** The last place drawn at the bottom of the page equals `last`, and the first row reads `first`. */
async function pageHolds(screen, last, first) {
  await until(async () => {
    const bottom = await scrollRows(screen, 'bottom');
    return bottom.length > 0 && Math.max(...bottom.map((r) => r.at)) === last;
  }, `a page of ${last + 1} rows`, 30_000);
  await until(async () => (await scrollRows(screen, 'top')).some((r) => r.at === 0 && r.text.includes(first)), `the page starting at ${first}`, 30_000);
}

/** Waits for the alert showing `text`, then closes it with its first button. */
async function alertSays(page, text, timeout = 60_000) {
  const dialog = page.getByRole('alertdialog').filter({ hasText: text });
  await dialog.waitFor({ timeout });
  await dialog.getByRole('button').first().click();
  await dialog.waitFor({ state: 'detached' });
}

export function registerOboxFormTests(test, ctx) {
  const { assert, out } = ctx;

  test('obox_forms: FormCR006 of 20251231_0 pages its rows by 50, files an unnamed attachment under its file name, previews it on the session and imports its own export back', async () => {
    const page = ctx.page();
    const base = ctx.base();
    let token = '';
    // Every API request the screen sends, with whether it carried the session.
    const sent = [];
    const onRequest = (r) => {
      if (r.url().includes('/api/')) sent.push({ url: r.url(), session: /^Bearer \S+/.test(r.headers().authorization ?? '') });
    };
    try {
      await page.setViewportSize({ width: 1366, height: 868 });
      token = await signIn(page, base);
      await ensureTemplates(base, token, assert);
      await ensureComputedCr006(base, token, assert);
      const total = Number(scalar(`SELECT COUNT(*) FROM ${work('obx_cr_006')}`));
      page.context().on('request', onRequest);
      await openScreen(page, ctx, token, 'obx_cr_006');

      const screen = page.getByTestId('obox-form-CR006');
      await screen.getByRole('heading', { name: 'CR006 - Debitur Baru Plafon Terbesar' }).waitFor();
      await screen.getByText(`Total ${total} data debitur terdaftar`).waitFor();
      const pages = Math.ceil(total / 50);
      await screen.getByTestId('table-page').filter({ hasText: `Halaman 1 dari ${pages}` }).waitFor();
      const accountAt = (n) => scalar(`SELECT no_rekening FROM ${work('obx_cr_006')} ORDER BY id LIMIT ${n}, 1`);
      await pageHolds(screen, 49, accountAt(0));
      await screen.getByRole('button', { name: 'Berikutnya' }).click();
      await screen.getByTestId('table-page').filter({ hasText: `Halaman 2 dari ${pages}` }).waitFor();
      await pageHolds(screen, Math.min(50, total - 50) - 1, accountAt(50));
      await screen.getByRole('button', { name: 'Sebelumnya' }).click();
      await pageHolds(screen, 49, accountAt(0));
      await page.screenshot({ path: path.join(out, 'obox-form-cr006.png') });

      // An attachment for the first row, its name left empty.
      const firstId = scalar(`SELECT MIN(id) FROM ${work('obx_cr_006')}`);
      const account = scalar(`SELECT no_rekening FROM ${work('obx_cr_006')} WHERE id = ${firstId}`);
      await screen.getByRole('button', { name: 'Upload UNS' }).first().click();
      const panel = page.getByTestId('obox-uns-panel');
      await panel.getByText('Flag UNS: 0 (Tidak Ada)').waitFor();
      assert((await panel.getByTestId('obox-uns-reference').textContent()) === account, 'the panel shows another reference');
      await panel.locator('input[type=file]').setInputFiles({ name: 'Surat Kuasa Maret.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n% surat kuasa\n') });
      assert((await panel.getByLabel('Nama Lampiran').inputValue()) === 'Surat Kuasa Maret', 'choosing the file did not name the attachment');
      await panel.getByLabel('Nama Lampiran').fill('');
      await panel.getByRole('button', { name: 'Upload', exact: true }).click();
      await alertSays(page, 'File berhasil diupload.');
      await panel.getByText('Flag UNS: 1 (1 Lampiran)').waitFor();
      assert((await panel.locator('input[type=file]').evaluate((el) => el.files.length)) === 0, 'the uploaded file is still chosen');
      const recorded = scalar(`SELECT CONCAT(nama_lampiran, '|', form, '|', filename) FROM ${work('obx_unstructured')} WHERE no_referensi = '${account}'`);
      const [nama, form, stored] = recorded.split('|');
      assert(nama === 'Surat Kuasa Maret' && form === 'CR006-A' && /^\d+_Surat_Kuasa_Maret\.pdf$/.test(stored), `recorded ${recorded}`);
      await panel.getByText(`Surat Kuasa Maret (${stored})`).waitFor();
      await page.screenshot({ path: path.join(out, 'obox-form-cr006-uns.png') });

      const popup = page.context().waitForEvent('page');
      await panel.getByRole('button', { name: 'Preview' }).click();
      const opened = await popup;
      assert(opened.url().startsWith('blob:'), `the preview opened ${opened.url()}`);
      await opened.close();
      await page.getByRole('dialog').getByRole('button', { name: 'Tutup (Esc)' }).click();
      await panel.waitFor({ state: 'detached' });
      await screen.getByRole('button', { name: 'UNS (Ada)' }).first().waitFor();
      assert(scalar(`SELECT status_uns FROM ${work('obx_cr_006')} WHERE id = ${firstId}`) === '1', 'the row is not flagged');
      const bare = sent.filter((s) => !s.session);
      assert(sent.some((s) => s.url.includes('/uploads/unstructured/')), 'the stored file was not fetched');
      assert(bare.length === 0, `requests without the session: ${bare.map((s) => s.url).join(', ')}`);

      // The screen's own workbook, imported back: every row saved again.
      const download = page.waitForEvent('download');
      await screen.getByRole('button', { name: 'Export Excel' }).click();
      const file = await download;
      assert(file.suggestedFilename() === 'FormCR006_DebiturBaruPlafonTerbesar.xlsx', `exported as ${file.suggestedFilename()}`);
      await alertSays(page, 'Data berhasil diexport ke Excel');
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-obox-'));
      try {
        const saved = path.join(dir, file.suggestedFilename());
        await file.saveAs(saved);
        await screen.locator('input[type=file][accept=".xlsx"]').setInputFiles(saved);
        await alertSays(page, `Semua data (${total}) berhasil diimpor dan disimpan ke database.`, 120_000);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
      const after = Number(scalar(`SELECT COUNT(*) FROM ${work('obx_cr_006')}`));
      assert(after === 2 * total, `the table holds ${after} rows after importing ${total}`);
      const copies = Number(scalar(`SELECT COUNT(*) FROM ${work('obx_cr_006')} a JOIN ${work('obx_cr_006')} b ON a.no_rekening = b.no_rekening AND a.id < b.id AND a.baki_debet = b.baki_debet AND a.tgl_mulai <=> b.tgl_mulai`));
      assert(copies === total, `${copies} of ${total} rows came back with their account, balance and date`);
    } finally {
      page.context().off('request', onRequest);
      await signOut(page, base, token);
    }
  });
}
