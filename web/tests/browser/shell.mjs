// The signed-in page against the real server and the demo bank: layout, drawer, palette, tabs,
// split view, rights, the menu register, bad stored values, a stopped server, and quitting.
//
// Needs ROVALT_BROWSER_PASSWORD_FILE (the demo bank's "NAME password" lines). Runs after the
// administration check, which waits for the system tables.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { transform } from 'esbuild';
import { demoPasswords } from './common.mjs';

const digest = (password) => crypto.createHash('sha1').update(password.toUpperCase(), 'utf8').digest('hex');
const here = path.dirname(fileURLToPath(import.meta.url));

// The page's own menu table, compiled from its source, so the check compares against it and
// not against a copy.
async function staticMenus() {
  const source = fs.readFileSync(path.join(here, '../../src/lib/menus.ts'), 'utf8');
  const { code } = await transform(source, { loader: 'ts', format: 'esm' });
  const mod = await import(`data:text/javascript;base64,${Buffer.from(code).toString('base64')}`);
  return mod.STATIC_MENUS;
}

async function api(base, method, route, { token, body } = {}) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(`${base}/api${route}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, reply: await res.json().catch(() => null) };
}

async function apiLogin(base, name, password) {
  const { status, reply } = await api(base, 'POST', '/auth/login', { body: { username: name, password: digest(password) } });
  if (status !== 200) throw new Error(`${name} could not sign in: ${status}`);
  return reply.responseData[0];
}

/** Signs in on the real screen; returns the user record the server gave. */
async function signIn(page, base, name, password) {
  await page.goto(`${base}/`);
  await page.evaluate(() => sessionStorage.clear());
  await page.reload();
  await page.getByText('Masuk ke Dashboard').waitFor();
  await page.locator('#login-username').fill(name.toLowerCase());
  await page.locator('#login-password').fill(password);
  await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
  const login = page.waitForResponse((r) => r.url().includes('/auth/login'));
  await page.getByText('Masuk ke Dashboard').click();
  const user = (await (await login).json()).responseData[0];
  // The sign-in screen goes to /app once the references and settings are loaded.
  await page.waitForFunction(() => location.hash === '#/app', null, { timeout: 30_000 });
  await page.getByTestId('title-bar').waitFor();
  return user;
}

// Puts the theme into the given mode through the title bar's toggle.
async function setDark(page, dark) {
  const isDark = await page.evaluate(() => document.documentElement.classList.contains('dark'));
  if (isDark === dark) return;
  await page.getByTestId('title-bar').getByRole('button', { name: dark ? 'Beralih ke Mode Gelap (Dark Mode)' : 'Beralih ke Mode Terang (Light Mode)' }).click();
}

const go = (page, address) => page.evaluate((a) => (location.hash = a), address);
const tabBar = (page) => page.getByRole('tablist', { name: 'Tab Workspace' });
const tabPaths = (page) => tabBar(page).locator('[data-tab-path]').evaluateAll((els) => els.map((e) => e.dataset.tabPath));
const activeTab = (page) => tabBar(page).locator('[aria-selected="true"]').getAttribute('data-tab-path');
const drawer = (page) => page.getByRole('dialog', { name: 'Daftar Menu Navigasi' });
const ribbonTab = (page, name) => page.getByTestId('ribbon-tabs').getByRole('tab', { name, exact: true });
// Resource loads the server answers with an error (endpoints other modules add later) are not
// errors of the page.
const pageErrors = (list) => list.filter((e) => !/Failed to load resource/.test(e));

async function waitFor(fn, what, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/**
 * Adds the checks to the suite. `ctx`: the page (`page()`), the server (`server()`, with
 * `base`, `stop()` and `start()`), `assert`, the screenshot folder `out` and the console errors
 * seen so far (`consoleErrors()`).
 */
export function registerShellTests(test, ctx) {
  const { assert, out } = ctx;
  let passwords;
  let menusTable;

  test('the administrator lands on the home tab with header, ribbon and placeholder, opens the user and role screens, light and dark', async () => {
    const page = ctx.page();
    const base = ctx.server().base;
    passwords = demoPasswords();
    menusTable = await staticMenus();
    const errorsBefore = ctx.consoleErrors().length;
    await page.setViewportSize({ width: 1366, height: 868 });
    const admin = await signIn(page, base, 'ADMIN', passwords.ADMIN);
    await setDark(page, false);

    await tabBar(page).getByRole('tab', { name: /Beranda/ }).waitFor();
    assert((await page.getByText('1/7 Tab').count()) === 1, 'the tab counter does not read 1/7 Tab');
    await page.getByRole('region', { name: 'Akses Cepat Modul' }).waitFor();
    await page.getByRole('region', { name: 'Utilitas & Sinkronisasi' }).waitFor();
    assert((await page.getByTestId('header-module').textContent()) === 'Dashboard', 'header module');
    assert((await page.getByTestId('header-subtitle').textContent()) === 'Ringkasan Eksekutif & Statistik', 'header subtitle');
    assert(admin.nama_kantor && (await page.getByTestId('header-institution').textContent()) === admin.nama_kantor, `institution is not ${admin.nama_kantor}`);
    await page.getByText('Navigasi Modul Pelaporan').waitFor();

    await page.keyboard.press('Alt+M');
    await drawer(page).getByRole('button', { name: 'Pengaturan Aplikasi' }).click();
    await drawer(page).getByRole('button', { name: 'Manajemen User' }).click();
    await page.getByRole('row').filter({ hasText: 'TELLER01' }).waitFor();
    assert((await activeTab(page)) === '/app/pengaturan/user', 'the user screen is not the active tab');
    assert((await ribbonTab(page, 'Pengaturan').getAttribute('aria-selected')) === 'true', 'the ribbon tab Pengaturan is not active');
    await page.getByRole('region', { name: 'Hak Akses & Pengguna' }).getByRole('button', { name: 'Hak Akses Role' }).click();
    await page.getByText('Role Administrator Utama:').waitFor();
    await page.getByText('3/7 Tab').waitFor();
    assert((await page.getByTestId('header-module').textContent()) === 'Pengaturan & Utilitas', 'header module on the role screen');
    await page.evaluate(() => document.fonts.ready);
    await page.waitForTimeout(400); // the colour transitions end before the picture is taken
    await page.screenshot({ path: path.join(out, 'layout-admin-light.png') });

    await page.getByTestId('title-bar').getByRole('button', { name: 'Beralih ke Mode Gelap (Dark Mode)' }).click();
    assert(await page.evaluate(() => document.documentElement.classList.contains('dark')), 'dark class missing');
    assert((await page.evaluate(() => localStorage.getItem('rovalt_theme_mode'))) === 'dark', 'theme not stored');
    await page.waitForTimeout(400);
    await page.screenshot({ path: path.join(out, 'layout-admin-dark.png') });

    const geometry = () =>
      page.evaluate(() => {
        const row = document.querySelector('[data-testid="ribbon-tab-row"]');
        const tabs = document.querySelector('[data-testid="ribbon-tabs"]');
        const tops = [...tabs.querySelectorAll('[role="tab"]')].map((t) => Math.round(t.getBoundingClientRect().top));
        return {
          pageScroll: document.documentElement.scrollWidth > document.documentElement.clientWidth,
          titleBar: document.querySelector('[data-testid="title-bar"]').getBoundingClientRect().height,
          row: row.getBoundingClientRect().height,
          tabs: tops.length,
          oneLine: new Set(tops).size === 1,
          tabsScroll: tabs.scrollWidth > tabs.clientWidth,
        };
      });
    const wide = await geometry();
    assert(!wide.pageScroll, 'the page scrolls sideways at 1366');
    assert(wide.titleBar === 38, `title bar is ${wide.titleBar} px`);
    assert(wide.row === 32, `ribbon tab row is ${wide.row} px`);
    assert(wide.tabs === 15 && wide.oneLine && !wide.tabsScroll, `ribbon tabs at 1366: ${JSON.stringify(wide)}`);
    await page.setViewportSize({ width: 1024, height: 700 });
    const narrow = await geometry();
    assert(!narrow.pageScroll && narrow.oneLine && narrow.tabsScroll, `ribbon tabs at 1024: ${JSON.stringify(narrow)}`);
    // A short window folds the ribbon to its tabs and the tab bar to its compact height; a tab
    // opens its groups over the screen until a command is chosen, Escape or a press outside.
    const short = await page.evaluate(() => ({
      folded: document.querySelector('[data-testid="ribbon"]')?.dataset.folded === 'true',
      groups: document.querySelector('[data-testid="ribbon-groups"]') !== null,
      bar: Math.round(document.querySelector('[data-testid="workspace-tab-bar"]').getBoundingClientRect().height),
      main: Math.round(document.querySelector('main').getBoundingClientRect().top),
    }));
    assert(short.folded && !short.groups && short.bar === 28 && short.main <= 38 + 32 + 28 + 2, `the shell at 1024×700: ${JSON.stringify(short)}`);
    const panel = page.getByTestId('ribbon-panel');
    await ribbonTab(page, 'Pengaturan').click();
    await panel.getByRole('region', { name: 'Hak Akses & Pengguna' }).waitFor();
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });
    await ribbonTab(page, 'Pengaturan').click();
    await page.getByTestId('header-module').click();
    await panel.waitFor({ state: 'detached' });
    await ribbonTab(page, 'Pengaturan').click();
    await panel.getByRole('region', { name: 'Hak Akses & Pengguna' }).getByRole('button', { name: 'Manajemen User' }).click();
    await panel.waitFor({ state: 'detached' });
    await waitFor(async () => (await activeTab(page)) === '/app/pengaturan/user', 'the folded ribbon\'s command to open the user screen');
    await page.screenshot({ path: path.join(out, 'layout-admin-short.png') });
    await page.setViewportSize({ width: 1366, height: 868 });
    // A tall window lays the groups out under the tabs again.
    await page.getByTestId('ribbon-groups').waitFor();
    assert((await page.getByTestId('ribbon').getAttribute('data-folded')) === null, 'the ribbon stays folded at 1366×868');
    await setDark(page, false);

    const errors = pageErrors(ctx.consoleErrors().slice(errorsBefore));
    assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  });

  test('the palette finds 0600, addresses open and activate tabs, eviction spares a pinned tab, split view keeps typed text', async () => {
    const page = ctx.page();
    await page.keyboard.press('Control+k');
    const search = page.getByPlaceholder('Cari form, kode (misal: 1401, CR101, Kredit, Neraca)...');
    await search.fill('0600');
    const options = page.getByRole('listbox', { name: 'Hasil pencarian' }).getByRole('option');
    await options.first().waitFor();
    const names = await options.allTextContents();
    assert(names.some((n) => n.includes('Form 0600 - Kredit Yang Diberikan')), `no favourite 0600: ${names}`);
    assert(names.some((n) => n.includes('Form 0600 - Daftar Kredit Diberikan')), `no quick entry 0600: ${names}`);
    await search.press('Enter');
    await waitFor(async () => (await activeTab(page)) === '/app/lapbul-bpr', 'the Lapbul tab');
    assert((await tabBar(page).locator('[aria-selected="true"]').textContent()).includes('Lapbul - Proses'), 'the tab is not "Lapbul - Proses"');

    await go(page, '/app/slik/proses/');
    await waitFor(async () => (await activeTab(page)) === '/app/slik/proses', 'the SLIK tab');
    await go(page, '/app/scv-lps');
    await waitFor(async () => (await activeTab(page)) === '/app/scv-lps', 'the SCV tab');
    assert((await tabBar(page).locator('[data-tab-path="/app/scv-lps"]').textContent()).includes('SCV - Proses Laporan'), 'SCV tab title');
    await go(page, '/app/rbb');
    await page.waitForFunction(() => location.hash === '#/app/rbb/proses');
    await waitFor(async () => (await activeTab(page)) === '/app/rbb/proses', 'the RBB tab');
    const seven = await tabPaths(page);
    assert(!seven.includes('/app/rbb'), `a stray /app/rbb tab: ${seven}`);
    assert(JSON.stringify(seven) === JSON.stringify(['/app', '/app/pengaturan/user', '/app/pengaturan/role', '/app/lapbul-bpr', '/app/slik/proses', '/app/scv-lps', '/app/rbb/proses']), `tabs: ${seven}`);

    // The user tab is the least recently used: pinned, it stays, and the role tab goes instead.
    await tabBar(page).locator('[data-tab-path="/app/pengaturan/user"]').getByRole('button', { name: 'Sematkan / Pin Tab ini' }).click();
    await go(page, '/app/about');
    await waitFor(async () => (await activeTab(page)) === '/app/about', 'the about tab');
    const after = await tabPaths(page);
    assert(after.length === 7 && after.includes('/app/pengaturan/user') && !after.includes('/app/pengaturan/role'), `after eviction: ${after}`);
    await page.getByText('7/7 Tab').waitFor();

    await tabBar(page).locator('[data-tab-path="/app/pengaturan/user"]').click();
    const box = page.getByPlaceholder('Cari user berdasarkan username, nama lengkap, atau kantor...');
    await box.fill('TELLER');
    await page.getByRole('button', { name: 'Opsi Tab Workspace' }).click();
    await page.getByRole('menuitem', { name: 'Bandingkan 2 Form (Split)' }).click();
    await page.getByText('Panel Kiri (Aktif)').waitFor();
    await page.getByText('Panel Kanan (Pembanding)').waitFor();
    assert((await box.inputValue()) === 'TELLER', 'the typed search was lost when splitting');
    await page.getByRole('row').filter({ hasText: 'TELLER01' }).waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(out, 'split-admin-light.png') });
    await page.getByRole('button', { name: 'Tutup Split' }).click();
    await page.getByText('Panel Kiri (Aktif)').waitFor({ state: 'detached' });
    assert((await box.inputValue()) === 'TELLER', 'the typed search was lost when closing the split');
  });

  test('in the browser the quit confirmation closes the window only when confirmed', async () => {
    const page = ctx.page();
    await page.evaluate(() => {
      window.__closed = 0;
      window.close = () => {
        window.__closed += 1;
      };
    });
    const quit = async () => {
      await page.getByRole('button', { name: 'Keluar', exact: true }).click();
      await page.getByText('Tutup Aplikasi ROVALT?').waitFor();
    };
    await quit();
    await page.getByRole('button', { name: 'Batal' }).click();
    await page.getByText('Tutup Aplikasi ROVALT?').waitFor({ state: 'detached' });
    assert((await page.evaluate(() => window.__closed)) === 0, 'Batal closed the window');
    await quit();
    await page.getByRole('button', { name: 'Ya, Tutup Aplikasi' }).click();
    await waitFor(async () => (await page.evaluate(() => window.__closed)) === 1, 'window.close()');
  });

  test('the patched demo bank lists the 45 menus of the page on id, parent, name and path, and the ribbon modules SIPESAT and CRS', async () => {
    const base = ctx.server().base;
    const admin = await apiLogin(base, 'ADMIN', passwords.ADMIN);
    const { status, reply } = await api(base, 'GET', '/menus', { token: admin.token });
    assert(status === 200, `GET /menus answered ${status}`);
    const key = (m) => JSON.stringify([m.id, m.parent ?? null, m.name, m.path]);
    const server = reply.responseData.map((r) => key({ id: r.menu_id, parent: r.parent_id || null, name: r.menu_name, path: r.path })).sort();
    // The role screen grants SIPESAT's and CRS's routes by these two; the drawer leaves them out.
    const ribbon = [
      { id: '13', parent: null, name: 'SIPESAT PPATK', path: '/app/sipesat' },
      { id: '14', parent: null, name: 'AIK / CRS (PMK-108)', path: '/app/crs' },
    ];
    assert(menusTable.length === 45, `${menusTable.length} rows in the page`);
    const page = [...menusTable, ...ribbon].map(key).sort();
    assert(server.length === 47, `${server.length} rows on the server`);
    const differ = page.filter((k, i) => k !== server[i]);
    assert(differ.length === 0, `rows that differ: ${differ.join(' ')}`);
    await api(base, 'POST', '/auth/logout', { token: admin.token });
  });

  test('a role with two menus shows exactly them and the event reports; the server refuses the user list; a user without a role sees the event reports only', async () => {
    const page = ctx.page();
    const base = ctx.server().base;
    const admin = await apiLogin(base, 'ADMIN', passwords.ADMIN);
    const roleName = `UJI SHELL ${Date.now()}`;
    const created = await api(base, 'POST', '/roles', { token: admin.token, body: { role_name: roleName, keterangan: 'dua menu' } });
    assert(created.status === 200, `creating the role answered ${created.status}`);
    const roles = await api(base, 'GET', '/roles', { token: admin.token });
    const role = roles.reply.responseData.find((r) => r.role_name === roleName);
    const granted = await api(base, 'POST', `/roles/${role.role_id}/permissions`, { token: admin.token, body: { role_id: role.role_id, menu_ids: ['2-2', '99-9'] } });
    assert(granted.status === 200, `granting answered ${granted.status}`);
    const users = await api(base, 'GET', '/users', { token: admin.token });
    const manager = users.reply.responseData.find((u) => u.user_name === 'MANAGER02');
    assert(String(manager.user_id) === '5', `MANAGER02 has id ${manager.user_id}`);
    const assigned = await api(base, 'PUT', '/users/5', { token: admin.token, body: { role_id: role.role_id } });
    assert(assigned.status === 200, `assigning answered ${assigned.status}`);
    await api(base, 'POST', '/auth/logout', { token: admin.token });

    await signIn(page, base, 'MANAGER02', passwords.MANAGER02);
    await setDark(page, true);
    await page.keyboard.press('Alt+M');
    await drawer(page).getByText('Form Favorit Saya').waitFor();
    const roots = () => drawer(page).getByTestId('drawer-root').allTextContents();
    await waitFor(async () => (await roots()).length === 6, 'six drawer roots');
    const shown = await roots();
    const expected = ['Proses Laporan', 'Laporan Insidental (PMDK)', 'Strategi Anti-Fraud (SAFT)', 'PKAP & EKAP (Akuntan Publik)', 'Keuangan Berkelanjutan (LSF)', 'About'];
    assert(JSON.stringify(shown) === JSON.stringify(expected), `drawer roots: ${shown}`);
    assert((await drawer(page).getByText('4 Form').count()) === 1, 'the favourites do not read 4 Form');
    await page.waitForTimeout(400);
    await page.screenshot({ path: path.join(out, 'drawer-few-rights-dark.png') });
    await page.keyboard.press('Escape');
    await drawer(page).waitFor({ state: 'detached' });
    assert((await page.getByTestId('ribbon-tabs').getByRole('tab').count()) === 15, 'the ribbon lost tabs');
    await ribbonTab(page, 'Pengaturan').click();
    const refused = page.waitForResponse((r) => /\/api\/users\/?$/.test(new URL(r.url()).pathname));
    await page.getByRole('region', { name: 'Hak Akses & Pengguna' }).getByRole('button', { name: 'Manajemen User' }).click();
    assert((await refused).status() === 403, 'the server did not refuse the user list');
    // The refusal reads as such in place of the list: no failure box, no empty-search hint.
    await page.getByTestId('list-denied').filter({ hasText: 'Anda tidak memiliki hak akses untuk fitur ini.' }).waitFor();
    assert((await page.getByText('Gagal Memuat Data').count()) === 0, 'the refusal opened a failure box');
    assert((await page.getByRole('row').filter({ hasText: 'TELLER01' }).count()) === 0, 'users are listed');
    await setDark(page, false);

    await signIn(page, base, 'CS02', passwords.CS02);
    await page.keyboard.press('Alt+M');
    await waitFor(async () => (await roots()).length === 4, 'four drawer roots');
    const events = await roots();
    assert(JSON.stringify(events) === JSON.stringify(expected.slice(1, 5)), `CS02 sees ${events}`);
    await page.keyboard.press('Escape');
  });

  test('bad stored values fall back, a stopped server keeps the cached lists and says why, the settings command reports the server status', async () => {
    const page = ctx.page();
    const server = ctx.server();
    await signIn(page, server.base, 'ADMIN', passwords.ADMIN);
    await page.evaluate(() => {
      localStorage.setItem('rovalt_app_zoom', '181');
      localStorage.setItem('kuvo_favorite_forms', '{oops');
      sessionStorage.setItem('permission-store', 'x');
      const cached = JSON.parse(localStorage.getItem('reference-cache-v2') ?? '{"state":{"data":{}},"version":0}');
      cached.state.data.lbi_ref_18_kualitas = [{ value: '1', label: 'Lancar (uji)' }];
      cached.state.isLoaded = true;
      cached.state.lastLoaded = Date.now();
      localStorage.setItem('reference-cache-v2', JSON.stringify(cached));
    });
    const menus = page.waitForResponse((r) => r.url().includes('/auth/my-menus'));
    await page.reload();
    await page.getByTestId('title-bar').waitFor();
    await menus;
    assert((await page.evaluate(() => document.documentElement.style.zoom)) === '100%', 'zoom is not 100%');
    assert((await page.getByTitle('Pilih Ukuran Font / Skala Tampilan').textContent()) === '100%', 'the zoom control does not read 100%');
    await page.keyboard.press('Alt+M');
    await drawer(page).getByText('4 Form').waitFor();
    await waitFor(async () => (await drawer(page).getByTestId('drawer-root').count()) === 13, 'the whole menu tree of the administrator');
    const stored = await page.evaluate(() => JSON.parse(sessionStorage.getItem('permission-store')).ids.length);
    assert(stored === 45, `permission-store holds ${stored} ids`);
    await page.keyboard.press('Escape');

    await server.stop();
    try {
      await page.getByTestId('latency-badge').click();
      await page.getByTestId('latency-badge').filter({ hasText: 'Offline' }).waitFor();
      await page.locator('main').click({ position: { x: 5, y: 5 } });
      await page.keyboard.press('Alt+R');
      await page.getByText('Muat Ulang Referensi?').waitFor();
      await page.getByRole('button', { name: 'Ya, Muat Ulang' }).click();
      await page.getByText('Gagal Memuat Referensi').waitFor({ timeout: 30_000 });
      const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('reference-cache-v2')).state.data.lbi_ref_18_kualitas);
      assert(JSON.stringify(kept) === JSON.stringify([{ value: '1', label: 'Lancar (uji)' }]), `the cached list became ${JSON.stringify(kept)}`);
      await page.getByRole('button', { name: 'Mengerti' }).click();
      await ribbonTab(page, 'Beranda').click();
      await page.getByRole('region', { name: 'Utilitas & Sinkronisasi' }).getByRole('button', { name: 'Sync Parameter' }).click();
      await page.getByText('Gagal Sync Parameter').waitFor();
      await page.getByText('Koneksi ke server backend gagal.').waitFor();
      await page.getByRole('button', { name: 'Mengerti' }).click();
    } finally {
      await server.start();
    }
    const answer = page.waitForResponse((r) => r.url().includes('/admin/refresh-sysparam'));
    await page.getByRole('region', { name: 'Utilitas & Sinkronisasi' }).getByRole('button', { name: 'Sync Parameter' }).click();
    const status = (await answer).status();
    if (status >= 200 && status < 300) {
      await page.getByText('Parameter Disinkronkan').waitFor();
    } else {
      await page.getByText('Gagal Sync Parameter').waitFor();
      await page.getByText(`Status server: ${status}`).waitFor();
      assert((await page.getByText('Parameter Disinkronkan').count()) === 0, 'a refusal was reported as success');
    }
    await page.getByRole('button', { name: 'Mengerti' }).click();
    // The next checks start signed out.
    await page.evaluate(() => sessionStorage.clear());
  });
}
