// What the browser checks share: the demo bank's sign-in passwords, the captcha as the page draws
// it, the demo ADMIN's sign-in and sign-out, the API on a session, and the mariadb client on the
// test account.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';

/** The demo users' passwords by user name, from the file the generator wrote. */
export function demoPasswords() {
  const file = process.env.ROVALT_BROWSER_PASSWORD_FILE;
  if (!file) throw new Error('ROVALT_BROWSER_PASSWORD_FILE is not set');
  const out = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const [name, pw] = line.trim().split(/\s+/);
    if (name && pw) out[name] = pw;
  }
  return out;
}

export function adminPassword() {
  const pw = demoPasswords().ADMIN;
  if (!pw) throw new Error('the demo password of ADMIN is missing');
  return pw;
}

// Reads the captcha as it is drawn: the canvas background is filled first, then each character
// is written with fillText. Installed as an init script; the page has no hook of its own.
export function captchaRecorder() {
  const proto = CanvasRenderingContext2D.prototype;
  const fillRect = proto.fillRect;
  const fillText = proto.fillText;
  window.__drawnCaptcha = '';
  proto.fillRect = function (x, y, w, h) {
    if (x === 0 && y === 0 && w === this.canvas.width && h === this.canvas.height) window.__drawnCaptcha = '';
    return fillRect.call(this, x, y, w, h);
  };
  proto.fillText = function (text, ...rest) {
    window.__drawnCaptcha += text;
    return fillText.call(this, text, ...rest);
  };
}

/** Runs statements with the mariadb client (tab-separated, no headers), in `database` if given. */
export function mariadb(statement, database) {
  const args = ['--protocol=tcp', '-h', process.env.ROVALT_TEST_DB_HOST, '-P', process.env.ROVALT_TEST_DB_PORT, '-u', process.env.ROVALT_TEST_DB_USER, '-N', '-B'];
  if (database) args.push(database);
  const r = spawnSync('mariadb', [...args, '-e', statement], {
    env: { ...process.env, MYSQL_PWD: process.env.ROVALT_TEST_DB_PASSWORD },
    encoding: 'utf8',
    maxBuffer: 256 * 1024 * 1024,
  });
  if (r.status !== 0) throw new Error(`mariadb failed: ${r.stderr || r.error}`);
  return r.stdout;
}

/**
 * Signs the demo ADMIN (or `user` with `password`) in through the sign-in screen on a fresh
 * session storage; the session's token. `settle`: also waits for the network to go quiet, as the
 * sign-in goes on loading the reference lists and then sends the page home once more (a screen
 * opened before that would be left behind).
 */
export async function signIn(page, base, { settle = false, user = 'admin', password } = {}) {
  await page.goto(`${base}/`);
  await page.evaluate(() => sessionStorage.clear());
  await page.reload();
  await page.getByText('Masuk ke Dashboard').waitFor();
  await page.locator('#login-username').fill(user);
  await page.locator('#login-password').fill(password ?? adminPassword());
  await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
  const login = page.waitForResponse((r) => r.url().endsWith('/api/auth/login') && r.request().method() === 'POST');
  await page.getByText('Masuk ke Dashboard').click();
  const reply = await (await login).json();
  const token = reply?.responseData?.[0]?.token;
  if (!token) throw new Error(`signing in as ${user} failed: ${JSON.stringify(reply)}`);
  await page.waitForFunction(() => location.hash === '#/app', null, { timeout: 30_000 });
  if (settle) await page.waitForLoadState('networkidle');
  return token;
}

/** Ends the session (when there is one) and leaves the page on a fresh sign-in screen. */
export async function signOut(page, base, token) {
  if (token) await fetch(`${base}/api/auth/logout`, { method: 'POST', headers: { Authorization: `Bearer ${token}` } }).catch(() => {});
  await page.goto(`${base}/`).catch(() => {});
  await page.evaluate(() => sessionStorage.clear()).catch(() => {});
  await page.reload().catch(() => {});
}

/** A request on the session: its status and its body, parsed when it is JSON. */
export async function apiCall(base, token, method, route, body) {
  const res = await fetch(`${base}/api${route}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body ? JSON.stringify(body) : undefined,
  });
  const text = await res.text();
  try {
    return { status: res.status, body: JSON.parse(text) };
  } catch {
    return { status: res.status, body: text };
  }
}

/** Resolves once two frames have been drawn, so a changed class or size is on screen. */
async function drawn(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
}

/**
 * Every screenshot of `page` taken at the suite's 1366-wide window also leaves its twins at
 * 1366×768, light and dark (`<name>.1366x768-light.png`, `<name>.1366x768-dark.png`), so each
 * checked screen is kept in both themes at the smallest laptop height. The theme is switched on
 * the document the way the page's theme store does it, and the window, the theme and the screen
 * are put back afterwards. ROVALT_BROWSER_THEMES=0 keeps the single pictures only.
 */
export function screenshotsInBothThemes(page) {
  const shoot = page.screenshot.bind(page);
  page.screenshot = async (options = {}) => {
    const first = await shoot(options);
    const size = page.viewportSize();
    if (!options.path || !/\.png$/.test(options.path) || size?.width !== 1366 || process.env.ROVALT_BROWSER_THEMES === '0') return first;
    // Colour transitions are held off meanwhile, so each picture shows its theme fully drawn.
    const setTheme = (dark, still) =>
      page.evaluate(
        ([d, quiet]) => {
          const root = document.documentElement;
          let style = document.getElementById('rovalt-shot-still');
          if (quiet && !style) {
            style = document.createElement('style');
            style.id = 'rovalt-shot-still';
            style.textContent = '*, *::before, *::after { transition: none !important; }';
            document.head.appendChild(style);
          }
          root.classList.toggle('dark', d);
          root.setAttribute('data-theme', d ? 'dark' : 'light');
          if (!quiet) style?.remove();
        },
        [dark, still],
      );
    const wasDark = await page.evaluate(() => document.documentElement.classList.contains('dark'));
    try {
      if (size.height !== 768) await page.setViewportSize({ width: 1366, height: 768 });
      for (const dark of [false, true]) {
        await setTheme(dark, true);
        await drawn(page);
        await shoot({ ...options, path: options.path.replace(/\.png$/, `.1366x768-${dark ? 'dark' : 'light'}.png`) });
      }
    } catch (err) {
      // A missing twin costs a picture, never the check that asked for the screenshot.
      console.log(`    (no theme pictures for ${options.path}: ${err?.message ?? err})`);
    } finally {
      // Back to the user's theme while transitions are still held off, then let them run again.
      await setTheme(wasDark, true).catch(() => {});
      await drawn(page).catch(() => {});
      await setTheme(wasDark, false).catch(() => {});
      if (size.height !== 768) await page.setViewportSize(size);
      await drawn(page).catch(() => {});
    }
    return first;
  };
}
