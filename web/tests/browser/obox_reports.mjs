// The OBOX report screens against the real server and the demo bank, signed in as ADMIN: the
// list shows the register's OBOX rows, a report for 15 December 2025 is created from it and
// opens on its fortnight, the calculation runs its twelve forms on the real workers (and shows
// the server's own "Kendala" when a core table is missing), and the archive the page saves holds
// what the server's generate endpoint gives.
//
// The forms' working tables are made from the templates the schema patch puts in the bank's
// database; when an earlier check has not run the patch, this one does, through its endpoint.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { apiCall as api, mariadb, signIn } from './common.mjs';
import { alertSays } from './lapbul_screens.mjs';

const PERIODE = '20251215';
const PREFIX = `${PERIODE}_0`;
const HEADING = 'Pelaporan OBOX BPR — 2 Desember 2025 – 15 Desember 2025';
const STEPS = ['cr006', 'cr007', 'cr008', 'cr009', 'op001', 'op002', 'op003', 'lq003', 'lq004', 'lq005', 'lq006', 'updateData'];
const BADGE = { done: 'Selesai', error: 'Kendala', stopped: 'Stop' };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const main = () => `\`${process.env.ROVALT_BROWSER_MAIN_DB}\``;
const scalar = (sql) => mariadb(sql).trim();
const oboxRows = () =>
  mariadb(`SELECT nama_laporan FROM ${main()}.status_pelaporan WHERE kode_laporan='OBOX' ORDER BY periode DESC`)
    .split('\n')
    .filter(Boolean);

async function ensureTemplates(base, token, assert) {
  const has = () => scalar(`SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='${process.env.ROVALT_BROWSER_MAIN_DB}' AND TABLE_NAME='obx_cr_006'`) === '1';
  if (has()) return;
  const r = await api(base, token, 'POST', '/patch-aplikasi');
  assert(r.status === 200, `the schema patch answered ${r.status}: ${JSON.stringify(r.body).slice(0, 300)}`);
  assert(has(), 'the schema patch left no OBOX templates');
}

/** Polls `probe` until it gives a truthy value or `ms` pass. */
async function until(probe, ms, what) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(200)) {
    const v = await probe();
    if (v) return v;
  }
  throw new Error(`timed out waiting for ${what}`);
}

const zipEntries = (file) => spawnSync('unzip', ['-Z1', file], { encoding: 'utf8' }).stdout.trim().split('\n').filter(Boolean).sort();

export function registerOboxReportTests(test, ctx) {
  const { assert, out } = ctx;
  let token = '';

  /** Runs every form from the open report screen; the start order and the final dialog. */
  async function runAll(page) {
    await page.getByRole('button', { name: 'Hitung Data' }).click();
    const dialog = page.getByRole('dialog').filter({ has: page.getByTestId('obox-proses-hitung') });
    await dialog.waitFor();
    const starts = [];
    const onRequest = (r) => {
      const m = /\/api\/obox\/hitung\/([^/]+)\/hitung\?/.exec(r.url());
      if (m && r.method() === 'POST') starts.push(m[1]);
    };
    page.on('request', onRequest);
    await dialog.getByRole('button', { name: /Mulai Hitung OBOX/ }).click();
    const ask = page.getByRole('alertdialog').filter({ hasText: 'Mulai Proses Hitung OBOX?' });
    await ask.getByRole('button', { name: 'Ya, Mulai' }).click();
    const end = page.getByRole('alertdialog').filter({ hasText: /Perhitungan (OBOX Selesai!|Selesai dengan Kendala|Dihentikan)/ });
    await end.waitFor({ timeout: 300_000 });
    page.off('request', onRequest);
    const badges = {};
    for (const k of STEPS) badges[k] = ((await dialog.getByTestId(`obox-step-badge-${k}`).textContent()) ?? '').trim();
    return { dialog, end, starts, badges, title: (await end.textContent()) ?? '' };
  }

  test('obox reports: the list shows the OBOX rows; creating 15 December 2025 opens its fortnight', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    token = await signIn(page, ctx.base());
    await ensureTemplates(ctx.base(), token, assert);
    // A report of another day, so the list has a row before the one the screen creates.
    const made = await api(ctx.base(), token, 'POST', '/obox/create-laporan', { kode_laporan: 'OBOX', tahun: '2025', bulan: '12', tanggal: '01', jenis_pelaporan: '0', nomor_surat: null });
    assert(made.body?.responseCode === '00' || /sudah ada/i.test(made.body?.responseMessage ?? ''), `creating 20251201: ${JSON.stringify(made.body)}`);

    await page.goto(`${ctx.base()}/#/app/obox/proses`);
    await page.getByText('Daftar Pelaporan OBOX').first().waitFor();
    const cards = page.getByTestId('obox-report-list').getByTestId('report-list-card');
    const expected = oboxRows();
    await until(async () => (await cards.count()) === Math.min(9, expected.length), 10_000, `${expected.length} cards`);
    for (const name of expected.slice(0, 9)) assert((await cards.filter({ hasText: name }).count()) === 1, `no card of ${name}`);
    await page.screenshot({ path: path.join(out, 'obox-list.png') });

    await page.getByRole('button', { name: /Buat Laporan Baru/ }).click();
    const create = page.getByRole('dialog').filter({ hasText: '🗓️ Buat Laporan Baru' });
    await create.getByLabel('Periode (Tanggal):').fill('2025-12-15');
    await create.getByRole('button', { name: 'Buat', exact: true }).click();
    await alertSays(page, '✅ Berhasil!', assert);
    await page.getByTestId('obox-heading').getByText(HEADING, { exact: true }).waitFor();
    const row = scalar(`SELECT CONCAT_WS('|', prefix_table, jenis_pelaporan, status_lapor) FROM ${main()}.status_pelaporan WHERE kode_laporan='OBOX' AND periode='${PERIODE}'`);
    assert(row === `${PREFIX}|0|Draft`, `the register row reads ${row}`);
    await page.screenshot({ path: path.join(out, 'obox-preview.png') });
  });

  test('obox reports: "Hitung Data" runs the twelve forms in order to "Perhitungan OBOX Selesai!"', async () => {
    const page = ctx.page();
    await page.getByTestId('obox-preview').waitFor();
    const run = await runAll(page);
    assert(JSON.stringify(run.starts) === JSON.stringify(STEPS), `started ${JSON.stringify(run.starts)}`);
    const log = (await page.getByTestId('obox-hitung-log').textContent()) ?? '';
    assert(STEPS.every((k) => run.badges[k] === 'Selesai'), `badges ${JSON.stringify(run.badges)}; log ${log.slice(-1500)}`);
    assert(run.title.includes('Perhitungan OBOX Selesai!'), `the run ended "${run.title}"`);
    await page.screenshot({ path: path.join(out, 'obox-hitung-done.png') });
    await run.end.getByRole('button', { name: 'Tutup & Refresh' }).click();
    await run.dialog.waitFor({ state: 'detached' });
  });

  test('obox reports: without the core table abatrans OP002 is "Kendala" and the run ends with Kendala', async () => {
    const page = ctx.page();
    const db = process.env.ROVALT_BROWSER_MAIN_DB;
    mariadb(`RENAME TABLE \`${db}\`.abatrans TO \`${db}\`.abatrans_hidden_by_obox_check`);
    try {
      const run = await runAll(page);
      assert(run.badges.op002 === 'Kendala', `OP002 shows ${run.badges.op002}`);
      assert(run.title.includes('Perhitungan Selesai dengan Kendala'), `the run ended "${run.title}"`);
      // Every badge is what the server's own progress says of that form.
      for (const k of STEPS) {
        const p = (await api(ctx.base(), token, 'GET', `/obox/hitung/${k}/progress`)).body;
        assert(run.badges[k] === BADGE[p?.status], `${k} shows ${run.badges[k]}, the server says ${p?.status}`);
      }
      const failed = STEPS.filter((k) => run.badges[k] === 'Kendala').length;
      assert(run.title.includes(`terdapat ${failed} form`), `the dialog does not count ${failed} forms: ${run.title}`);
      await page.screenshot({ path: path.join(out, 'obox-hitung-kendala.png') });
      await run.end.getByRole('button', { name: 'Tutup & Refresh' }).click();
      await run.dialog.waitFor({ state: 'detached' });
    } finally {
      mariadb(`RENAME TABLE \`${db}\`.abatrans_hidden_by_obox_check TO \`${db}\`.abatrans`);
    }
  });

  test('obox reports: "Generate ZIP" saves OBOX_20251215.zip holding the generate endpoint\'s entries', async () => {
    const page = ctx.page();
    await page.getByRole('button', { name: 'Generate File Kirim' }).click();
    const gen = page.getByTestId('obox-generate');
    await gen.getByText('Klik tombol Generate untuk membuat dan mengunduh file laporan OBOX (.zip).').waitFor();
    const download = page.waitForEvent('download', { timeout: 120_000 });
    await page.getByRole('dialog').filter({ has: gen }).getByRole('button', { name: 'Generate ZIP' }).click();
    const file = await download;
    assert(file.suggestedFilename() === 'OBOX_20251215.zip', `saved as ${file.suggestedFilename()}`);
    const saved = path.join(out, 'OBOX_20251215.zip');
    await file.saveAs(saved);
    await page.getByRole('alertdialog').getByText('Laporan Berhasil Dibuat').waitFor();
    await gen.getByText('Berkas laporan selesai diunduh ✅').waitFor();
    await page.screenshot({ path: path.join(out, 'obox-generate-done.png') });
    await alertSays(page, 'Berkas pelaporan (OBOX_20251215.zip) berhasil dikemas', assert);

    const res = await fetch(`${ctx.base()}/api/obox/generate-txt-folder`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ periode: PERIODE, prefixTable: PREFIX, jenisLaporan: '0', noSurat: '', kodeSurat: '' }),
    });
    assert(res.ok, `the direct generate answered ${res.status}`);
    const direct = path.join(out, 'obox-direct.zip');
    fs.writeFileSync(direct, Buffer.from(await res.arrayBuffer()));
    const a = zipEntries(saved);
    const b = zipEntries(direct);
    assert(a.length > 0 && JSON.stringify(a) === JSON.stringify(b), `the page's entries ${JSON.stringify(a)} differ from ${JSON.stringify(b)}`);
    await page.getByRole('dialog').filter({ has: gen }).getByRole('button', { name: 'Tutup', exact: true }).click();
  });
}
