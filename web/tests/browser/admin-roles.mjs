// The role screen against the real server: an administrator signs in through the sign-in
// screen, creates a role, grants it a menu and assigns it to a demo user; the server then gives
// that user exactly the granted menus.
//
// Needs ROVALT_BROWSER_PASSWORD_FILE: the demo bank's sign-in passwords, one "NAME password" a
// line, for ADMIN and TELLER01.
import crypto from 'node:crypto';
import path from 'node:path';
import { demoPasswords } from './common.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const digest = (password) => crypto.createHash('sha1').update(password.toUpperCase(), 'utf8').digest('hex');

async function api(base, method, route, { token, body } = {}) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(`${base}/api${route}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, reply: await res.json().catch(() => null) };
}

async function apiLogin(base, name, password) {
  const { status, reply } = await api(base, 'POST', '/auth/login', { body: { username: name, password: digest(password) } });
  return status === 200 ? reply.responseData[0] : null;
}

// The start-up patch gives the system database its role and menu tables on a thread of its
// own; the administrator has role 1 and the menu register answers once it is through.
async function waitForSystemTables(base, password) {
  for (let i = 0; i < 600; i++) {
    const admin = await apiLogin(base, 'ADMIN', password);
    if (admin?.role_id === 1) {
      const menus = await api(base, 'GET', '/menus', { token: admin.token });
      await api(base, 'POST', '/auth/logout', { token: admin.token });
      if (menus.status === 200 && menus.reply.responseData.length > 0) return;
    }
    await sleep(200);
  }
  throw new Error('the system tables never became ready');
}

/**
 * Adds the check to the suite. `ctx` gives the suite's current page (`page()`), the server's
 * address (`base()`), `assert` and the screenshot folder `out`.
 */
export function registerAdminRoleTests(test, ctx) {
  test('an administrator grants a new role one menu on the role screen; a user of that role gets exactly it', async () => {
    const { assert } = ctx;
    const page = ctx.page();
    const base = ctx.base();
    const passwords = demoPasswords();
    assert(passwords.ADMIN && passwords.TELLER01, 'the demo passwords of ADMIN and TELLER01 are missing');
    await waitForSystemTables(base, passwords.ADMIN);
    try {
      await grantThroughScreens(page, base, passwords, assert, ctx.out);
    } finally {
      // The next checks start signed out.
      await page.evaluate(() => sessionStorage.clear()).catch(() => {});
    }
  });

  test('TELLER01 opening the user screen reads "Anda tidak memiliki hak akses untuk fitur ini." and no search hint', async () => {
    const { assert } = ctx;
    const page = ctx.page();
    const base = ctx.base();
    const passwords = demoPasswords();
    try {
      await signInAs(page, base, 'TELLER01', passwords.TELLER01);
      const refused = page.waitForResponse((r) => /\/api\/users$/.test(new URL(r.url()).pathname));
      await page.evaluate(() => {
        location.hash = '/app/pengaturan/user';
      });
      const reply = await refused;
      assert(reply.status() === 403, `the user list answered ${reply.status()}`);
      await page.getByTestId('list-denied').filter({ hasText: 'Anda tidak memiliki hak akses untuk fitur ini.' }).waitFor();
      assert((await page.getByText(/Tidak ada user yang ditemukan|Coba sesuaikan kata kunci/).count()) === 0, 'the empty-list hint is shown');
      await page.screenshot({ path: path.join(ctx.out, 'admin-user-denied.png') });
      await page.evaluate(() => document.documentElement.classList.add('dark'));
      await page.screenshot({ path: path.join(ctx.out, 'admin-user-denied-dark.png') });
      await page.evaluate(() => document.documentElement.classList.remove('dark'));
    } finally {
      await page.evaluate(() => sessionStorage.clear()).catch(() => {});
    }
  });
}

async function signInAs(page, base, user, password) {
  await page.goto(`${base}/`);
  await page.evaluate(() => sessionStorage.clear());
  await page.reload();
  await page.getByText('Masuk ke Dashboard').waitFor();
  await page.locator('#login-username').fill(user);
  await page.locator('#login-password').fill(password);
  await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
  await page.getByText('Masuk ke Dashboard').click();
  await page.waitForFunction(() => location.hash === '#/app', null, { timeout: 30_000 });
}

async function grantThroughScreens(page, base, passwords, assert, out) {
  await page.goto(`${base}/`);
  await page.getByText('Masuk ke Dashboard').waitFor();
  await page.locator('#login-username').fill('admin');
  await page.locator('#login-password').fill(passwords.ADMIN);
  await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
  // The sign-in screen goes to /app once the settings are loaded, the last step of signing in.
  const settled = page.waitForResponse((r) => r.url().includes('/setting-parameter'));
  await page.getByText('Masuk ke Dashboard').click();
  await settled;
  await page.waitForFunction(() => location.hash === '#/app');
  // The shell drawn: the sign-in's own navigation is over, so the one below is not undone.
  await page.getByTestId('title-bar').waitFor();

  await page.evaluate(() => {
    location.hash = '/app/pengaturan/role';
  });
  await page.getByText('Manajemen Hak Akses Role').waitFor();
  await page.getByText('Role Administrator Utama:').waitFor();

  const roleName = `UJI PERAMBAN ${Date.now()}`;
  await page.getByRole('button', { name: 'Tambah Role' }).click();
  const form = page.getByRole('dialog').filter({ hasText: 'Buat Role Baru' });
  await form.getByPlaceholder('Contoh: OPERATOR LAPBUL').fill(`  ${roleName} `);
  await form.getByPlaceholder('Contoh: Petugas input laporan bulanan...').fill('Peran uji peramban');
  await form.getByRole('button', { name: 'Simpan Role' }).click();
  await page.getByText('Role baru berhasil ditambahkan.').waitFor();
  await page.getByRole('button', { name: 'Mengerti' }).click();

  await page.getByRole('button', { name: new RegExp(roleName) }).click();
  await page.getByText(new RegExp(`Mengonfigurasi: ${roleName} \\(ID: \\d+\\)`)).waitFor();
  await page.getByTestId('grant-count').filter({ hasText: /^0 \/ \d+ Menu$/ }).waitFor();
  const tree = page.getByRole('region', { name: 'Matriks Perizinan Menu' });
  await tree.locator('label').filter({ hasText: 'Hak Akses Role' }).getByRole('checkbox').check();
  assert(await tree.locator('label').filter({ hasText: 'Pengaturan Aplikasi' }).first().getByRole('checkbox').isChecked(), 'the parent was not checked');
  await page.screenshot({ path: path.join(out, 'admin-role-light.png') });
  await page.getByRole('button', { name: 'Simpan Hak Akses' }).click();
  await page.getByText('Berhasil Menyimpan').waitFor();
  assert(await page.getByText(`Hak akses untuk role '${roleName}' telah diperbarui (2 menu aktif).`).isVisible(), 'the saved count is wrong');
  await page.getByRole('button', { name: 'Mengerti' }).click();

  // The user screen gives the role to a demo user.
  await page.evaluate(() => {
    location.hash = '/app/pengaturan/user';
  });
  await page.getByText('Manajemen User & Akses').waitFor();
  await page.getByRole('row').filter({ hasText: 'TELLER01' }).getByRole('button', { name: 'Ubah Role' }).click();
  const dialog = page.getByRole('dialog').filter({ hasText: 'Ubah Hak Akses Role' });
  await dialog.getByRole('combobox', { name: 'Hak Akses Role' }).click();
  await page.getByPlaceholder('Cari role akses...').fill(roleName);
  await page.getByRole('option', { name: new RegExp(roleName) }).click();
  await dialog.getByRole('button', { name: 'Simpan Perubahan' }).click();
  await page.getByText('Role user berhasil diperbarui.').waitFor();
  await page.getByRole('button', { name: 'Mengerti' }).click();
  await page.getByRole('row').filter({ hasText: 'TELLER01' }).filter({ hasText: roleName }).waitFor();
  await page.screenshot({ path: path.join(out, 'admin-user-light.png') });

  const teller = await apiLogin(base, 'TELLER01', passwords.TELLER01);
  assert(teller && teller.role_id > 1, `TELLER01 did not get the new role: ${JSON.stringify(teller)}`);
  const mine = await api(base, 'GET', `/auth/my-menus?roleId=${teller.role_id}`, { token: teller.token });
  assert(mine.status === 200 && mine.reply.responseCode === '00', `my-menus answered ${mine.status}`);
  const ids = [...mine.reply.responseData].sort();
  assert(JSON.stringify(ids) === JSON.stringify(['99', '99-6']), `my-menus gave ${JSON.stringify(ids)}`);
  await api(base, 'POST', '/auth/logout', { token: teller.token });

  await page.evaluate(() => {
    location.hash = '/app/pengaturan/role';
  });
  // The role screen lives on in its workspace tab with the new role still chosen.
  await page.getByRole('button', { name: /^admin ID: 1/ }).click();
  await page.getByText('Role Administrator Utama:').waitFor();
  await page.evaluate(() => document.documentElement.classList.add('dark'));
  await page.waitForTimeout(400); // the colour transitions end before the picture is taken
  await page.screenshot({ path: path.join(out, 'admin-role-dark.png') });
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
}
