// The audit viewer against the real server: the administrator signs in on the real sign-in
// screen, the log gets corrections of SLIK report 202511 written straight into the reporting
// database, and the viewer, on a page built for the tests only and served from another origin
// the server admits (ROVALT_DEV_ORIGIN), lists them with their badges, filters them and saves
// them as a workbook that openpyxl reads back.
//
// Needs ROVALT_BROWSER_HARNESS_DIR (the built test page), ROVALT_BROWSER_PASSWORD_FILE, the
// ROVALT_TEST_DB_* account and ROVALT_BROWSER_MAIN_DB.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { signIn } from './common.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
};

/** Serves the built test page on a port of its own; resolves to { origin, close }. */
export function startHarnessServer(dir) {
  const root = path.resolve(dir);
  if (!fs.existsSync(path.join(root, 'index.html'))) throw new Error(`no built test page in ${root}`);
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(root, rel);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({ origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }) });
    });
  });
}

function sql(statement) {
  const r = spawnSync(
    'mariadb',
    ['--protocol=tcp', '-h', process.env.ROVALT_TEST_DB_HOST, '-P', process.env.ROVALT_TEST_DB_PORT, '-u', process.env.ROVALT_TEST_DB_USER, '-e', statement],
    { env: { ...process.env, MYSQL_PWD: process.env.ROVALT_TEST_DB_PASSWORD }, encoding: 'utf8' },
  );
  return { ok: r.status === 0, error: (r.stderr || r.error?.message || '').trim() };
}

const quote = (v) => `'${String(v).replace(/\\/g, '\\\\').replace(/'/g, "\\'")}'`;

// Written in this order, so the viewer (newest first) lists DEFAULT above SELISIH. The last two
// belong to another segment and another period: the server must leave them out.
const ENTRIES = [
  ['SLIK', '202511', '202511_0', 'F01', 'slik_f01', '0012300001', 'plafon', 'PENYESUAIAN_SELISIH', '1500000.00', '1500000.01', 'Penyesuaian selisih pembulatan plafon'],
  ['SLIK', '202511', '202511_0', 'F01', 'slik_f01', '0012300002', 'kode_sifat_kredit', 'KODE_DEFAULT', '', '9', 'Kode default sifat kredit kosong'],
  ['SLIK', '202511', '202511_0', 'D01', 'slik_d01', 'CIF-LAIN-D01', 'kode_pekerjaan', 'KODE_DEFAULT', '', '099', 'Segmen lain'],
  ['SLIK', '202510', '202510_0', 'F01', 'slik_f01', 'PERIODE-LAIN', 'plafon', 'PENYESUAIAN_SELISIH', '1', '2', 'Periode lain'],
];

// The reporting database comes with the server's start-up patch and the log table with the
// audit service; reading the log through the API creates the table when it is still missing.
async function writeEntries(base, token) {
  const table = `\`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`sys_audit_adjustment\``;
  const insert =
    `INSERT INTO ${table} (modul, periode, prefix_table, form_code, table_name, record_id, field_name, tipe_penyesuaian, nilai_awal, nilai_baru, keterangan) VALUES ` +
    ENTRIES.map((e) => `(${e.map(quote).join(', ')})`).join(', ');
  let last = '';
  for (const until = Date.now() + 60_000; Date.now() < until; ) {
    const r = sql(insert);
    if (r.ok) return;
    last = r.error;
    await fetch(`${base}/api/audit/adjustments?modul=SLIK`, { headers: { Authorization: `Bearer ${token}` } }).catch(() => {});
    await sleep(200);
  }
  throw new Error(`the audit entries could not be written: ${last}`);
}

function readWorkbook(file) {
  const script = [
    'import json, sys, openpyxl',
    'wb = openpyxl.load_workbook(sys.argv[1])',
    'ws = wb[wb.sheetnames[0]]',
    'h = ws.cell(1, 1)',
    'print(json.dumps({"sheets": wb.sheetnames, "rows": [list(r) for r in ws.iter_rows(values_only=True)],',
    '  "header_bold": bool(h.font.bold), "header_fill": str(h.fill.fgColor.rgb), "header_color": str(h.font.color.rgb)}, default=str))',
  ].join('\n');
  // Debian's openpyxl lives with the system interpreter, which need not be the first on PATH.
  const python = process.env.ROVALT_SYSTEM_PYTHON || '/usr/bin/python3';
  const r = spawnSync(python, ['-c', script, file], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`openpyxl could not read ${file}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

const HEADER = [
  'No', 'Modul', 'Periode', 'Form / Pos', 'Tabel Database', 'Tipe Penyesuaian', 'Record / No Rekening',
  'Field Kolom', 'Nilai Awal (Sebelum)', 'Nilai Baru (Sesudah)', 'Keterangan / Alasan Rekonsiliasi', 'Waktu Pencatatan',
];
const FILE = 'Audit_Selisih_Sistem_SLIK_F01_202511.xlsx';

/**
 * Adds the check to the suite. `ctx` gives the suite's current page (`page()`), the server's
 * address (`base()`), the test page's origin (`harness()`), `assert` and the screenshot folder.
 */
export function registerAuditViewerTests(test, ctx) {
  test('the audit viewer lists a SLIK report\'s corrections from the real server with their badges, filters them and saves the workbook', async () => {
    const page = ctx.page();
    const base = ctx.base();
    let token = '';
    try {
      token = await signIn(page, base);
      await writeEntries(base, token);
      await checkViewer(page, base, token, ctx);
    } finally {
      // The next checks start signed out, on the sign-in screen.
      await page.goto(`${base}/`).catch(() => {});
      await page.evaluate(() => sessionStorage.clear()).catch(() => {});
      await page.reload().catch(() => {});
      if (token) await fetch(`${base}/api/auth/logout`, { method: 'POST', headers: { Authorization: `Bearer ${token}` } }).catch(() => {});
    }
  });
}

async function checkViewer(page, base, token, { assert, harness, out }) {
  await page.goto(`${harness()}/index.html?api=${encodeURIComponent(`${base}/api`)}`);
  await page.waitForFunction(() => typeof window.openAuditViewer === 'function');
  const loaded = page.waitForResponse((r) => r.url().startsWith(`${base}/api/audit/adjustments?`));
  await page.evaluate((t) => window.openAuditViewer(t), token);
  const res = await loaded;
  const query = new URL(res.url()).searchParams;
  assert(
    query.get('modul') === 'SLIK' && query.get('periode') === '202511' && query.get('prefixTable') === '202511_0' && query.get('formCode') === 'F01',
    `unexpected query ${res.url()}`,
  );
  const answer = await res.json();
  assert(res.status() === 200 && answer.success === true && answer.total === 2, `the server answered ${res.status()} ${JSON.stringify(answer)}`);
  const created = Object.fromEntries(answer.data.map((e) => [e.record_id, e.created_at]));

  const dialog = page.getByRole('dialog', { name: 'Audit Penyesuaian & Nilai Default Sistem (SLIK)' });
  await dialog.getByTestId('audit-total').filter({ hasText: /^2 Log Tercatat$/ }).waitFor();
  const rowOf = (record) => dialog.getByRole('row').filter({ hasText: record });
  await rowOf('0012300001').getByText('SELISIH', { exact: true }).waitFor();
  await rowOf('0012300002').getByText('DEFAULT', { exact: true }).waitFor();
  assert((await dialog.getByText('Menampilkan 2 dari 2 catatan log sistem.').count()) === 1, 'the footer does not count two rows');
  assert((await dialog.getByText(/CIF-LAIN-D01|PERIODE-LAIN/).count()) === 0, 'an entry of another segment or period is listed');
  await page.screenshot({ path: path.join(out, 'audit-viewer.png') });

  await dialog.getByRole('button', { name: 'Kode Default' }).click();
  await dialog.getByText('Menampilkan 1 dari 2 catatan log sistem.').waitFor();
  assert(await rowOf('0012300002').getByText('DEFAULT', { exact: true }).isVisible(), '"Kode Default" hid the DEFAULT row');
  assert((await dialog.getByText('SELISIH', { exact: true }).count()) === 0, '"Kode Default" kept the SELISIH row');
  const defaultRow = [1, 'SLIK', '202511', 'F01', 'slik_f01', 'KODE_DEFAULT', '0012300002', 'kode_sifat_kredit', '', '9', 'Kode default sifat kredit kosong', created['0012300002']];
  checkWorkbook(await save(page, dialog, out, 'default'), [defaultRow], assert);

  await dialog.getByRole('button', { name: 'Semua' }).click();
  await dialog.getByText('Menampilkan 2 dari 2 catatan log sistem.').waitFor();
  const selisihRow = [2, 'SLIK', '202511', 'F01', 'slik_f01', 'PENYESUAIAN_SELISIH', '0012300001', 'plafon', '1500000.00', '1500000.01', 'Penyesuaian selisih pembulatan plafon', created['0012300001']];
  checkWorkbook(await save(page, dialog, out, 'all'), [defaultRow, selisihRow], assert);
}

// "Export Audit Excel" goes through the page's downloadBlob: in a browser a download link.
async function save(page, dialog, out, tag) {
  const download = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'Export Audit Excel' }).click();
  const d = await download;
  if (d.suggestedFilename() !== FILE) throw new Error(`the workbook is offered as ${d.suggestedFilename()}`);
  const dir = path.join(out, `audit-${tag}`);
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, FILE);
  await d.saveAs(file);
  return file;
}

function checkWorkbook(file, rows, assert) {
  const wb = readWorkbook(file);
  assert(JSON.stringify(wb.sheets) === JSON.stringify(['Audit Penyesuaian']), `sheets ${JSON.stringify(wb.sheets)}`);
  assert(JSON.stringify(wb.rows[0]) === JSON.stringify(HEADER), `header ${JSON.stringify(wb.rows[0])}`);
  assert(wb.header_bold && wb.header_fill.endsWith('0F172A') && wb.header_color.endsWith('FFFFFF'), `header style ${JSON.stringify(wb)}`);
  assert(JSON.stringify(wb.rows.slice(1)) === JSON.stringify(rows), `rows ${JSON.stringify(wb.rows.slice(1))}`);
}
