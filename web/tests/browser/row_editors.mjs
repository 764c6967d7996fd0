// Every module's row editor against the real server, one table of screens (OBOX CR006, SCV
// "Data Simpanan", LTBPR E07.01 and E07.02, LTBPR's fixed-row grid E05.00 and narrative rows
// A03.04, and an insidental event line, each mounted alone on the test-only page as its report
// screen shows it): letters in an amount or number field, 20251345 in a date field and a text
// one character longer than its column each name the field, send nothing and leave the editor
// open with what the user typed; a refusal of the save keeps the editor and its values; "85,5"
// in E07.02's "Tingkat Kehadiran (%)" is stored as 85.50; a PDF chapter whose row is refused
// keeps the uploaded document in view with the refusal.
import { apiCall, mariadb, signIn } from './common.mjs';

const MAIN = () => process.env.ROVALT_BROWSER_MAIN_DB;
const scalar = (sql) => mariadb(sql).trim();
const OBOX_PREFIX = '20251231_0';
const SCV_PREFIX = '202509_0';
// The annual report's forms are dated the period's 31st: December.
const LTBPR_PREFIX = '202512_0';
const LTBPR_TABLES = ['ltbpr_E0701', 'ltbpr_E0702', 'ltbpr_E0500', 'ltbpr_A0304', 'ltbpr_A0305'];

/** The templates come with the maintenance patch: run it while the database lacks them. */
async function ensureTemplates(base, token, assert) {
  const have = () => Number(scalar(`SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '${MAIN()}' AND TABLE_NAME IN (${LTBPR_TABLES.concat('obx_cr_006', 'scv_simpanan').map((t) => `'${t}'`).join(', ')})`)) === LTBPR_TABLES.length + 2;
  for (const until = Date.now() + 600_000; !have(); ) {
    assert(Date.now() < until, 'the maintenance patch made no templates');
    const r = await apiCall(base, token, 'POST', '/patch-aplikasi');
    if (r.body?.success === false && !have()) await new Promise((done) => setTimeout(done, 1000));
  }
}

/** The reports whose working tables the editors write: OBOX 31 December 2025, SCV September 2025, and LTBPR December 2025's two forms. */
async function ensureReports(base, token, assert) {
  const obox = await apiCall(base, token, 'POST', '/obox/create-laporan', { tahun: '2025', bulan: '12', tanggal: '31' });
  assert(obox.body?.responseCode === '00' || /sudah ada/i.test(String(obox.body?.responseMessage ?? '')), `creating OBOX ${OBOX_PREFIX} failed: ${JSON.stringify(obox.body)}`);
  const scv = await apiCall(base, token, 'POST', '/scv/create-laporan', { tahun: 2025, bulan: 9, jenis_pelaporan: '0', dibuat_oleh: 'admin' });
  assert(scv.body?.responseCode === '00' || /sudah ada/i.test(String(scv.body?.responseMessage ?? '')), `creating SCV ${SCV_PREFIX} failed: ${JSON.stringify(scv.body)}`);
  for (const t of LTBPR_TABLES) mariadb(`CREATE TABLE IF NOT EXISTS \`${MAIN()}_pelaporan\`.\`${LTBPR_PREFIX}_${t}\` LIKE \`${MAIN()}\`.\`${t}\``);
  // A03.04 shows the rows stored; one stands ready for the editor.
  const a0304 = work(LTBPR_PREFIX, 'ltbpr_A0304');
  if (scalar(`SELECT COUNT(*) FROM ${a0304}`) === '0') mariadb(`INSERT INTO ${a0304} (flag_detail, kode_komponen, nama_komponen, uraian, keterangan) VALUES ('D01', '03002', 'Penyebab Utama', '', '')`);
}

const work = (prefix, table) => `\`${MAIN()}_pelaporan\`.\`${prefix}_${table}\``;

/** The row editor's window (the alert of a refused save is a dialog too, without "Simpan"). */
const editorDialog = (page) => page.getByRole('dialog').filter({ has: page.getByRole('button', { name: 'Simpan', exact: true }) });

/** Where an editor of the shared piece says why it refused a save: its banner. */
const banner = (page, editor) => editor.getByTestId('row-editor-refusal');

// prettier-ignore
const SCREENS = [
  {
    name: 'OBOX CR006', post: /\/obox\/cr006(\?|$)/, table: work(OBOX_PREFIX, 'obx_cr_006'),
    open: (page, harness, base, token) => mountObox(page, harness, base, token),
    add: 'Tambah Data', editor: editorDialog, amountEmpties: true,
    keep: ['No CIF', 'CIF-UJI-01'], amount: 'Baki Debet', date: 'Tgl Mulai', long: ['Nama Debitur', 150],
    good: [['Baki Debet', '1500000'], ['Tgl Mulai', '20251201'], ['Nama Debitur', 'CV. BERKAH SENTOSA']],
  },
  {
    name: 'SCV Data Simpanan', post: /\/scv\/simpanan(\?|$)/, table: work(SCV_PREFIX, 'scv_simpanan'),
    open: (page, harness, base, token) => mountForm(page, harness, base, token, { module: 'scv', key: 'simpanan', periode: '202509', prefixTable: SCV_PREFIX }),
    add: 'Tambah', editor: editorDialog,
    keep: ['CIF', 'CIF-UJI-02'], amount: 'Saldo', date: 'Tgl Mulai', long: ['No Rekening', 35],
    good: [['Saldo', '2500000'], ['Tgl Mulai', '20250901'], ['No Rekening', 'REK-UJI-02']],
  },
  {
    name: 'LTBPR E07.01', post: /\/ltbpr\/forme0701(\?|$)/, table: work(LTBPR_PREFIX, 'ltbpr_E0701'),
    open: (page, harness, base, token) => mountForm(page, harness, base, token, { module: 'ltbpr', tab: 'ltbpr_e0701', periode: '202512', prefixTable: LTBPR_PREFIX }),
    editor: (page) => page.getByTestId('ltbpr-rowlist-ltbpr_e0701'),
    // Its texts are text areas that stop at their columns' 2000 characters themselves.
    keep: ['Topik/Materi Pembahasan', 'Evaluasi kredit'], amount: 'Jumlah Peserta', date: 'Tanggal Rapat',
    good: [['Jumlah Peserta', '7'], ['Tanggal Rapat', '20250915']],
  },
  {
    name: 'LTBPR E07.02', post: /\/ltbpr\/forme0702(\?|$)/, table: work(LTBPR_PREFIX, 'ltbpr_E0702'),
    open: (page, harness, base, token) => mountForm(page, harness, base, token, { module: 'ltbpr', tab: 'ltbpr_e0702', periode: '202512', prefixTable: LTBPR_PREFIX }),
    editor: (page) => page.getByTestId('ltbpr-rowlist-ltbpr_e0702'),
    keep: ['NIK', '3201010101010001'], amount: 'Frekuensi Kehadiran Fisik', long: ['Nama Anggota', 50],
    good: [['Frekuensi Kehadiran Fisik', '11'], ['Nama Anggota', 'Siti Rahma']],
  },
  {
    // Its note is a text area that stops at its column's 2000 characters itself; a refused row
    // stops the rows after it and names its id.
    name: 'LTBPR E05.00', post: /\/ltbpr\/forme0500(\?|$)/, table: work(LTBPR_PREFIX, 'ltbpr_E0500'),
    open: (page, harness, base, token) => mountForm(page, harness, base, token, { module: 'ltbpr', tab: 'ltbpr_e0500', periode: '202512', prefixTable: LTBPR_PREFIX }),
    editor: (page) => page.getByTestId('ltbpr-form-ltbpr_e0500'), save: '💾 Simpan', refused: 'Gagal simpan id ',
    keep: ['612 Direksi Jumlah Orang', '3'], amount: '611 Direksi Jumlah (Rp)',
    good: [['611 Direksi Jumlah (Rp)', '1500000']],
  },
  {
    name: 'LTBPR A03.04', post: /\/ltbpr\/forma0304(\?|$)/, table: work(LTBPR_PREFIX, 'ltbpr_A0304'),
    open: (page, harness, base, token) => mountForm(page, harness, base, token, { module: 'ltbpr', tab: 'ltbpr_a0304', periode: '202512', prefixTable: LTBPR_PREFIX }),
    editor: (page) => page.getByTestId('a0304-row').first(),
    keep: ['Uraian', 'Kredit macet di sektor perdagangan'], long: ['Nama Komponen', 50],
    good: [['Nama Komponen', 'Penyebab Utama']],
  },
  {
    // An event line is kept in the worksheet until "Simpan Data": its dialog's refusals are the
    // warning alert, and it sends nothing itself.
    name: 'Insidental Form 0100', post: /\/insidental\/save(\?|$)/, table: `\`${MAIN()}\`.\`rovalt_insidental_items\``,
    open: async (page, harness, base, token) => {
      await mountForm(page, harness, base, token, { module: 'insidental' });
      await page.getByRole('button', { name: '+ Buat Laporan Insidental Baru' }).click();
      await page.getByRole('button', { name: 'Tambah Kejadian', exact: true }).click();
    },
    editor: (page) => page.getByRole('dialog').filter({ hasText: 'Tambah Kejadian Insidental Baru (Form 0100)' }), save: 'Simpan Kejadian',
    says: (page) => page.getByRole('alertdialog').filter({ hasText: 'Periksa Isian' }),
    keep: ['Nama Pihak Utama', 'Budi Santoso'], long: ['Sandi Laporan *', 32, 'Sandi Laporan'],
    good: [['Sandi Laporan *', 'KL001']],
  },
];

async function mountObox(page, harness, base, token) {
  await page.goto(`${harness}/index.html?api=${encodeURIComponent(`${base}/api`)}`);
  await page.waitForFunction(() => typeof window.openOboxForm === 'function');
  await page.evaluate(([t, s]) => window.openOboxForm(t, s), [token, { template: 'obx_cr_006', periode: '20251231', prefixTable: OBOX_PREFIX }]);
  await page.getByTestId('obox-form-CR006').waitFor();
}

async function mountForm(page, harness, base, token, screen) {
  await page.goto(`${harness}/index.html?api=${encodeURIComponent(`${base}/api`)}`);
  await page.waitForFunction(() => typeof window.openFormScreen === 'function');
  await page.evaluate(([t, s]) => window.openFormScreen(t, s), [token, screen]);
}

/**
 * The screen's refusal reads `text` while the editor is open; an alert that says it is
 * dismissed, so the editor takes the next input.
 */
async function refusalSays(page, s, editor, text) {
  if (!s.says) return banner(page, editor).filter({ hasText: text }).waitFor();
  const alert = s.says(page).filter({ hasText: text });
  await alert.waitFor();
  await alert.getByRole('button').first().click();
  await alert.waitFor({ state: 'detached' });
}

export function registerRowEditorTests(test, ctx) {
  const { assert } = ctx;

  test('row editors: in every module a text the field did not report or its column cannot hold names the field and sends nothing, a refused save keeps every edit, and E07.02 stores "85,5" as 85.50', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const token = await signIn(page, base);
    await ensureTemplates(base, token, assert);
    await ensureReports(base, token, assert);

    for (const s of SCREENS) {
      const before = scalar(`SELECT COUNT(*) FROM ${s.table}`);
      const sent = [];
      const onRequest = (r) => r.method() === 'POST' && s.post.test(new URL(r.url()).pathname) && sent.push(r.url());
      page.on('request', onRequest);
      try {
        await s.open(page, ctx.harness(), base, token);
        if (s.add) await page.getByRole('button', { name: s.add, exact: true }).click();
        const editor = s.editor(page);
        await editor.waitFor();
        const field = (label) => editor.getByLabel(label, { exact: true });
        // An event line's dialog has its "Simpan Kejadian" in the dialog's footer.
        const save = () => editor.getByRole('button', { name: s.save ?? 'Simpan', exact: true }).click();
        await field(s.keep[0]).fill(s.keep[1]);

        const typos = [];
        if (s.amount) typos.push([s.amount, 'satu juta', 'harus berupa angka']);
        if (s.date) typos.push([s.date, '20251345', 'tanggal tidak valid']);
        if (s.long) typos.push([s.long[0], 'X'.repeat(s.long[1] + 1), `paling banyak ${s.long[1]} karakter`, s.long[2]]);
        for (const [label, typed, what, named = label] of typos) {
          await field(label).fill(typed);
          await save();
          await refusalSays(page, s, editor, `${named}: ${what}`);
          assert(sent.length === 0, `${s.name}: "${label}" typed as ${typed.slice(0, 20)} was sent: ${sent}`);
          assert((await field(s.keep[0]).inputValue()) === s.keep[1], `${s.name}: the editor lost "${s.keep[0]}"`);
          // The date field and the text keep what was typed; the amount field empties, as the
          // money field does for a text that is no number.
          if (label !== s.amount || !s.amountEmpties) assert((await field(label).inputValue()) === typed, `${s.name}: "${label}" no longer shows what was typed`);
          await field(label).fill(s.good.find(([l]) => l === label)[1]);
        }
        assert(scalar(`SELECT COUNT(*) FROM ${s.table}`) === before, `${s.name}: a row was stored`);
        if (s.says) continue;

        // A refusal of the save: the editor stays with every value the user typed.
        await page.route(s.post, (route) =>
          route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ success: false, responseCode: '99', error: 'Gagal insert: data ditolak server', message: 'Gagal insert: data ditolak server' }) }),
        );
        for (const [label, value] of s.good) await field(label).fill(value);
        await save();
        await refusalSays(page, s, editor, s.refused ?? 'data ditolak server');
        assert(sent.length === 1, `${s.name}: the refused save was not sent once: ${sent.length}`);
        assert((await field(s.keep[0]).inputValue()) === s.keep[1], `${s.name}: the refusal lost "${s.keep[0]}"`);
        for (const [label, value] of s.good) {
          const shown = await field(label).inputValue();
          assert(shown === value || shown.replace(/\./g, '') === value, `${s.name}: after the refusal "${label}" shows ${shown}, typed ${value}`);
        }
      } finally {
        page.off('request', onRequest);
        await page.unroute(s.post).catch(() => {});
      }
    }

    // The decimal comma an officer types is the column's decimal point.
    const e0702 = SCREENS.find((s) => s.name === 'LTBPR E07.02');
    mariadb(`DELETE FROM ${e0702.table} WHERE nik = '3201010101010099'`);
    await e0702.open(page, ctx.harness(), base, token);
    const pane = e0702.editor(page);
    await pane.waitFor();
    await pane.getByLabel('NIK', { exact: true }).fill('3201010101010099');
    await pane.getByLabel('Nama Anggota', { exact: true }).fill('Budi Santoso');
    await pane.getByLabel('Tingkat Kehadiran (%)', { exact: true }).fill('85,5');
    const saved = page.waitForResponse((r) => r.request().method() === 'POST' && e0702.post.test(new URL(r.url()).pathname));
    await pane.getByRole('button', { name: 'Simpan', exact: true }).click();
    const reply = await (await saved).json();
    assert(reply.success === true, `E07.02 refused 85,5: ${JSON.stringify(reply)}`);
    const stored = scalar(`SELECT perc_kehadiran FROM ${e0702.table} WHERE nik = '3201010101010099'`);
    assert(stored === '85.50', `E07.02 stored ${stored} for 85,5`);
    await pane.getByTestId('ltbpr-rowlist-table').getByText('Budi Santoso').waitFor();

    // A PDF chapter whose row the server refuses keeps the uploaded document in view, with the refusal.
    const chapterRow = /\/ltbpr\/forma0305(\?|$)/;
    const chapterTable = work(LTBPR_PREFIX, 'ltbpr_A0305');
    const storedBefore = scalar(`SELECT COUNT(*) FROM ${chapterTable}`);
    await mountForm(page, ctx.harness(), base, token, { module: 'ltbpr', tab: 'ltbpr_a0305', periode: '202512', prefixTable: LTBPR_PREFIX });
    const chapter = page.getByTestId('ltbpr-form-ltbpr_a0305');
    await chapter.waitFor();
    await page.route(chapterRow, (route) =>
      route.request().method() === 'POST'
        ? route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ success: false, error: 'Gagal insert: data ditolak server' }) })
        : route.continue(),
    );
    try {
      await chapter.locator('input[type=file]').setInputFiles({ name: 'bab-uji.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n% bab uji\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n') });
      await banner(page, chapter).filter({ hasText: 'data ditolak server' }).waitFor();
      const shown = await chapter.getByTestId('pdf-preview').getAttribute('data-path');
      assert(/bab-uji\.pdf$/.test(shown ?? ''), `after the refusal the chapter previews ${shown}`);
      assert(scalar(`SELECT COUNT(*) FROM ${chapterTable}`) === storedBefore, 'the refused chapter row was stored');
    } finally {
      await page.unroute(chapterRow).catch(() => {});
    }
  });
}
