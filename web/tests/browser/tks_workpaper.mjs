// The ratio work paper against the real server on the demo bank, signed in as ADMIN: the
// work-paper tab of the rating page loads its period; the monthly page's mapping dialog lists
// the 31 positions, saves a cash prefix and fills from the core; December 2025 loads 202512; a
// component amount previews its ATMR and "Simpan" stores the paper.
import path from 'node:path';
import { mariadb, signIn, signOut } from './common.mjs';

const scalar = (sql) => mariadb(sql).trim();
const mainTable = (t) => `\`${process.env.ROVALT_BROWSER_MAIN_DB}\`.\`${t}\``;

async function messageSays(scope, text) {
  await scope.getByTestId('rasio-message').filter({ hasText: text }).waitFor({ timeout: 60_000 });
}

const isGet = (periode) => (r) => r.request().method() === 'GET' && r.url().includes(`/api/tks/rasio-workpaper?periode=${periode}`);

export function registerTksWorkpaperTests(test, ctx) {
  const { assert, out } = ctx;

  test('TKS work paper: rating tab, mapping dialog and core fill, December 2025, ATMR preview, save', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1440, height: 900 });
    const token = await signIn(page, ctx.base());
    try {
      await run(page);
    } finally {
      // Put the seeded prefix back for later checks; the table may not exist when an early step failed.
      try {
        mariadb(`UPDATE ${mainTable('tks_mapping_pos')} SET prefix_kode_perk = '101' WHERE pos_key = 'KAS'`);
      } catch {
        // nothing to restore
      }
      await signOut(page, ctx.base(), token);
    }
  });

  async function run(page) {
    mariadb(`DELETE FROM ${mainTable('tks_laporan')} WHERE periode IN ('20251231', '202512')`);

    // The rating page's default tab is the work paper of the header's period. The load stores
    // nothing; a paper without component amounts is filled from LAPBUL at once, and that fill
    // stores what it answered.
    const fills = [];
    const onFill = (r) => r.url().endsWith('/api/tks/rasio-workpaper/sync-lapbul') && fills.push(r);
    page.on('response', onFill);
    const tabLoad = page.waitForResponse(isGet('20251231'), { timeout: 60_000 });
    await page.goto(`${ctx.base()}/#/app/tks?periode=20251231&tab=kertas_kerja`);
    await tabLoad;
    const view = page.locator('[data-testid="rasio-workpaper"]:visible');
    await view.getByRole('tab', { name: 'ATMR' }).waitFor();
    await page.locator('[data-testid="rasio-workpaper"][data-loading="false"]:visible').waitFor({ timeout: 60_000 });
    page.off('response', onFill);
    const rows = scalar(`SELECT COUNT(*) FROM ${mainTable('tks_laporan')} WHERE periode = '20251231'`);
    if (fills.length === 0) assert(rows === '0', 'the load stored a paper');
    else {
      const fill = await fills[0].json();
      const row = scalar(`SELECT rasio_workpaper FROM ${mainTable('tks_laporan')} WHERE periode = '20251231'`);
      assert(fill.success !== true || JSON.stringify(JSON.parse(row)) === JSON.stringify(fill.data), 'the stored paper is not the fill\'s');
    }
    await page.screenshot({ path: path.join(out, 'tks-workpaper-tab.png') });

    // The monthly page opens beside the rating page's tab: everything below stays inside it.
    await page.goto(`${ctx.base()}/#/app/tks/rasio`);
    const monthly = page.getByTestId('tks-rasio-bulanan');
    await monthly.getByText('Kertas Kerja Rasio Keuangan (Monitoring Bulanan & ALCO)').waitFor({ timeout: 30_000 });
    const mview = monthly.getByTestId('rasio-workpaper');
    const settled = monthly.locator('[data-testid="rasio-workpaper"][data-loading="false"]');
    await settled.waitFor({ timeout: 60_000 });

    // Mapping dialog: 31 positions, cash first with "101".
    const mappingRead = page.waitForResponse((r) => r.url().endsWith('/api/tks/rasio-workpaper/mapping') && r.request().method() === 'GET');
    await mview.getByRole('button', { name: 'Konfigurasi Mapping Pos Perkiraan GL Core ke Pos TKS' }).click();
    const mapping = await (await mappingRead).json();
    assert(mapping.data?.length === 31, `mapping rows: ${mapping.data?.length}`);
    assert(mapping.data[0].posKey === 'KAS' && mapping.data[0].prefixKodePerk === '101', `first row: ${JSON.stringify(mapping.data[0])}`);
    const dialog = page.getByTestId('tks-mapping-dialog');
    await page.getByText('Total 31 pos perkiraan terkonfigurasi').waitFor();
    assert((await dialog.locator('tbody tr').count()) === 31, 'the dialog lists 31 rows');
    const firstPrefix = dialog.locator('tbody tr').first().getByRole('textbox');
    assert((await firstPrefix.inputValue()) === '101', 'the first prefix reads 101');

    // A cancelled edit is gone at the next opening.
    await firstPrefix.fill('999');
    await page.getByRole('dialog').getByRole('button', { name: 'Batal' }).click();
    await dialog.waitFor({ state: 'detached' });
    await mview.getByRole('button', { name: 'Konfigurasi Mapping Pos Perkiraan GL Core ke Pos TKS' }).click();
    await dialog.locator('tbody tr').first().getByRole('textbox').waitFor();
    assert((await dialog.locator('tbody tr').first().getByRole('textbox').inputValue()) === '101', 'Batal kept the stored prefix');

    await page.getByLabel('Prefix KAS').fill('101;-10199');
    const saved = page.waitForResponse((r) => r.url().endsWith('/api/tks/rasio-workpaper/mapping') && r.request().method() === 'POST');
    const coreFill = page.waitForResponse((r) => r.url().endsWith('/api/tks/rasio-workpaper/sync-core'), { timeout: 120_000 });
    await page.getByRole('button', { name: 'Simpan & Hitung dari Core' }).click();
    const savedReply = await (await saved).json();
    assert(savedReply.message === 'Mapping pos perkiraan GL berhasil diperbarui', `mapping save: ${JSON.stringify(savedReply)}`);
    const core = await (await coreFill).json();
    assert(core.success === true && core.data?.sumberData === 'core', `core fill: ${core.message}`);
    await messageSays(mview, 'Berhasil menghitung Kertas Kerja Rasio TKS langsung dari Core (Snapshot RE / History Gen 2)!');
    await mview.getByTestId('rasio-source').filter({ hasText: 'Core (RE / History)' }).waitFor();
    assert(scalar(`SELECT prefix_kode_perk FROM ${mainTable('tks_mapping_pos')} WHERE pos_key = 'KAS'`) === '101;-10199', 'stored cash prefix');
    // The cash figure is the month-end ledger under 101 less 10199 (the demo chart has no 10199).
    const period = core.data.periode;
    assert(typeof core.data.cashRatio?.kas === 'number', `cash: ${core.data.cashRatio?.kas} for ${period}`);
    await page.screenshot({ path: path.join(out, 'tks-workpaper-core.png') });

    // December 2025 loads 202512.
    const decLoad = page.waitForResponse(isGet('202512'), { timeout: 60_000 });
    await monthly.getByLabel('Bulan').selectOption({ label: 'Desember (Tahunan / Semester II)' });
    await monthly.getByLabel('Tahun').selectOption('2025');
    await decLoad;
    await settled.waitFor({ timeout: 60_000 });

    // A component amount previews its weighted amount at once.
    await mview.getByRole('tab', { name: 'ATMR' }).click();
    // The month's LAPBUL fill may have put an allowance on the row: none, so the net is the nominal.
    await mview.getByLabel('CKPN 012').fill('0');
    await mview.getByLabel('Nominal 012').fill('1000000');
    const weighted = mview.getByTestId('atmr-value-012');
    try {
      await weighted.filter({ hasText: '300.000,00' }).waitFor();
    } catch (e) {
      throw new Error(`row 012 shows ATMR "${await weighted.innerText()}": ${e.message}`);
    }
    await page.screenshot({ path: path.join(out, 'tks-workpaper-atmr.png') });

    // Save: the server computes and stores.
    await mview.getByRole('button', { name: 'Simpan', exact: true }).click();
    await messageSays(mview, 'Kertas kerja rasio berhasil disimpan ke database!');
    const stored = JSON.parse(scalar(`SELECT rasio_workpaper FROM ${mainTable('tks_laporan')} WHERE periode = '202512'`));
    const r012 = stored.atmr.rows.find((r) => r.kode === '012');
    assert(r012?.nominal === 1000000 && r012?.atmr === 300000, `stored row 012: ${JSON.stringify(r012)}`);

    // The other tabs draw from the same paper.
    for (const [tab, id] of [['Rekap Rasio', 'rasio-tab-rekap'], ['KPMM', 'rasio-tab-kpmm'], ['NPL', 'rasio-tab-npl'], ['LDR', 'rasio-tab-ldr'], ['CKPN', 'rasio-tab-ckpn']]) {
      await mview.getByRole('tab', { name: tab, exact: true }).click();
      await mview.getByTestId(id).waitFor();
    }
    await page.screenshot({ path: path.join(out, 'tks-workpaper-saved.png') });
  }
}
