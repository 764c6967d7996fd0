// The start screen against the real server and the demo bank, in a browser context of its own
// set to Asia/Jakarta with the clock held at 15 Nov 2025 10:00: the fortnight and the monthly
// period are those of that day, the clock names the zone WIB, and "Set Lapor" on the LAPBUL
// entry (a register row the check puts in place) marks it "Sudah Lapor" in the page and in the
// register.
//
// Needs ROVALT_BROWSER_PASSWORD_FILE and the ROVALT_TEST_DB_* account.
import path from 'node:path';
import { adminPassword, captchaRecorder, mariadb, screenshotsInBothThemes } from './common.mjs';

export const dbSql = (database, statement) => mariadb(statement, database).trim();
export const mainSql = (statement) => dbSql(process.env.ROVALT_BROWSER_MAIN_DB, statement);

/** A context of its own (1366×868, Asia/Jakarta) with ADMIN signed in; the page rests on /app. */
export async function adminContext(ctx, setup = async () => {}) {
  const context = await ctx
    .page()
    .context()
    .browser()
    .newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID', timezoneId: 'Asia/Jakarta', acceptDownloads: true });
  await context.addInitScript(captchaRecorder);
  const page = await context.newPage();
  screenshotsInBothThemes(page);
  page.setDefaultTimeout(15_000);
  await setup(page);
  await page.goto(`${ctx.base()}/`);
  await page.getByText('Masuk ke Dashboard').waitFor();
  await page.locator('#login-username').fill('admin');
  await page.locator('#login-password').fill(adminPassword());
  await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
  // The sign-in goes on loading the reference lists and settings and then returns to /app once
  // more; a screen opened before that would be left behind the home tab.
  const settings = page.waitForEvent('requestfinished', { predicate: (r) => r.url().includes('/api/setting-parameter'), timeout: 60_000 });
  await page.getByText('Masuk ke Dashboard').click();
  await page.waitForFunction(() => location.hash === '#/app', null, { timeout: 30_000 });
  await page.getByTestId('title-bar').waitFor();
  await settings;
  await page.waitForLoadState('networkidle');
  return { context, page };
}

const isStatusPost = (r) => r.request().method() === 'POST' && r.url().endsWith('/api/dashboard/pelaporan/status');

export function registerDashboardTests(test, ctx) {
  const { assert, out } = ctx;

  test('the dashboard shows the periods of 15 Nov 2025 and "Set Lapor" marks LAPBUL reported', async () => {
    mainSql("DELETE FROM status_pelaporan WHERE kode_laporan = 'LAPBUL' AND periode = '202510'");
    mainSql("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, status_lapor) VALUES ('LAPBUL', 'Laporan Bulanan BPR', '202510', 'Belum Lapor')");
    const { context, page } = await adminContext(ctx, (p) => p.clock.setFixedTime(new Date('2025-11-15T10:00:00+07:00')));
    try {
      const table = page.getByTestId('deadline-table');
      const obox = table.locator('tr[data-kode="OBOX"]');
      const lapbul = table.locator('tr[data-kode="LAPBUL"]');
      await lapbul.waitFor();
      assert((await obox.textContent()).includes('10 Nov - 23 Nov 2025'), `OBOX window: ${await obox.textContent()}`);
      assert((await lapbul.textContent()).includes('Oktober 2025'), 'LAPBUL is not the October report');
      assert((await page.getByTestId('dashboard-zone').textContent()) === 'Waktu Standar Bank (WIB)', 'the zone is not WIB');
      assert((await page.getByTestId('dashboard-clock').textContent()) === '10:00:00', 'the clock is not at 10:00:00');
      // November's own dates only: LAPBUL's due day (10) and correction day (20) are marked.
      const marks = async (d) => (await page.getByTestId('dashboard-calendar').locator(`[data-day="${d}"] span[title]`).allTextContents()).join('');
      assert((await marks(20)) === '🟡', `day 20 marks ${await marks(20)}`);
      await page.screenshot({ path: path.join(out, 'dashboard-1366x868.png') });

      const posted = page.waitForResponse(isStatusPost);
      await lapbul.getByRole('button', { name: 'Set Lapor' }).click();
      const reply = await (await posted).json();
      assert(reply.responseCode === '00', `status update answered ${JSON.stringify(reply)}`);
      await lapbul.getByText('Sudah Lapor', { exact: true }).waitFor();
      await lapbul.getByRole('button', { name: 'Batal' }).waitFor();
      const stored = mainSql("SELECT status_lapor FROM status_pelaporan WHERE kode_laporan = 'LAPBUL' AND periode = '202510'");
      assert(stored === 'Sudah Lapor', `the register holds ${stored}`);
      await page.screenshot({ path: path.join(out, 'dashboard-lapbul-reported.png') });
    } finally {
      await context.close();
      mainSql("DELETE FROM status_pelaporan WHERE kode_laporan = 'LAPBUL' AND periode = '202510'");
    }
  });
}
