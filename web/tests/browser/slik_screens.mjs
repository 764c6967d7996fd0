// The SLIK report screens inside the signed-in page, against the real server and the demo bank:
// the demo ADMIN creates report 202512 from /app/slik/proses, finds it in the list, opens its
// preview, and the segment tabs show the rows that an independent count of the tables finds once
// the demo bank has filled them; "Hitung" opens the calculation dialog.
//
// Needs ROVALT_BROWSER_PASSWORD_FILE, ROVALT_BROWSER_MAIN_DB, ROVALT_BROWSER_SYS_DB,
// ROVALT_TEST_DB_* and ROVALT_DEMO_BANK_BIN (the demo bank generator, for --fill-slik).
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { apiCall, mariadb, signIn as signInAdmin, signOut } from './common.mjs';

// The SLIK screens open right after signing in: the page must have settled first.
export const signIn = (page, base) => signInAdmin(page, base, { settle: true });

/** A request on the session; its body, parsed when it is JSON. */
export async function api(base, token, method, route, body) {
  return (await apiCall(base, token, method, route, body)).body;
}

export function fillSlik(prefix) {
  const bin = process.env.ROVALT_DEMO_BANK_BIN;
  if (!bin) throw new Error('ROVALT_DEMO_BANK_BIN is not set');
  const r = spawnSync(
    bin,
    [
      '--fill-slik', prefix, '--seed', '7',
      '--host', process.env.ROVALT_TEST_DB_HOST, '--port', process.env.ROVALT_TEST_DB_PORT,
      '--user', process.env.ROVALT_TEST_DB_USER, '--password', process.env.ROVALT_TEST_DB_PASSWORD,
      '--main-db', process.env.ROVALT_BROWSER_MAIN_DB, '--sys-db', process.env.ROVALT_BROWSER_SYS_DB,
    ],
    { encoding: 'utf8', cwd: path.dirname(process.env.ROVALT_BROWSER_PASSWORD_FILE) },
  );
  if (r.status !== 0) throw new Error(`demo-bank --fill-slik failed: ${r.stderr || r.error}`);
}

const count = (table) => Number(mariadb(`SELECT COUNT(*) FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`${table}\``).trim());
const idText = (n) => new Intl.NumberFormat('id-ID').format(n);
const rupiah = (n) => `Rp ${new Intl.NumberFormat('id-ID', { maximumFractionDigits: 0 }).format(Math.round(n))}`;

export function registerSlikScreensTests(test, ctx) {
  test('SLIK - Pelaporan Lunas: an overlapping range asks once, "Ya, Ganti" resends with force and the list keeps only the new report', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    try {
      token = await signIn(page, base);
      const old = await api(base, token, 'POST', '/raw-query', { query: "SELECT id FROM status_pelaporan WHERE kode_laporan = 'SLIK_LUNAS'" });
      for (const r of old?.responseData ?? []) await api(base, token, 'POST', '/slik/delete-laporan', { id: r.id });
      const made = await api(base, token, 'POST', '/slik/create-laporan', {
        kode_laporan: 'SLIK_LUNAS', tahun: 2025, bulan: '11', jenis_pelaporan: '0', tgl_lunas_mulai: '2025-11-01', tgl_lunas_selesai: '2025-11-30', force: false,
      });
      assert(made?.responseCode === '00', `the November report was not created: ${JSON.stringify(made)}`);

      await page.evaluate(() => (location.hash = '/app/slik/lunas'));
      const list = page.getByTestId('slik-list-lunas');
      await list.getByText('Daftar Pelaporan SLIK Lunas', { exact: true }).waitFor();
      await list.getByTestId('report-list-card').first().waitFor();
      await list.getByRole('button', { name: /Buat Laporan Baru/ }).click();
      const dialog = page.getByRole('dialog').filter({ hasText: 'Buat Laporan Lunas Baru' });
      await dialog.waitFor();
      await dialog.getByLabel('Tanggal Lunas Mulai:').fill('2025-11-30');
      await dialog.getByLabel('Tanggal Lunas Selesai:').fill('2025-12-15');
      assert((await dialog.getByLabel('Bulan', { exact: true }).inputValue()) === '12', 'the month did not follow the end date');
      assert((await dialog.getByLabel('Tahun', { exact: true }).inputValue()) === '2025', 'the year did not follow the end date');
      await page.screenshot({ path: path.join(out, 'slik-lunas-create-dialog.png') });
      const sent = [];
      const onRequest = (r) => r.url().endsWith('/api/slik/create-laporan') && sent.push(JSON.parse(r.postData()));
      page.on('request', onRequest);
      await dialog.getByRole('button', { name: 'Buat', exact: true }).click();
      const question = page.getByRole('alertdialog');
      await question.getByText('⚠️ Rentang Tanggal Tumpang Tindih').waitFor({ timeout: 30_000 });
      await question.getByText('• 2025-11-01 s/d 2025-11-30 (20251101_20251130_LUNAS)', { exact: false }).waitFor();
      await page.screenshot({ path: path.join(out, 'slik-lunas-overlap.png') });
      await question.getByRole('button', { name: 'Ya, Ganti' }).click();
      await page.getByRole('alertdialog').getByText('✅ Berhasil!').waitFor({ timeout: 60_000 });
      page.off('request', onRequest);
      assert(sent.length === 2, `${sent.length} create requests`);
      assert(sent[0].force === false && sent[1].force === true, `force ${sent.map((b) => b.force)}`);
      assert(JSON.stringify({ ...sent[0], force: true }) === JSON.stringify(sent[1]), `the resent body differs: ${JSON.stringify(sent)}`);
      assert(sent[0].tgl_lunas_mulai === '2025-11-30' && sent[0].tgl_lunas_selesai === '2025-12-15' && sent[0].bulan === '12' && sent[0].tahun === 2025, `body ${JSON.stringify(sent[0])}`);
      await page.getByRole('alertdialog').getByRole('button', { name: 'Mengerti' }).click();
      const preview = page.getByTestId('slik-preview-lunas');
      await preview.getByText('Pelaporan Lunas SLIK — 30 November 2025 s.d 15 Desember 2025').waitFor();
      await page.screenshot({ path: path.join(out, 'slik-lunas-preview.png') });
      await preview.getByRole('button', { name: 'Kembali ke Daftar Pelaporan' }).click();
      await list.getByTestId('report-list-card').first().waitFor();
      const cards = list.getByTestId('report-list-card');
      assert((await cards.count()) === 1, `${await cards.count()} paid-off cards`);
      assert((await cards.first().textContent()).includes('2025-11-30 ~ 2025-12-15'), `the card is ${await cards.first().textContent()}`);
      await page.screenshot({ path: path.join(out, 'slik-lunas-list.png') });
    } finally {
      await signOut(page, base, token);
    }
  });

  test('SLIK - Proses: the demo ADMIN creates report 202512, finds it in the list and its preview shows the rows the tables hold', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    try {
      token = await signIn(page, base);
      // A report of the same period left by an earlier check would refuse the creation.
      const old = await api(base, token, 'POST', '/raw-query', { query: "SELECT id FROM status_pelaporan WHERE kode_laporan = 'SLIK' AND periode = '202512'" });
      for (const r of old?.responseData ?? []) await api(base, token, 'POST', '/slik/delete-laporan', { id: r.id });

      await page.evaluate(() => (location.hash = '/app/slik/proses'));
      const list = page.getByTestId('slik-list-monthly');
      await list.getByText('Daftar Pelaporan SLIK', { exact: true }).waitFor();
      await page.getByRole('tablist', { name: 'Tab Workspace' }).getByRole('tab', { name: /SLIK - Proses/ }).waitFor();
      await page.screenshot({ path: path.join(out, 'slik-proses-list-empty.png') });

      await list.getByRole('button', { name: /Buat Laporan Baru/ }).click();
      const dialog = page.getByRole('dialog').filter({ hasText: '🗓️ Buat Laporan Baru' });
      await dialog.waitFor();
      await dialog.getByLabel('Bulan', { exact: true }).selectOption('12');
      await dialog.getByLabel('Tahun', { exact: true }).selectOption('2025');
      assert(await dialog.getByLabel('Duplikasi data dari bulan sebelumnya (jika tersedia)').isChecked(), 'the copy box is not ticked by default');
      await page.screenshot({ path: path.join(out, 'slik-proses-create-dialog.png') });
      const created = page.waitForRequest((r) => r.url().endsWith('/api/slik/create-laporan'));
      await dialog.getByRole('button', { name: 'Buat', exact: true }).click();
      const sent = JSON.parse((await created).postData());
      for (const [k, v] of Object.entries({ tahun: 2025, bulan: '12', jenis_pelaporan: '0', kode_laporan: 'SLIK', duplikasi_data: 'ya' })) {
        assert(sent[k] === v, `create body ${k} = ${JSON.stringify(sent[k])}`);
      }
      await page.getByRole('alertdialog').getByText('✅ Berhasil!').waitFor({ timeout: 60_000 });
      await page.getByRole('alertdialog').getByRole('button', { name: 'Mengerti' }).click();
      const preview = page.getByTestId('slik-preview-monthly');
      await preview.waitFor();
      assert((await preview.getAttribute('data-prefix')) === '202512_0', `the preview opened ${await preview.getAttribute('data-prefix')}`);

      // Back to the list: the new report's card is there and opens the same report.
      await preview.getByRole('button', { name: 'Kembali', exact: true }).click();
      const card = list.getByTestId('report-list-card').filter({ has: page.getByTestId('report-periode').getByText('2025-12', { exact: true }) });
      await card.waitFor();
      assert((await card.count()) === 1, `${await card.count()} cards of 2025-12`);
      await page.screenshot({ path: path.join(out, 'slik-proses-list.png') });

      fillSlik('202512_0');
      await card.getByRole('button', { name: 'Buka' }).click();
      await preview.waitFor();

      // Every segment tab shows the rows of its table.
      for (const code of ['F01', 'D01', 'A01']) {
        await preview.getByRole('tab', { name: new RegExp(`^${code} `) }).click();
        const seg = preview.getByTestId(`slik-segment-${code}`);
        const want = count(`202512_0_slik_${code.toLowerCase()}`);
        await seg.getByTestId('slik-segment-total').filter({ hasText: new RegExp(`^Total ${want} `) }).waitFor({ timeout: 30_000 });
        assert(want > 0, `the demo bank left ${code} empty`);
      }
      await page.screenshot({ path: path.join(out, 'slik-preview-a01.png') });

      // The bar shows what the summary endpoints answer.
      await preview.getByTitle('Perbarui resume data').click();
      const resume = (await api(base, token, 'GET', '/slik/resume?prefixTable=202512_0&kodeKantor=')).Response;
      const core = await api(base, token, 'GET', '/slik/resume-core?periode=2025-12-31&kodeKantor=');
      await preview.getByTestId('slik-sum-f01').filter({ hasText: `${idText(resume.jumlah_aktif)} Rek ${rupiah(resume.baki_debet)}` }).waitFor();
      await preview.getByTestId('slik-sum-core').filter({ hasText: rupiah(core.kredit) }).waitFor();
      const lapbul = await api(base, token, 'GET', '/slik/resume-lapbul?prefixTable=202512_0&periode=2025-12-31&kodeKantor=');
      const lapbulText = lapbul.available ? `${idText(lapbul.jumlah_aktif)} Rek ${rupiah(lapbul.kredit)}` : 'Belum Hitung';
      await preview.getByTestId('slik-sum-lapbul').filter({ hasText: lapbulText }).waitFor();
      await preview.getByTestId('slik-sum-lunas').filter({ hasText: `${idText(resume.jumlah_lunas)} Rek` }).waitFor();

      // "Export Excel": the server's workbook under its own name, one sheet per segment.
      const workbook = page.waitForEvent('download', { timeout: 120_000 });
      await preview.getByRole('button', { name: 'Export Excel', exact: true }).first().click();
      const xlsx = await workbook;
      assert(/^slik_202512_\d+\.xlsx$/.test(xlsx.suggestedFilename()), `workbook saved as ${xlsx.suggestedFilename()}`);
      const xlsxPath = path.join(out, 'slik-export.xlsx');
      await xlsx.saveAs(xlsxPath);
      const sheets = spawnSync('unzip', ['-Z1', xlsxPath], { encoding: 'utf8' }).stdout.split('\n').filter((e) => /^xl\/worksheets\/sheet\d+\.xml$/.test(e));
      assert(sheets.length === 9, `the workbook has ${sheets.length} sheets`);
      await page.getByRole('alertdialog').getByText('Export Berhasil').waitFor();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Mengerti' }).click();

      // D01: a row edited in the editor is stored and shown.
      await preview.getByRole('tab', { name: /^D01 / }).click();
      const d01 = preview.getByTestId('slik-segment-D01');
      await d01.waitFor();
      await page.screenshot({ path: path.join(out, 'slik-preview-d01.png') });
      await d01.locator('tr[data-index="0"] td').nth(4).dblclick();
      const editor = page.getByRole('dialog').filter({ hasText: 'Edit Data Debitur Perorangan' });
      await editor.waitFor();
      const cif = await editor.getByLabel('CIF', { exact: true }).inputValue();
      assert(cif !== '', 'the editor opened without a CIF');
      await editor.getByLabel('Alamat', { exact: true }).fill('Jl. Uji Peramban No. 7');
      await page.screenshot({ path: path.join(out, 'slik-d01-editor.png') });
      await editor.getByRole('button', { name: 'Simpan', exact: true }).click();
      await page.getByRole('alertdialog').getByText('Data berhasil disimpan!').waitFor({ timeout: 30_000 });
      await page.getByRole('alertdialog').getByRole('button', { name: 'Mengerti' }).click();
      const stored = mariadb(`SELECT alamat FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`202512_0_slik_d01\` WHERE cif = '${cif.replace(/'/g, "''")}'`).trim();
      assert(stored === 'Jl. Uji Peramban No. 7', `alamat stored as ${JSON.stringify(stored)}`);
      await d01.getByText('Jl. Uji Peramban No. 7', { exact: true }).first().waitFor({ timeout: 30_000 });
      // The double click opened the editor alone: the row inspector is on the row's eye icon.
      assert((await page.getByTestId('row-detail-drawer').count()) === 0, 'the double click also opened the row inspector');

      // F01: two selected rows held back along their relations.
      await preview.getByRole('tab', { name: /^F01 / }).click();
      const f01 = preview.getByTestId('slik-segment-F01');
      await f01.getByTestId('slik-segment-total').waitFor();
      const boxes = f01.getByRole('checkbox');
      await boxes.nth(1).check();
      await boxes.nth(2).check();
      await f01.getByRole('button', { name: 'Lewati Terpilih (Sinkron)' }).click();
      await page.getByRole('alertdialog').getByText(/^Baris diperbarui -> F01: 2/).waitFor({ timeout: 30_000 });
      await page.screenshot({ path: path.join(out, 'slik-f01-skip-selected.png') });
      await page.getByRole('alertdialog').getByRole('button', { name: 'Mengerti' }).click();

      // The upload files: SLIK_202512.zip with nine entries.
      await preview.getByRole('button', { name: 'Generate File Kirim' }).click();
      const gen = page.getByRole('dialog').filter({ hasText: 'Generate File Kirim' });
      await gen.getByText('Klik tombol Generate untuk membuat dan mengunduh file laporan bulanan (.zip).').waitFor();
      const download = page.waitForEvent('download', { timeout: 120_000 });
      await gen.getByRole('button', { name: 'Generate ZIP' }).click();
      const file = await download;
      assert(file.suggestedFilename() === 'SLIK_202512.zip', `saved as ${file.suggestedFilename()}`);
      const zipPath = path.join(out, 'SLIK_202512.zip');
      await file.saveAs(zipPath);
      const entries = spawnSync('unzip', ['-Z1', zipPath], { encoding: 'utf8' }).stdout.trim().split('\n');
      assert(entries.length === 9 && entries.every((e) => /^0103\..+\.2025\.12\.[A-Z]\d{2}\.1\.txt$/.test(e)), `zip entries ${entries}`);
      // The two accounts held back are not in the F01 file.
      const held = mariadb(`SELECT no_rekening FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`202512_0_slik_f01\` WHERE status_kirim = 0`).trim().split('\n').filter(Boolean);
      assert(held.length >= 2, `held-back F01 rows: ${held}`);
      const f01Entry = entries.find((e) => e.includes('.F01.'));
      const f01Lines = spawnSync('unzip', ['-p', zipPath, f01Entry], { encoding: 'utf8' }).stdout.split('\r\n');
      for (const acc of held) assert(!f01Lines.some((l) => l.split('|')[1] === acc), `held-back account ${acc} is in ${f01Entry}`);
      assert(f01Lines.length > 2, `${f01Entry} holds no data line`);
      await page.getByRole('alertdialog').getByText('Laporan Berhasil Dibuat').waitFor();
      await gen.getByText('Berkas laporan selesai diunduh ✅').waitFor();
      await page.screenshot({ path: path.join(out, 'slik-generate-done.png') });
      await page.getByRole('alertdialog').getByRole('button', { name: 'Mengerti' }).click();
      await gen.getByRole('button', { name: 'Tutup', exact: true }).click();

      // After the upload, "Upload File Error": an F01 report of two rejected accounts and one the report lacks.
      const accounts = mariadb(`SELECT no_rekening FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`202512_0_slik_f01\` ORDER BY id LIMIT 2`).trim().split('\n');
      const etlerr = [
        'ERROR ROW',
        `RECORD|1|${accounts[0]}|X`,
        'ERROR|F01-001|Kode sektor ekonomi tidak valid',
        'END ERROR ROW',
        `RECORD|2|${accounts[1]}|X`,
        'ERROR|F01-002|Tanggal jatuh tempo | kosong',
        'RECORD|3|TIDAK-ADA-999|X',
        'ERROR|F01-003|Rekening tidak dikenal',
        '',
      ].join('\r\n');
      const chooser = page.waitForEvent('filechooser');
      await preview.getByRole('button', { name: 'Upload File Error' }).click();
      const uploaded = page.waitForResponse((r) => r.url().includes('/api/slik/upload-etlerr'));
      await (await chooser).setFiles({ name: 'F01_reject.etlerr', mimeType: 'text/plain', buffer: Buffer.from(etlerr) });
      const reply = await (await uploaded).json();
      assert(reply.responseCode === '00' && reply.totalErrorRecords === 3 && reply.totalNotFound === 1, `etlerr reply ${JSON.stringify(reply).slice(0, 300)}`);
      const told = page.getByRole('alertdialog');
      await told.getByText('Segmen F01 diproses').waitFor();
      await told.getByText(`${reply.totalMatched} dari 3 baris error berhasil ditandai (status_kirim = 1).`).waitFor();
      await told.getByRole('button', { name: 'Mengerti' }).click();
      const result = page.getByTestId('slik-etlerr-result');
      await result.getByText('Tidak ketemu di DB: 1 (kemungkinan data sudah diubah/dihapus sejak file dikirim)').waitFor();
      assert((await result.getByText('Ditandai', { exact: true }).count()) === 2, 'not two rows marked');
      await result.getByText('F01-002 Tanggal jatuh tempo | kosong').waitFor();
      await result.getByText(`no_rekening: ${accounts[0]}`).waitFor();
      await page.screenshot({ path: path.join(out, 'slik-etlerr-result.png') });
      await page.keyboard.press('Escape');
      await result.waitFor({ state: 'detached' });

      await preview.getByRole('button', { name: 'Hitung', exact: true }).click();
      const hitung = page.getByRole('dialog').filter({ hasText: 'Proses Hitung Pelaporan SLIK OJK' });
      await hitung.waitFor();
      assert(await hitung.getByText('Prefix: 202512_0', { exact: true }).isVisible(), 'the dialog is not on 202512_0');
      await page.screenshot({ path: path.join(out, 'slik-preview-hitung.png') });
      await hitung.getByRole('button', { name: 'Tutup (Esc)' }).click();
      await hitung.waitFor({ state: 'detached' });
    } finally {
      await signOut(page, base, token);
    }
  });

  test('SLIK - Proses: at 1366×768 and 1024×700 F01 shows its first rows without scrolling the page, only the table scrolls, one "Kolom" button; no previous report says so without a 500; a bad date stays in the open editor', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    const failures = [];
    const onResponse = (r) => r.status() >= 500 && failures.push(`${r.status()} ${r.url()}`);
    try {
      token = await signIn(page, base);
      await page.setViewportSize({ width: 1366, height: 768 });
      page.on('response', onResponse);
      await page.evaluate(() => (location.hash = '/app/slik/proses'));
      const list = page.getByTestId('slik-list-monthly');
      const card = list.getByTestId('report-list-card').filter({ has: page.getByTestId('report-periode').getByText('2025-12', { exact: true }) });
      await card.getByRole('button', { name: 'Buka' }).click();
      const preview = page.getByTestId('slik-preview-monthly');
      await preview.waitFor();
      await preview.getByRole('tab', { name: /^F01 / }).click();
      const f01 = preview.getByTestId('slik-segment-F01');
      // The register holds no 202511 report: the bar says so and last month's table is never asked for.
      await f01.getByTestId('slik-compare-none').filter({ hasText: 'Tidak ada laporan bulan sebelumnya' }).waitFor({ timeout: 30_000 });
      assert((await f01.getByRole('button', { name: /^Kolom \(/ }).count()) === 1, 'more than one "Kolom" button');

      for (const [w, h] of [[1366, 768], [1024, 700]]) {
        await page.setViewportSize({ width: w, height: h });
        const row = f01.locator('tr[data-index="0"]');
        await row.waitFor();
        // The screen takes the window's new height once it has measured it.
        await page.waitForFunction((vh) => {
          const root = document.querySelector('[data-testid="slik-preview-monthly"]');
          return root && Math.abs(root.getBoundingClientRect().bottom - vh) <= 2;
        }, h);
        // At least the first four rows at 1366×768, the first two at 1024×700.
        const last = w >= 1366 ? 3 : 1;
        const look = await page.evaluate((lastRow) => {
          const main = document.querySelector('main');
          const grid = document.querySelector('[data-testid="slik-segment-F01"] tr[data-index="0"]')?.closest('.overflow-auto');
          const rect = (el) => {
            const r = el?.getBoundingClientRect();
            return r ? [Math.round(r.top), Math.round(r.bottom)] : null;
          };
          const r = document.querySelector(`[data-testid="slik-segment-F01"] tr[data-index="${lastRow}"]`)?.getBoundingClientRect();
          return {
            pageScrolls: main ? main.scrollHeight > main.clientHeight + 1 : true,
            gridScrolls: grid ? grid.scrollHeight > grid.clientHeight : false,
            fourthRowShown: r ? r.bottom <= window.innerHeight : false,
            layout: {
              root: rect(document.querySelector('[data-testid="slik-preview-monthly"]')),
              segment: rect(document.querySelector('[data-testid="slik-segment-F01"]')),
              table: rect(document.querySelector('[data-testid="slik-segment-F01"] [data-testid="data-table"]')),
              grid: rect(grid),
              row0: rect(document.querySelector('[data-testid="slik-segment-F01"] tr[data-index="0"]')),
            },
          };
        }, last);
        const where = JSON.stringify(look.layout);
        assert(!look.pageScrolls, `at ${w}×${h} the page scrolls around the table ${where}`);
        assert(look.gridScrolls, `at ${w}×${h} the table does not scroll its own rows ${where}`);
        assert(look.fourthRowShown, `at ${w}×${h} fewer than ${last + 1} data rows show without scrolling ${where}`);
      }
      await page.setViewportSize({ width: 1366, height: 768 });
      await page.screenshot({ path: path.join(out, 'slik-preview-f01-1366x768.png') });
      await page.evaluate(() => document.documentElement.classList.add('dark'));
      await page.screenshot({ path: path.join(out, 'slik-preview-f01-1366x768-dark.png') });
      await page.evaluate(() => document.documentElement.classList.remove('dark'));

      // A date the editor cannot take is stopped there: the editor stays open with the other values, the field marked.
      const before = mariadb(`SELECT CONCAT(no_rekening, '|', IFNULL(keterangan, '')) FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`202512_0_slik_f01\` ORDER BY id`).trim();
      await f01.locator('tr[data-index="0"] td').nth(3).dblclick();
      const editor = page.getByRole('dialog').filter({ hasText: 'Edit Data Fasilitas Kredit' });
      await editor.waitFor();
      assert((await page.getByTestId('row-detail-drawer').count()) === 0, 'the double click also opened the row inspector');
      const posts = [];
      const onPost = (r) => r.method() === 'POST' && r.url().includes('/api/slik/f01') && posts.push(r.url());
      page.on('request', onPost);
      await editor.getByLabel('Keterangan', { exact: true }).fill('Catatan uji peramban');
      await editor.getByLabel('Tanggal Mulai', { exact: true }).fill('20251340');
      await editor.getByRole('button', { name: 'Simpan', exact: true }).click();
      await editor.getByTestId('row-editor-refusal').filter({ hasText: 'Tanggal Mulai: tanggal tidak valid (20251340)' }).waitFor();
      assert((await editor.locator('[data-field="tanggal_mulai"]').getAttribute('data-invalid')) === 'true', 'the date is not marked');
      assert((await editor.getByLabel('Keterangan', { exact: true }).inputValue()) === 'Catatan uji peramban', 'the other value was lost');
      await page.screenshot({ path: path.join(out, 'slik-f01-editor-refused.png') });
      await page.evaluate(() => document.documentElement.classList.add('dark'));
      await page.screenshot({ path: path.join(out, 'slik-f01-editor-refused-dark.png') });
      await page.evaluate(() => document.documentElement.classList.remove('dark'));
      page.off('request', onPost);
      assert(posts.length === 0, `the refused edit was sent: ${posts}`);
      await editor.getByRole('button', { name: 'Batal', exact: true }).click();
      await editor.waitFor({ state: 'detached' });
      assert(await f01.locator('tr[data-index="0"]').isVisible(), 'the form did not stay');
      const after = mariadb(`SELECT CONCAT(no_rekening, '|', IFNULL(keterangan, '')) FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`202512_0_slik_f01\` ORDER BY id`).trim();
      assert(after === before, 'the rows changed');
      assert(failures.length === 0, `server errors: ${failures.join(', ')}`);
    } finally {
      page.off('response', onResponse);
      await page.setViewportSize({ width: 1366, height: 868 });
      await signOut(page, base, token);
    }
  });
}
