// The scheduler screen against the real server and the demo bank, in a browser context of its
// own set to Asia/Jakarta: the administrator switches a task on (saved at once, "Berhasil"),
// starts a task that has no runner in this build (asked first, then refused under
// "Pemberitahuan"), and picks an hour that a reload of the list leaves as it was.
//
// Needs ROVALT_BROWSER_PASSWORD_FILE and the ROVALT_TEST_DB_* account; runs after the checks
// that wait for the start-up patch (which seeds the four task rows).
import path from 'node:path';
import { adminPassword, captchaRecorder, mariadb } from './common.mjs';

/** One value from the system database. */
const sysValue = (statement) => mariadb(statement).trim();

const row = (task, column) =>
  sysValue(`SELECT ${column} FROM \`${process.env.ROVALT_BROWSER_SYS_DB}\`.sys_scheduler_config WHERE task_name = '${task}'`);

async function signIn(page, base) {
  await page.goto(`${base}/`);
  await page.getByText('Masuk ke Dashboard').waitFor();
  await page.locator('#login-username').fill('admin');
  await page.locator('#login-password').fill(adminPassword());
  await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
  // The sign-in goes on loading the reference lists and settings behind the title bar and then
  // returns to /app once more; a screen opened before that would be left behind the home tab.
  const settings = page.waitForEvent('requestfinished', { predicate: (r) => r.url().includes('/api/setting-parameter'), timeout: 60_000 });
  await page.getByText('Masuk ke Dashboard').click();
  await page.waitForFunction(() => location.hash === '#/app', null, { timeout: 30_000 });
  await page.getByTestId('title-bar').waitFor();
  await settings;
  await page.waitForLoadState('networkidle');
}

/** Opens the scheduler tab and makes sure it stays the one shown. */
async function openScheduler(page) {
  const heading = page.getByRole('heading', { name: 'Pengaturan Otomatisasi & Scheduler' });
  for (let attempt = 0; ; attempt++) {
    await page.evaluate(() => (location.hash = '/app/utility/scheduler'));
    await heading.waitFor();
    await page.waitForLoadState('networkidle');
    if (await heading.isVisible()) return;
    if (attempt === 3) throw new Error('the scheduler tab does not stay open');
  }
}

const isList = (r) => r.request().method() === 'GET' && /\/api\/scheduler\/config$/.test(r.url());

/**
 * Adds the check to the suite. `ctx`: the suite's page (`page()`, for its browser), the
 * server's address (`base()`), `assert` and the screenshot folder `out`.
 */
export function registerSchedulerTests(test, ctx) {
  const { assert, out } = ctx;

  test('the scheduler screen saves a switch, asks before a run and shows its refusal, and keeps an unsaved hour over a reload', async () => {
    const context = await ctx
      .page()
      .context()
      .browser()
      .newContext({ viewport: { width: 1366, height: 868 }, locale: 'id-ID', timezoneId: 'Asia/Jakarta' });
    // A task no runner of this build serves, listed as the patch lists the real ones.
    sysValue(
      `INSERT IGNORE INTO \`${process.env.ROVALT_BROWSER_SYS_DB}\`.sys_scheduler_config (task_name, description, enabled, ` +
        "schedule_type, day_of_month, hour, minute, period_mode) VALUES ('UJI', 'Tugas Uji', 0, 'monthly', 1, 4, 0, 'PREVIOUS_MONTH')",
    );
    try {
      await context.addInitScript(captchaRecorder);
      const page = await context.newPage();
      page.setDefaultTimeout(15_000);
      await signIn(page, ctx.base());
      await openScheduler(page);
      // The start-up patch seeds the rows; the screen reloads on its own every 10 s.
      const uji = page.getByTestId('scheduler-card-UJI');
      await uji.waitFor({ timeout: 60_000 });
      const lapbul = page.getByTestId('scheduler-card-LAPBUL');
      await page.screenshot({ path: path.join(out, 'scheduler-screen.png') });

      // The switch saves at once.
      const alert = page.getByRole('alertdialog');
      assert((await uji.getByRole('switch').getAttribute('aria-checked')) === 'false', 'UJI starts switched on');
      await uji.getByRole('switch').click();
      await alert.filter({ hasText: 'Berhasil' }).waitFor();
      assert(await alert.getByText('Konfigurasi untuk UJI berhasil disimpan.').isVisible(), 'the save message is missing');
      await page.screenshot({ path: path.join(out, 'scheduler-switch-saved.png') });
      assert(row('UJI', 'enabled') === '1', `UJI enabled is ${row('UJI', 'enabled')} in the database`);
      await alert.getByRole('button', { name: 'Mengerti' }).click();
      await uji.getByText('Aktif', { exact: true }).waitFor();

      // A run is asked first, then refused: no runner of UJI exists in this build.
      await uji.getByRole('button', { name: 'Jalankan Sekarang' }).click();
      await alert.filter({ hasText: 'Jalankan Kalkulasi Sekarang?' }).waitFor();
      assert(
        await alert.getByText('Apakah Anda yakin ingin memicu tugas otomatis UJI sekarang di background?').isVisible(),
        'the confirmation does not name the task',
      );
      await page.screenshot({ path: path.join(out, 'scheduler-run-confirm.png') });
      const runReply = page.waitForResponse((r) => r.url().endsWith('/api/scheduler/config/UJI/run'));
      await alert.getByRole('button', { name: 'Ya, Jalankan' }).click();
      assert((await runReply).status() === 400, 'the run was not refused');
      await alert.filter({ hasText: 'Pemberitahuan' }).waitFor();
      assert(
        await alert.getByText('Gagal memulai proses: task UJI belum tersedia di versi aplikasi ini').isVisible(),
        'the refusal text is missing',
      );
      await page.screenshot({ path: path.join(out, 'scheduler-run-refused.png') });
      await alert.getByRole('button', { name: 'Mengerti' }).click();
      assert(row('UJI', "IFNULL(last_status, '-')") === '-', 'the refused run wrote a status');

      // An hour picked but not saved stays through the button's reload and the timer's (on the
      // card switched on: a card switched off locks its pickers).
      const hour = uji.getByRole('combobox', { name: 'Jam' });
      await hour.click();
      await page.getByRole('option', { name: '07', exact: true }).click();
      assert((await hour.textContent())?.includes('07'), 'the picked hour is not shown');
      let reload = page.waitForResponse(isList);
      await page.getByRole('button', { name: 'Refresh Status' }).click();
      await reload;
      reload = page.waitForResponse(isList, { timeout: 20_000 });
      await reload;
      await page.getByRole('button', { name: 'Refresh Status' }).waitFor({ state: 'visible' });
      assert((await hour.textContent())?.includes('07'), `a reload replaced the unsaved hour: ${await hour.textContent()}`);
      assert(row('UJI', 'hour') === '4', 'the unsaved hour reached the database');
      assert((await lapbul.getByRole('combobox', { name: 'Jam' }).textContent())?.includes('01'), 'another card changed');
      await uji.screenshot({ path: path.join(out, 'scheduler-unsaved-hour-kept.png') });

    } finally {
      await context.close();
      // Back as the demo bank had it, for the checks after this one.
      sysValue(`DELETE FROM \`${process.env.ROVALT_BROWSER_SYS_DB}\`.sys_scheduler_config WHERE task_name = 'UJI'`);
    }
  });
}
