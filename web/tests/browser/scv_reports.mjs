// The SCV report screens against the real server and the demo bank, signed in as ADMIN: a first
// correction for December 2025 created from the list opens its workspace on 202512_1, and the
// calculation runs DN, DK, DS and the data update on the real workers to "Perhitungan SCV Selesai!".
import path from 'node:path';
import { apiCall, mariadb, signIn } from './common.mjs';
import { alertSays } from './lapbul_screens.mjs';
import { scvTable } from './scv_setup.mjs';

const STEPS = ['DN', 'DK', 'DS', 'updateData'];
const BADGE = { done: 'Selesai', error: 'Kendala', stopped: 'Stop' };

/** "Buat" of December 2025 "K1 - Koreksi Pertama" from the list: the workspace opens on 202512_1. */
export async function createDecemberCorrection(page, base, assert) {
  await page.goto(`${base}/#/app/scv/proses`);
  await page.getByText('Daftar Pelaporan SCV').first().waitFor();
  await page.getByRole('button', { name: /Buat Laporan Baru/ }).click();
  const create = page.getByRole('dialog').filter({ hasText: '🗓️ Buat Laporan Baru' });
  await create.getByLabel('Bulan', { exact: true }).selectOption('12');
  await create.getByLabel('Tahun', { exact: true }).selectOption('2025');
  await create.getByLabel('Jenis Laporan').selectOption({ label: 'K1 - Koreksi Pertama' });
  await create.getByRole('button', { name: 'Buat', exact: true }).click();
  await alertSays(page, '✅ Berhasil!', assert, 120_000);
  await page.getByTestId('scv-heading').getByText('Pelaporan SCV LPS — Desember 2025', { exact: true }).waitFor();
  const prefix = ((await page.getByTestId('scv-prefix').textContent()) ?? '').trim();
  assert(prefix === '202512_1', `the workspace is on ${prefix}`);
  const row = mariadb(`SELECT CONCAT_WS('|', prefix_table, jenis_pelaporan) FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}\`.status_pelaporan WHERE kode_laporan='SCV' AND periode='202512' AND jenis_pelaporan='1'`).trim();
  assert(row === '202512_1|1', `the register row reads ${row}`);
}

/** "Hitung" and "Mulai Hitung SCV" in the open workspace; the dialog, its end alert and the forms started. */
export async function runHitung(page) {
  await page.getByRole('button', { name: 'Hitung', exact: true }).click();
  const dialog = page.getByRole('dialog').filter({ has: page.getByTestId('scv-proses-hitung') });
  await dialog.waitFor();
  const starts = [];
  const onRequest = (r) => {
    const m = /\/api\/scv\/hitung\/([^/]+)\/hitung\?/.exec(r.url());
    if (m && r.method() === 'POST') starts.push(m[1]);
  };
  page.on('request', onRequest);
  await dialog.getByRole('button', { name: /Mulai Hitung SCV/ }).click();
  await page.getByRole('alertdialog').filter({ hasText: 'Mulai Proses Hitung SCV?' }).getByRole('button', { name: 'Ya, Mulai' }).click();
  const end = page.getByRole('alertdialog').filter({ hasText: /Perhitungan (SCV Selesai!|Selesai dengan Kendala|Dihentikan)/ });
  await end.waitFor({ timeout: 300_000 });
  page.off('request', onRequest);
  return { dialog, end, starts };
}

export function registerScvReportTests(test, ctx) {
  const { assert, out } = ctx;

  test('scv reports: "Buat" December 2025 K1 opens 202512_1; "Hitung" runs the forms in order, each badge as the server says', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base());
    // The working tables are made from the templates the schema patch puts in the bank's database.
    await scvTable(ctx.base(), token, 'scv_nasabah');

    await createDecemberCorrection(page, ctx.base(), assert);

    const { dialog, end, starts } = await runHitung(page);
    const title = (await end.textContent()) ?? '';
    const log = (await page.getByTestId('scv-hitung-log').textContent()) ?? '';
    // Every badge is what the server's own progress says of that form; a failed form keeps the
    // data update from starting, and only a clean run ends "Perhitungan SCV Selesai!".
    const badges = {};
    for (const k of STEPS) badges[k] = ((await dialog.getByTestId(`scv-step-badge-${k}`).textContent()) ?? '').trim();
    const failed = STEPS.slice(0, 3).filter((k) => badges[k] === 'Kendala');
    for (const k of STEPS.slice(0, 3)) {
      const p = (await apiCall(ctx.base(), token, 'GET', `/scv/hitung/${k}/progress`)).body;
      assert(badges[k] === BADGE[p?.status], `${k} shows ${badges[k]}, the server says ${p?.status}; log ${log.slice(-1500)}`);
    }
    if (failed.length === 0) {
      assert(title.includes('Perhitungan SCV Selesai!'), `the run ended "${title}"; log ${log.slice(-1500)}`);
      assert(JSON.stringify(starts) === JSON.stringify(STEPS), `started ${JSON.stringify(starts)}`);
    } else {
      assert(title.includes(`terdapat ${failed.length} form`), `the run ended "${title}"`);
      assert(JSON.stringify(starts) === JSON.stringify(STEPS.slice(0, 3)), `started ${JSON.stringify(starts)}`);
      assert(log.includes('Pembersihan/Update dilewati otomatis'), `no protection line: ${log.slice(-800)}`);
    }
    await page.screenshot({ path: path.join(out, 'scv-hitung-done.png') });
    await end.getByRole('button', { name: 'Tutup & Refresh' }).click();
    await dialog.waitFor({ state: 'detached' });
  });
}
