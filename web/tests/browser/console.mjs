// The SQL Analyzer against the real server and the demo bank: a query run with Ctrl+Enter shows
// every row ("Total Data"), an UPDATE is refused by the page with nothing sent, the grid's columns
// follow the statement's order, a typo shows the database's message under "Gagal Eksekusi" and a read
// of another schema the server's refusal, a sys_ table goes to the system console, and "Excel"
// saves the reply's rows as they came (read back here); after the
// sign-in the reference stores hold every code list and the users, without a password.
//
// Needs ROVALT_BROWSER_PASSWORD_FILE and the ROVALT_TEST_DB_* account.
import path from 'node:path';
import ExcelJS from 'exceljs';
import { adminContext, dbSql, mainSql } from './dashboard.mjs';

const sysSql = (statement) => dbSql(process.env.ROVALT_BROWSER_SYS_DB, statement);

const isConsole = (r) => r.request().method() === 'POST' && /\/api\/raw-query(-sys)?$/.test(r.url());

async function openAnalyzer(page) {
  const heading = page.getByRole('heading', { name: 'SQL Analyzer' });
  for (let attempt = 0; ; attempt++) {
    await page.evaluate(() => (location.hash = '/app/sql-analyzer'));
    await heading.waitFor();
    await page.waitForLoadState('networkidle');
    if (await heading.isVisible()) return;
    if (attempt === 3) throw new Error('the SQL Analyzer tab does not stay open');
  }
}

export function registerConsoleTests(test, ctx) {
  const { assert, out } = ctx;

  test('the SQL Analyzer runs a query with Ctrl+Enter, refuses an UPDATE, keeps the statement\'s column order, tells a typo from a refusal, routes sys_ tables and saves the workbook', async () => {
    const { context, page } = await adminContext(ctx);
    const sent = [];
    page.on('request', (r) => {
      if (/\/api\/raw-query(-sys)?$/.test(r.url())) sent.push(r.url());
    });
    try {
      await openAnalyzer(page);
      const editor = page.locator('.cm-content');
      const expected = Number(mainSql('SELECT COUNT(*) FROM perkiraan'));
      assert(expected > 0, 'the demo bank has no accounts');

      await editor.fill('SELECT kode_perk, nama_perk FROM perkiraan');
      let reply = page.waitForResponse(isConsole);
      await editor.press('Control+Enter');
      const answer = await (await reply).json();
      assert(answer.responseCode === '00' && answer.responseData.length === expected, `the reply holds ${answer.responseData?.length} rows`);
      await page.getByText(`Total Data: ${expected.toLocaleString('id-ID')} baris`).waitFor();
      assert((await editor.textContent()) === 'SELECT kode_perk, nama_perk FROM perkiraan', 'Ctrl+Enter changed the text');
      await page.screenshot({ path: path.join(out, 'sql-analyzer-result.png') });

      // "Excel" writes the rows in the reply's order.
      const download = page.waitForEvent('download');
      await page.getByRole('button', { name: 'Excel', exact: true }).click();
      const file = await download;
      assert(/^SQL_Result_\d{8}_\d{6}\.xlsx$/.test(file.suggestedFilename()), `file name ${file.suggestedFilename()}`);
      const saved = path.join(out, file.suggestedFilename());
      await file.saveAs(saved);
      await page.getByRole('alertdialog').filter({ hasText: 'Berhasil Diekspor' }).waitFor();
      await page.getByRole('button', { name: 'Mengerti' }).click();
      const wb = new ExcelJS.Workbook();
      await wb.xlsx.readFile(saved);
      const ws = wb.getWorksheet('SQL_Result');
      assert(ws, 'no sheet SQL_Result');
      assert(ws.getCell('A1').fill?.fgColor?.argb === 'FF1E3A8A', `header fill ${JSON.stringify(ws.getCell('A1').fill)}`);
      assert(ws.rowCount === expected + 1, `the sheet holds ${ws.rowCount - 1} rows`);
      const keys = answer.columns;
      assert(JSON.stringify(keys) === JSON.stringify(['kode_perk', 'nama_perk']), `the reply's columns: ${JSON.stringify(keys)}`);
      assert(JSON.stringify(ws.getRow(1).values.slice(1)) === JSON.stringify(keys), 'the header is not the reply\'s columns');
      for (const i of [0, Math.floor(expected / 2), expected - 1]) {
        const blank = (v) => (v === undefined || v === '' ? null : v);
        const row = ws.getRow(i + 2);
        const got = keys.map((_, j) => blank(row.getCell(j + 1).value));
        const want = keys.map((k) => blank(answer.responseData[i][k]));
        assert(JSON.stringify(got) === JSON.stringify(want), `row ${i}: ${JSON.stringify(got)} vs ${JSON.stringify(want)}`);
      }

      // An UPDATE stops in the page.
      sent.length = 0;
      await editor.fill("UPDATE perkiraan SET nama_perk = 'x' WHERE 1 = 0");
      await page.getByRole('button', { name: /Jalankan Query/ }).click();
      await page.getByRole('alertdialog').filter({ hasText: 'Query Tidak Diizinkan' }).waitFor();
      await page.getByRole('button', { name: 'Mengerti' }).click();
      assert(sent.length === 0, `the UPDATE was sent: ${sent}`);

      // The grid's columns come in the statement's order, not sorted by name.
      await editor.fill('SELECT no_rekening, baki_debet, kolektibilitas AS kualitas FROM kredit LIMIT 5');
      reply = page.waitForResponse(isConsole);
      await editor.press('Control+Enter');
      const ordered = await (await reply).json();
      assert(ordered.responseCode === '00' && ordered.responseData.length === 5, `the ordered query answered ${JSON.stringify(ordered).slice(0, 300)}`);
      await page.getByText('Total Data: 5 baris').waitFor();
      const headers = await page.getByTestId('sql-result').getByRole('columnheader').allTextContents();
      assert(JSON.stringify(headers) === JSON.stringify(['no_rekening', 'baki_debet', 'kualitas']), `the grid's columns: ${JSON.stringify(headers)}`);
      await page.screenshot({ path: path.join(out, 'sql-analyzer-columns.png') });

      // A typo reaches the server, which names the fault: "Gagal Eksekusi", not a refusal.
      await editor.fill('SELEC * FROM nope');
      reply = page.waitForResponse(isConsole);
      await page.getByRole('button', { name: /Jalankan Query/ }).click();
      await reply;
      const failed = page.getByRole('alertdialog').filter({ hasText: 'Gagal Eksekusi' });
      await failed.waitFor();
      assert(/Error: .*SQL syntax/.test(await failed.textContent()), `the failure shows ${await failed.textContent()}`);
      await page.getByRole('button', { name: 'Mengerti' }).click();

      // A statement the server refuses for its kind says so.
      await editor.fill('SELECT user, authentication_string FROM mysql.user');
      reply = page.waitForResponse(isConsole);
      await editor.press('Control+Enter');
      await reply;
      const refused = page.getByRole('alertdialog').filter({ hasText: 'Query Tidak Diizinkan' });
      await refused.waitFor();
      assert(/Akses ke database lain tidak diizinkan/.test(await refused.textContent()), `the refusal shows ${await refused.textContent()}`);
      await page.getByRole('button', { name: 'Mengerti' }).click();

      // A sys_ table goes to the system console.
      await editor.fill('select * from SYS_MYSYSID');
      reply = page.waitForResponse(isConsole);
      await editor.press('Control+Enter');
      const routed = await reply;
      assert(routed.url().endsWith('/api/raw-query-sys'), `sent to ${routed.url()}`);
      await page.screenshot({ path: path.join(out, 'sql-analyzer-sys.png') });
    } finally {
      await context.close();
    }
  });

  test('after the sign-in the reference stores hold the 70 code lists and the users, no password among them', async () => {
    const { context, page } = await adminContext(ctx);
    try {
      // The stores load in the background after the sign-in and keep their lists in local storage.
      const handle = await page.waitForFunction(
        () => {
          const refs = JSON.parse(localStorage.getItem('reference-cache-v2') || 'null');
          const sys = localStorage.getItem('sys-reference-cache-v2');
          const parsed = JSON.parse(sys || 'null');
          if (!refs?.state?.isLoaded || !parsed?.state?.isLoaded) return null;
          return { lists: refs.state.data, users: parsed.state.data.sys_daftar_user ?? [], sysText: sys };
        },
        null,
        { timeout: 60_000 },
      );
      const { lists, users, sysText } = await handle.jsonValue();
      const entries = Object.entries(lists);
      assert(entries.length === 70, `reference lists: ${entries.length}`);
      const empty = entries.filter(([, rows]) => !Array.isArray(rows) || rows.length === 0).map(([k]) => k);
      assert(empty.length === 0, `empty reference lists: ${empty.join(', ')}`);
      const expected = Number(sysSql('SELECT COUNT(*) FROM sys_daftar_user'));
      assert(users.length === expected && expected === 5, `users cached: ${users.length} of ${expected}`);
      assert(!/password/i.test(sysText), 'the cached users carry a password key');
    } finally {
      await context.close();
    }
  });
}
