// The soundness-rating risk tab, formula dialog and creation dialog against the real server,
// signed in as ADMIN: the risk tab opened from the address, a net level chosen by hand shown on
// the pillar's chip and kept by the save, the automatic scoring's outcome, the formula search,
// and a correction started from the list carrying its kind and letter into the new report.
import path from 'node:path';
import { mariadb, signIn, signOut } from './common.mjs';

const PERIODE = '20251231';
const scalar = (sql) => mariadb(sql).trim();
const table = () => `\`${process.env.ROVALT_BROWSER_MAIN_DB}\`.\`tks_laporan\``;

export function registerTksRiskTests(test, ctx) {
  const { assert, out } = ctx;

  test('TKS: risk tab levels and automatic scoring, formula dialog, correction started from the list', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base());
    try {
      await run(page);
    } finally {
      mariadb(`DELETE FROM ${table()} WHERE periode IN ('${PERIODE}', '20250630')`);
      await signOut(page, ctx.base(), token);
    }
  });

  async function run(page) {
    mariadb(`DELETE FROM ${table()} WHERE periode IN ('${PERIODE}', '20250630')`);
    await page.goto(`${ctx.base()}/#/app/tks?periode=${PERIODE}&tab=risk`);
    await page.locator('[data-testid="tks-detail"][data-loading="false"]').waitFor({ timeout: 30_000 });
    const risk = page.getByTestId('tks-risk');
    const summary = risk.getByTestId('tks-risk-summary');
    await summary.getByText('Rekapitulasi Profil Risiko BPR (Form 0000)').waitFor({ timeout: 30_000 });
    await summary.getByRole('button', { name: 'Buka Pilar' }).nth(5).waitFor({ timeout: 30_000 });
    assert((await summary.getByRole('button', { name: 'Buka Pilar' }).count()) === 6, 'the summary lists six pillars');
    await page.screenshot({ path: path.join(out, 'tks-risk-summary.png') });

    // A level chosen by hand shows on the chip at once and survives the save's calculation.
    await summary.getByRole('button', { name: 'Buka Pilar' }).first().click();
    const pillar = risk.getByTestId('tks-pillar-1');
    await pillar.getByText('Pilar 1 dari 6').waitFor();
    await pillar.getByLabel('Netto:', { exact: true }).selectOption({ label: 'High (5)' });
    await risk.getByTestId('tks-pillar-chip-1').filter({ hasText: /^P5$/ }).waitFor();

    const card = pillar.getByTestId('tks-risk-ind-1211');
    await card.getByRole('button', { name: 'Kriteria' }).click();
    await card.getByText('Panduan Ambang Batas & Kriteria Penilaian SEOJK:').waitFor();
    await card.getByRole('button', { name: /^P4 / }).click();
    await card.getByText('P4 - Mod to High (> 60.00% - 70.00%)').waitFor();

    // The automatic scoring either applies the work paper's ratios or says why it could not.
    await risk.getByRole('button', { name: 'Hitung Otomatis Rasio Profil Risiko' }).click();
    const notice = risk.getByTestId('tks-risk-notice');
    await notice.waitFor({ timeout: 60_000 });
    const said = await notice.innerText();
    assert(/^(Sukses mengkalkulasi dan menerapkan 8 indikator rasio kuantitatif dari Lapbul & Kertas Kerja!|Gagal menarik data Lapbul: )/.test(said), `scoring notice: ${said}`);
    if (said.startsWith('Sukses')) {
      const note = await card.getByPlaceholder('Penjelasan / catatan pendukung penilaian indikator...').inputValue();
      assert(/^Kalkulasi Lapbul: Aset Produktif \/ Total Aset -?\d+\.\d{2}% \(P[1-5]\)$/.test(note), `1211 note: ${note}`);
    }
    await page.screenshot({ path: path.join(out, 'tks-risk-pillar.png') });

    await page.getByRole('button', { name: 'Simpan Penilaian' }).click();
    await page.getByTestId('tks-notice').filter({ hasText: `Penilaian TKS periode ${PERIODE} berhasil disimpan!` }).waitFor({ timeout: 30_000 });
    const stored = JSON.parse(scalar(`SELECT raw_data_json FROM ${table()} WHERE periode = '${PERIODE}'`));
    const p1 = (stored.riskPillars ?? []).find((p) => p.pillarNum === 1);
    assert(p1?.tingkatRisikoNetto === 5, `stored net level of pillar 1: ${p1?.tingkatRisikoNetto}`);
    await risk.getByTestId('tks-pillar-chip-1').filter({ hasText: /^P5$/ }).waitFor();

    // The formula dictionary: search, no match, and the search kept when opened again.
    await page.getByTestId('tks-header-card').getByRole('button', { name: 'Formula Rasio' }).click();
    const dialog = page.getByTestId('tks-rasio-modal');
    await page.getByText('Formula & Standar Hitung Rasio Keuangan OJK').waitFor();
    const search = dialog.getByPlaceholder('Cari nama rasio, kode, atau rumus (contoh: KPMM, NPL, BOPO)...');
    await search.fill('npl');
    const items = dialog.getByTestId('tks-rasio-item');
    await items.first().waitFor({ timeout: 10_000 });
    for (const text of await items.allInnerTexts()) assert(/npl/i.test(text), `listed without NPL: ${text.slice(0, 80)}`);
    await page.screenshot({ path: path.join(out, 'tks-rasio-modal.png') });
    await dialog.getByRole('button', { name: 'Kepatuhan' }).click();
    await search.fill('zzz-tidak-ada');
    await dialog.getByText('Tidak ditemukan rasio yang cocok dengan kata kunci "zzz-tidak-ada"').waitFor();
    await page.getByRole('button', { name: 'Tutup Panduan' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByTestId('tks-header-card').getByRole('button', { name: 'Formula Rasio' }).click();
    assert((await search.inputValue()) === 'zzz-tidak-ada', 'the search was not kept');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    // A correction started from the list opens with its kind and letter; nothing is stored.
    await page.getByRole('button', { name: 'Daftar Laporan' }).click();
    await page.getByRole('button', { name: 'Buat / Proses Laporan Baru' }).click();
    await page.getByLabel('Tahun Pelaporan').selectOption('2025');
    await page.getByLabel('Jenis Pelaporan').selectOption('1');
    await page.getByLabel('Nomor Surat Pengantar Koreksi').fill('007/DIR/BPR/2025');
    await page.getByRole('button', { name: 'Mulai Proses Laporan', exact: true }).click();
    await page.waitForFunction(() => location.hash.includes('periode=20250630'), null, { timeout: 30_000 });
    await page.locator('[data-testid="tks-detail"][data-loading="false"]').waitFor({ timeout: 30_000 });
    await page.getByTestId('tks-header-card').getByText('Koreksi (No: 007/DIR/BPR/2025)').waitFor({ timeout: 30_000 });
    assert(scalar(`SELECT COUNT(*) FROM ${table()} WHERE periode = '20250630'`) === '0', 'starting a report stored it');
    await page.screenshot({ path: path.join(out, 'tks-koreksi.png') });
  }
}
