// What the browser checks share: the demo bank's sign-in passwords, the captcha as the page draws
// it, and the mariadb client on the test account.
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
