// The page's side of bench/sipesat.sh (which starts the program on the large demo bank and hands
// over its address and the ADMIN password): the SIPESAT screen in chromium at 1366×868, initial
// data of every customer; the legacy .xls export from the click to the saved files, with the
// JS heap before and at its peak, in turn for three rounds with the fetch of the same list as
// JSON in the same page.
// Prints its figures and the verdict on its target; nothing fails on a figure.
import { captchaRecorder } from '../web/tests/browser/common.mjs';
import { alternate, chromium, figures, heapMb, printTable, reportRounds } from './browser_bench.mjs';

const [base, password] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 868 }, acceptDownloads: true });
  await context.addInitScript(captchaRecorder);
  const page = await context.newPage();
  page.setDefaultTimeout(600_000);
  await page.goto(`${base}/`);
  await page.getByText('Masuk ke Dashboard').waitFor();
  await page.locator('#login-username').fill('admin');
  await page.locator('#login-password').fill(password);
  await page.locator('#login-captcha').fill(await page.evaluate(() => window.__drawnCaptcha));
  const login = page.waitForResponse((r) => r.url().endsWith('/api/auth/login') && r.request().method() === 'POST');
  await page.getByText('Masuk ke Dashboard').click();
  const token = (await (await login).json())?.responseData?.[0]?.token;
  if (!token) throw new Error('signing in failed');
  await page.waitForFunction(() => location.hash === '#/app', null, { timeout: 60_000 });
  await page.waitForLoadState('networkidle');
  await page.goto(`${base}/#/app/sipesat`);
  await page.getByRole('button', { name: /Data Pertama Kali/ }).click();
  // No cut-off: every customer.
  await page.locator('input[type="date"]').fill('');
  await page.getByTestId('sipesat-periode').filter({ hasText: 'Seluruh Database Nasabah' }).waitFor();
  const total = (await page.getByTestId('sipesat-total').textContent()).trim();

  const fetchList = () =>
    page.evaluate(async ([b, t]) => {
      const s = performance.now();
      const r = await fetch(`${b}/api/sipesat/data?mode=initial&page=1&page_size=-1`, { headers: { Authorization: `Bearer ${t}` } });
      await r.json();
      return performance.now() - s;
    }, [base, token]);

  const cdp = await context.newCDPSession(page);
  const before = await heapMb(cdp);
  let peak = before;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      peak = Math.max(peak, (await cdp.send('Runtime.getHeapUsage')).usedSize / 1048576);
      await new Promise((r) => setTimeout(r, 100));
    }
  })();
  let files = [];
  page.on('download', (d) => files.push(d.suggestedFilename()));
  const exportXls = async () => {
    files = [];
    const start = Date.now();
    await page.getByRole('button', { name: 'Ekspor SIPESAT (.xls)' }).click();
    const done = page.getByRole('alertdialog');
    await done.getByText('Export SIPESAT Berhasil').waitFor();
    const ms = Date.now() - start;
    await done.getByRole('button').last().click();
    await done.waitFor({ state: 'detached' });
    return ms;
  };
  const r = await alternate(3, exportXls, fetchList);
  sampling = false;
  await sampler;
  const { rows, report } = figures();
  report(`page: ${total} customers; .xls export, last round`, `${files.length} files: ${files.join(', ')}`, '', '-');
  // The export builds its files from the same list in the page: three times the list's own
  // arrival is its budget, as the server's workbook has beside the database.
  reportRounds(report, 'page .xls export / its JSON fetch of the list', r, 3);
  report('page JS heap before the exports', before, 'MB', '-');
  report("page JS heap at the exports' peak (sampled every 100 ms)", peak, 'MB', '-');
  printTable(rows);
} finally {
  await browser.close();
}
