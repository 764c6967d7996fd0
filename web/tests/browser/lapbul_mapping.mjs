// The LAPBUL ledger mapping, report and settings screens against the real server and the demo
// bank, signed in as ADMIN: a chart account picked in tab "01" joins the position's codes after
// ";", the save reaches the core's master table (SQL), and a nonsense search finds nothing.
import { alertSays } from './lapbul_screens.mjs';
import { mariadb, signIn, signOut } from './common.mjs';

const MAIN = () => `\`${process.env.ROVALT_BROWSER_MAIN_DB}\``;
const SYS = () => `\`${process.env.ROVALT_BROWSER_SYS_DB}\``;
const scalar = (sql) => mariadb(sql).trim();

export function registerLapbulMappingTests(test, ctx) {
  const { assert, out } = ctx;

  test('LAPBUL mapping: a searched chart account is appended after ";", the save changes the core master; a nonsense search finds nothing', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base());
    let restore = null;
    try {
      await page.goto(`${ctx.base()}/#/app/lapbul-bpr/mapping`);
      const screen = page.getByTestId('lapbul-mapping');
      await screen.waitFor();
      await page.getByRole('tab', { name: '01', exact: true }).click();
      const firstRow = page.locator('[data-testid="lapbul-mapping-01"] tbody tr[data-row]').first();
      await firstRow.waitFor({ timeout: 30_000 });
      const id = Number(await firstRow.getAttribute('data-row'));
      // The later screens read this master; it gets its codes back whatever happens here.
      const original = scalar(`SELECT IFNULL(HEX(kode_perk), 'NULL') FROM ${MAIN()}.lbi_2018_01 WHERE id = ${id}`);
      restore = `UPDATE ${MAIN()}.lbi_2018_01 SET kode_perk = ${original === 'NULL' ? 'NULL' : original === '' ? "''" : `UNHEX('${original}')`} WHERE id = ${id}`;
      const field = firstRow.getByRole('textbox');
      // A position with codes already, so the pick must join them with ";".
      await field.fill('9999901');

      // An account whose name the chart holds once, so the search leaves one row to pick.
      const [code, name] = scalar(
        `SELECT kode_perk, nama_perk FROM ${MAIN()}.perkiraan WHERE nama_perk <> '' GROUP BY nama_perk HAVING COUNT(*) = 1 ORDER BY MIN(kode_perk) DESC LIMIT 1`,
      ).split('\t');
      assert(code && name, 'the demo chart has no account with a unique name');
      await firstRow.getByRole('button', { name: /^Pilih kode perkiraan/ }).click();
      const picker = page.getByRole('dialog').filter({ has: page.getByTestId('perkiraan-picker') });
      await picker.waitFor();
      await picker.getByText('Pilih kode perkiraan akuntansi hierarkis untuk modul keuangan.').waitFor();
      const search = page.getByPlaceholder('Cari kode perkiraan atau nama akun COA...');
      await search.fill(name);
      const pick = picker.locator(`button[data-kode="${code}"]`);
      await pick.waitFor({ timeout: 30_000 });
      await page.screenshot({ path: `${out}/lapbul-mapping-picker.png` });
      await pick.click();
      await picker.waitFor({ state: 'detached' });
      assert((await field.inputValue()) === `9999901;${code}`, `the field reads ${await field.inputValue()}`);
      await page.screenshot({ path: `${out}/lapbul-mapping.png` });

      await page.getByRole('button', { name: 'Simpan Mapping' }).click();
      await alertSays(page, 'Mapping berhasil disimpan', assert);
      const stored = scalar(`SELECT kode_perk FROM ${MAIN()}.lbi_2018_01 WHERE id = ${id}`);
      assert(stored === `9999901;${code}`, `the core master holds ${JSON.stringify(stored)}`);

      await firstRow.getByRole('button', { name: /^Pilih kode perkiraan/ }).click();
      await picker.waitFor();
      await search.fill('zzqx tidak ada akun seperti ini 9341');
      await picker.getByText('Tidak ada hasil pencarian akun perkiraan.').waitFor();
      await page.screenshot({ path: `${out}/lapbul-mapping-nothing.png` });
      await page.keyboard.press('Escape');
      await picker.waitFor({ state: 'detached' });
    } finally {
      if (restore) scalar(restore);
      await signOut(page, ctx.base(), token);
    }
  });

  test('LAPBUL report page and settings: a form\'s rows by the SQL count; an LBI_ setting saved keeps its description', async () => {
    const page = ctx.page();
    const token = await signIn(page, ctx.base());
    try {
      const prefix = scalar(`SELECT prefix_table FROM ${MAIN()}.status_pelaporan WHERE kode_laporan='LAPBUL' ORDER BY periode DESC, jenis_pelaporan LIMIT 1`);
      await page.goto(`${ctx.base()}/#/app/lapbul-bpr/report`);
      await page.getByTestId('lapbul-report-page').waitFor();
      await page.locator('#lapbul-report-form').selectOption('form0100');
      if (prefix) {
        const count = Number(scalar(`SELECT COUNT(*) FROM \`${process.env.ROVALT_BROWSER_MAIN_DB}_pelaporan\`.\`${prefix}_lbi_2018_01\` WHERE IFNULL(sandi_kantor, '') <> ''`));
        await page.waitForFunction((n) => document.querySelector('[data-testid="lapbul-report-count"]')?.textContent?.startsWith(`${n} baris`), count.toLocaleString('id-ID'), { timeout: 60_000 });
        await page.screenshot({ path: `${out}/lapbul-report-page.png` });
      }

      scalar(`INSERT INTO ${SYS()}.sys_mysysid (KEYNAME, KEYVALUE, KETERANGAN) VALUES ('LBI_UJI_LAYAR', 'lama', 'Keterangan uji') ON DUPLICATE KEY UPDATE KEYVALUE='lama', KETERANGAN='Keterangan uji'`);
      await page.goto(`${ctx.base()}/#/app/lapbul-bpr/pengaturan`);
      const settings = page.getByTestId('lapbul-settings');
      const box = settings.getByLabel('LBI_UJI_LAYAR', { exact: true });
      await box.waitFor({ timeout: 30_000 });
      await box.fill('baru');
      await settings.getByRole('button', { name: 'Simpan', exact: true }).click();
      await alertSays(page, '1 parameter berhasil disimpan', assert);
      const row = scalar(`SELECT KEYVALUE, KETERANGAN FROM ${SYS()}.sys_mysysid WHERE KEYNAME='LBI_UJI_LAYAR'`);
      assert(row === 'baru\tKeterangan uji', `the setting row reads ${JSON.stringify(row)}`);
      await page.screenshot({ path: `${out}/lapbul-settings.png` });
    } finally {
      scalar(`DELETE FROM ${SYS()}.sys_mysysid WHERE KEYNAME='LBI_UJI_LAYAR'`);
      await signOut(page, ctx.base(), token);
    }
  });
}
