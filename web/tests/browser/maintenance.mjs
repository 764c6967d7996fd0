// The backup and patch screens against the real server: the administrator signs in on the real
// sign-in screen, downloads a full backup of the reporting database, changes it behind the
// server's back, restores the downloaded file through the file chooser (after turning the
// confirmation down once) and finds every table as it was; then runs the schema patch and
// filters its statements.
//
// Needs ROVALT_BROWSER_PASSWORD_FILE, the ROVALT_TEST_DB_* account and ROVALT_BROWSER_MAIN_DB.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { mariadb, signIn as signInAdmin } from './common.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Enough rows that the restore runs through several of the progress stream's updates; the
// check itself never depends on how long it takes.
const FIXTURE_TABLES = ['uji_backup_a', 'uji_backup_b', 'uji_backup_c'];
const FIXTURE_ROWS = 40_000;

/** Runs statements on the test server; answers the tab-separated lines without headers. */
const sql = (statement) => mariadb(statement).split('\n').filter((l) => l !== '');

async function waitFor(fn, what, timeoutMs = 60_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const q = (name) => `\`${name.replace(/`/g, '``')}\``;

// Every table's checksum, so a restore can be compared with the state the backup was taken in.
function checksums(db) {
  const names = sql(`SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '${db}' AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME`);
  if (names.length === 0) return {};
  const lines = sql(`CHECKSUM TABLE ${names.map((n) => `${q(db)}.${q(n)}`).join(', ')}`);
  return Object.fromEntries(lines.map((l) => l.split('\t')));
}

async function signIn(page, base) {
  await signInAdmin(page, base);
  await page.getByTestId('title-bar').waitFor();
}

const go = (page, address) => page.evaluate((a) => (location.hash = a), address);

// Keeps every text the backup screen's progress caption and status box show, so a state that
// lasts only a moment is still seen.
function recordScreenTexts() {
  window.__backupTexts = [];
  const seen = window.__backupTexts;
  const note = () => {
    for (const el of document.querySelectorAll('[data-testid="backup-progress"] p, [role="status"]')) {
      const t = el.textContent ?? '';
      if (t && !seen.includes(t)) seen.push(t);
    }
  };
  window.__backupObserver?.disconnect();
  window.__backupObserver = new MutationObserver(note);
  window.__backupObserver.observe(document.body, { subtree: true, childList: true, characterData: true });
  note();
}

/**
 * Adds the checks to the suite. `ctx`: the page (`page()`), the server's address (`base()`),
 * `assert` and the screenshot folder `out`.
 */
export function registerMaintenanceTests(test, ctx) {
  const { assert, out } = ctx;

  test('the administrator downloads a full backup, turns a restore down, then restores it with progress and gets every table back', async () => {
    const page = ctx.page();
    const base = ctx.base();
    const reporting = `${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan`;
    // The start-up patch makes the reporting database; the earlier checks waited for it.
    await waitFor(() => sql(`SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '${reporting}'`)[0] === '1', 'the reporting database', 120_000);
    let saved = '';
    const restoreRequests = [];
    const onRequest = (r) => {
      if (r.url().includes('/backup/dbpelaporan-full-restore')) restoreRequests.push(r.url());
    };
    try {
      sql(
        FIXTURE_TABLES.map(
          (t) =>
            `DROP TABLE IF EXISTS ${q(reporting)}.${q(t)};
             CREATE TABLE ${q(reporting)}.${q(t)} (id INT PRIMARY KEY, nama VARCHAR(40) NOT NULL, nilai DECIMAL(18,2), dicatat DATETIME) ENGINE=InnoDB;
             INSERT INTO ${q(reporting)}.${q(t)} SELECT seq, CONCAT('Nasabah ', seq), seq * 1.25, TIMESTAMP('2024-01-31 13:45:10') + INTERVAL seq SECOND
               FROM ${q(reporting)}.seq_1_to_${FIXTURE_ROWS};`,
        ).join('\n'),
      );
      const before = checksums(reporting);
      for (const t of FIXTURE_TABLES) assert(before[`${reporting}.${t}`], `no checksum of ${t}`);

      await page.setViewportSize({ width: 1366, height: 868 });
      await signIn(page, base);
      await go(page, '/app/backup');
      await page.getByRole('heading', { name: 'Backup & Restore Database' }).waitFor();
      // The screen's own messages give way to the progress stream's within one of its updates,
      // so what the screen said is read from the log of everything it showed.
      await page.evaluate(recordScreenTexts);
      const sawText = (pattern, timeout = 60_000) =>
        page.waitForFunction((src) => window.__backupTexts.some((t) => new RegExp(src).test(t)), pattern.source, { timeout });
      const shown = () => page.evaluate(() => [...window.__backupTexts]);
      const status = page.getByRole('status');

      const download = page.waitForEvent('download', { timeout: 120_000 });
      await page.getByRole('button', { name: 'Download Full Backup' }).click();
      const file = await download;
      const name = file.suggestedFilename();
      assert(/^dbpelaporan-full-\d{13}\.zo4vezeve$/.test(name), `unexpected backup name ${name}`);
      await sawText(new RegExp(`^✅ Backup berhasil diunduh: ${name.replace(/\./g, '\\.')}$`));
      if (await status.filter({ hasText: '✅ Backup berhasil diunduh' }).isVisible()) {
        await page.screenshot({ path: path.join(out, 'backup-downloaded.png') });
      }
      saved = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'rovalt-backup-')), name);
      await file.saveAs(saved);
      const backup = JSON.parse(fs.readFileSync(saved, 'utf8'));
      for (const t of FIXTURE_TABLES) {
        assert(backup[t]?.ddl?.startsWith('CREATE TABLE') && backup[t].rows?.length === FIXTURE_ROWS, `the backup lacks ${t}`);
      }
      await status.filter({ hasText: 'Backup selesai' }).waitFor();
      await page.screenshot({ path: path.join(out, 'backup-after-download.png') });

      // Changed behind the server's back: the restore must bring back both the row and the table.
      sql(`UPDATE ${q(reporting)}.uji_backup_b SET nama = 'diubah', nilai = NULL WHERE id = 7; DROP TABLE ${q(reporting)}.uji_backup_c;`);
      assert(JSON.stringify(checksums(reporting)) !== JSON.stringify(before), 'the change did not change the checksums');

      page.on('request', onRequest);
      const confirm = page.getByRole('alertdialog').filter({ hasText: 'Restore Database Pelaporan?' });
      const choose = async () => {
        const chooser = page.waitForEvent('filechooser');
        await page.getByRole('button', { name: 'Restore dari Backup' }).click();
        await (await chooser).setFiles(saved);
        await confirm.waitFor();
        assert(
          await confirm.getByText(`Seluruh tabel yang ada di berkas ${name} akan menggantikan isi database pelaporan. Lanjutkan?`).isVisible(),
          'the confirmation does not name the file',
        );
      };
      await choose();
      await page.screenshot({ path: path.join(out, 'backup-restore-confirm.png') });
      await confirm.getByRole('button', { name: 'Batal' }).click();
      await confirm.waitFor({ state: 'hidden' });
      assert(restoreRequests.length === 0, 'Batal sent a restore request');
      assert(!(await shown()).some((t) => t.startsWith('📤')), 'Batal started an upload');

      // The same file again, confirmed this time: only this one restore may reach the server.
      await choose();
      const answer = page.waitForResponse((r) => r.url().includes('/backup/dbpelaporan-full-restore'), { timeout: 300_000 });
      await confirm.getByRole('button', { name: 'Ya, Restore' }).click();
      const progressText = /^Restore: [A-Za-z0-9_$]+ \(\d{1,3}%\)$/;
      await sawText(progressText, 300_000);
      if (await page.getByTestId('backup-progress').getByText(progressText).isVisible()) {
        await page.screenshot({ path: path.join(out, 'backup-restore-progress.png') });
      }
      const reply = await answer;
      assert(reply.request().method() === 'POST', 'the restore was not posted');
      assert(reply.status() === 200, `the restore answered ${reply.status()}`);
      await sawText(/^✅ Restore berhasil!$/);
      if (await status.filter({ hasText: '✅ Restore berhasil!' }).isVisible()) {
        await page.screenshot({ path: path.join(out, 'backup-restored.png') });
      }
      // Then the tracker's last state stays: "Restore selesai" at 100.
      await status.filter({ hasText: 'Restore selesai' }).waitFor();
      await page.getByTestId('backup-progress').getByText(/^Restore:\s+\(100%\)$/).waitFor();
      await page.screenshot({ path: path.join(out, 'backup-restore-finished.png') });
      assert(restoreRequests.length === 1, `${restoreRequests.length} restore requests were sent, one expected`);
      const seen = await shown();
      const tables = seen.filter((t) => progressText.test(t)).map((t) => t.slice('Restore: '.length, t.lastIndexOf(' (')));
      assert(tables.length > 0 && tables.every((t) => backup[t]), `the progress named tables outside the file: ${tables}`);

      const after = checksums(reporting);
      for (const [table, sum] of Object.entries(before)) assert(after[table] === sum, `${table} differs after the restore: ${after[table]} vs ${sum}`);
    } finally {
      page.off('request', onRequest);
      if (saved) fs.rmSync(path.dirname(saved), { recursive: true, force: true });
      await page.evaluate(() => window.__backupObserver?.disconnect()).catch(() => {});
      try {
        sql(FIXTURE_TABLES.map((t) => `DROP TABLE IF EXISTS ${q(reporting)}.${q(t)};`).join(' '));
      } catch {
        // the suite's databases are dropped at its end anyway
      }
    }
  });

  test('the patch screen runs the schema patch to "Patch Berhasil!" and the search keeps only the obx_mapping statements', async () => {
    const page = ctx.page();
    try {
      await go(page, '/app/patch-aplikasi');
      await page.getByRole('heading', { name: 'Patch & Pembaruan Aplikasi' }).waitFor();
      await page.getByRole('button', { name: 'Jalankan Patch Sekarang' }).click();
      // The DDL patch asks first; the screen then shows one figure, no busy overlay beside it.
      const ask = page.getByRole('alertdialog').filter({ hasText: 'Jalankan Patch Skema?' });
      await ask.waitFor();
      await page.screenshot({ path: path.join(out, 'patch-ask.png') });
      await ask.getByRole('button', { name: 'Ya, Jalankan Patch' }).click();
      const done = page.getByRole('alertdialog').filter({ hasText: 'Patch Berhasil!' });
      await done.waitFor({ timeout: 300_000 });
      await page.screenshot({ path: path.join(out, 'patch-done.png') });
      await done.getByRole('button', { name: 'Mengerti' }).click();
      await done.waitFor({ state: 'hidden' });

      const items = page.getByTestId('patch-result');
      const total = Number(await page.getByTestId('counter-Total Query').locator('p').nth(1).textContent());
      assert(total > 0 && (await items.count()) === total, `the list shows ${await items.count()} of ${total} statements`);
      await page.getByPlaceholder('Cari tabel / query...').fill('obx_mapping');
      const texts = await waitFor(async () => {
        const now = await items.allTextContents();
        return now.length > 0 && now.length < total ? now : null;
      }, 'the filtered list', 30_000);
      assert(texts.every((t) => t.toLowerCase().includes('obx_mapping')), `a statement without obx_mapping stayed: ${texts.find((t) => !t.toLowerCase().includes('obx_mapping'))}`);
      await page.screenshot({ path: path.join(out, 'patch-filtered-obx_mapping.png') });
    } finally {
      // The next checks start signed out.
      await page.evaluate(() => sessionStorage.clear()).catch(() => {});
    }
  });
}
