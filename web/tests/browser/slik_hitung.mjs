// The SLIK calculation dialog against the real server and the demo bank: reports 202512 and the
// paid-off range of November 2025 are created through the API, a stand-in for the report screen
// on the test-only page (tests/browser/harness) opens the dialog with "Hitung", and every step
// runs on the real runner. A step's outcome is whatever the server's own progress says at the
// end (steps not built yet end "error" there); the dialog must show exactly that.
//
// Needs ROVALT_BROWSER_HARNESS_DIR (the built test page), ROVALT_BROWSER_PASSWORD_FILE and the
// demo bank the suite runs on.
import path from 'node:path';
import { apiCall as api, signIn, signOut } from './common.mjs';

const STEPS = [
  ['TablePrep', 'Persiapan Data Kredit', 'Persiapan Tabel & Rekening Kredit Pelaporan'],
  ['UpdateDefault', 'Update Data Default', 'Normalisasi Data Default & Pembersihan String'],
  ['PerhitunganSlik', 'Perhitungan SLIK', 'Kalkulasi Utama & Pemetaan Sandi SLIK OJK'],
  ['UpdateData', 'Update Data', 'Update Data Internal, Relasi & Sinkronisasi'],
];
const BADGE = { done: 'Selesai', error: 'Kendala', stopped: 'Stop' };

async function createReport(base, token, body, assert) {
  const r = await api(base, token, 'POST', '/slik/create-laporan', body);
  // A report left by an earlier check of the same bank is used as it is.
  const exists = typeof r.body?.responseMessage === 'string' && /sudah ada/.test(r.body.responseMessage);
  assert(r.body?.responseCode === '00' || exists, `creating the report failed: ${JSON.stringify(r.body)}`);
}

/** Opens the stand-in report screen of `report` and the dialog through its "Hitung" button. */
async function openDialog(page, ctx, token, report) {
  await page.goto(`${ctx.harness()}/index.html?api=${encodeURIComponent(`${ctx.base()}/api`)}`);
  await page.waitForFunction(() => typeof window.openSlikHitung === 'function');
  await page.evaluate(([t, r]) => window.openSlikHitung(t, r), [token, report]);
  await page.getByRole('button', { name: 'Hitung', exact: true }).click();
  const dialog = page.getByRole('dialog').filter({ hasText: 'Proses Hitung Pelaporan SLIK OJK' });
  await dialog.waitFor();
  return dialog;
}

/** Runs every step from the dialog; the start and progress requests it sent, by step. */
async function runAll(page, dialog, { assert, base, token, timeout }) {
  const sent = [];
  const onRequest = (req) => {
    if (req.url().includes('/slik/hitung/')) sent.push({ url: new URL(req.url()), method: req.method(), headers: req.headers() });
  };
  page.on('request', onRequest);
  await dialog.getByRole('button', { name: 'Mulai Hitung SLIK' }).click();
  const ask = page.getByRole('alertdialog');
  await ask.getByText('Mulai Proses Hitung SLIK?').waitFor();
  await ask.getByRole('button', { name: 'Ya, Mulai' }).click();
  await dialog.getByRole('button', { name: 'Batalkan Proses' }).waitFor();
  await page.getByText(/^(Perhitungan SLIK Selesai!|Perhitungan Selesai dengan Kendala|Perhitungan Dihentikan)$/).waitFor({ timeout });
  page.off('request', onRequest);

  // The server's own end state of each step, which the dialog must show.
  const server = {};
  for (const [key] of STEPS) server[key] = (await api(base, token, 'GET', `/slik/hitung/${key}/progress`)).body;
  for (const [key] of STEPS) {
    assert(['done', 'error'].includes(server[key].status), `${key} ended ${JSON.stringify(server[key])}`);
    const badge = await dialog.getByTestId(`slik-step-badge-${key}`).textContent();
    assert(badge === BADGE[server[key].status], `${key}: badge ${badge}, server ${server[key].status} ${server[key].message}`);
  }
  const failed = STEPS.filter(([key]) => server[key].status === 'error').length;
  const kendala = await dialog.getByTestId('slik-tile-Kendala').locator('p').nth(1).textContent();
  assert(kendala === String(failed), `Kendala shows ${kendala}, the server has ${failed} failed steps`);
  const expectTitle = failed > 0 ? 'Perhitungan Selesai dengan Kendala' : 'Perhitungan SLIK Selesai!';
  assert(await page.getByRole('alertdialog').getByText(expectTitle).isVisible(), `the outcome is not "${expectTitle}"`);
  const starts = sent.filter((s) => s.url.pathname.endsWith('/hitung'));
  assert(
    JSON.stringify(starts.map((s) => s.url.pathname.split('/').at(-2))) === JSON.stringify(STEPS.map(([k]) => k)),
    `starts ${starts.map((s) => s.url.pathname)}`,
  );
  for (const s of starts) {
    assert(s.method === 'POST', `start by ${s.method}`);
    assert(s.headers['x-silent'] === 'true', `start without X-Silent: ${JSON.stringify(s.headers)}`);
    assert(s.url.searchParams.get('hitungDebius') === 'YA', `start without hitungDebius=YA: ${s.url}`);
  }
  for (const p of sent.filter((s) => s.url.pathname.endsWith('/progress'))) assert(p.headers['x-silent'] === 'true', 'progress without X-Silent');
  return { starts, server, failed };
}

export function registerSlikHitungTests(test, ctx) {
  test('the SLIK calculation dialog runs the four steps of report 202512 on the real runner and shows what the server answers', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    try {
      token = await signIn(page, base);
      await createReport(base, token, { tahun: 2025, bulan: 12 }, assert);
      const dialog = await openDialog(page, ctx, token, { periode: '202512', prefixTable: '202512_0' });
      for (const text of ['Periode: 202512', 'Prefix: 202512_0', 'Tahapan Proses (4/4)', 'Siap untuk memulai perhitungan data SLIK...', 'Belum ada log proses...']) {
        assert(await dialog.getByText(text, { exact: true }).isVisible(), `"${text}" is not shown`);
      }
      assert((await page.getByRole('dialog').filter({ hasText: 'Proses Hitung' }).count()) === 1, 'no "Proses Hitung" window');
      assert((await dialog.getByText(/^Lunas:/).count()) === 0, 'a routine report shows a paid-off range');
      for (const [key] of STEPS) assert((await dialog.getByTestId(`slik-step-badge-${key}`).textContent()) === 'Menunggu', `${key} is not waiting`);
      const pressed = async () => {
        const on = [];
        for (const [key] of STEPS) if ((await dialog.getByTestId(`slik-step-${key}`).getAttribute('aria-pressed')) === 'true') on.push(key);
        return on.join(',');
      };
      await dialog.getByRole('button', { name: 'Kosongkan' }).click();
      assert((await pressed()) === 'UpdateData', `Kosongkan left ${await pressed()}`);
      await dialog.getByRole('button', { name: 'Pilih Semua' }).click();
      assert((await pressed()) === STEPS.map(([k]) => k).join(','), `Pilih Semua left ${await pressed()}`);
      await page.screenshot({ path: path.join(out, 'slik-hitung-open.png') });
      const required = (await dialog.getByTestId('slik-step-UpdateData').textContent()) ?? '';
      assert(required.startsWith('Update Data Wajib'), `the required step reads ${JSON.stringify(required)}`);
      // The action row stays on screen: the body scrolls under it.
      for (const [w, h] of [[1024, 700], [1366, 768]]) {
        await page.setViewportSize({ width: w, height: h });
        const r = await dialog.getByRole('button', { name: 'Mulai Hitung SLIK' }).boundingBox();
        assert(r && r.y >= 0 && r.y + r.height <= h, `at ${w}×${h} "Mulai Hitung SLIK" is at ${JSON.stringify(r)}`);
      }
      await page.screenshot({ path: path.join(out, 'slik-hitung-1366x768.png') });
      await page.evaluate(() => document.documentElement.classList.add('dark'));
      await page.screenshot({ path: path.join(out, 'slik-hitung-1366x768-dark.png') });
      await page.evaluate(() => document.documentElement.classList.remove('dark'));

      const t0 = Date.now();
      const { starts, server } = await runAll(page, dialog, { assert, base, token, timeout: 300_000 });
      // The server writes its lines in its own zone; every line reads WIB (UTC+7), in the order it happened.
      const wib = (ms) => new Date(ms + 7 * 3600_000).toISOString().slice(11, 19);
      const from = wib(t0 - 2000);
      const to = wib(Date.now() + 2000);
      const times = await dialog.getByTestId('slik-hitung-log-entry').evaluateAll((els) => els.map((e) => e.textContent.slice(0, 8)));
      assert(times.length >= 8, `the log has ${times.length} lines`);
      if (from <= to) {
        const outside = times.filter((t) => t < from || t > to);
        assert(outside.length === 0, `log times outside ${from}–${to} WIB: ${JSON.stringify(times)}`);
        assert(times.every((t, i) => i === 0 || t >= times[i - 1]), `the log goes back in time: ${JSON.stringify(times)}`);
      }
      await page.setViewportSize({ width: 1366, height: 868 });
      for (const s of starts) {
        assert(s.url.searchParams.get('periode') === '202512' && s.url.searchParams.get('prefixTable') === '202512_0', `start ${s.url}`);
        assert(!s.url.searchParams.has('tglLunasMulai') && !s.url.searchParams.has('tglLunasSelesai'), `a routine start sent dates: ${s.url}`);
      }
      await page.screenshot({ path: path.join(out, 'slik-hitung-202512-done.png') });

      await page.evaluate(() => {
        window.__copiedLog = null;
        Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (t) => { window.__copiedLog = t; } }, configurable: true });
      });
      // The outcome message covers the dialog until it is closed, and closing it closes the dialog:
      // the button is pressed underneath it, as during a run.
      await dialog.getByRole('button', { name: 'Salin Log' }).evaluate((b) => b.click());
      await page.waitForFunction(() => window.__copiedLog !== null);
      const copied = await page.evaluate(() => window.__copiedLog);
      assert(copied.startsWith('[TablePrep - Persiapan Tabel & Rekening Kredit Pelaporan]\n'), `copied log starts ${JSON.stringify(copied.slice(0, 80))}`);
      for (const [key, , title] of STEPS) assert(copied.includes(`[${key} - ${title}]`), `copied log lacks the ${key} block`);
      // A step that failed on the server shows the server's own reason.
      for (const [key] of STEPS) {
        if (server[key].status === 'error') assert(copied.includes(` - ${server[key].message}\n`), `the log lacks ${key}'s "${server[key].message}"`);
      }
      assert(/\n\n\[UpdateDefault - /.test(copied), 'blocks are not separated by a blank line');
      await dialog.getByRole('button', { name: 'Tersalin' }).waitFor();

      await page.getByRole('alertdialog').getByRole('button', { name: 'Tutup & Refresh' }).click();
      await page.getByTestId('slik-host-closed').getByText('next').waitFor();
      assert((await page.getByRole('dialog').count()) === 0, 'the dialog stayed open after "Tutup & Refresh"');
    } finally {
      await signOut(page, base, token);
    }
  });

  test('the SLIK calculation dialog of a paid-off report reads its range from the register and sends it with every start', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    try {
      token = await signIn(page, base);
      await createReport(base, token, { kode_laporan: 'SLIK_LUNAS', tahun: 2025, bulan: 11, tgl_lunas_mulai: '2025-11-01', tgl_lunas_selesai: '2025-11-30' }, assert);
      const lookups = [];
      const onLookup = (r) => r.url().endsWith('/raw-query') && lookups.push(r.postData());
      page.on('request', onLookup);
      // The host hands no dates: the dialog asks the register.
      const dialog = await openDialog(page, ctx, token, { periode: '202511', prefixTable: '20251101_20251130_LUNAS' });
      await dialog.getByText('Lunas: 2025-11-01 s.d 2025-11-30', { exact: true }).waitFor();
      page.off('request', onLookup);
      assert(lookups.length === 1 && lookups[0].includes("prefix_table = '20251101_20251130_LUNAS'"), `register lookups ${JSON.stringify(lookups)}`);
      const { starts } = await runAll(page, dialog, { assert, base, token, timeout: 300_000 });
      for (const s of starts) {
        const q = s.url.searchParams;
        assert(q.get('tglLunasMulai') === '2025-11-01' && q.get('tglLunasSelesai') === '2025-11-30', `a paid-off start without its range: ${s.url}`);
        assert(q.get('prefixTable') === '20251101_20251130_LUNAS' && q.get('periode') === '202511', `start ${s.url}`);
      }
      await page.screenshot({ path: path.join(out, 'slik-hitung-lunas-done.png') });
      await page.getByRole('alertdialog').getByRole('button', { name: 'Tutup & Refresh' }).click();
      await page.getByTestId('slik-host-closed').getByText('next').waitFor();
    } finally {
      await signOut(page, base, token);
    }
  });

  test('a SLIK stop confirmed after the step ended on the server: the step shows "Selesai", the next does not start, no request is left pending', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    // The dialog's held reads of the first step are kept from it (they never arrive), so the step
    // ends on the server while the page still shows it running; reads without a wait go through.
    const [first, second] = STEPS.map(([key]) => key);
    const held = (url) => url.includes(`/slik/hitung/${first}/progress`) && /[?&]wait=/.test(url);
    const holding = (route) => (held(route.request().url()) ? undefined : route.continue());
    const open = new Map();
    const onRequest = (r) => r.url().includes('/api/') && open.set(r, r.url());
    const onEnd = (r) => open.delete(r);
    try {
      token = await signIn(page, base);
      await createReport(base, token, { tahun: 2025, bulan: 12 }, assert);
      const dialog = await openDialog(page, ctx, token, { periode: '202512', prefixTable: '202512_0' });
      await page.route('**/api/slik/hitung/**', holding);
      const starts = [];
      const onStart = (r) => /\/slik\/hitung\/[^/]+\/hitung/.test(r.url()) && starts.push(new URL(r.url()).pathname.split('/').at(-2));
      page.on('request', onStart);
      page.on('request', onRequest);
      page.on('requestfinished', onEnd);
      page.on('requestfailed', onEnd);
      await dialog.getByRole('button', { name: 'Mulai Hitung SLIK' }).click();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Ya, Mulai' }).click();
      await dialog.getByRole('button', { name: 'Batalkan Proses' }).waitFor();
      // The first step ends on the server.
      for (const until = Date.now() + 120_000; ; ) {
        const p = (await api(base, token, 'GET', `/slik/hitung/${first}/progress`)).body;
        if (p?.status === 'done' || p?.status === 'error') break;
        assert(Date.now() < until, `${first} did not end: ${JSON.stringify(p)}`);
        await new Promise((r) => setTimeout(r, 200));
      }
      const ended = (await api(base, token, 'GET', `/slik/hitung/${first}/progress`)).body.status;
      assert((await dialog.getByTestId(`slik-step-badge-${first}`).textContent()) !== BADGE[ended], 'the held read reached the page');
      await dialog.getByRole('button', { name: 'Batalkan Proses' }).click();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Ya, Hentikan' }).click();
      await dialog.getByText('Proses dihentikan oleh pengguna.').first().waitFor({ timeout: 30_000 });
      const badge = await dialog.getByTestId(`slik-step-badge-${first}`).textContent();
      assert(badge === BADGE[ended], `the ended step is badged ${badge}, the server says ${ended}`);
      assert(JSON.stringify(starts) === JSON.stringify([first]), `steps started: ${starts}`);
      assert((await dialog.getByTestId(`slik-step-badge-${second}`).textContent()) === 'Menunggu', `${second} left waiting`);
      assert(await dialog.isVisible(), 'the dialog closed');
      for (const until = Date.now() + 20_000; open.size > 0 && Date.now() < until; ) await new Promise((r) => setTimeout(r, 100));
      assert(open.size === 0, `requests left pending: ${[...open.values()].join(', ')}`);
      await page.screenshot({ path: path.join(out, 'slik-hitung-stop-after-end.png') });
      page.off('request', onStart);
    } finally {
      page.off('request', onRequest);
      page.off('requestfinished', onEnd);
      page.off('requestfailed', onEnd);
      await page.unroute('**/api/slik/hitung/**', holding).catch(() => {});
      await signOut(page, base, token);
    }
  });
}
