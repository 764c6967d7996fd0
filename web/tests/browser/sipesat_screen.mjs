// The SIPESAT screen against the real server, signed in as ADMIN: the default view is the
// current quarter, the second quarter of 2025 shows what the server lists, a search narrows the
// table while the .xls still holds every customer of the period, row by row as the server's
// workbook (read back with python3-xlrd), and a reporter id of spaces is refused unsent.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { apiCall, mariadb, signIn, signOut } from './common.mjs';

function jakartaDay() {
  const t = new Date(Date.now() + 7 * 3600 * 1000);
  return { y: t.getUTCFullYear(), m: t.getUTCMonth() + 1, d: t.getUTCDate() };
}

// Every row of the first sheet as [type, value] pairs, with the sheet names.
function readBack(file) {
  const script = `
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
print(json.dumps({"sheets": b.sheet_names(), "rows": [[[c.ctype, c.value] for c in s.row(r)] for r in range(s.nrows)]}))`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { maxBuffer: 1 << 28 }).toString());
}

export function registerSipesatScreenTests(test, ctx) {
  const { assert, out } = ctx;

  test('SIPESAT screen: current quarter, TW 2 2025 as the server lists it, the .xls of the whole period', async () => {
    const page = ctx.page();
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base(), { settle: true });
    try {
      const saved = await apiCall(ctx.base(), token, 'POST', '/sipesat/config', { id_pjk: '0012345' });
      assert(saved.status === 200, `saving the id answered ${saved.status}`);
      await run(page, token);
    } finally {
      await signOut(page, ctx.base(), token);
    }
  });

  const errors = [];
  async function periode(page, text) {
    try {
      await page.getByTestId('sipesat-periode').filter({ hasText: text }).waitFor({ timeout: 30_000 });
    } catch (err) {
      await page.screenshot({ path: path.join(out, 'sipesat-periode-failed.png') }).catch(() => {});
      throw new Error(`${err.message}\npage errors: ${errors.join(' | ')}`);
    }
  }

  async function run(page, token) {
    const today = jakartaDay();
    const q = Math.floor((today.m - 1) / 3) + 1;
    await page.goto(`${ctx.base()}/#/app/sipesat`);
    // The quarter's own dates go with the request, so the server describes them as a range.
    const first = ['01-01', '04-01', '07-01', '10-01'][q - 1];
    const last = ['03-31', '06-30', '09-30', '12-31'][q - 1];
    await periode(page, `Periode: ${today.y}-${first} s.d. ${today.y}-${last}`);
    assert((await page.getByTestId('sipesat-id').textContent()) === '0012345', 'the header does not show the id');

    await page.getByLabel('Tahun').selectOption('2025');
    await page.getByLabel('Triwulan').selectOption({ label: 'TW 2 (Apr - Jun)' });
    await periode(page, 'Periode: 2025-04-01 s.d. 2025-06-30');
    const listed = await apiCall(ctx.base(), token, 'GET', '/sipesat/data?mode=baru&triwulan=2&tahun=2025&page_size=-1');
    const total = listed.body.responseData.total;
    assert(total > 0, 'the quarter holds no customers');
    await page.getByTestId('sipesat-total').filter({ hasText: new RegExp(`^${total.toLocaleString('id-ID')}$`) }).waitFor();
    await page.screenshot({ path: path.join(out, 'sipesat-tw2.png') });

    // One customer's name, from the test's own SQL over the quarter.
    const name = mariadb("SELECT nama_nasabah FROM nasabah WHERE tgl_register >= '2025-04-01' AND tgl_register < '2025-07-01' ORDER BY nasabah_id LIMIT 1",
      process.env.ROVALT_BROWSER_MAIN_DB).trim();
    const matching = Number(mariadb(`SELECT COUNT(*) FROM nasabah WHERE tgl_register >= '2025-04-01' AND tgl_register < '2025-07-01' AND (nama_nasabah LIKE CONCAT('%', '${name.replace(/'/g, "''")}', '%') OR nasabah_id LIKE CONCAT('%', '${name.replace(/'/g, "''")}', '%'))`,
      process.env.ROVALT_BROWSER_MAIN_DB).trim());
    await page.getByLabel('Cari').fill(name);
    await page.getByTestId('sipesat-total').filter({ hasText: new RegExp(`^${matching}$`) }).waitFor({ timeout: 30_000 });
    await page.getByText(name, { exact: true }).first().waitFor();

    // The address cell carries the whole address the server sent as its tooltip, and no other cell a tooltip.
    const cif = mariadb("SELECT nasabah_id FROM nasabah WHERE tgl_register >= '2025-04-01' AND tgl_register < '2025-07-01' ORDER BY nasabah_id LIMIT 1",
      process.env.ROVALT_BROWSER_MAIN_DB).trim();
    const rec = listed.body.responseData.records.find((r) => r.cif === cif);
    assert(rec && rec.nama_nasabah === name, `the server lists no customer ${cif} named ${name}`);
    const row = page.locator('tr[data-row-id]').filter({ has: page.getByRole('cell', { name: cif, exact: true }) }).first();
    await row.waitFor();
    const titles = await row.locator('td[title]').evaluateAll((els) => els.map((e) => e.getAttribute('title')));
    const address = rec.alamat.trim() ? rec.alamat : '-';
    assert(JSON.stringify(titles) === JSON.stringify([address]), `the row's tooltips ${JSON.stringify(titles)}, the address ${JSON.stringify(address)}`);

    const dd = `${String(today.d).padStart(2, '0')}${String(today.m).padStart(2, '0')}${today.y}`;
    const want = `SIPESAT_0012345_TW_22025_${dd}_1.xls`;
    const downloaded = page.waitForEvent('download', { timeout: 60_000 });
    await page.getByRole('button', { name: 'Ekspor SIPESAT (.xls)' }).click();
    const download = await downloaded;
    assert(download.suggestedFilename() === want, `saved as ${download.suggestedFilename()}`);
    await page.getByRole('alertdialog').getByText('Export SIPESAT Berhasil').waitFor({ timeout: 30_000 });
    const xls = path.join(out, want);
    await download.saveAs(xls);
    await page.screenshot({ path: path.join(out, 'sipesat-exported.png') });

    const res = await fetch(`${ctx.base()}/api/sipesat/export-excel?mode=baru&triwulan=2&tahun=2025`, { headers: { Authorization: `Bearer ${token}` } });
    assert(res.status === 200, `the server's workbook answered ${res.status}`);
    const xlsx = path.join(out, 'sipesat-tw2-server.xlsx');
    fs.writeFileSync(xlsx, Buffer.from(await res.arrayBuffer()));
    const mine = readBack(xls);
    const server = readBack(xlsx);
    assert(JSON.stringify(mine.sheets) === '["Sheet1"]', `sheets ${mine.sheets}`);
    assert(mine.rows.length === total + 1, `${mine.rows.length - 1} rows for ${total} customers`);
    assert(server.rows.length === mine.rows.length, 'the two files hold different counts');
    const texts = (row) => row.map(([, v]) => (typeof v === 'number' ? String(v) : v));
    assert(JSON.stringify(texts(mine.rows[0])) === JSON.stringify(texts(server.rows[0])), 'the headings differ');
    for (let r = 1; r < mine.rows.length; r++) {
      const a = mine.rows[r];
      assert(a[0][0] === 1 && a[0][1] === '0012345', `row ${r}: column A ${JSON.stringify(a[0])}`);
      assert(a[1][0] === 2 && (a[1][1] === 1 || a[1][1] === 2), `row ${r}: column B ${JSON.stringify(a[1])}`);
      const b = server.rows[r].concat(Array(10).fill([0, ''])).slice(0, 10);
      assert(b[1][0] === 1 && b[1][1] === String(a[1][1]), `row ${r}: the server's code ${JSON.stringify(b[1])}`);
      const mineTexts = texts(a).map((v, i) => (i === 1 ? '' : v));
      const serverTexts = texts(b).map((v, i) => (i === 1 ? '' : v));
      assert(JSON.stringify(mineTexts) === JSON.stringify(serverTexts), `row ${r}: ${JSON.stringify(mineTexts)} vs ${JSON.stringify(serverTexts)}`);
    }
    await page.getByRole('alertdialog').getByRole('button').first().click();

    // One pager, the footer's over the server's total, and the table has none of its own; the
    // cut-off date, batch and search fields follow the dark theme.
    await page.getByRole('button', { name: /Data Pertama Kali/ }).click();
    await page.getByTestId('sipesat-total').filter({ hasText: /^[1-9]/ }).waitFor({ timeout: 30_000 });
    await page.locator('tr[data-row-id]').first().waitFor();
    const everyone = Number(((await page.getByTestId('sipesat-total').textContent()) ?? '').replace(/\D/g, ''));
    assert((await page.getByText(/^Halaman \d+ dari \d+$/).count()) === 1, 'more than one pager');
    assert((await page.getByTestId('table-page').count()) === 0, 'the table pages by itself');
    const halaman = await page.getByTestId('sipesat-halaman').textContent();
    assert(halaman === `Halaman 1 dari ${Math.max(1, Math.ceil(everyone / 50))}`, `the footer reads ${halaman} for ${everyone}`);
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    const looks = await page.evaluate(() =>
      [document.querySelector('[data-testid="sipesat-page"] input[type="date"]'), ...['Batch', 'Cari'].map((l) => document.querySelector(`[aria-label="${l}"]`))].map((el) => {
        const c = el ? getComputedStyle(el) : null;
        return c ? { bg: c.backgroundColor, fg: c.color } : null;
      }),
    );
    const light = (rgb) => (/\d+/g.test(rgb) ? rgb.match(/\d+/g).slice(0, 3).reduce((a, b) => a + Number(b), 0) > 3 * 128 : true);
    const clear = (rgb) => /rgba\(.*,\s*0\)$/.test(rgb);
    assert(looks.every((l) => l && !light(l.bg) && !clear(l.bg) && light(l.fg)), `the fields in dark mode: ${JSON.stringify(looks)}`);
    await page.screenshot({ path: path.join(out, 'sipesat-initial-dark.png') });
    await page.evaluate(() => document.documentElement.classList.remove('dark'));

    // A reporter id of spaces never leaves the page.
    const posts = [];
    const onRequest = (r) => { if (r.method() === 'POST' && r.url().includes('/api/sipesat/config')) posts.push(r.url()); };
    page.on('request', onRequest);
    await page.getByTitle('Ubah ID PJK PPATK').click();
    const dialog = page.getByRole('dialog', { name: 'Pengaturan ID PJK PPATK' });
    await dialog.getByLabel('Nomor ID PJK Bank').fill('   ');
    await dialog.getByRole('button', { name: 'Simpan ID PJK' }).click();
    await page.getByRole('alertdialog').getByText('ID PJK PPATK tidak boleh kosong.').waitFor();
    page.off('request', onRequest);
    assert(posts.length === 0, `the dialog sent ${posts.length} saves`);
    assert((await page.getByTestId('sipesat-id').textContent()) === '0012345', 'the id changed');
    await page.getByRole('alertdialog').getByRole('button').first().click();
    await dialog.getByRole('button', { name: 'Batal' }).click();

    // Without any reporter id nothing is made up: the header says so and the export asks for one.
    const sys = process.env.ROVALT_BROWSER_SYS_DB;
    const ids = "KEYNAME IN ('SIPESAT_ID_PJK', 'LBI_SANDI_BANK', 'APP_SANDI_BANK')";
    mariadb(`DROP TABLE IF EXISTS sipesat_saved_ids; CREATE TABLE sipesat_saved_ids AS SELECT * FROM sys_mysysid WHERE ${ids}; DELETE FROM sys_mysysid WHERE ${ids}`, sys);
    try {
      await apiCall(ctx.base(), token, 'POST', '/admin/refresh-sysparam', {});
      await page.reload();
      await page.getByTestId('sipesat-id').filter({ hasText: 'belum diatur' }).waitFor({ timeout: 30_000 });
      await page.getByRole('button', { name: /Data Pertama Kali/ }).click();
      await page.getByTestId('sipesat-total').filter({ hasText: /^[1-9]/ }).waitFor({ timeout: 30_000 });
      await page.getByRole('button', { name: 'Ekspor SIPESAT (.xls)' }).click();
      await page.getByRole('alertdialog').getByText('ID PJK PPATK belum diatur.').waitFor();
      await page.getByRole('dialog', { name: 'Pengaturan ID PJK PPATK' }).waitFor();
    } finally {
      mariadb(`INSERT INTO sys_mysysid SELECT * FROM sipesat_saved_ids; DROP TABLE sipesat_saved_ids`, sys);
      await apiCall(ctx.base(), token, 'POST', '/admin/refresh-sysparam', {});
    }
  }
}
