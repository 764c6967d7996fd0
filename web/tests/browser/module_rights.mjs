// Each module's screens opened by a user whose role holds that module's menus only: every screen
// loads with no request refused (the routes a screen calls are the ones its menus open), the
// module's own routes answer, and another module's screen is refused by the server.
import path from 'node:path';
import { apiCall, mariadb, signIn, signOut } from './common.mjs';

const USER = 'UJIMODUL';
const PASSWORD = 'MODUL123';

// The menus of each module's role, its screens, and the prefix of the routes of its own that its
// screens read as they open (SCV's read their lists through the console).
const MODULES = [
  { name: 'LAPBUL', menus: ['2', '2-2', '2-3', '2-4'], screens: ['/app/lapbul-bpr/proses', '/app/lapbul-bpr/report', '/app/lapbul-bpr/mapping', '/app/lapbul-bpr/data-pokok', '/app/lapbul-bpr/pengaturan'], own: '/api/lapbul' },
  { name: 'SLIK', menus: ['3', '3-1', '3-2', '3-3', '3-4', '3-5', '3-6', '3-7', '3-8', '3-9'], screens: ['/app/slik/proses', '/app/slik/lunas', '/app/slik/report', '/app/slik/history', '/app/slik/pengaturan', '/app/slik/data-keuangan', '/app/slik/data-manajemen', '/app/slik/debius', '/app/slik/hapus-tagih'], own: '/api/slik' },
  { name: 'SCV', menus: ['4', '4-1', '4-2', '4-3'], screens: ['/app/scv/proses', '/app/scv/report', '/app/scv/pengaturan'], own: null },
  { name: 'LTBPR', menus: ['5'], screens: ['/app/ltbpr/proses'], own: '/api/ltbpr' },
  { name: 'OBOX', menus: ['6', '6-1', '6-2', '6-3'], screens: ['/app/obox/proses', '/app/obox/entry-buku', '/app/obox/pengaturan'], own: '/api/obox' },
  { name: 'TKS', menus: ['7', '7-1', '7-2', '7-3', '7-4', '7-5', '7-6'], screens: ['/app/tks', '/app/tks/rasio'], own: '/api/tks' },
  { name: 'RBB', menus: ['8'], screens: ['/app/rbb/proses'], own: '/api/rbb' },
  { name: 'SIPESAT', menus: ['13'], screens: ['/app/sipesat'], own: '/api/sipesat' },
  { name: 'CRS', menus: ['14'], screens: ['/app/crs'], own: '/api/crs' },
];

// The tab title each screen opens under.
const TITLES = {
  '/app/crs': 'AIK / CRS (PMK-108)',
  '/app/lapbul-bpr/data-pokok': 'Lapbul - Data Pokok',
  '/app/lapbul-bpr/mapping': 'Lapbul - Mapping',
  '/app/lapbul-bpr/pengaturan': 'Lapbul - Pengaturan',
  '/app/lapbul-bpr/proses': 'Lapbul - Proses',
  '/app/lapbul-bpr/report': 'Lapbul - Report',
  '/app/ltbpr/proses': 'LTBPR - Laporan',
  '/app/obox/entry-buku': 'OBOX - Entry Buku',
  '/app/obox/pengaturan': 'OBOX - Pengaturan',
  '/app/obox/proses': 'OBOX - Proses Laporan',
  '/app/rbb/proses': 'RBB & REB - Laporan',
  '/app/scv/pengaturan': 'SCV - Pengaturan',
  '/app/scv/proses': 'SCV - Proses Laporan',
  '/app/scv/report': 'SCV - Report',
  '/app/sipesat': 'SIPESAT PPATK',
  '/app/slik/data-keuangan': 'SLIK - Keuangan',
  '/app/slik/data-manajemen': 'SLIK - Manajemen',
  '/app/slik/debius': 'SLIK - Debius',
  '/app/slik/hapus-tagih': 'SLIK - Hapus Tagih',
  '/app/slik/history': 'SLIK - History Data',
  '/app/slik/lunas': 'SLIK - Pelaporan Lunas',
  '/app/slik/pengaturan': 'SLIK - Pengaturan',
  '/app/slik/proses': 'SLIK - Proses',
  '/app/slik/report': 'SLIK - Report',
  '/app/tks': 'Tingkat Kesehatan (TKS)',
  '/app/tks/rasio': 'Kertas Kerja Rasio (Bulanan)',
};

// The route a request reaches: the server takes one "/api" off "/api/api/…", as some screens send.
const routeOf = (url) => new URL(url).pathname.replace(/^\/api\/api\//, '/api/');

export function registerModuleRightsTests(test, ctx) {
  const { assert, out } = ctx;

  test("each module's screens open for a role holding that module's menus with no request refused", async () => {
    const page = ctx.page();
    const base = ctx.base();
    const sys = process.env.ROVALT_BROWSER_SYS_DB;
    // Signing in waits for the start-up patch, which adds the role column to the core's users.
    const admin = await signIn(page, base);
    // A user of the core of its own, made from a teller's row.
    mariadb(
      `DELETE FROM sys_daftar_user WHERE user_name = '${USER}';
       CREATE TEMPORARY TABLE u SELECT * FROM sys_daftar_user WHERE user_name = 'TELLER01';
       UPDATE u SET user_id = (SELECT MAX(user_id) + 100 FROM sys_daftar_user), user_name = '${USER}',
         user_web_password = SHA1('${PASSWORD}'), role_kuvo_id = NULL;
       INSERT INTO sys_daftar_user SELECT * FROM u;`,
      sys,
    );
    const users = await apiCall(base, admin, 'GET', '/users');
    const userId = users.body.responseData.find((u) => u.user_name === USER)?.user_id;
    assert(userId !== undefined, `${USER} is not listed`);

    // Requests in flight and the answers of this module's turn.
    let inflight = 0;
    let answers = [];
    const onRequest = (r) => new URL(r.url()).pathname.startsWith('/api/') && inflight++;
    const onDone = (r) => new URL(r.url()).pathname.startsWith('/api/') && inflight--;
    const onResponse = (r) => {
      const p = routeOf(r.url());
      if (p.startsWith('/api/')) answers.push({ path: p, status: r.status() });
    };
    page.on('request', onRequest);
    page.on('requestfinished', onDone);
    page.on('requestfailed', onDone);
    page.on('response', onResponse);
    // Resolves once the page has had an answer since `from` and no request is in flight.
    const settled = async (from, what) => {
      const until = Date.now() + 30_000;
      while (answers.length === from || inflight > 0) {
        assert(Date.now() < until, `${what}: ${answers.length === from ? 'nothing asked of the server' : 'requests still in flight'}`);
        await Promise.race([page.waitForEvent('requestfinished'), page.waitForEvent('requestfailed')]).catch(() => {});
      }
    };
    let token = '';
    try {
      for (const [i, m] of MODULES.entries()) {
        const roleName = `UJI MODUL ${m.name} ${Date.now()}`;
        assert((await apiCall(base, admin, 'POST', '/roles', { role_name: roleName, keterangan: 'satu modul' })).status === 200, 'creating the role failed');
        const role = (await apiCall(base, admin, 'GET', '/roles')).body.responseData.find((r) => r.role_name === roleName);
        assert((await apiCall(base, admin, 'POST', `/roles/${role.role_id}/permissions`, { menu_ids: m.menus })).status === 200, 'granting failed');
        assert((await apiCall(base, admin, 'PUT', `/users/${userId}`, { role_id: role.role_id })).status === 200, 'assigning failed');

        answers = [];
        token = await signIn(page, base, { user: USER, password: PASSWORD, settle: true });
        for (const screen of m.screens) {
          const from = answers.length;
          await page.evaluate((h) => {
            location.hash = h;
          }, screen);
          await page.getByText(TITLES[screen], { exact: true }).first().waitFor({ timeout: 20_000 });
          await settled(from, `${m.name} ${screen}`);
          assert((await page.evaluate(() => location.hash)) === `#${screen}`, `${m.name}: ${screen} did not stay open`);
          const refused = answers.slice(from).filter((a) => a.status === 403);
          assert(refused.length === 0, `${m.name} ${screen}: refused ${JSON.stringify(refused)}`);
        }
        assert(!m.own || answers.some((a) => a.path.startsWith(m.own) && a.status < 400), `${m.name}: no route of its own answered (${JSON.stringify(answers.map((a) => a.path))})`);
        if (i === 0) await page.screenshot({ path: path.join(out, 'module-rights-lapbul.png') });

        // Another module's screen that reads its own routes as it opens: they refuse this role.
        const other = MODULES.find((o) => o.name === (m.name === 'CRS' ? 'SIPESAT' : 'CRS'));
        const from = answers.length;
        const refusedOther = page.waitForResponse((r) => routeOf(r.url()).startsWith(other.own) && r.status() === 403, { timeout: 20_000 });
        await page.evaluate((h) => {
          location.hash = h;
        }, other.screens[0]);
        await refusedOther;
        await settled(from, `${m.name} on ${other.name}`);
        assert(answers.slice(from).every((a) => !a.path.startsWith(other.own) || a.status === 403), `${m.name} read ${other.name}`);
        await signOut(page, base, token);
        token = '';
      }
    } finally {
      page.off('request', onRequest);
      page.off('requestfinished', onDone);
      page.off('requestfailed', onDone);
      page.off('response', onResponse);
      await signOut(page, base, token);
      await fetch(`${base}/api/auth/logout`, { method: 'POST', headers: { Authorization: `Bearer ${admin}` } }).catch(() => {});
    }
  });
}
