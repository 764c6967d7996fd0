// Browser tests of the page against the real server: Debian's chromium driven by
// playwright-core, the rovalt executable started headless from an empty folder so that the
// page can only come from the copy inside the executable.
//
// Needs: ROVALT_BIN, ROVALT_TEST_DB_HOST/PORT/USER/PASSWORD, ROVALT_BROWSER_MAIN_DB and
// ROVALT_BROWSER_SYS_DB (existing, throwaway databases), ROVALT_TEST_OUTPUT (screenshots),
// ROVALT_BROWSER_HARNESS_DIR (the test-only pages, built from tests/browser/harness),
// ROVALT_BROWSER_KIT_DIR and ROVALT_KIT_FIXTURE_BIN (the data kit's test page and the fixture
// server that serves it, see datakit.mjs).
// Prints "<N> passed, <M> failed" last and exits non-zero on any failure.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { registerAdminRoleTests } from './admin-roles.mjs';
import { registerAuditViewerTests, startHarnessServer } from './audit-viewer.mjs';
import { registerConsoleTests } from './console.mjs';
import { registerCrsListTests, registerCrsScreenTests } from './crs_screen.mjs';
import { registerDashboardTests } from './dashboard.mjs';
import { registerDatakitTests } from './datakit.mjs';
import { registerEventScreenTests } from './events_screens.mjs';
import { registerLapbulHitungTests } from './lapbul_hitung.mjs';
import { registerLapbulHitungAllTests } from './lapbul_hitung_all.mjs';
import { registerLapbulMappingTests } from './lapbul_mapping.mjs';
import { registerLapbulReviewTests } from './lapbul_review.mjs';
import { registerLapbulScreenTests } from './lapbul_screens.mjs';
import { registerLtbprScreenTests } from './ltbpr_screens.mjs';
import { registerLtbprRowListTests } from './ltbpr_rowlists.mjs';
import { registerLtbprRecordTests } from './ltbpr_records.mjs';
import { registerLtbprImportTests } from './ltbpr_import.mjs';
import { registerMaintenanceTests } from './maintenance.mjs';
import { registerModuleRightsTests } from './module_rights.mjs';
import { registerOboxFormTests } from './obox_forms.mjs';
import { registerOboxSetupTests } from './obox_setup.mjs';
import { registerOboxReportTests } from './obox_reports.mjs';
import { registerSchedulerTests } from './scheduler.mjs';
import { registerScvSetupTests } from './scv_setup.mjs';
import { registerRbbReportTests } from './rbb_reports.mjs';
import { registerRbbEditorTests } from './rbb_editor.mjs';
import { registerRbbFileTests } from './rbb_files.mjs';
import { registerReportFrameTests } from './report_frame.mjs';
import { registerRowEditorTests } from './row_editors.mjs';
import { registerScvReportTests } from './scv_reports.mjs';
import { registerScvMonthTests } from './scv_month.mjs';
import { registerShellTests } from './shell.mjs';
import { registerSipesatScreenTests } from './sipesat_screen.mjs';
import { registerSlikHitungTests } from './slik_hitung.mjs';
import { registerSlikHistoryTests } from './slik_history.mjs';
import { registerSlikScreensTests } from './slik_screens.mjs';
import { registerSlikSetupTests } from './slik_setup.mjs';
import { registerTksGenerateTests } from './tks_generate.mjs';
import { registerTksRiskTests } from './tks_risk.mjs';
import { registerTksScreenTests } from './tks_screens.mjs';
import { registerTksWorkpaperTests } from './tks_workpaper.mjs';
import { registerUpdaterTests } from './updater.mjs';
import { captchaRecorder, screenshotsInBothThemes } from './common.mjs';

const env = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set`);
  return v;
};

const BIN = env('ROVALT_BIN');
const DB = {
  host: env('ROVALT_TEST_DB_HOST'),
  port: Number(env('ROVALT_TEST_DB_PORT')),
  user: env('ROVALT_TEST_DB_USER'),
  password: env('ROVALT_TEST_DB_PASSWORD'),
};
const MAIN_DB = env('ROVALT_BROWSER_MAIN_DB');
const SYS_DB = env('ROVALT_BROWSER_SYS_DB');
const OUT = env('ROVALT_TEST_OUTPUT');
const BANK = 'PT BPR Uji Peramban';

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Server {
  constructor(dir, port) {
    this.dir = dir;
    this.port = port;
    this.base = `http://127.0.0.1:${port}`;
  }

  async start() {
    const log = fs.openSync(path.join(this.dir, '..', `rovalt-${this.port}.out`), 'a');
    this.proc = spawn(BIN, [], {
      cwd: this.dir,
      env: { ...process.env, HOME: this.dir, HEADLESS: 'true' },
      stdio: ['ignore', log, log],
    });
    this.exited = new Promise((r) => this.proc.on('exit', r));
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
    throw new Error(`rovalt did not start on ${this.base}`);
  }

  async stop() {
    if (!this.proc || this.proc.exitCode !== null) return;
    this.proc.kill('SIGTERM');
    const done = await Promise.race([this.exited.then(() => true), sleep(10_000).then(() => false)]);
    if (!done) this.proc.kill('SIGKILL');
  }
}

const tests = [];
const test = (name, fn) => tests.push({ name, fn });
function assert(cond, message) {
  if (!cond) throw new Error(message);
}

let server;
let harness;
let browser;
let context;
let page;
const requests = [];
const consoleErrors = [];

async function signInPage() {
  // A check registered before may leave its session in the page.
  await page.goto(`${server.base}/`);
  await page.evaluate(() => sessionStorage.clear());
  await page.reload();
  await page.getByText('Masuk ke Dashboard').waitFor();
}

test('the executable serves the page from an empty folder, with nothing beside it', async () => {
  const beside = fs.readdirSync(server.dir);
  assert(!beside.some((f) => ['dist', 'web', 'public', 'index.html'].includes(f)), `unexpected files beside rovalt: ${beside}`);
  const res = await fetch(`${server.base}/`);
  const html = await res.text();
  assert(res.status === 200 && html.includes('Memuat aplikasi ROVALT - Sistem Otomasi Pelaporan Bank...'), 'index.html is not served');
  const script = /src="\.?\/?(assets\/[^"]+\.js)"/.exec(html);
  assert(script, 'index.html names no script');
  const js = await fetch(`${server.base}/${script[1]}`);
  assert(js.status === 200 && (js.headers.get('content-type') ?? '').includes('javascript'), 'the script is not served');
  const icon = await fetch(`${server.base}/assets/rovalt-icon.png`);
  assert(icon.status === 200, 'the icon is not served');
});

test('the splash screen gives way to the sign-in screen', async () => {
  await page.goto(`${server.base}/`, { waitUntil: 'commit' });
  await page.getByText('Banking Regulatory Automation').waitFor({ timeout: 5000 });
  await page.getByText('Masuk ke Dashboard').waitFor();
  assert((await page.getByTestId('splash').count()) === 0, 'the splash stayed');
  assert(page.url().endsWith('#/login'), `unexpected address ${page.url()}`);
  await page.waitForFunction((t) => document.title === t, `ROVALT • ${BANK}`);
  assert((await page.getByTestId('bank-name').textContent()) === BANK, 'the bank name is not shown');
});

test('a wrong captcha is refused in the page and nothing is sent', async () => {
  await signInPage();
  requests.length = 0;
  await page.locator('#login-username').fill('admin');
  await page.locator('#login-password').fill('secret');
  await page.locator('#login-captcha').fill('11111');
  await page.getByText('Masuk ke Dashboard').click();
  await page.getByText('Kode Captcha Tidak Sesuai').waitFor();
  assert(await page.getByText('Silakan periksa kembali huruf dan angka pada gambar verifikasi.').isVisible(), 'the captcha text is missing');
  assert((await page.locator('#login-captcha').inputValue()) === '', 'the captcha field was not emptied');
  assert(!requests.some((u) => u.includes('/auth/login')), 'a login request was sent');
  await page.getByRole('button', { name: 'Mengerti' }).click();
});

test('the settings dialog shows the server configuration, tests the real MariaDB and blocks an empty system name', async () => {
  await signInPage();
  await page.getByRole('button', { name: 'Koneksi DB' }).click();
  const dialog = page.getByRole('dialog').filter({ hasText: 'Konfigurasi Koneksi Database ROVALT' });
  await dialog.waitFor();
  const value = (label) => dialog.getByLabel(label, { exact: true }).inputValue();
  assert((await value('Host / IP')) === DB.host, 'host not filled from /config');
  assert((await value('Port')) === String(DB.port), 'port not filled from /config');
  assert((await value('Username')) === DB.user, 'user not filled from /config');
  assert((await value('Kata Sandi (Password)')) === '', 'a password reached the page');
  assert((await value('DB Pelaporan (Main)')) === MAIN_DB, 'main name not filled');
  assert((await value('DB Sistem (Sys)')) === SYS_DB, 'sys name not filled');

  const answers = [];
  const onResponse = async (res) => {
    if (res.url().endsWith('/config/test')) answers.push(await res.json());
  };
  page.on('response', onResponse);
  await dialog.getByRole('button', { name: 'Uji Koneksi' }).click();
  await dialog.getByText('Terkoneksi').nth(1).waitFor();
  page.off('response', onResponse);
  assert(answers.length === 2 && answers.every((a) => a.success === true), `unexpected test answers ${JSON.stringify(answers)}`);

  const before = fs.readFileSync(path.join(server.dir, 'config.json'), 'utf8');
  requests.length = 0;
  await dialog.getByLabel('DB Sistem (Sys)', { exact: true }).fill('');
  await dialog.getByRole('button', { name: 'Simpan Konfigurasi' }).click();
  await page.getByText('Data Belum Lengkap').waitFor();
  assert(await page.getByText('Field DATABASE_SYS.NAME wajib diisi.').isVisible(), 'the missing name is not named');
  assert(!requests.some((u) => /\/config$/.test(u)), 'the configuration was posted');
  assert(fs.readFileSync(path.join(server.dir, 'config.json'), 'utf8') === before, 'config.json changed');
  await page.getByRole('button', { name: 'OK' }).click();
});

test('the sign-in screen looks finished at 1366×868 and 1024×700, light and dark', async () => {
  for (const [w, h] of [[1366, 868], [1024, 700]]) {
    await page.setViewportSize({ width: w, height: h });
    await signInPage();
    await page.evaluate(() => document.fonts.ready);
    const look = await page.evaluate(() => {
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('Masuk ke Dashboard'));
      const form = button?.closest('form');
      const r = form?.getBoundingClientRect();
      return {
        font: getComputedStyle(document.body).fontFamily,
        inter: document.fonts.check('600 16px Inter'),
        gradient: button ? getComputedStyle(button).backgroundImage : '',
        radius: form ? getComputedStyle(form).borderRadius : '',
        inside: r ? r.top >= 0 && r.bottom <= window.innerHeight && r.left >= 0 && r.right <= window.innerWidth : false,
      };
    });
    assert(look.font.includes('Inter') && look.inter, `the typeface is not Inter: ${look.font}`);
    assert(look.gradient.includes('gradient'), 'the submit button is unstyled');
    assert(look.radius !== '0px', 'the form card is unstyled');
    assert(look.inside, `the form does not fit ${w}×${h}`);
    await page.screenshot({ path: path.join(OUT, `login-${w}x${h}.png`) });
  }
  await page.getByRole('button', { name: 'Beralih ke Mode Gelap (Dark Mode)' }).click();
  assert(await page.evaluate(() => document.documentElement.classList.contains('dark')), 'dark mode not applied');
  await page.waitForTimeout(400); // the colour transitions end before the picture is taken
  await page.screenshot({ path: path.join(OUT, 'login-1024x700-dark.png') });
  await page.getByRole('button', { name: 'Beralih ke Mode Terang (Light Mode)' }).click();
  await page.setViewportSize({ width: 1366, height: 868 });
});

registerAdminRoleTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerShellTests(test, { page: () => page, server: () => server, assert, out: OUT, consoleErrors: () => consoleErrors });
registerAuditViewerTests(test, { page: () => page, base: () => server.base, harness: () => harness.origin, assert, out: OUT });
registerMaintenanceTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerSchedulerTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerUpdaterTests(test, { page: () => page, base: () => server.base, assert, out: OUT, consoleErrors: () => consoleErrors });
registerDatakitTests(test, { browser: () => browser, assert, out: OUT });
registerDashboardTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerConsoleTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerSlikHitungTests(test, { page: () => page, base: () => server.base, harness: () => harness.origin, assert, out: OUT });
registerSlikScreensTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerSlikSetupTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerSlikHistoryTests(test, { page: () => page, base: () => server.base, assert, out: OUT });

registerLapbulScreenTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerLapbulHitungTests(test, { page: () => page, base: () => server.base, harness: () => harness.origin, assert, out: OUT });
registerLapbulHitungAllTests(test, { page: () => page, base: () => server.base, harness: () => harness.origin, assert, out: OUT });
registerLapbulMappingTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerOboxSetupTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerScvSetupTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerTksScreenTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerTksRiskTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerTksGenerateTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerTksWorkpaperTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerOboxFormTests(test, { page: () => page, base: () => server.base, harness: () => harness.origin, assert, out: OUT });
// After the TKS checks: the review adds a duplicate December report and fills November.
registerLapbulReviewTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerOboxReportTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerScvReportTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerRbbReportTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerScvMonthTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerRbbEditorTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerRbbFileTests(test, { page: () => page, base: () => server.base, harness: () => harness.origin, assert, out: OUT });
registerLtbprScreenTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerLtbprRowListTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerLtbprRecordTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerLtbprImportTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerRowEditorTests(test, { page: () => page, base: () => server.base, harness: () => harness.origin, assert, out: OUT });
registerCrsScreenTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerCrsListTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerEventScreenTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerSipesatScreenTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
// After every module's checks: they made the reports whose screens it walks.
registerReportFrameTests(test, { page: () => page, base: () => server.base, assert, out: OUT });
registerModuleRightsTests(test, { page: () => page, base: () => server.base, assert, out: OUT });

// Stops the server: stays last.
test('with the server stopped, signing in names the unreachable server', async () => {
  await signInPage();
  await page.locator('#login-username').fill('admin');
  await page.locator('#login-password').fill('secret');
  const code = await page.evaluate(() => window.__drawnCaptcha);
  assert(/^[A-HJ-NP-Z2-9]{5}$/.test(code), `captcha not read: ${code}`);
  await page.locator('#login-captcha').fill(code.toLowerCase());
  await server.stop();
  await page.getByText('Masuk ke Dashboard').click();
  await page.getByText('Gagal Masuk').waitFor();
  assert(await page.getByText('Tidak dapat terhubung ke server ROVALT.').isVisible(), 'the unreachable server is not named');
  await page.screenshot({ path: path.join(OUT, 'login-server-stopped.png') });
  const unexpected = consoleErrors.filter((e) => !/ERR_CONNECTION_REFUSED|Failed to load resource/.test(e));
  assert(unexpected.length === 0, `console errors: ${unexpected.join(' | ')}`);
});

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-browser-'));
  const dir = path.join(root, 'run');
  fs.mkdirSync(dir);
  const port = await freePort();
  const section = (name) => ({ host: DB.host, port: DB.port, name, user: DB.user, password: DB.password });
  fs.writeFileSync(
    path.join(dir, 'config.json'),
    JSON.stringify({
      server: { port, bpr_name: BANK },
      database_main: section(MAIN_DB),
      database_sys: section(SYS_DB),
      database_ckpn: section(''),
    }),
  );
  server = new Server(dir, port);
  let passed = 0;
  let failed = 0;
  try {
    // The test-only pages come from an origin of their own, which the server admits as its
    // development origin.
    harness = await startHarnessServer(env('ROVALT_BROWSER_HARNESS_DIR'));
    process.env.ROVALT_DEV_ORIGIN = harness.origin;
    await server.start();
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
    });
    context = await browser.newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID' });
    await context.addInitScript(captchaRecorder);
    page = await context.newPage();
    screenshotsInBothThemes(page);
    page.setDefaultTimeout(10_000);
    page.on('request', (r) => requests.push(r.url()));
    page.on('console', (m) => m.type() === 'error' && consoleErrors.push(m.text()));
    page.on('pageerror', (e) => consoleErrors.push(String(e)));
    // ROVALT_BROWSER_ONLY (a regular expression) runs the checks whose names match, for working
    // on a few of them; a check that needs an earlier one's data needs that one matched too.
    const only = process.env.ROVALT_BROWSER_ONLY ? new RegExp(process.env.ROVALT_BROWSER_ONLY) : null;
    for (const t of tests) {
      if (only && !only.test(t.name)) continue;
      try {
        await t.fn();
        passed++;
        console.log(`✓ ${t.name}`);
      } catch (err) {
        failed++;
        console.log(`✗ ${t.name}\n    ${err?.stack ?? err}`);
        await page?.screenshot({ path: path.join(OUT, `failed-${passed + failed}.png`) }).catch(() => {});
      }
    }
  } catch (err) {
    console.log(`✗ set-up failed: ${err?.stack ?? err}`);
    failed += Math.max(1, tests.length - passed - failed);
    const out = path.join(root, `rovalt-${port}.out`);
    if (fs.existsSync(out)) console.log(fs.readFileSync(out, 'utf8').slice(-3000));
  } finally {
    await browser?.close().catch(() => {});
    await server.stop();
    await harness?.close();
    fs.rmSync(root, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}

main();
