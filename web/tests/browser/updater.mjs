// The update dialog against a real server and a fake update service over TLS: a copy of rovalt
// in a folder of its own (the download replaces that copy, never the suite's executable) runs on
// the demo bank with ROVALT_UPDATE_URL and ROVALT_UPDATE_CA_FILE pointing at an HTTPS service of
// this file (its CA and "localhost" certificate made with openssl now). The administrator signs
// in; about 2.5 s later the mandatory release opens the dialog, which offers no way out;
// "Perbarui Sekarang" ends at "Restart Aplikasi Sekarang" with the served file in place. With
// the service stopped, the manual check shows "Koneksi Server Pembaruan Gagal" and the server's
// text.
//
// Needs ROVALT_BIN, ROVALT_BROWSER_PASSWORD_FILE, the ROVALT_TEST_DB_* account and the suite's
// two databases.
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { adminPassword, captchaRecorder, signIn as signInAdmin, signOut, screenshotsInBothThemes } from './common.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

// A CA and a server certificate for "localhost" signed by it.
function makePki(dir) {
  const ssl = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
  ssl('req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=ROVALT Browser Test CA');
  ssl('req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=localhost');
  fs.writeFileSync(path.join(dir, 'san.cnf'), 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  ssl('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'server.pem', '-days', '2', '-extfile', 'san.cnf');
  return { ca: path.join(dir, 'ca.pem'), cert: path.join(dir, 'server.pem'), key: path.join(dir, 'server.key') };
}

async function startUpdateService(pki, release) {
  const port = await freePort();
  const base = `https://localhost:${port}`;
  const manifest = JSON.stringify({
    version: 'v1.3.1',
    build_number: 131,
    release_date: '2026-12-01',
    min_supported_version: '1.0.0',
    mandatory: true,
    title: 'ROVALT 1.3.1 — Penyesuaian Regulasi',
    changelog: ['Validasi SLIK terbaru', 'Perbaikan kalkulasi LAPBUL'],
    platforms: {
      'linux-amd64': { url: '', binary_url: `${base}/files/rovalt`, checksum: `sha256:${crypto.createHash('sha256').update(release).digest('hex')}`, installer_url: '' },
    },
  });
  const server = https.createServer({ cert: fs.readFileSync(pki.cert), key: fs.readFileSync(pki.key) }, (req, res) => {
    if (req.url === '/version.json') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(manifest);
    } else if (req.url === '/files/rovalt') {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': release.length });
      res.end(release);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((r) => server.listen(port, '127.0.0.1', r));
  return {
    base,
    stop: () =>
      new Promise((r) => {
        server.close(r);
        server.closeAllConnections();
      }),
  };
}

// A rovalt of its own: its copy of the executable, its folder, the suite's databases.
async function startRovalt(dir, service, pki) {
  const port = await freePort();
  const section = (name) => ({ host: process.env.ROVALT_TEST_DB_HOST, port: Number(process.env.ROVALT_TEST_DB_PORT), name, user: process.env.ROVALT_TEST_DB_USER, password: process.env.ROVALT_TEST_DB_PASSWORD });
  fs.writeFileSync(
    path.join(dir, 'config.json'),
    JSON.stringify({
      server: { port, bpr_name: 'PT BPR Uji Pembaruan' },
      database_main: section(process.env.ROVALT_BROWSER_MAIN_DB),
      database_sys: section(process.env.ROVALT_BROWSER_SYS_DB),
      database_ckpn: section(''),
    }),
  );
  const log = fs.openSync(path.join(dir, '..', 'rovalt.out'), 'a');
  const proc = spawn(path.join(dir, 'rovalt'), [], {
    cwd: dir,
    env: { ...process.env, HOME: path.dirname(dir), HEADLESS: 'true', ROVALT_UPDATE_URL: service.base, ROVALT_UPDATE_CA_FILE: pki.ca, https_proxy: '', HTTPS_PROXY: '' },
    stdio: ['ignore', log, log],
  });
  const exited = new Promise((r) => proc.on('exit', r));
  const base = `http://127.0.0.1:${port}`;
  for (const until = Date.now() + 60_000; ; ) {
    try {
      if ((await fetch(`${base}/api/health`)).status < 500) break;
    } catch {
      // not listening yet
    }
    if (proc.exitCode !== null || Date.now() > until) throw new Error(`rovalt did not start on ${base}`);
    await sleep(100);
  }
  return {
    base,
    stop: async () => {
      if (proc.exitCode !== null) return;
      proc.kill('SIGTERM');
      if (!(await Promise.race([exited.then(() => true), sleep(10_000).then(() => false)]))) proc.kill('SIGKILL');
    },
  };
}

/** Signs in; resolves with the moment the signed-in page showed. */
async function signIn(page, base) {
  await page.goto(`${base}/`);
  await page.getByText('Masuk ke Dashboard').waitFor();
  await page.locator('#login-username').fill('admin');
  await page.locator('#login-password').fill(adminPassword());
  await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
  await page.getByText('Masuk ke Dashboard').click();
  await page.waitForFunction(() => location.hash === '#/app', null, { timeout: 30_000 });
  const at = Date.now();
  await page.getByTestId('title-bar').waitFor();
  return at;
}

/**
 * Adds the check to the suite. `ctx`: the suite's page (`page()`, for its browser), `assert` and
 * the screenshot folder `out`.
 */
export function registerUpdaterTests(test, ctx) {
  test('with no update service set up the silent check after sign-in answers 200 "belum diatur" without a console error; the dialog says the administrator has not set it up', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const { assert, out } = ctx;
    let token = '';
    try {
      const errorsBefore = ctx.consoleErrors().length;
      const check = page.waitForResponse((r) => r.url().endsWith('/api/updater/check'), { timeout: 30_000 });
      token = await signInAdmin(page, base);
      const reply = await check;
      assert(reply.status() === 200, `the silent check answered ${reply.status()}`);
      const data = (await reply.json())?.data;
      assert(data?.state === 'belum diatur' && data?.has_update === false, `the check said ${JSON.stringify(data)}`);
      const dialog = page.getByRole('dialog', { name: 'Pembaruan Sistem' });
      assert((await dialog.count()) === 0, 'the silent check opened the dialog');
      await page.locator('button[aria-haspopup="menu"]').click();
      await page.getByRole('menuitem', { name: /Cek Pembaruan Versi/ }).click();
      await dialog.getByTestId('update-not-configured').getByText('Layanan pembaruan belum diatur oleh administrator').waitFor();
      assert((await page.getByTestId('update-check-error').count()) === 0, 'the dialog shows a failure');
      await page.screenshot({ path: path.join(out, 'updater-not-configured.png') });
      await page.evaluate(() => document.documentElement.classList.add('dark'));
      await page.screenshot({ path: path.join(out, 'updater-not-configured-dark.png') });
      await page.evaluate(() => document.documentElement.classList.remove('dark'));
      await dialog.getByRole('button', { name: 'Tutup', exact: true }).last().click();
      const errors = ctx.consoleErrors().slice(errorsBefore);
      assert(errors.length === 0, `console errors after sign-in: ${errors.join(' | ')}`);
    } finally {
      await signOut(page, base, token);
    }
  });

  const { assert, out } = ctx;

  test('a mandatory release opens the update dialog after sign-in and installs; a stopped service fails the manual check', async () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-updater-'));
    const app = path.join(root, 'app');
    fs.mkdirSync(app);
    const exe = path.join(app, 'rovalt');
    fs.copyFileSync(process.env.ROVALT_BIN, exe);
    fs.chmodSync(exe, 0o755);
    const release = Buffer.concat([fs.readFileSync(exe), Buffer.from('\nROVALT-RELEASE-1.3.1\n')]);
    const pki = makePki(root);
    const service = await startUpdateService(pki, release);
    let rovalt;
    const context = await ctx
      .page()
      .context()
      .browser()
      .newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID', timezoneId: 'Asia/Jakarta' });
    try {
      rovalt = await startRovalt(app, service, pki);
      await context.addInitScript(captchaRecorder);
      const page = await context.newPage();
      screenshotsInBothThemes(page);
      page.setDefaultTimeout(15_000);

      const signedIn = await signIn(page, rovalt.base);
      const dialog = page.getByRole('dialog', { name: 'Pembaruan Sistem' });
      await dialog.getByText('Pembaruan Sistem Tersedia').waitFor({ timeout: 20_000 });
      const after = Date.now() - signedIn;
      assert(after >= 2000, `the dialog opened ${after} ms after sign-in, before the silent check was due`);
      assert(await dialog.getByText('Wajib Diperbarui').isVisible(), 'the mandatory badge is missing');
      assert(await dialog.getByText('ROVALT 1.3.1 — Penyesuaian Regulasi').isVisible(), 'the release title is missing');
      assert((await dialog.getByRole('button', { name: 'Tutup' }).count()) === 0, 'a mandatory release has a close button');
      assert((await dialog.getByText('Nanti Saja').count()) === 0, 'a mandatory release offers "Nanti Saja"');
      await page.mouse.click(20, 20);
      assert(await dialog.isVisible(), 'a click outside closed a mandatory release');
      await page.screenshot({ path: path.join(out, 'updater-mandatory.png') });

      await dialog.getByRole('button', { name: 'Perbarui Sekarang' }).click();
      await dialog.getByRole('button', { name: 'Restart Aplikasi Sekarang' }).waitFor({ timeout: 120_000 });
      assert(await dialog.getByText('Pembaruan berhasil dipasang. Silakan restart aplikasi.').isVisible(), 'the done message is missing');
      assert((await dialog.getByText('Nanti Saja').count()) === 0, '"Nanti Saja" is offered once done');
      await page.screenshot({ path: path.join(out, 'updater-installed.png') });
      assert(fs.readFileSync(exe).equals(release), 'the executable does not hold the served release');
      assert(fs.existsSync(`${exe}.old`), 'the previous executable was not kept');

      // The service stops: the silent check of a new page changes nothing, the manual one names
      // the failure with the server's own text.
      await service.stop();
      const silent = page.waitForResponse((r) => r.url().endsWith('/api/updater/check'), { timeout: 30_000 });
      await page.reload();
      await page.getByTestId('title-bar').waitFor();
      await silent;
      // Its answer handled and drawn: two frames after the reply.
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      assert((await dialog.count()) === 0, 'a failed silent check opened the dialog');
      await page.locator('button[aria-haspopup="menu"]').click();
      await page.getByRole('menuitem', { name: /Cek Pembaruan Versi/ }).click();
      await dialog.getByText('Koneksi Server Pembaruan Gagal').waitFor();
      const text = await page.getByTestId('update-check-error').textContent();
      assert(text?.startsWith('Gagal memeriksa pembaruan: gagal menghubungi update server: '), `unexpected check failure text: ${text}`);
      await page.screenshot({ path: path.join(out, 'updater-service-stopped.png') });
      await dialog.getByRole('button', { name: 'Tutup', exact: true }).first().click();
    } finally {
      await context.close().catch(() => {});
      await rovalt?.stop();
      await service.stop().catch(() => {});
      fs.rmSync(root, { recursive: true, force: true });
    }
  });
}
