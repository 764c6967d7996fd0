// The page's data kit in a real browser against real MariaDB tables, before any report screen
// uses it: the test-only fixture server (tests/datakit_fixture) serves the kit's test page
// (tests/browser/kit) and the fixture routes over two SLIK F01 working tables that this check
// makes in the reporting database from the demo bank's loans at the two month ends, plus rows
// that break anomaly rules 1, 3 and 4. Every count the page shows is checked by SQL of its own.
//
// Needs ROVALT_KIT_FIXTURE_BIN (default: beside ROVALT_BIN's build), ROVALT_BROWSER_KIT_DIR (the
// built kit page), ROVALT_BROWSER_PASSWORD_FILE, the ROVALT_TEST_DB_* account and
// ROVALT_BROWSER_MAIN_DB / ROVALT_BROWSER_SYS_DB.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { adminPassword } from './common.mjs';

const require = createRequire(import.meta.url);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const DEC = '202512_0_slik_f01';
const NOV = '202511_0_slik_f01';

function env(name) {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set`);
  return v;
}

function fixtureBin() {
  if (process.env.ROVALT_KIT_FIXTURE_BIN) return process.env.ROVALT_KIT_FIXTURE_BIN;
  return path.join(path.dirname(path.dirname(env('ROVALT_BIN'))), 'tests', 'datakit_fixture', 'datakit_fixture_server');
}

/** Runs SQL through the mariadb client; rows as arrays of texts (NULL as null). */
export function sql(statement) {
  const r = spawnSync(
    'mariadb',
    ['--protocol=tcp', '-h', env('ROVALT_TEST_DB_HOST'), '-P', env('ROVALT_TEST_DB_PORT'), '-u', env('ROVALT_TEST_DB_USER'), '-N', '-B', '-e', statement],
    { env: { ...process.env, MYSQL_PWD: env('ROVALT_TEST_DB_PASSWORD') }, encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 },
  );
  if (r.status !== 0) throw new Error(`SQL failed: ${(r.stderr || r.error?.message || '').trim()}\n${statement.slice(0, 400)}`);
  return r.stdout
    .split('\n')
    .filter((l) => l !== '')
    .map((l) => l.split('\t').map((c) => (c === 'NULL' ? null : c)));
}
const one = (statement) => sql(statement)[0]?.[0] ?? null;

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

/** The fixture server on a port of its own, from an empty folder with its config.json. */
export class FixtureServer {
  constructor({ mainDb, sysDb, staticDir }) {
    this.mainDb = mainDb;
    this.sysDb = sysDb;
    this.staticDir = staticDir;
  }

  async start() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-kit-'));
    this.port = await freePort();
    this.base = `http://127.0.0.1:${this.port}`;
    const section = (name) => ({ host: env('ROVALT_TEST_DB_HOST'), port: Number(env('ROVALT_TEST_DB_PORT')), name, user: env('ROVALT_TEST_DB_USER'), password: env('ROVALT_TEST_DB_PASSWORD') });
    fs.writeFileSync(
      path.join(this.root, 'config.json'),
      JSON.stringify({ server: { port: this.port, bpr_name: 'PT BPR Uji Peramban' }, database_main: section(this.mainDb), database_sys: section(this.sysDb), database_ckpn: section('') }),
    );
    this.logFile = path.join(this.root, 'fixture.out');
    const log = fs.openSync(this.logFile, 'a');
    this.proc = spawn(fixtureBin(), ['--static', this.staticDir], { cwd: this.root, env: { ...process.env, HOME: this.root }, stdio: ['ignore', log, log] });
    this.exited = new Promise((r) => this.proc.on('exit', r));
    // A suite that dies on the way takes the server with it.
    const proc = this.proc;
    process.once('exit', () => proc.exitCode === null && proc.kill('SIGKILL'));
    for (const until = Date.now() + 60_000; Date.now() < until; ) {
      try {
        const res = await fetch(`${this.base}/api/health`);
        if (res.status < 500) return;
      } catch {
        // not listening yet
      }
      if (this.proc.exitCode !== null) break;
      await sleep(100);
    }
    throw new Error(`the fixture server did not start: ${fs.existsSync(this.logFile) ? fs.readFileSync(this.logFile, 'utf8').slice(-2000) : ''}`);
  }

  async stop() {
    if (this.proc && this.proc.exitCode === null) {
      this.proc.kill('SIGTERM');
      const done = await Promise.race([this.exited.then(() => true), sleep(10_000).then(() => false)]);
      if (!done) this.proc.kill('SIGKILL');
    }
    if (this.root) fs.rmSync(this.root, { recursive: true, force: true });
  }
}

/**
 * Makes `<main>_pelaporan`.`202512_0_slik_f01` and `202511_0_slik_f01` LIKE the demo's slik_f01
 * template, one row per loan realised by the month end with its balance and collectibility of
 * that day, and adds to December three rows breaking anomaly rules 1, 3 and 4.
 */
export function makeSlikFixtures(mainDb) {
  const M = `\`${mainDb}\``;
  const P = `\`${mainDb}_pelaporan\``;
  const has = (table, column) => one(`SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='${mainDb}' AND TABLE_NAME='${table}' AND COLUMN_NAME='${column}'`) === '1';
  // The demo bank keeps a loan's balance under one of two names, as banks' systems do.
  const balance = has('kredit_history', 'baki_debet') ? 'h.baki_debet' : 'h.saldo_bank';
  const kol = "CASE h.kolektibilitas WHEN 'L' THEN '1' WHEN 'DPK' THEN '2' WHEN 'KL' THEN '3' WHEN 'D' THEN '4' WHEN 'M' THEN '5' ELSE h.kolektibilitas END";
  for (const [table, day] of [[DEC, '2025-12-31'], [NOV, '2025-11-30']]) {
    sql(
      `DROP TABLE IF EXISTS ${P}.\`${table}\`; CREATE TABLE ${P}.\`${table}\` LIKE ${M}.slik_f01;
       INSERT INTO ${P}.\`${table}\` (flag_detail, no_rekening, cif, nama_nasabah, kode_kantor_cabang, kode_jenis_kredit,
         tanggal_mulai, tanggal_jatuh_tempo, suku_bunga, plafon, baki_debet, kode_kolektibilitas, tunggakan_pokok,
         tunggakan_bunga, jumlah_hari_tunggakan, keterangan, status_kirim, operasi_data)
       SELECT 'D', k.no_rekening, IFNULL(n.no_cif_slik, n.nasabah_id), n.nama_nasabah, o.sandi_cabang, k.slik_kode_jenis_kredit,
         k.tgl_realisasi, k.tgl_jatuh_tempo, k.suku_bunga_per_tahun, IFNULL(h.plafond, k.plafond), ${balance}, ${kol},
         h.tunggakan_pokok, h.tunggakan_bunga, h.hari_menunggak_pokok, NULL, 1, 'U'
       FROM ${M}.kredit k JOIN ${M}.kredit_history h ON h.no_rekening = k.no_rekening AND h.tanggal = '${day}'
       JOIN ${M}.nasabah n ON n.nasabah_id = k.nasabah_id LEFT JOIN ${M}.app_kode_kantor o ON o.kode_kantor = k.kode_kantor
       WHERE k.tgl_realisasi <= '${day}'`,
    );
  }
  sql(
    `INSERT INTO ${P}.\`${DEC}\` (flag_detail, no_rekening, cif, nama_nasabah, kode_kantor_cabang, tanggal_mulai, tanggal_jatuh_tempo,
       suku_bunga, plafon, baki_debet, kode_kolektibilitas, status_kirim, operasi_data) VALUES
     ('D', 'ANOM-PLAFON', 'CIF-ANOM-1', 'Anomali Plafon', '001', '2025-01-02', '2027-01-02', 12, 10000000, 25000000, '1', 1, 'C'),
     ('D', 'ANOM-BUNGA', 'CIF-ANOM-3', 'Anomali Bunga', '002', '2025-02-03', '2027-02-03', 75, 5000000, 0, '1', 1, 'C'),
     ('D', 'ANOM-TEMPO', 'CIF-ANOM-4', 'Anomali Jatuh Tempo', '001', '2025-06-01', '2025-01-01', 10, 5000000, 0, '1', 1, 'C')`,
  );
}

// Anomaly rules 1–4 as the table reads them (rule 2 on `kode_kolektibilitas`, which the F01
// table holds instead of `kolektibilitas`), in SQL.
const ANOMALY_SQL = `(IFNULL(plafon,0) > 0 AND IFNULL(baki_debet,0) > plafon * 1.001)
  OR (IFNULL(baki_debet,0) > 0 AND (kode_kolektibilitas IS NULL OR TRIM(kode_kolektibilitas) IN ('', '0')))
  OR (suku_bunga IS NOT NULL AND (suku_bunga <= 0 OR suku_bunga > 50))
  OR (tanggal_mulai IS NOT NULL AND tanggal_jatuh_tempo IS NOT NULL AND tanggal_jatuh_tempo < tanggal_mulai)`;

/** Every text a PDF draws, in drawing order: Flate streams inflated, glyph ids read through the fonts' ToUnicode maps. */
export function pdfText(buffer) {
  const bin = buffer.toString('latin1');
  const streams = [];
  const re = /(?<!end)stream\r?\n/g;
  let m;
  while ((m = re.exec(bin))) {
    const start = m.index + m[0].length;
    const end = bin.indexOf('endstream', start);
    if (end < 0) break;
    const raw = Buffer.from(bin.slice(start, end), 'latin1');
    let text;
    try {
      text = zlib.inflateSync(raw).toString('latin1');
    } catch {
      text = raw.toString('latin1');
    }
    streams.push(text);
    re.lastIndex = end;
  }
  const map = new Map();
  for (const s of streams) {
    for (const block of s.matchAll(/beginbfchar([\s\S]*?)endbfchar/g))
      for (const [, g, u] of block[1].matchAll(/<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>/g)) map.set(parseInt(g, 16), String.fromCodePoint(parseInt(u, 16)));
    for (const block of s.matchAll(/beginbfrange([\s\S]*?)endbfrange/g))
      for (const [, a, b, u] of block[1].matchAll(/<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>/g))
        for (let g = parseInt(a, 16), c = parseInt(u, 16); g <= parseInt(b, 16); g++, c++) map.set(g, String.fromCodePoint(c));
  }
  let out = '';
  for (const s of streams) {
    for (const t of s.matchAll(/<([0-9a-fA-F]+)>\s*Tj|\(((?:\\.|[^\\)])*)\)\s*Tj/g)) {
      if (t[1] !== undefined) {
        for (let i = 0; i + 4 <= t[1].length; i += 4) out += map.get(parseInt(t[1].slice(i, i + 4), 16)) ?? '';
      } else out += t[2].replace(/\\(.)/g, '$1');
      out += '\n';
    }
  }
  return out;
}

function readWorkbook(file) {
  const ExcelJS = require('exceljs');
  const wb = new ExcelJS.Workbook();
  return wb.xlsx.readFile(file).then(() => wb);
}

function yyyymmdd(d = new Date()) {
  return `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}${String(d.getDate()).padStart(2, '0')}`;
}

/**
 * Adds the checks to the suite. `ctx`: `browser()` (the suite's chromium), `assert`, `out`
 * (screenshot folder).
 */
export function registerDatakitTests(suiteTest, ctx) {
  const { assert, out } = ctx;
  let failures = 0;
  // A failed check leaves a picture of this check's own page.
  const test = (name, fn) =>
    suiteTest(name, async () => {
      try {
        await fn();
      } catch (err) {
        await s.page?.screenshot({ path: path.join(out, `datakit-failed-${++failures}.png`) }).catch(() => {});
        throw err;
      }
    });
  const s = { server: null, context: null, page: null, ready: false, requests: [] };
  const P = () => `\`${env('ROVALT_BROWSER_MAIN_DB')}_pelaporan\``;

  // Opens a kit screen (full load) signed in as the demo ADMIN; resolves once it rendered.
  async function open(hash) {
    assert(s.ready, 'the data-kit fixture is not set up');
    const page = s.page;
    await page.goto(`${s.server.base}/index.html?load=${Date.now()}#/${hash}`);
    await page.waitForFunction(() => typeof window.kit?.start === 'function');
    await page.evaluate(([u, p]) => window.kit.start(u, p), ['admin', adminPassword()]);
    await page.waitForFunction(() => window.kit.ready || window.kit.error);
    const error = await page.evaluate(() => window.kit.error);
    assert(!error, `the kit screen ${hash} failed: ${error}`);
    return page;
  }

  // The list requests of one table since `from` (the distinct lists left out).
  const listRequests = (table, from = 0) =>
    s.requests.slice(from).filter((u) => new URL(u).pathname === `/api/kit-fixture/${table}`);

  // Waits until no request arrived for `quietMs`.
  async function settle(quietMs = 1200) {
    let n = -1;
    for (const until = Date.now() + 30_000; Date.now() < until; ) {
      if (n === s.requests.length) return;
      n = s.requests.length;
      await sleep(quietMs);
    }
  }

  async function shot(name) {
    await s.page.waitForTimeout(300); // colour transitions end before the picture
    await s.page.screenshot({ path: path.join(out, `datakit-${name}.png`) });
  }

  async function darkShot(name) {
    await s.page.evaluate(() => document.documentElement.classList.add('dark'));
    await shot(`${name}-dark`);
    await s.page.evaluate(() => document.documentElement.classList.remove('dark'));
  }

  test('the data-kit fixture server serves its test page and the F01 fixtures of two month ends', async () => {
    const mainDb = env('ROVALT_BROWSER_MAIN_DB');
    // The reporting database comes with the start-up patch of the first server.
    s.server = new FixtureServer({ mainDb, sysDb: env('ROVALT_BROWSER_SYS_DB'), staticDir: env('ROVALT_BROWSER_KIT_DIR') });
    await s.server.start();
    for (const until = Date.now() + 60_000; ; ) {
      if (one(`SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='${mainDb}_pelaporan'`) === '1') break;
      if (Date.now() > until) throw new Error('the reporting database was not created');
      await sleep(200);
    }
    makeSlikFixtures(mainDb);
    const dec = Number(one(`SELECT COUNT(*) FROM ${P()}.\`${DEC}\``));
    const nov = Number(one(`SELECT COUNT(*) FROM ${P()}.\`${NOV}\``));
    assert(dec > 20 && nov > 20, `the fixtures are too small: ${dec} / ${nov}`);

    // Without a session the fixture routes answer 401, like every report route.
    const anon = await fetch(`${s.server.base}/api/kit-fixture/${DEC}`);
    assert(anon.status === 401, `the fixture answered ${anon.status} without a session`);

    s.context = await ctx.browser().newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID', acceptDownloads: true });
    await s.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: s.server.base });
    s.page = await s.context.newPage();
    // Generous: under the full test command's load the database answers slowly.
    s.page.setDefaultTimeout(60_000);
    s.page.on('request', (r) => {
      if (r.url().includes('/api/kit-fixture/')) s.requests.push(r.url());
    });
    s.ready = true;
  });

  test('server mode: a filter box, the server checklist, a header sort and the reset each ask the fixture once, and the count is SQL\'s', async () => {
    const page = await open(`server?table=${DEC}`);
    await page.getByTestId('data-table').waitFor();
    await settle();

    // ">=100000000" typed into the plafon box: one GET after the last key.
    let from = s.requests.length;
    const box = page.getByRole('textbox', { name: 'Filter plafon', exact: true });
    await box.click();
    let lastKey = 0;
    await Promise.all([
      page.waitForRequest((r) => new URL(r.url()).pathname === `/api/kit-fixture/${DEC}` && r.url().includes('plafon=')),
      box.pressSequentially('>=100000000').then(() => (lastKey = Date.now())),
    ]);
    const waited = Date.now() - lastKey;
    await settle();
    let sent = listRequests(DEC, from);
    assert(sent.length === 1, `the box sent ${sent.length} requests: ${sent.join(' | ')}`);
    // A lower bound only: load can delay the request, never bring it forward.
    assert(waited >= 300, `the request left ${waited} ms after the last key`);
    assert(sent[0].includes('plafon=%3E%3D100000000'), `unexpected encoding: ${sent[0]}`);
    assert(new URL(sent[0]).searchParams.get('page') === '1', `not page 1: ${sent[0]}`);
    const big = one(`SELECT COUNT(*) FROM ${P()}.\`${DEC}\` WHERE plafon >= 100000000`);
    await page.getByTestId('kit-total').filter({ hasText: new RegExp(`^${big} baris di server$`) }).waitFor();

    // The branch code's checklist comes from the server: a GROUP BY's values and counts.
    let release;
    const held = new Promise((r) => (release = r));
    await page.route('**/api/kit-fixture/*/distinct*', async (route) => {
      await held;
      await route.continue();
    });
    await page.getByRole('button', { name: 'Buka Filter Excel untuk kode kantor cabang' }).click();
    const pop = page.getByRole('dialog', { name: 'Filter: kode kantor cabang' });
    await pop.getByText('Memuat semua nilai dari server...').waitFor();
    release();
    const groups = sql(`SELECT kode_kantor_cabang, COUNT(*) FROM ${P()}.\`${DEC}\` GROUP BY kode_kantor_cabang ORDER BY kode_kantor_cabang`);
    for (const [code, count] of groups) {
      const label = code === null || code === '' ? '(Blanks)' : code;
      await pop.locator('label').filter({ hasText: label }).filter({ hasText: `(${count})` }).first().waitFor();
    }
    await page.unroute('**/api/kit-fixture/*/distinct*');
    await shot('server-popover');
    const code = groups.find(([c]) => c)[0];
    from = s.requests.length;
    await pop.locator('div.group').filter({ hasText: code }).getByRole('button', { name: 'Hanya' }).click();
    await Promise.all([page.waitForRequest((r) => r.url().includes('kode_kantor_cabang=')), pop.getByRole('button', { name: 'Terapkan' }).click()]);
    await settle();
    sent = listRequests(DEC, from);
    assert(sent.length === 1 && sent[0].includes(`kode_kantor_cabang=%3D${code}`) && sent[0].includes('plafon=%3E%3D100000000'), `the checklist sent ${sent.join(' | ')}`);
    const both = one(`SELECT COUNT(*) FROM ${P()}.\`${DEC}\` WHERE plafon >= 100000000 AND kode_kantor_cabang = '${code}'`);
    await page.getByTestId('kit-total').filter({ hasText: new RegExp(`^${both} baris di server$`) }).waitFor();

    // A header click sorts on the server.
    from = s.requests.length;
    await Promise.all([page.waitForRequest((r) => r.url().includes('sortBy=')), page.getByTitle('Klik untuk urutkan kolom plafon', { exact: true }).click()]);
    await settle();
    sent = listRequests(DEC, from);
    assert(sent.length === 1 && sent[0].includes('sortBy=plafon&sortDir=asc') && new URL(sent[0]).searchParams.get('page') === '1', `the sort sent ${sent.join(' | ')}`);
    // The first row shown is the smallest limit, as SQL orders it.
    const firstRek = one(`SELECT id FROM ${P()}.\`${DEC}\` WHERE plafon >= 100000000 AND kode_kantor_cabang = '${code}' ORDER BY plafon, id LIMIT 1`);
    await page.waitForFunction((r) => document.querySelector('tbody tr[data-row-id]')?.getAttribute('data-row-id') === `id:${r}`, firstRek);
    await shot('server');
    await darkShot('server');

    // "Reset Filter (2)" sends no filter.
    from = s.requests.length;
    await Promise.all([
      page.waitForRequest((r) => new URL(r.url()).pathname === `/api/kit-fixture/${DEC}`),
      page.getByRole('button', { name: 'Reset Filter (2)' }).click(),
    ]);
    await settle();
    sent = listRequests(DEC, from);
    assert(sent.length >= 1, 'the reset sent nothing');
    const q = new URL(sent.at(-1)).searchParams;
    assert(!q.has('plafon') && !q.has('kode_kantor_cabang'), `the reset still filters: ${sent.at(-1)}`);
    const all = one(`SELECT COUNT(*) FROM ${P()}.\`${DEC}\``);
    await page.getByTestId('kit-total').filter({ hasText: new RegExp(`^${all} baris di server$`) }).waitFor();
  });

  test('client mode: anomalies, the NPL chip, TSV copy and the workbook match the stored rows', async () => {
    const total = Number(one(`SELECT COUNT(*) FROM ${P()}.\`${DEC}\``));
    const anomalies = Number(one(`SELECT COUNT(*) FROM ${P()}.\`${DEC}\` WHERE ${ANOMALY_SQL}`));
    const npl = Number(one(`SELECT COUNT(*) FROM ${P()}.\`${DEC}\` WHERE kode_kolektibilitas IN ('3','4','5')`));
    const page = await open(`client?table=${DEC}`);
    const table = page.getByTestId('data-table');
    await table.getByTestId('table-status').filter({ hasText: `Total ${total} baris` }).waitFor();
    await table.getByRole('button', { name: `${anomalies} Anomali`, exact: true }).waitFor();
    await shot('client');
    await darkShot('client');

    // The rule-1 row marks its balance and its limit.
    const rek = table.getByRole('textbox', { name: 'Filter no rekening', exact: true });
    await rek.fill('ANOM-PLAFON');
    await table.getByTestId('table-status').filter({ hasText: `Menampilkan 1 dari ${total} baris` }).waitFor();
    const marked = await page.evaluate(() => {
      const tableEl = document.querySelector('[data-testid="data-table"] table');
      const heads = [...tableEl.querySelectorAll('thead tr:first-child th')].map((th) => th.textContent.trim().toLowerCase());
      const row = tableEl.querySelector('tbody tr[data-row-id]');
      return [...row.children].map((td, i) => (td.querySelector('[title="Anomali terdeteksi pada nilai ini"]') ? heads[i] : null)).filter(Boolean);
    });
    assert(marked.length === 2 && marked.some((h) => h.includes('baki debet')) && marked.some((h) => h.startsWith('plafon')), `the rule-1 row marks ${JSON.stringify(marked)}`);
    await rek.fill('');

    await table.getByRole('button', { name: /NPL \(Kol 3-5\)/ }).click();
    await table.getByTestId('table-status').filter({ hasText: `Menampilkan ${npl} dari ${total} baris` }).waitFor();
    await table.getByRole('button', { name: /NPL \(Kol 3-5\)/ }).click();
    await table.getByTestId('table-status').filter({ hasText: `Total ${total} baris` }).waitFor();

    // Three selected rows copy as one header line and three TSV lines.
    const boxes = table.getByRole('checkbox', { name: 'Pilih baris' });
    const ids = [];
    for (let i = 0; i < 3; i++) {
      await boxes.nth(i).check();
      ids.push(await table.locator('tbody tr[data-row-id]').nth(i).getAttribute('data-row-id'));
    }
    await table.getByRole('button', { name: 'Salin ke Excel (TSV)' }).click();
    await table.getByText('Tersalin ke Clipboard!').waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    const lines = copied.split('\n');
    assert(lines.length === 4, `the copy holds ${lines.length} lines`);
    const header = lines[0].split('\t');
    // A row's identity is its id.
    const rekAt = header.findIndex((h) => h === 'ID');
    assert(rekAt >= 0 && lines.slice(1).every((l) => l.split('\t').length === header.length), `unexpected TSV header ${lines[0]}`);
    const copiedIds = lines.slice(1).map((l) => `id:${l.split('\t')[rekAt]}`);
    assert(JSON.stringify(copiedIds) === JSON.stringify(ids), `copied ${copiedIds} for the selected ${ids}`);
    await shot('client-selection');
    await table.getByRole('button', { name: 'Tutup' }).first().click();

    // The workbook, with two and with no fraction digits: every balance as stored.
    const stored = new Map(sql(`SELECT no_rekening, baki_debet FROM ${P()}.\`${DEC}\``).map(([r, b]) => [r, b]));
    for (const decimals of [2, 0]) {
      if (decimals === 0) {
        await open(`client?table=${DEC}&decimals=0`);
        await table.getByTestId('table-status').filter({ hasText: `Total ${total} baris` }).waitFor();
      }
      const download = page.waitForEvent('download');
      await table.getByRole('button', { name: 'Export Excel (All Data)' }).click();
      const d = await download;
      assert(d.suggestedFilename() === `Data_Export_${yyyymmdd()}.xlsx`, `the workbook is offered as ${d.suggestedFilename()}`);
      const file = path.join(out, `datakit-export-${decimals}.xlsx`);
      await d.saveAs(file);
      const wb = await readWorkbook(file);
      const ws = wb.getWorksheet('Laporan');
      assert(ws, `no sheet "Laporan" in ${wb.worksheets.map((w) => w.name)}`);
      assert(ws.getRow(1).height === 26, `header height ${ws.getRow(1).height}`);
      const fill = ws.getCell(1, 1).fill;
      assert(fill?.fgColor?.argb === 'FF1E3A8A', `header fill ${JSON.stringify(fill)}`);
      const view = ws.views?.[0] ?? {};
      assert(view.state === 'frozen' && (view.topLeftCell === 'A2' || view.ySplit === 1), `pane ${JSON.stringify(view)}`);
      // The workbook titles the visible keys ("baki_debet" → "Baki Debet").
      const heads = ws.getRow(1).values.slice(1).map((h) => String(h).trim().toLowerCase().replace(/\s+/g, '_'));
      const rekCol = heads.indexOf('no_rekening') + 1;
      const bakiCol = heads.indexOf('baki_debet') + 1;
      assert(rekCol > 0 && bakiCol > 0, `headers ${heads}`);
      let rows = 0;
      ws.eachRow((row, n) => {
        if (n === 1) return;
        rows++;
        const r = String(row.getCell(rekCol).value);
        const v = row.getCell(bakiCol).value;
        const want = stored.get(r);
        const same = want === null ? v === null || v === '' || v === undefined : Number(v) === Number(want);
        if (!same) throw new Error(`baki_debet of ${r} is ${JSON.stringify(v)} in the workbook (decimals ${decimals}), ${want} stored`);
      });
      assert(rows === total, `the workbook holds ${rows} rows of ${total}`);
    }
  });

  test('the print dialog saves an A3 PDF, hands it to the desktop object, prints through a frame without it, and CSV quotes as written', async () => {
    const page = await open(`print?table=${DEC}`);
    const dialog = page.getByRole('dialog').filter({ hasText: 'Cetak Laporan Resmi' });
    await dialog.waitFor();
    await shot('print');
    await darkShot('print');

    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Unduh PDF' }).click();
    const d = await download;
    assert(d.suggestedFilename() === 'F01_202512.pdf', `the PDF is offered as ${d.suggestedFilename()}`);
    const file = path.join(out, 'datakit-F01_202512.pdf');
    await d.saveAs(file);
    const pdf = fs.readFileSync(file);
    const boxes = [...pdf.toString('latin1').matchAll(/\/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\]/g)].map((m) => [Number(m[1]), Number(m[2])]);
    assert(boxes.length > 0 && boxes.every(([w, h]) => Math.abs(w - 1190.55) < 0.01 && Math.abs(h - 841.89) < 0.01), `page sizes ${JSON.stringify(boxes.slice(0, 3))}`);
    const text = pdfText(pdf);
    assert(text.replace(/\n/g, '').includes('Periode: 202512'), `the PDF text lacks the period: ${text.slice(0, 300)}`);

    // The desktop object takes the PDF when it offers PrintPdfDocument.
    await page.evaluate(() => {
      window.rovaltApp = { ...(window.rovaltApp ?? {}), PrintPdfDocument: (title, b64) => { window.__printed = { title, b64 }; return Promise.resolve(''); } };
    });
    await dialog.getByRole('button', { name: 'Cetak ke Printer' }).click();
    await page.waitForFunction(() => window.__printed);
    const printed = await page.evaluate(() => window.__printed);
    assert(printed.title === 'F01_202512', `PrintPdfDocument got the title ${printed.title}`);
    assert(Buffer.from(printed.b64, 'base64').subarray(0, 5).toString() === '%PDF-', 'PrintPdfDocument got no PDF');

    // Without it, and with the open-PDF route unreachable, an invisible frame prints.
    await page.evaluate(() => {
      delete window.rovaltApp.PrintPdfDocument;
      new MutationObserver((records) => {
        for (const r of records)
          for (const n of r.addedNodes)
            if (n instanceof HTMLIFrameElement && n.contentWindow)
              n.contentWindow.print = () => {
                window.__framePrinted = n.contentDocument.body.innerText;
              };
      }).observe(document.body, { childList: true });
    });
    await page.route('**/api/printer/open-pdf', (route) => route.abort());
    await page.waitForFunction(() => !document.querySelector('[data-rovalt-print-frame]'), null, { timeout: 60_000 });
    await dialog.getByRole('button', { name: 'Cetak ke Printer' }).click();
    await page.waitForFunction(() => window.__framePrinted, null, { timeout: 60_000 });
    const framed = await page.evaluate(() => window.__framePrinted);
    assert(framed.includes('202512') && framed.includes('F01'), `the frame printed ${framed.slice(0, 200)}`);
    await page.unroute('**/api/printer/open-pdf');

    const csv = page.waitForEvent('download');
    await page.evaluate(() =>
      window.kit.exportCsv({ fileName: 'kit_csv', columns: [{ key: 'nama', label: 'Nama' }, { key: 'n', label: 'N' }], data: [{ nama: 'PT "Maju", Tbk', n: 1 }] }),
    );
    const c = await csv;
    const csvFile = path.join(out, 'datakit-kit_csv.csv');
    await c.saveAs(csvFile);
    const body = fs.readFileSync(csvFile, 'utf8');
    assert(body === '\uFEFFNama,N\r\n"PT ""Maju"", Tbk",1', `the CSV reads ${JSON.stringify(body)}`);
  });

  test('the batch update posts its exact body, changes just the matching rows, refuses bad input unchanged; the months compare as SQL counts', async () => {
    const T = `${P()}.\`${DEC}\``;
    const code = one(`SELECT kode_kantor_cabang FROM ${T} WHERE kode_kantor_cabang <> '' GROUP BY 1 ORDER BY COUNT(*) LIMIT 1`);
    const matching = sql(`SELECT id FROM ${T} WHERE kode_kantor_cabang = '${code}' ORDER BY id`).map((r) => r[0]);
    const page = await open(`update?table=${DEC}`);
    const dialog = page.getByRole('dialog').filter({ hasText: 'Update Data Massal (Batch Update)' });
    await dialog.waitFor();
    const pick = async (section, search, column, button) => {
      const box = dialog.locator(`section[aria-label="${section}"]`);
      await box.getByRole('combobox').click();
      await page.getByPlaceholder(search).fill(column);
      await page.getByRole('option', { name: column, exact: true }).click();
      await box.getByRole('button', { name: button }).click();
      return box;
    };
    const setBox = await pick('SET', 'Cari nama kolom...', 'keterangan', 'Tambah Kolom');
    await setBox.getByRole('textbox', { name: 'keterangan', exact: true }).fill('DIPERIKSA');
    const whereBox = await pick('WHERE', 'Cari kolom syarat...', 'kode_kantor_cabang', 'Tambah Syarat');
    await whereBox.getByRole('textbox', { name: 'kode_kantor_cabang', exact: true }).fill(code);
    await shot('update');
    await darkShot('update');

    const posted = page.waitForRequest((r) => r.url().endsWith('/api/kit-fixture/raw-update') && r.method() === 'POST');
    await dialog.getByRole('button', { name: 'Eksekusi Update' }).click();
    const body = (await posted).postData();
    const want = JSON.stringify({ table: DEC, set: { keterangan: 'DIPERIKSA' }, where: { kode_kantor_cabang: code }, db: 'pelaporan' });
    assert(body === want, `posted ${body}`);
    await page.getByText('Data berhasil diupdate.').waitFor();
    const changed = sql(`SELECT id FROM ${T} WHERE keterangan = 'DIPERIKSA' ORDER BY id`).map((r) => r[0]);
    assert(JSON.stringify(changed) === JSON.stringify(matching), `changed ${changed.length} rows, ${matching.length} match`);
    assert((await page.evaluate(() => window.kit.refreshed)) === 1, 'the caller was not asked to reload');
    await page.getByRole('alertdialog').getByRole('button', { name: 'Mengerti', exact: true }).click();

    // Without a condition, "Batal" sends nothing.
    await page.getByRole('button', { name: 'Buka Update' }).click();
    await dialog.waitFor();
    await pick('SET', 'Cari nama kolom...', 'keterangan', 'Tambah Kolom');
    await dialog.locator('section[aria-label="SET"]').getByRole('textbox', { name: 'keterangan', exact: true }).fill('SEMUA');
    const before = s.requests.length;
    await dialog.getByRole('button', { name: 'Eksekusi Update' }).click();
    await page.getByText('Tidak ada kondisi WHERE. Semua data dalam tabel akan diupdate! Yakin lanjut?').waitFor();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Batal', exact: true }).click();
    await page.getByText('Dibatalkan', { exact: true }).waitFor();
    assert(!s.requests.slice(before).some((u) => u.endsWith('/raw-update')), 'an update was sent after "Batal"');
    await page.getByRole('alertdialog').getByRole('button', { name: 'Mengerti', exact: true }).click();
    await page.getByText('Dibatalkan', { exact: true }).waitFor({ state: 'detached' });

    // A date the database refuses: its own text, both lists kept, the table unchanged.
    const sum = () => sql(`CHECKSUM TABLE ${T}`)[0][1];
    const sumBefore = sum();
    const setList = dialog.locator('section[aria-label="SET"]');
    await setList.getByRole('button', { name: 'Hapus kolom ini' }).click();
    await pick('SET', 'Cari nama kolom...', 'tanggal_mulai', 'Tambah Kolom');
    await setList.getByRole('textbox', { name: 'tanggal_mulai', exact: true }).fill('31-12-2025x');
    await pick('WHERE', 'Cari kolom syarat...', 'kode_kantor_cabang', 'Tambah Syarat');
    await dialog.locator('section[aria-label="WHERE"]').getByRole('textbox', { name: 'kode_kantor_cabang', exact: true }).fill(code);
    await dialog.getByRole('button', { name: 'Eksekusi Update' }).click();
    await page.getByText('Update Gagal').waitFor();
    await page.getByText(/31-12-2025x/).first().waitFor();
    await shot('update-refused');
    assert(sum() === sumBefore, 'CHECKSUM TABLE changed after a refused update');
    await page.getByRole('alertdialog').getByRole('button', { name: 'Mengerti', exact: true }).click();
    assert((await setList.getByRole('textbox', { name: 'tanggal_mulai', exact: true }).inputValue()) === '31-12-2025x', 'the SET list was emptied');
    assert((await dialog.locator('section[aria-label="WHERE"]').getByRole('textbox', { name: 'kode_kantor_cabang', exact: true }).inputValue()) === code, 'the WHERE list was emptied');

    // The two months compared by account: SQL's counts of new, removed and changed accounts.
    const A = `${P()}.\`${NOV}\``;
    const cols = sql(`SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='${env('ROVALT_BROWSER_MAIN_DB')}_pelaporan' AND TABLE_NAME='${DEC}' ORDER BY ORDINAL_POSITION`)
      .map((r) => r[0])
      .filter((c) => !['id', 'flag_detail', 'no_rekening'].includes(c));
    const added = one(`SELECT COUNT(*) FROM ${T} b LEFT JOIN ${A} a ON a.no_rekening = b.no_rekening WHERE a.id IS NULL`);
    const removed = one(`SELECT COUNT(*) FROM ${A} a LEFT JOIN ${T} b ON a.no_rekening = b.no_rekening WHERE b.id IS NULL`);
    // As the comparison reads values: texts trimmed, NULL as empty, letter case counting.
    const norm = (t, c) => `BINARY TRIM(IFNULL(CAST(${t}.\`${c}\` AS CHAR), ''))`;
    const differs = cols.map((c) => `${norm('a', c)} <> ${norm('b', c)}`).join(' OR ');
    const changedCount = one(`SELECT COUNT(*) FROM ${A} a JOIN ${T} b ON a.no_rekening = b.no_rekening WHERE ${differs}`);
    await open(`compare?a=${NOV}&b=${DEC}&key=no_rekening`);
    const chip = (title) => page.getByTitle(title, { exact: true });
    await page.getByRole('button', { name: 'Bandingkan ulang data periode bulan lalu' }).waitFor();
    await page.getByTestId('compare-spinner').waitFor({ state: 'detached' });
    const fmt = (n) => Number(n).toLocaleString('id-ID');
    await chip('Klik untuk melihat data baru dibanding bulan lalu').filter({ hasText: `+${fmt(added)}Baru` }).waitFor();
    await chip('Klik untuk melihat data yang terhapus dibanding bulan lalu').filter({ hasText: `-${fmt(removed)}Dihapus` }).waitFor();
    await chip('Klik untuk melihat data yang berubah nilainya dibanding bulan lalu').filter({ hasText: `${fmt(changedCount)}Berubah` }).waitFor();
    await shot('compare');

    await chip('Klik untuk melihat data yang berubah nilainya dibanding bulan lalu').click();
    const list = page.getByRole('dialog').filter({ hasText: 'Data Berubah' });
    await list.waitFor();
    await shot('compare-changed');
    await darkShot('compare-changed');
    const download = page.waitForEvent('download');
    await list.getByRole('button', { name: 'Export Excel' }).click();
    const d = await download;
    assert(/^compare_changed_\d+\.xlsx$/.test(d.suggestedFilename()), `the changed list is offered as ${d.suggestedFilename()}`);
    const file = path.join(out, 'datakit-compare-changed.xlsx');
    await d.saveAs(file);
    const ws = (await readWorkbook(file)).getWorksheet('Data Berubah');
    assert(ws, 'no sheet "Data Berubah"');
    const heads = ws.getRow(1).values.slice(1);
    assert(JSON.stringify(heads) === JSON.stringify(['no_rekening', 'Kolom', 'Nilai Sebelum', 'Nilai Sesudah']), `headers ${JSON.stringify(heads)}`);
    const keys = new Set();
    ws.eachRow((row, n) => n > 1 && keys.add(String(row.getCell(1).value)));
    assert(keys.size === Number(changedCount), `the sheet names ${keys.size} accounts, ${changedCount} changed`);
  });


  test('keys: only the last clicked of the shown tables acts, a hidden one never, and the header stand-in sees nothing', async () => {
    const page = await open(`keys?table=${DEC}`);
    const a = page.getByTestId('kit-a').getByTestId('data-table');
    const b = page.getByTestId('kit-b').getByTestId('data-table');
    await a.getByTestId('table-status').waitFor();
    await b.getByTestId('table-status').waitFor();
    const boxA = a.getByRole('textbox', { name: 'Filter nama nasabah', exact: true });
    const boxB = b.getByRole('textbox', { name: 'Filter nama nasabah', exact: true });
    await boxA.fill('a');
    await boxB.fill('a');
    await b.getByTestId('table-status').click();
    await page.evaluate(() => (window.kit.headerKeys.length = 0));
    await page.keyboard.press('Alt+r');
    for (const until = Date.now() + 30_000; Date.now() < until && (await boxB.inputValue()) !== ''; ) await sleep(50);
    assert((await boxB.inputValue()) === '', 'Alt+R left the last clicked table filtered');
    assert((await boxA.inputValue()) === 'a', 'Alt+R cleared the other table too');
    assert((await page.evaluate(() => window.kit.headerKeys)).length === 0, 'the header stand-in saw Alt+R');

    // Alt+E saves exactly one workbook: the last clicked table's.
    const files = [];
    const onDownload = (d) => files.push(d.suggestedFilename());
    page.on('download', onDownload);
    await b.getByTestId('table-status').click();
    await page.keyboard.press('Alt+e');
    for (const until = Date.now() + 60_000; Date.now() < until && files.length === 0; ) await sleep(100);
    // A second workbook of that key press would come before the one asked of the other table
    // next: its arrival closes the count.
    await a.getByTestId('table-status').click();
    await page.keyboard.press('Alt+e');
    for (const until = Date.now() + 60_000; Date.now() < until && !files.some((f) => f.startsWith('Tabel_A')); ) await sleep(100);
    page.off('download', onDownload);
    assert(files.length === 2 && files[0].startsWith('Tabel_B') && files[1].startsWith('Tabel_A'), `Alt+E saved ${JSON.stringify(files)}`);
    assert((await page.evaluate(() => window.kit.headerKeys)).length === 0, 'the header stand-in saw Alt+E');
    await shot('keys');
    await darkShot('keys');
  });

  test('the data-kit fixture server stops', async () => {
    await s.context?.close().catch(() => {});
    await s.server?.stop();
  });
}
