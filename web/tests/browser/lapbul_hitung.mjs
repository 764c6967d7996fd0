// The LAPBUL calculation window against the real server and the demo bank: report 202512_0 is
// created through the API (or taken as an earlier check left it) and filled by the demo
// generator, a stand-in for the report toolbar on the test-only page (tests/browser/harness)
// opens the window with "Hitung", and a few keys run on the real calculation engine. A key's
// outcome is whatever the server's own progress says at the end (forms not built yet end
// "error" there); the window must show exactly that. A held lock on Form 01 keeps a key running
// for the stop; "Update Data" runs the pipeline alone.
//
// Needs ROVALT_BROWSER_HARNESS_DIR (the built test page), ROVALT_BROWSER_PASSWORD_FILE, the demo
// bank the suite runs on and the demo generator (ROVALT_DEMO_BANK_BIN, else beside the
// executable as the build lays it out). Registered after the LAPBUL screen checks, which create
// the same report from the list.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { apiCall as api, mariadb, signIn, signOut } from './common.mjs';

const PERIODE = '202512';
const PREFIX = '202512_0';
const REPORT = { periode: PERIODE, prefixTable: PREFIX };
// A few keys of every kind: ledger forms, a placeholder, a form not built yet, a form run
// through another's calculator, and the pipeline last.
const RUN = ['01', '03', '05', '09_1', 'updateData'];
// How the dialog's log names each key: the form's display code and name, as the form's tab reads.
const TITLES = {
  '01': '0100 — Laporan Posisi Keuangan',
  '011': '0101 — Rekening Administratif',
  '03': '0300 — Daftar Kas dalam Valuta Asing',
  '05': '0500 — Daftar Penempatan pada Bank Lain',
  '09_1': '0901 — Rincian Aset Lainnya - Lain-lain',
  updateData: 'Update Data — Update Data Internal & Sinkronisasi',
};
const BADGE = { done: ' Done', error: ' Gagal', stopped: 'Stop' };
const FINAL = ['done', 'error', 'stopped'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));




const progressOf = async (base, token, key) => (await api(base, token, 'GET', `/lapbul/hitung/${key}/progress`)).body;
const reportTable = (form) => `\`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`${PREFIX}_lbi_2018_${form}\``;

function demoBankBin() {
  if (process.env.ROVALT_DEMO_BANK_BIN) return process.env.ROVALT_DEMO_BANK_BIN;
  return path.join(path.dirname(path.dirname(process.env.ROVALT_BIN)), 'tools', 'demo-bank', 'demo-bank');
}

/** Report 202512_0 in the register with filled detail forms; an earlier check's fill is kept. */
export async function ensureFilledReport(base, token, assert) {
  const r = await api(base, token, 'POST', '/lapbul/create-laporan', { tahun: '2025', bulan: '12', jenis_pelaporan: '0' });
  const exists = typeof r.body?.responseMessage === 'string' && /sudah ada/.test(r.body.responseMessage);
  assert(r.body?.responseCode === '00' || exists, `creating the report failed: ${JSON.stringify(r.body)}`);
  let rows = 0;
  try {
    rows = Number(mariadb(`SELECT COUNT(*) FROM ${reportTable('06')}`).trim());
  } catch {
    rows = 0;
  }
  if (rows > 0) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-fill-'));
  try {
    const e = process.env;
    const out = spawnSync(
      demoBankBin(),
      ['--fill-lapbul', PREFIX, '--main-db', e.ROVALT_BROWSER_MAIN_DB, '--sys-db', e.ROVALT_BROWSER_SYS_DB,
        '--host', e.ROVALT_TEST_DB_HOST, '--port', e.ROVALT_TEST_DB_PORT, '--user', e.ROVALT_TEST_DB_USER, '--password', e.ROVALT_TEST_DB_PASSWORD],
      { cwd: dir, encoding: 'utf8', timeout: 600_000 },
    );
    assert(out.status === 0, `filling ${PREFIX} failed: ${out.stderr || out.error}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

/** Opens the stand-in toolbar of the report and the window through its "Hitung" button. */
export async function openDialog(page, ctx, token) {
  await page.goto(`${ctx.harness()}/index.html?api=${encodeURIComponent(`${ctx.base()}/api`)}`);
  await page.waitForFunction(() => typeof window.openLapbulHitung === 'function');
  await page.evaluate(([t, r]) => window.openLapbulHitung(t, r), [token, REPORT]);
  await page.getByRole('button', { name: 'Hitung', exact: true }).click();
  const dialog = page.getByRole('dialog').filter({ hasText: 'ROVALT COMPUTE ENGINE' });
  await dialog.waitFor();
  return dialog;
}

/** Leaves exactly `keys` ticked. */
async function choose(dialog, keys) {
  await dialog.getByRole('button', { name: 'Kosongkan' }).click();
  for (const k of keys) await dialog.getByTestId(`lapbul-key-${k}`).getByRole('checkbox').check();
}

export async function confirmStart(page, dialog, count) {
  await dialog.getByRole('button', { name: `Mulai Perhitungan (${count} Form)` }).click();
  const ask = page.getByRole('alertdialog');
  await ask.getByText('Mulai Perhitungan?').waitFor();
  await ask.getByRole('button', { name: 'Ya, Mulai Hitung' }).click();
  await dialog.getByRole('button', { name: 'Batalkan Perhitungan' }).waitFor();
}

const badgeText = async (dialog, key) => (await dialog.getByTestId(`lapbul-badge-${key}`).textContent()) ?? '';

/** A session that holds a write lock on the report's Form 01 until it is killed. */
async function holdForm01(assert) {
  const mark = `lapbul_hitung_lock_${process.pid}_${Date.now()}`;
  const e = process.env;
  const proc = spawn(
    'mariadb',
    ['--protocol=tcp', '-h', e.ROVALT_TEST_DB_HOST, '-P', e.ROVALT_TEST_DB_PORT, '-u', e.ROVALT_TEST_DB_USER, '-N', '-B',
      '-e', `LOCK TABLES ${reportTable('01')} WRITE; SELECT SLEEP(600) AS ${mark};`],
    { env: { ...e, MYSQL_PWD: e.ROVALT_TEST_DB_PASSWORD }, stdio: 'ignore' },
  );
  const find = () => mariadb(`SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE '%${mark}%' AND INFO NOT LIKE '%PROCESSLIST%'`).trim();
  let id = '';
  for (const until = Date.now() + 30_000; !id && Date.now() < until; ) {
    id = find();
    if (!id) await sleep(100);
  }
  assert(id, 'the lock on Form 01 was not taken');
  return {
    release: () => {
      try {
        mariadb(`KILL ${Number(id)}`);
      } catch {
        // already gone
      }
      proc.kill();
    },
  };
}

export function registerLapbulHitungTests(test, ctx) {
  test('LAPBUL: the calculation window of 202512_0 lists its 30 keys, runs a few on the real engine and shows the states the server answers', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    try {
      await page.setViewportSize({ width: 1366, height: 868 });
      token = await signIn(page, base);
      await ensureFilledReport(base, token, assert);
      const dialog = await openDialog(page, ctx, token);
      for (const text of ['Proses Hitung', 'Periode: 202512', 'Prefix: 202512_0', 'Daftar Form (30/30)', 'Semua (30)', 'Keuangan (6)', 'Kredit (5)', 'Dana (8)', 'Lainnya (11)', 'Siap untuk memulai perhitungan data...', 'Menunggu perintah eksekusi...', 'STANDBY']) {
        assert(await dialog.getByText(text, { exact: true }).isVisible(), `"${text}" is not shown`);
      }
      assert(await dialog.getByRole('button', { name: 'Mulai Perhitungan (30 Form)' }).isEnabled(), 'the start button is not offered for 30 keys');
      assert((await dialog.getByRole('checkbox', { checked: true }).count()) === 30, 'not all 30 keys are ticked');
      await dialog.getByRole('tab', { name: 'Kredit (5)' }).click();
      assert((await dialog.getByTestId(/^lapbul-key-/).count()) === 5, 'the Kredit filter does not show 5 keys');
      await dialog.getByRole('tab', { name: 'Semua (30)' }).click();
      await page.screenshot({ path: path.join(out, 'lapbul-hitung-open.png') });

      await choose(dialog, RUN);
      await dialog.getByText(`Daftar Form (${RUN.length}/30)`, { exact: true }).waitFor();
      const sent = [];
      const onRequest = (req) => req.url().includes('/lapbul/hitung/') && sent.push({ url: new URL(req.url()), method: req.method(), headers: req.headers() });
      page.on('request', onRequest);
      await confirmStart(page, dialog, RUN.length);
      assert(await dialog.getByText('STREAMING', { exact: true }).isVisible(), 'the log is not streaming during the run');
      // The progress shows while the keys run.
      await dialog.getByTestId('lapbul-hitung-status').getByText(/^Memproses \d{4} — /).waitFor({ timeout: 30_000 });
      await dialog.getByTestId('lapbul-key-01').scrollIntoViewIfNeeded();
      await page.screenshot({ path: path.join(out, 'lapbul-hitung-running.png') });
      const box = page.getByRole('alertdialog').getByText(/^(Perhitungan Lapbul Selesai!|Perhitungan Selesai dengan Kendala|Perhitungan Dihentikan)$/);
      await box.waitFor({ timeout: 300_000 });
      page.off('request', onRequest);

      // The server's own end state of each key, which the window must show.
      const server = {};
      for (const key of RUN) server[key] = await progressOf(base, token, key);
      for (const key of RUN) {
        assert(FINAL.includes(server[key].status), `${key} ended ${JSON.stringify(server[key])}`);
        const shown = await badgeText(dialog, key);
        assert(shown === BADGE[server[key].status], `${key}: badge ${JSON.stringify(shown)}, server ${server[key].status} ${server[key].message}`);
      }
      const failed = RUN.filter((k) => server[k].status === 'error').length;
      const stopped = RUN.filter((k) => server[k].status === 'stopped').length;
      const done = RUN.filter((k) => server[k].status === 'done').length;
      // Failures are told first, then stops, then full success.
      const [expectStatus, expectTitle] =
        failed > 0
          ? [`Proses selesai dengan ${failed} form mengalami kendala.`, 'Perhitungan Selesai dengan Kendala']
          : stopped > 0
            ? [`Proses selesai, ${stopped} form dihentikan.`, 'Perhitungan Dihentikan']
            : [`Seluruh ${RUN.length} form berhasil dihitung dengan tuntas.`, 'Perhitungan Lapbul Selesai!'];
      const status = await dialog.getByTestId('lapbul-hitung-status').textContent();
      assert(status === expectStatus, `status line "${status}", expected "${expectStatus}"`);
      assert((await box.textContent()) === expectTitle, `the outcome is "${await box.textContent()}", expected "${expectTitle}"`);
      assert((await dialog.getByTestId('lapbul-figure-Kendala').textContent()) === `Kendala${failed} form`, 'Kendala does not count the failed keys');
      assert((await dialog.getByTestId('lapbul-figure-Progres').textContent()) === `Progres100% (${done}/${RUN.length})`, 'Progres does not read 100% with the done keys');

      const starts = sent.filter((s) => s.url.pathname.endsWith('/hitung'));
      assert(JSON.stringify(starts.map((s) => s.url.pathname.split('/').at(-2))) === JSON.stringify(RUN), `starts ${starts.map((s) => s.url.pathname)}`);
      for (const s of starts) {
        assert(s.method === 'POST' && s.headers['x-silent'] === 'true', `start ${s.method} ${JSON.stringify(s.headers)}`);
        assert(s.url.searchParams.get('periode') === PERIODE && s.url.searchParams.get('prefixTable') === PREFIX, `start ${s.url}`);
      }
      for (const p of sent.filter((s) => s.url.pathname.endsWith('/progress'))) assert(p.headers['x-silent'] === 'true', 'progress without X-Silent');
      await page.screenshot({ path: path.join(out, 'lapbul-hitung-done.png') });

      await page.evaluate(() => {
        window.__copiedLog = null;
        Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (t) => { window.__copiedLog = t; } }, configurable: true });
      });
      // The outcome box covers the window until it is closed, and closing it closes the window:
      // the button is pressed underneath it.
      await dialog.getByRole('button', { name: 'Salin' }).evaluate((b) => b.click());
      await page.waitForFunction(() => window.__copiedLog !== null);
      const copied = (await page.evaluate(() => window.__copiedLog)).split('\n');
      assert(copied[0] === '=== ROVALT LOG PERHITUNGAN LAPBUL ===' && copied[1] === 'Periode: 202512 | Database Prefix: 202512_0' && copied[2] === '', `copied log starts ${JSON.stringify(copied.slice(0, 3))}`);
      const lines = copied.slice(3);
      assert(lines.every((l) => /^\[\d{2}\.\d{2}\.\d{2}\] \[[^\]]+\] /.test(l)), `a copied line is malformed: ${lines.find((l) => !/^\[\d{2}\.\d{2}\.\d{2}\] /.test(l))}`);
      const times = lines.map((l) => l.slice(1, 9));
      assert(JSON.stringify(times) === JSON.stringify([...times].sort()), 'the copied log is not ordered by its time');
      for (const key of RUN) {
        assert(lines.some((l) => l.includes(`[${TITLES[key]}] 🚀 Memulai proses kalkulasi...`)), `the log lacks the start of ${key}`);
        // A key that failed on the server shows the server's own reason.
        if (server[key].status === 'error') assert(lines.some((l) => l.endsWith(`[${TITLES[key]}] ${server[key].message}`)), `the log lacks ${key}'s "${server[key].message}"`);
      }
      await dialog.getByRole('button', { name: 'Tersalin' }).waitFor();

      await page.getByRole('alertdialog').getByRole('button', { name: 'Tutup & Refresh' }).click();
      await page.getByTestId('lapbul-host-reloads').getByText('dialog', { exact: true }).waitFor();
      assert((await page.getByRole('dialog').count()) === 0, 'the window stayed open after "Tutup & Refresh"');
    } finally {
      await signOut(page, base, token);
    }
  });

  test('LAPBUL: a form that ends at once is read as its start is answered, the server holds that read until the end, and the next form starts on its answer', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert } = ctx;
    const KEYS = ['03', '05', '09_1'];
    let token = '';
    // Every calculation request and answer, in the order the page saw them.
    const events = [];
    const keyOf = (url) => url.pathname.split('/').at(-2);
    const onRequest = (req) => {
      const url = new URL(req.url());
      if (!url.pathname.includes('/lapbul/hitung/')) return;
      const kind = url.pathname.endsWith('/progress') ? 'read' : url.pathname.endsWith('/hitung') ? 'start' : 'other';
      events.push({ at: 'request', kind, key: keyOf(url), wait: url.searchParams.get('wait') });
    };
    const answers = [];
    const onResponse = (res) => {
      const url = new URL(res.url());
      if (!url.pathname.includes('/lapbul/hitung/')) return;
      const ev = { at: 'answer', kind: url.pathname.endsWith('/progress') ? 'read' : 'start', key: keyOf(url), status: null };
      events.push(ev);
      if (ev.kind === 'read') answers.push(res.json().then((b) => (ev.status = b.status)).catch(() => {}));
    };
    try {
      token = await signIn(page, base);
      await ensureFilledReport(base, token, assert);
      const dialog = await openDialog(page, ctx, token);
      await choose(dialog, KEYS);
      page.on('request', onRequest);
      page.on('response', onResponse);
      await confirmStart(page, dialog, KEYS.length);
      await page.getByRole('alertdialog').getByText(/^(Perhitungan Lapbul Selesai!|Perhitungan Selesai dengan Kendala)$/).waitFor({ timeout: 120_000 });
      page.off('request', onRequest);
      page.off('response', onResponse);
      await Promise.all(answers);
      const trace = JSON.stringify(events);
      let endedOnFirstRead = 0;
      for (const [i, key] of KEYS.entries()) {
        const mine = events.filter((e) => e.key === key);
        // The first read goes out right after the start's answer and asks the server to hold it.
        assert(mine[0]?.kind === 'start' && mine[0].at === 'request' && mine[1]?.kind === 'start' && mine[1].at === 'answer', `${key} did not start first: ${trace}`);
        const startAnswer = events.indexOf(mine[1]);
        const next = events[startAnswer + 1];
        assert(next?.kind === 'read' && next.at === 'request' && next.key === key && Number(next.wait) > 0, `${key}: after the start's answer came ${JSON.stringify(next)}: ${trace}`);
        const reads = mine.filter((e) => e.kind === 'read' && e.at === 'answer');
        const last = reads.at(-1);
        assert(last && FINAL.includes(last.status) && reads.slice(0, -1).every((r) => !FINAL.includes(r.status)), `${key}'s reads answered ${JSON.stringify(reads.map((r) => r.status))}`);
        if (reads.length === 1) endedOnFirstRead++;
        // The next form starts on the final answer, with no read or pause of this one between.
        if (i + 1 < KEYS.length) {
          const after = events[events.indexOf(last) + 1];
          assert(after?.kind === 'start' && after.at === 'request' && after.key === KEYS[i + 1], `after ${key}'s end came ${JSON.stringify(after)}: ${trace}`);
        }
        const server = await progressOf(base, token, key);
        assert((await badgeText(dialog, key)) === BADGE[server.status], `${key}: badge ${await badgeText(dialog, key)}, server ${server.status}`);
      }
      // These forms take milliseconds on the server: their end comes back on the held first read.
      assert(endedOnFirstRead >= 1, `no form ended on its first read: ${trace}`);
      await page.getByRole('alertdialog').getByRole('button', { name: 'Tutup & Refresh' }).click();
      await page.getByTestId('lapbul-host-reloads').getByText('dialog', { exact: true }).waitFor();
    } finally {
      page.off('request', onRequest);
      page.off('response', onResponse);
      await signOut(page, base, token);
    }
  });

  test('LAPBUL: with Form 01 held, the stop marks the key "Stop" and ends "Proses dihentikan oleh pengguna."; "Update Data" runs the pipeline alone', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    let lock = null;
    try {
      token = await signIn(page, base);
      await ensureFilledReport(base, token, assert);
      lock = await holdForm01(assert);
      const dialog = await openDialog(page, ctx, token);
      await choose(dialog, ['01', '011']);
      const stops = [];
      const onRequest = (req) => req.url().includes('/lapbul/hitung/') && req.url().endsWith('/stop') && stops.push(new URL(req.url()).pathname);
      page.on('request', onRequest);
      await confirmStart(page, dialog, 2);
      await dialog.getByTestId('lapbul-badge-01').getByText('Hitung').waitFor();
      // The server has the job under way (it waits on the lock) before the stop.
      for (const until = Date.now() + 30_000; (await progressOf(base, token, '01')).status !== 'processing' && Date.now() < until; ) await sleep(200);
      assert((await progressOf(base, token, '01')).status === 'processing', 'Form 01 is not processing on the server');
      await dialog.getByRole('button', { name: 'Batalkan Perhitungan' }).click();
      const ask = page.getByRole('alertdialog');
      await ask.getByText('Hentikan Proses?').waitFor();
      await ask.getByRole('button', { name: 'Ya, Hentikan' }).click();
      await dialog.getByTestId('lapbul-hitung-status').getByText('Proses dihentikan oleh pengguna.', { exact: true }).waitFor({ timeout: 30_000 });
      page.off('request', onRequest);
      assert((await badgeText(dialog, '01')) === 'Stop', `01 shows ${JSON.stringify(await badgeText(dialog, '01'))}`);
      assert((await badgeText(dialog, '011')) === '', 'Form 01_1 ran after the stop');
      assert(JSON.stringify(stops) === JSON.stringify(['/api/lapbul/hitung/01/stop']), `stops sent ${JSON.stringify(stops)}`);
      assert((await progressOf(base, token, '01')).status === 'stopped', 'the server does not read 01 as stopped');
      assert(await dialog.getByText('Dihentikan oleh pengguna', { exact: true }).isVisible(), 'the stop is not in the log');
      assert((await page.getByRole('alertdialog').count()) === 0, 'a stopped run showed an outcome box');
      await page.screenshot({ path: path.join(out, 'lapbul-hitung-stopped.png') });
      lock.release();
      lock = null;
      await dialog.getByRole('button', { name: 'Tutup', exact: true }).click();
      await page.getByTestId('lapbul-host-reloads').getByText('dialog', { exact: true }).waitFor();

      // The pipeline alone, from the toolbar.
      // The pipeline may end at once (it is not built yet): its progress answers are held until the
      // running button has been looked at, so that state is seen for sure.
      let release = () => {};
      const held = new Promise((r) => (release = r));
      const progressRoute = '**/api/lapbul/hitung/updateData/progress*';
      await page.route(progressRoute, async (route) => {
        await held;
        // A request still held when the route is taken away goes on by itself.
        await route.continue().catch(() => {});
      });
      const update = page.getByRole('button', { name: 'Update Data', exact: true });
      try {
        await update.click();
        await page.getByRole('button', { name: 'Proses Update...' }).waitFor();
        assert(await page.getByRole('button', { name: 'Proses Update...' }).isDisabled(), '"Proses Update..." is not disabled');
        await page.screenshot({ path: path.join(out, 'lapbul-update-data-running.png') });
      } finally {
        release();
        await page.unroute(progressRoute, { behavior: 'ignoreErrors' });
      }
      await update.waitFor({ timeout: 300_000 });
      await page.getByTestId('lapbul-host-reloads').getByText('dialog,update', { exact: true }).waitFor();
      assert((await page.getByTestId('lapbul-update-progress').count()) === 0, 'the bar stayed after the pipeline ended');
      const end = await progressOf(base, token, 'updateData');
      assert(FINAL.includes(end.status), `the pipeline ended ${JSON.stringify(end)}`);
    } finally {
      lock?.release();
      await signOut(page, base, token);
    }
  });
}
