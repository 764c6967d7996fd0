// The SCV set-up screen against the real server and the demo bank, signed in as ADMIN with the
// page's clock on 15 Aug 2026 (Asia/Jakarta): the LPS rate list as stored, each period's status
// for that day, a period added through the editor with the next id after the largest; a
// reference value O'Brien added and edited in the grid and stored byte for byte.
import path from 'node:path';
import { alertSays } from './lapbul_screens.mjs';
import { apiCall, captchaRecorder, mariadb, signIn, signOut } from './common.mjs';

const MAIN = () => process.env.ROVALT_BROWSER_MAIN_DB;
const scalar = (sql) => mariadb(sql).trim();
const hex = (s) => Buffer.from(s).toString('hex').toUpperCase();

/** The qualified SCV table, the maintenance patch run first when the demo bank lacks it. */
export async function scvTable(base, token, table) {
  const schema = () => scalar(`SELECT table_schema FROM information_schema.tables WHERE table_name = '${table}' AND table_schema = '${MAIN()}'`);
  for (const until = Date.now() + 600_000; !schema(); ) {
    if (Date.now() > until) throw new Error(`the schema patch made no ${table}`);
    const reply = await apiCall(base, token, 'POST', '/patch-aplikasi');
    // Another run may hold the patch: ask again once it is through.
    if (reply.body?.success === false && !schema()) await new Promise((r) => setTimeout(r, 1000));
  }
  return `\`${MAIN()}\`.\`${table}\``;
}

/** A page of its own whose clock stands on the given instant, signed in as ADMIN. */
async function pageAt(ctx, instant) {
  const context = await ctx.page().context().browser().newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID', timezoneId: 'Asia/Jakarta' });
  await context.addInitScript(captchaRecorder);
  const page = await context.newPage();
  page.setDefaultTimeout(15_000);
  await page.clock.setFixedTime(instant);
  const token = await signIn(page, ctx.base(), { settle: true });
  return { context, page, token };
}

export function registerScvSetupTests(test, ctx) {
  const { assert, out } = ctx;

  test('scv_setup: on 2026-08-15 the rate list shows every stored period, 2026-07-01…2026-09-30 "Aktif", a later one "Mendatang", an earlier one "Selesai"; a period added gets the largest id + 1; a reference value O\'Brien is added and edited intact', async () => {
    const { context, page, token } = await pageAt(ctx, new Date('2026-08-15T10:00:00+07:00'));
    let rates = '';
    let refs = '';
    let added = '';
    try {
      rates = await scvTable(ctx.base(), token, 'scv_ref_tingkat_bunga_lps');
      refs = await scvTable(ctx.base(), token, 'scv_ref_status_dana');
      mariadb(`DELETE FROM ${rates} WHERE periode_awal = '2031-01-01'`);
      mariadb(`DELETE FROM ${refs} WHERE kode = 'zuji'`);
      const stored = mariadb(`SELECT id, periode_awal, periode_akhir FROM ${rates} ORDER BY periode_awal DESC, id DESC`)
        .split('\n')
        .filter(Boolean)
        .map((l) => l.split('\t'));
      assert(stored.length > 0, 'the rate table is empty');
      const maxId = Number(scalar(`SELECT MAX(id) FROM ${rates}`));

      await page.evaluate(() => (location.hash = '/app/scv/pengaturan'));
      const setup = page.getByTestId('scv-setup');
      assert((await setup.getByRole('tab', { selected: true }).textContent())?.trim() === 'Tingkat Bunga LPS', 'the rates tab is not the first shown');
      const grid = setup.getByTestId('scv-rate-grid');
      await page.waitForFunction((n) => document.querySelectorAll('[data-testid="scv-rate-row"]').length === n, stored.length, { timeout: 30_000 });
      const shown = await grid.getByTestId('scv-rate-row').evaluateAll((rows) =>
        rows.map((r) => [r.getAttribute('data-id'), r.querySelector('[data-testid="scv-rate-raw"]')?.textContent, r.querySelector('[data-testid="scv-rate-status"]')?.textContent]),
      );
      const today = '2026-08-15';
      stored.forEach(([id, start, end], i) => {
        const want = start <= today && (end === 'NULL' || today <= end) ? 'Aktif' : start > today ? 'Mendatang' : 'Selesai';
        assert(shown[i][0] === id && shown[i][1] === `${start} … ${end}` && shown[i][2] === want, `row ${i + 1}: shown ${JSON.stringify(shown[i])}, stored ${id} ${start} ${end} (${want})`);
      });
      const july = shown.find((r) => r[1] === '2026-07-01 … 2026-09-30');
      assert(july && july[2] === 'Aktif', `the July–September 2026 period is ${JSON.stringify(july)}`);
      assert(shown.some((r) => r[2] === 'Mendatang') && shown.some((r) => r[2] === 'Selesai'), 'no upcoming or past period shown');
      const card = setup.getByTestId('scv-rate-active');
      await card.getByText('Posisi: 15 Agu 2026').waitFor();
      await card.getByText('1 Jul 2026 s/d 30 Sep 2026').waitFor();
      await page.screenshot({ path: path.join(out, 'scv-setup-rates.png') });

      await setup.getByRole('button', { name: 'Tambah Periode' }).click();
      const editor = page.getByTestId('scv-rate-editor');
      await editor.getByLabel('Periode Awal').fill('2031-01-01');
      await editor.getByLabel('Periode Akhir').fill('2030-12-31');
      await page.getByRole('button', { name: 'Simpan Data' }).click();
      await alertSays(page, 'Periode Akhir tidak boleh lebih awal dari Periode Awal.', assert);
      await editor.getByLabel('Periode Akhir').fill('2031-06-30');
      await editor.getByLabel('Suku Bunga BPR (Rupiah)').fill('5.5');
      await page.getByRole('button', { name: 'Simpan Data' }).click();
      await alertSays(page, 'Periode baru berhasil ditambahkan!', assert);
      added = scalar(`SELECT CONCAT_WS(' ', id, periode_akhir, bpr, umum) FROM ${rates} WHERE periode_awal = '2031-01-01'`);
      assert(added === `${maxId >= 200 ? maxId + 1 : 201} 2031-06-30 5.50 3.75`, `the added period is stored as ${JSON.stringify(added)}`);
      await grid.locator(`[data-testid="scv-rate-row"][data-id="${added.split(' ')[0]}"]`).getByTestId('scv-rate-status').getByText('Mendatang').waitFor();

      await setup.getByRole('tab', { name: 'Referensi Lainnya' }).click();
      const ref = setup.getByTestId('scv-setup-reference');
      await ref.getByText('-- Pilih Tabel --').click();
      await page.getByText('scv_ref_tingkat_bunga_lps', { exact: true }).click();
      await ref.getByTestId('scv-rates').waitFor();
      assert((await ref.getByRole('button', { name: 'Simpan', exact: true }).count()) === 0, 'the rate table offers the grid\'s "Simpan"');
      await ref.getByText('scv_ref_tingkat_bunga_lps').click();
      await page.getByText('scv_ref_status_dana', { exact: true }).click();
      const refGrid = ref.getByTestId('scv-reference-grid');
      await refGrid.getByTestId('scv-reference-row').first().waitFor({ timeout: 30_000 });
      const value = "O'Brien \\ 1";
      const entry = refGrid.getByTestId('scv-reference-entry');
      await entry.getByLabel('Baru kode', { exact: true }).fill('zuji');
      await entry.getByLabel('Baru deskripsi', { exact: true }).fill(value);
      await entry.getByRole('button', { name: 'Tambah' }).click();
      await alertSays(page, 'Data berhasil ditambahkan!', assert);
      const id = scalar(`SELECT id FROM ${refs} WHERE kode = 'zuji'`);
      assert(scalar(`SELECT HEX(deskripsi) FROM ${refs} WHERE id = ${Number(id)}`) === hex(value), 'the added value differs byte for byte');

      // The grid read again after the insert: the new row edited, its key left as read.
      let line = 0;
      for (const until = Date.now() + 30_000; !line && Date.now() < until; ) {
        const kodes = await refGrid.getByTestId('scv-reference-row').evaluateAll((rows) => rows.map((r) => r.querySelector('input[aria-label^="kode "]')?.value ?? null));
        line = kodes.indexOf('zuji') + 1;
        if (!line) await new Promise((r) => setTimeout(r, 200));
      }
      assert(line > 0, 'the added row is not in the grid');
      await refGrid.getByLabel(`deskripsi ${line}`, { exact: true }).fill("O'Brien 2");
      await refGrid.getByLabel(`kode ${line}`, { exact: true }).fill('zuji2');
      await ref.getByRole('button', { name: 'Simpan', exact: true }).click();
      await alertSays(page, 'Data referensi berhasil disimpan!', assert);
      const after = scalar(`SELECT CONCAT(kode, ' ', HEX(deskripsi)) FROM ${refs} WHERE id = ${Number(id)}`);
      assert(after === `zuji2 ${hex("O'Brien 2")}`, `the edited row by its id is stored as ${after}`);
      await page.screenshot({ path: path.join(out, 'scv-setup-reference.png') });
    } finally {
      if (rates) mariadb(`DELETE FROM ${rates} WHERE periode_awal = '2031-01-01'`);
      if (refs) mariadb(`DELETE FROM ${refs} WHERE kode IN ('zuji', 'zuji2')`);
      await signOut(page, ctx.base(), token);
      await context.close();
    }
  });
}
