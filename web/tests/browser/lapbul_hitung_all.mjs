// The LAPBUL calculation window running every one of its 30 keys on report 202512_0 against the
// real server and the demo bank: the keys start in the window's order, "updateData" last; a key
// the engine cannot compute yet (its server message says "belum tersedia") ends " Gagal" and is
// the only kind that fails, and the run ends telling how many keys had trouble (or that all 30
// were computed). Registered after the calculation window's own checks, whose filled report it
// reuses.
import path from 'node:path';
import { signIn, signOut } from './common.mjs';
import { confirmStart, ensureFilledReport, openDialog } from './lapbul_hitung.mjs';

const BADGE = { done: ' Done', error: ' Gagal', stopped: 'Stop' };

async function progressOf(base, token, key) {
  const res = await fetch(`${base}/api/lapbul/hitung/${key}/progress`, { headers: { Authorization: `Bearer ${token}` } });
  return res.json();
}

/** The keys whose start the page sends, in order, until `page.off('request', onRequest)`. */
function watchStarts(page) {
  const starts = [];
  const onRequest = (req) => {
    const url = new URL(req.url());
    if (req.method() === 'POST' && /\/api\/lapbul\/hitung\/[^/]+\/hitung$/.test(url.pathname)) starts.push(url.pathname.split('/').at(-2));
  };
  page.on('request', onRequest);
  return { starts, onRequest };
}

export function registerLapbulHitungAllTests(test, ctx) {
  test('LAPBUL: "Ya, Mulai Hitung" runs all 30 keys of 202512_0 in order, "updateData" last; only the keys not built show " Gagal" and the run ends telling how many', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    try {
      await page.setViewportSize({ width: 1366, height: 868 });
      token = await signIn(page, base);
      await ensureFilledReport(base, token, assert);
      const dialog = await openDialog(page, ctx, token);
      const keys = await dialog.getByTestId(/^lapbul-key-/).evaluateAll((els) => els.map((e) => e.getAttribute('data-testid').slice('lapbul-key-'.length)));
      assert(keys.length === 30 && keys.at(-1) === 'updateData', `the window lists ${JSON.stringify(keys)}`);
      assert(await dialog.getByText('Daftar Form (30/30)', { exact: true }).isVisible(), '"Daftar Form (30/30)" is not shown');

      const { starts, onRequest } = watchStarts(page);
      await confirmStart(page, dialog, 30);
      const box = page.getByRole('alertdialog').getByText(/^(Perhitungan Lapbul Selesai!|Perhitungan Selesai dengan Kendala|Perhitungan Dihentikan)$/);
      await box.waitFor({ timeout: 900_000 });
      page.off('request', onRequest);
      assert(JSON.stringify(starts) === JSON.stringify(keys), `the keys started ${JSON.stringify(starts)}`);

      // Each key shows the server's own end state.
      const server = {};
      for (const key of keys) server[key] = await progressOf(base, token, key);
      for (const key of keys) {
        const shown = (await dialog.getByTestId(`lapbul-badge-${key}`).textContent()) ?? '';
        assert(shown === BADGE[server[key].status], `${key}: badge ${JSON.stringify(shown)}, server ${server[key].status} ${server[key].message}`);
      }
      const notBuilt = keys.filter((k) => /belum tersedia/.test(server[k].message ?? ''));
      const failed = keys.filter((k) => server[k].status === 'error');
      // Only the keys not built fail on the demo bank; every other key, the pipeline included, ends done.
      assert(JSON.stringify(failed) === JSON.stringify(notBuilt), `failed ${JSON.stringify(failed.map((k) => `${k}: ${server[k].message}`))}, not built ${JSON.stringify(notBuilt)}`);
      assert(server.updateData.status === 'done', `updateData ended ${JSON.stringify(server.updateData)}`);
      const [expectStatus, expectTitle] =
        failed.length > 0
          ? [`Proses selesai dengan ${failed.length} form mengalami kendala.`, 'Perhitungan Selesai dengan Kendala']
          : ['Seluruh 30 form berhasil dihitung dengan tuntas.', 'Perhitungan Lapbul Selesai!'];
      const status = await dialog.getByTestId('lapbul-hitung-status').textContent();
      assert(status === expectStatus, `status line "${status}", expected "${expectStatus}"`);
      assert((await box.textContent()) === expectTitle, `the outcome is "${await box.textContent()}", expected "${expectTitle}"`);
      assert((await dialog.getByTestId('lapbul-figure-Kendala').textContent()) === `Kendala${failed.length} form`, 'Kendala does not count the failed keys');
      console.log(`    ${failed.length} of 30 keys not built${notBuilt.length ? `: ${notBuilt.join(', ')}` : ''}`);
      await page.screenshot({ path: path.join(out, 'lapbul-hitung-all-done.png') });

      await page.getByRole('alertdialog').getByRole('button', { name: 'Tutup & Refresh' }).click();
      await page.getByTestId('lapbul-host-reloads').getByText('dialog', { exact: true }).waitFor();
    } finally {
      await signOut(page, base, token);
    }
  });

  test('LAPBUL: the "Kredit" chip runs its 5 forms only; every log line shows WIB time, in the order it happened; the buttons stay on screen at 1024×700', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    try {
      await page.setViewportSize({ width: 1366, height: 768 });
      token = await signIn(page, base);
      await ensureFilledReport(base, token, assert);
      const dialog = await openDialog(page, ctx, token);
      await dialog.getByRole('tab', { name: 'Kredit (5)' }).click();
      assert(await dialog.getByText('Daftar Form (5/5)', { exact: true }).isVisible(), 'the chip does not count its own forms');
      const { starts, onRequest } = watchStarts(page);
      const t0 = Date.now();
      await confirmStart(page, dialog, 5);
      const box = page.getByRole('alertdialog').getByText(/^(Perhitungan Lapbul Selesai!|Perhitungan Selesai dengan Kendala|Perhitungan Dihentikan)$/);
      await box.waitFor({ timeout: 300_000 });
      page.off('request', onRequest);
      assert(JSON.stringify(starts) === JSON.stringify(['06', '061', '07', '15', '19']), `the Kredit chip started ${JSON.stringify(starts)}`);
      console.log(`    5 Kredit forms in ${Date.now() - t0} ms`);

      // The page's clock runs in UTC here; the lines must read WIB (UTC+7) and never go back.
      const wib = (ms) => new Date(ms + 7 * 3600_000).toISOString().slice(11, 19).replace(/:/g, '.');
      const times = await dialog.getByTestId('lapbul-hitung-log-line').evaluateAll((els) => els.map((e) => e.textContent.slice(0, 8)));
      const from = wib(t0 - 2000);
      const to = wib(Date.now() + 2000);
      assert(times.length >= 10, `the log has ${times.length} lines`);
      const inWindow = (t) => (from <= to ? t >= from && t <= to : t >= from || t <= to);
      const outside = times.filter((t) => !inWindow(t));
      assert(outside.length === 0, `log times outside ${from}–${to} WIB: ${JSON.stringify(outside)}`);
      const back = times.findIndex((t, i) => i > 0 && t < times[i - 1] && from <= to);
      assert(back < 0, `the log goes back in time at line ${back}: ${JSON.stringify(times)}`);
      await page.getByRole('alertdialog').getByRole('button', { name: 'Tutup & Refresh' }).click();

      for (const [w, h] of [[1366, 768], [1024, 700]]) {
        await page.setViewportSize({ width: w, height: h });
        const again = await openDialog(page, ctx, token);
        const button = again.getByRole('button', { name: /^Mulai Perhitungan/ });
        const r = await button.boundingBox();
        assert(r && r.y >= 0 && r.y + r.height <= h, `at ${w}×${h} the start button is at ${JSON.stringify(r)}`);
        if (w === 1366) {
          await page.screenshot({ path: path.join(out, 'lapbul-hitung-1366x768.png') });
          await page.evaluate(() => document.documentElement.classList.add('dark'));
          await page.screenshot({ path: path.join(out, 'lapbul-hitung-1366x768-dark.png') });
          await page.evaluate(() => document.documentElement.classList.remove('dark'));
        }
        await again.getByRole('button', { name: 'Tutup', exact: true }).click();
      }
      await page.setViewportSize({ width: 1366, height: 868 });
    } finally {
      await signOut(page, base, token);
    }
  });
}
