// The soundness-rating page against the real server, signed in as ADMIN: a report for the second
// semester of 2025 is started from the empty list, pulled from LAPBUL, scored, saved, read back
// by SQL and after a reload, and deleted from its card.
import path from 'node:path';
import { mariadb, signIn, signOut } from './common.mjs';

const PERIODE = '20251231';
const scalar = (sql) => mariadb(sql).trim();
const table = () => `\`${process.env.ROVALT_BROWSER_MAIN_DB}\`.\`tks_laporan\``;

async function noticeSays(page, text) {
  await page.getByTestId('tks-notice').filter({ hasText: text }).waitFor({ timeout: 30_000 });
}

export function registerTksScreenTests(test, ctx) {
  const { assert, out } = ctx;

  test('TKS: start 2025 Semester 2, pull from LAPBUL, score P0101, save, reload, delete', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base());
    try {
      await run(page, token);
    } finally {
      await signOut(page, ctx.base(), token);
    }
  });

  async function run(page, token) {
    mariadb(`DELETE FROM ${table()} WHERE periode = '${PERIODE}'`);
    await page.goto(`${ctx.base()}/#/app/tks`);
    await page.getByText('Belum Ada Riwayat Laporan TKS').waitFor({ timeout: 30_000 });
    await page.screenshot({ path: path.join(out, 'tks-list-empty.png') });

    await page.getByRole('button', { name: 'Mulai Proses Laporan Pertama' }).click();
    await page.getByLabel('Tahun Pelaporan').selectOption('2025');
    await page.getByRole('button', { name: /Semester 2/ }).click();
    // The report's read is held until the loading state has been seen: it shows at once.
    let release = () => {};
    const held = new Promise((r) => (release = r));
    const route = `**/api/tks/laporan/${PERIODE}*`;
    await page.route(route, async (r) => {
      await held;
      await r.continue();
    });
    await page.getByRole('button', { name: 'Mulai Proses Laporan', exact: true }).click();
    await page.waitForFunction((p) => location.hash.includes(`periode=${p}&tab=kertas_kerja`), PERIODE, { timeout: 30_000 });
    await page.getByTestId('tks-loading').filter({ hasText: `Memuat data laporan periode ${PERIODE}...` }).waitFor();
    await page.screenshot({ path: path.join(out, 'tks-loading.png') });
    release();
    const card = page.getByTestId('tks-header-card');
    await page.locator('[data-testid="tks-detail"][data-loading="false"]').waitFor({ timeout: 30_000 });
    await page.unroute(route);
    // What opening a report waits for, each read timed on its own.
    const timings = [];
    for (const p of ['/api/tks/meta', '/api/tks/rasio-formula', `/api/tks/laporan/${PERIODE}`]) {
      const t0 = Date.now();
      const res = await fetch(`${ctx.base()}${p}`, { headers: { Authorization: `Bearer ${token}` } });
      await res.text();
      timings.push(`${p} ${Date.now() - t0} ms`);
    }
    console.log(`    TKS reads on opening: ${timings.join(', ')}`);
    // Nothing is assessed yet: no default rating is shown as one.
    for (const id of ['gcg', 'risk']) {
      const tile = card.getByTestId(`tks-tile-${id}`);
      assert((await tile.textContent()).includes('Belum dinilai'), `the ${id} tile reads ${await tile.textContent()}`);
    }
    assert(!(await card.textContent()).includes('Sangat Baik'), 'a fresh report shows "Sangat Baik"');
    await page.screenshot({ path: path.join(out, 'tks-unassessed.png') });
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await page.screenshot({ path: path.join(out, 'tks-unassessed-dark.png') });
    await page.evaluate(() => document.documentElement.classList.remove('dark'));
    // The header takes the loaded report's values right after the load ends: wait for them.
    let shown = '';
    for (const end = Date.now() + 30_000; Date.now() < end; await page.waitForTimeout(100)) {
      shown = await card.getByLabel('Periode').inputValue();
      if (shown === PERIODE) break;
    }
    assert(shown === PERIODE, `the header holds the period "${shown}"`);
    assert(scalar(`SELECT COUNT(*) FROM ${table()} WHERE periode = '${PERIODE}'`) === '0', 'opening stored a report');

    // The pull notifies whatever the server answered and, on success, shows the answered figures.
    const replied = page.waitForResponse((r) => r.url().endsWith('/api/tks/tarik-lapbul'));
    await card.getByRole('button', { name: 'Tarik Lapbul' }).click();
    const reply = await (await replied).json();
    await noticeSays(page, reply.message);
    if (reply.success) {
      const rp = (v) => `Rp ${Math.trunc(v).toLocaleString('id-ID')}`;
      await card.getByText(rp(reply.data.header.totalAset), { exact: false }).first().waitFor();
      await card.getByText(`Bobot ${reply.data.header.bobotBpr}`).waitFor();
    }
    await page.screenshot({ path: path.join(out, 'tks-pulled.png') });

    await page.getByRole('tab', { name: 'Tata Kelola (GCG - 11 Faktor)' }).click();
    await page.waitForFunction(() => location.hash.includes('tab=gcg'));
    const p0101 = page.getByTestId('tks-ind-P0101');
    await p0101.getByTitle('3 - Cukup').click();
    await p0101.getByText('Peringkat 3 (Cukup Baik)').waitFor();
    await page.getByRole('button', { name: 'Simpan Penilaian' }).click();
    await noticeSays(page, `Penilaian TKS periode ${PERIODE} berhasil disimpan!`);
    const stored = JSON.parse(scalar(`SELECT raw_data_json FROM ${table()} WHERE periode = '${PERIODE}'`));
    const f1 = (stored.gcgFactors ?? stored.GcgFactors ?? []).find((f) => f.factorNum === 1);
    assert(f1?.scores?.P0101?.skor === 3, `stored P0101: ${JSON.stringify(f1?.scores?.P0101)}`);
    await page.screenshot({ path: path.join(out, 'tks-gcg-saved.png') });

    await page.getByRole('tab', { name: 'Transparansi (TKTPS - Form A)' }).click();
    const tr = page.getByTestId('tks-transparansi');
    // A successful pull from LAPBUL may already have filled the form; the new row comes last.
    const addRow = tr.getByRole('button', { name: 'Tambah Baris Data' });
    await addRow.waitFor();
    const before = await tr.locator('tbody tr').count();
    if (before === 0) await tr.getByText('Belum ada baris data untuk form A0110.').waitFor();
    await addRow.click();
    await tr.locator('tbody tr').nth(before).locator('input').first().fill('Uji Direksi');
    const pulled = page.waitForResponse((r) => r.url().includes('lapbul-sync/pejabat'));
    await tr.getByRole('button', { name: 'Tarik dari Lapbul Form 002/003' }).click();
    await pulled;
    await tr.getByTestId('tks-transparansi-notice').waitFor({ timeout: 30_000 });
    const pullNote = await tr.getByTestId('tks-transparansi-notice').innerText();
    assert(/^(Sukses menyinkronkan \d+ Direksi & \d+ Dewan Komisaris dari Lapbul Form 002\/003\.|Tidak ada data pejabat|Gagal menyinkronkan data dari Lapbul: )/.test(pullNote), `pull notice: ${pullNote}`);
    await page.screenshot({ path: path.join(out, 'tks-transparansi.png') });
    await page.getByRole('button', { name: 'Simpan Penilaian' }).click();
    await noticeSays(page, `Penilaian TKS periode ${PERIODE} berhasil disimpan!`);
    const direksi = JSON.parse(scalar(`SELECT raw_data_json FROM ${table()} WHERE periode = '${PERIODE}'`)).transparansi?.A0110 ?? [];
    if (!pullNote.startsWith('Sukses')) assert(direksi.some((d) => d.nama === 'Uji Direksi'), `stored A0110: ${JSON.stringify(direksi)}`);
    await page.getByRole('tab', { name: 'Tata Kelola (GCG - 11 Faktor)' }).click();

    await page.reload();
    await page.locator('[data-testid="tks-detail"][data-loading="false"]').waitFor({ timeout: 30_000 });
    await page.getByTestId('tks-ind-P0101').getByTitle('3 - Cukup').and(page.locator('[aria-pressed="true"]')).waitFor({ timeout: 30_000 });

    await page.getByRole('button', { name: 'Daftar Laporan' }).click();
    const listed = page.getByTestId('tks-card');
    await listed.getByText('2025 Semester 2 (Posisi Desember)').waitFor({ timeout: 30_000 });
    await page.screenshot({ path: path.join(out, 'tks-list.png') });
    await listed.getByTitle('Hapus riwayat laporan').click();
    await page.getByText(`Apakah Anda yakin ingin menghapus data penilaian periode ${PERIODE}? Tindakan ini tidak dapat dibatalkan.`).waitFor();
    await page.getByRole('button', { name: 'Hapus Laporan' }).click();
    await noticeSays(page, `Laporan periode ${PERIODE} berhasil dihapus`);
    await page.getByText('Belum Ada Riwayat Laporan TKS').waitFor({ timeout: 30_000 });
    assert(scalar(`SELECT COUNT(*) FROM ${table()} WHERE periode = '${PERIODE}'`) === '0', 'the report is still stored');
  }
}
