// The LTBPR report list and workspace against the real server and the demo bank, signed in as
// ADMIN with LAPBUL 202512_0 filled: the list is empty, "Buat" of 2025 routine opens the December
// workspace on the board view of Form 00_2, the list then shows one purple "Pelaporan 2025"
// card, and kind "2" without a letter is refused before any request; a text file is refused as a
// backup with the tables kept, and the status reaches both registers.
import path from 'node:path';
import { apiCall, mariadb, signIn } from './common.mjs';
import { ensureFilledReport } from './lapbul_hitung.mjs';
import { alertSays } from './lapbul_screens.mjs';
import { scvTable } from './scv_setup.mjs';

const MAIN = () => process.env.ROVALT_BROWSER_MAIN_DB;
const board = () => `\`${MAIN()}_pelaporan\`.\`202512_0_lbi_2018_00_2\``;

async function openList(page, base) {
  await page.goto(`${base}/#/app/ltbpr/proses`);
  await page.getByText('Daftar Pelaporan LTBPR').first().waitFor();
}

export function registerLtbprScreenTests(test, ctx) {
  const { assert, out } = ctx;

  test('ltbpr screens: an empty list; "Buat" 2025 routine opens December on the board view and lists one purple Draft card; kind 2 without a letter sends nothing; the archive is saved as LTBPR_202512.zip; a text file restores nothing; the status reaches both registers', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const base = ctx.base();
    const token = await signIn(page, base);
    // The annual report's tables are made from the templates the schema patch puts in the bank.
    await scvTable(base, token, 'ltbpr_E0500');
    await ensureFilledReport(base, token, assert);
    // A report left by an earlier run of this check goes first, so the list starts empty.
    const before = await apiCall(base, token, 'GET', '/ltbpr/list-laporan');
    for (const r of Array.isArray(before.body?.responseData) ? before.body.responseData : []) await apiCall(base, token, 'POST', '/ltbpr/delete-laporan', { id: r.id });
    const empty = await apiCall(base, token, 'GET', '/ltbpr/list-laporan');
    assert(empty.status === 200 && empty.body?.responseCode === '00', `the list answered ${JSON.stringify(empty.body)}`);
    assert(Array.isArray(empty.body.responseData) && empty.body.responseData.length === 0, `the list holds ${JSON.stringify(empty.body.responseData)}`);

    await openList(page, base);
    await page.getByText('Tidak ada laporan LTBPR yang sesuai dengan filter.').waitFor();

    // Kind "2" without a letter: the warning, and no creation request leaves the page.
    const creations = [];
    const onRequest = (r) => {
      if (r.url().includes('/api/ltbpr/create-laporan')) creations.push(r.url());
    };
    page.on('request', onRequest);
    await page.getByRole('button', { name: /Buat Laporan Baru/ }).click();
    let dialog = page.getByRole('dialog').filter({ hasText: '🗓️ Buat Laporan Baru' });
    await dialog.getByLabel('Periode', { exact: true }).selectOption('2025');
    await dialog.getByLabel('Koreksi Dilaporkan atas permintaan pengawas OJK').check();
    await dialog.getByRole('button', { name: 'Buat', exact: true }).click();
    await alertSays(page, 'Nomor Surat Wajib Diisi', assert);
    assert(creations.length === 0, `a refused creation was sent: ${creations.join(', ')}`);
    page.off('request', onRequest);

    // Routine 2025: created, and the workspace opens on December with the board view.
    await dialog.getByLabel('Pelaporan Rutin').check();
    await dialog.getByRole('button', { name: 'Buat', exact: true }).click();
    await alertSays(page, '✅ Berhasil!', assert, 180_000);
    await page.getByTestId('ltbpr-heading').getByText('Pelaporan Tahunan BPR — Desember 2025', { exact: true }).waitFor();
    const badge = ((await page.getByTestId('ltbpr-kind-badge').textContent()) ?? '').trim();
    assert(badge === 'Pelaporan Rutin', `the badge reads ${badge}`);
    const view = page.getByTestId('ltbpr-view-ltbpr_a0101');
    await view.getByText('Form 01.01 - Data Direksi dan Dewan Komisaris').waitFor();
    const names = mariadb(`SELECT nama FROM ${board()} ORDER BY id`).split('\n').map((s) => s.trim()).filter(Boolean);
    assert(names.length > 0, 'Form 00_2 of the month holds no rows');
    for (const n of names) await view.getByText(n, { exact: true }).first().waitFor();
    await page.screenshot({ path: path.join(out, 'ltbpr-workspace.png') });

    // The upload archive is generated and saved under the report's period.
    await page.getByRole('button', { name: /Generate File Kirim/ }).click();
    const gen = page.getByTestId('ltbpr-generate');
    await gen.getByText('Klik tombol Generate untuk membuat file laporan tahunan (LTBPR).').waitFor();
    const downloaded = page.waitForEvent('download', { timeout: 120_000 });
    await page.getByRole('dialog').getByRole('button', { name: 'Generate File', exact: true }).click();
    const download = await downloaded;
    assert(download.suggestedFilename() === 'LTBPR_202512.zip', `saved as ${download.suggestedFilename()}`);
    await alertSays(page, 'Laporan Berhasil Dibuat', assert, 120_000);
    await gen.getByText('Berkas laporan selesai diunduh ✅').waitFor();
    const shown = ((await page.getByTestId('ltbpr-generate-progress').textContent()) ?? '').trim();
    assert(shown === '100%', `the bar ends at ${shown}`);
    await page.getByRole('dialog').getByRole('button', { name: 'Tutup', exact: true }).click();
    await gen.waitFor({ state: 'detached' });

    // A text file is no backup: the restore is refused and the form tables stay as they were.
    const e0500 = `\`${MAIN()}_pelaporan\`.\`202512_0_ltbpr_E0500\``;
    const sum = () => mariadb(`CHECKSUM TABLE ${e0500}`).trim();
    const kept = sum();
    await page.getByLabel('Pilih file backup LTBPR').setInputFiles({ name: 'catatan.json', mimeType: 'application/json', buffer: Buffer.from('bukan cadangan') });
    await page.getByRole('alertdialog').filter({ hasText: 'Konfirmasi Restore' }).getByRole('button', { name: 'Ya, Restore Sekarang' }).click();
    await alertSays(page, 'Restore Gagal', assert, 60_000);
    assert(sum() === kept, `E0500 changed: ${kept} became ${sum()}`);

    // Back on the list: one purple card of the new report, status Draft.
    await page.getByRole('button', { name: /Kembali ke Daftar Pelaporan/ }).click();
    const list = page.getByTestId('ltbpr-report-list');
    await list.getByText('Pelaporan 2025', { exact: true }).waitFor();
    const cards = await list.locator(':scope > *').count();
    assert(cards === 1, `the list shows ${cards} cards`);
    await list.getByText('Draft', { exact: true }).first().waitFor();
    const purple = await list.locator('[class*="purple"]').count();
    assert(purple > 0, 'the card carries no purple theme');
    const row = mariadb(`SELECT CONCAT_WS('|', periode, prefix_table, jenis_pelaporan, status_lapor) FROM \`${MAIN()}\`.status_pelaporan WHERE kode_laporan = 'LTBPR'`).trim();
    assert(row === '202512|202512_0|0|Draft', `the register reads ${row}`);
    await page.screenshot({ path: path.join(out, 'ltbpr-list.png') });

    // The status set in the workspace reaches both registers' LTBPR rows and no LAPBUL row.
    const lapbulStatus = () => mariadb(`SELECT GROUP_CONCAT(IFNULL(status_lapor, '') ORDER BY id) FROM \`${MAIN()}\`.status_pelaporan WHERE kode_laporan <> 'LTBPR'`).trim();
    const others = lapbulStatus();
    // The reporting register keeps its own copy of the row, under an id of its own.
    mariadb(`INSERT INTO \`${MAIN()}_pelaporan\`.status_pelaporan (id, kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, prefix_table) SELECT IFNULL(MAX(id), 0) + 500, 'LTBPR', 'Pelaporan 2025', '202512', 2025, 12, 'Draft', '202512_0' FROM \`${MAIN()}_pelaporan\`.status_pelaporan`);
    await list.getByRole('button', { name: 'Buka' }).first().click();
    await page.getByLabel('Status Laporan').selectOption('Sudah Lapor');
    await page.getByRole('button', { name: /Update Status Laporan/ }).click();
    await page.getByRole('alertdialog').getByRole('heading', { name: 'Berhasil', exact: true }).waitFor();
    await alertSays(page, 'Status Laporan berhasil diperbarui', assert);
    for (const schema of [MAIN(), `${MAIN()}_pelaporan`]) {
      const status = mariadb(`SELECT status_lapor FROM \`${schema}\`.status_pelaporan WHERE kode_laporan = 'LTBPR' AND prefix_table = '202512_0'`).trim();
      assert(status === 'Sudah Lapor', `${schema} holds ${status}`);
    }
    assert(lapbulStatus() === others, `other reports' status changed: ${others} became ${lapbulStatus()}`);
  });
}
