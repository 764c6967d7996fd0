// The soundness-rating page's "generate" tab against the real server, signed in as ADMIN: the
// demo bank's report of 20251231 and its ratio work paper are stored first; the combined module
// lists its 43 files with the first previewed, the governance mode shows its family badges, the
// copy button confirms, and the saved archive equals the server's byte for byte.
import fs from 'node:fs';
import path from 'node:path';
import { signIn, signOut } from './common.mjs';

const PERIODE = '20251231';
const ZIP = 'TKSBPRKS_600123_20251231.zip';

async function api(base, token, method, route, body) {
  const res = await fetch(`${base}${route}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: res.status, bytes: Buffer.from(await res.arrayBuffer()) };
}
const jsonOf = (r) => JSON.parse(r.bytes.toString('utf8'));

export function registerTksGenerateTests(test, ctx) {
  const { assert, out } = ctx;

  test('TKS generate tab: 43 TKSBPRKS files, GCG badges, copy, and the ZIP saved as the server serves it', async () => {
    const page = ctx.page();
    await page.setViewportSize({ width: 1366, height: 868 });
    const token = await signIn(page, ctx.base());
    try {
      await storeReport(ctx.base(), token);
      await run(page, token);
    } finally {
      await api(ctx.base(), token, 'DELETE', `/api/tks/laporan/${PERIODE}`).catch(() => {});
      await signOut(page, ctx.base(), token);
    }
  });

  async function storeReport(base, token) {
    const opened = await api(base, token, 'GET', `/api/tks/laporan/${PERIODE}`);
    assert(opened.status === 200, `opening the report answered ${opened.status}`);
    const saved = await api(base, token, 'POST', '/api/tks/laporan', jsonOf(opened).data);
    assert(saved.status === 200, `saving the report answered ${saved.status}: ${saved.bytes}`);
    const paper = await api(base, token, 'POST', '/api/tks/rasio-workpaper/save', {
      periode: PERIODE,
      kpmm: { modalDisetor: 9_000_000_000 },
      atmr: { rows: [{ kode: '012', nominal: 30_000_000_000 }] },
      rentabilitas: { roa: 1.3, bopo: 88, nim: 5.1 },
    });
    assert(paper.status === 200, `saving the work paper answered ${paper.status}: ${paper.bytes}`);
  }

  async function generate(page, mode, total) {
    const tab = page.getByTestId('tks-generate');
    await tab.getByLabel('Modul VOZAV').selectOption(mode);
    const replied = page.waitForResponse((r) => r.url().endsWith('/api/tks/generate-txt'));
    await tab.getByRole('button', { name: 'Generate File Teks' }).click();
    const reply = await (await replied).json();
    assert(reply.success === true, `${mode}: ${reply.message}`);
    await tab.getByText(`Daftar Berkas VOZAV (${total})`, { exact: true }).waitFor({ timeout: 30_000 });
    return reply.data;
  }

  async function run(page, token) {
    await page.goto(`${ctx.base()}/#/app/tks?periode=${PERIODE}&tab=generate`);
    await page.locator('[data-testid="tks-detail"][data-loading="false"]').waitFor({ timeout: 30_000 });
    const tab = page.getByTestId('tks-generate');
    await tab.getByText('Generator File Teks (.txt) VOZAV OJK').waitFor();
    assert((await tab.getByText(/Daftar Berkas VOZAV/).count()) === 0, 'a list before the first run');

    const all = await generate(page, 'TKSBPRKS', 43);
    const preview = tab.getByTestId('tks-generate-preview');
    await preview.getByRole('heading', { name: all.files[0].filename }).waitFor();
    const shown = await tab.getByTestId('tks-generate-text').evaluate((el) => el.textContent);
    assert(shown === all.files[0].preview, 'the first file is not previewed whole');
    assert(shown.startsWith('H01|010201|600123|2025-12-31|TKSBPRKS|0000|'), `first line: ${shown.slice(0, 80)}`);
    assert((await tab.getByTestId('tks-generate-file').count()) === 43, 'the list does not hold 43 files');
    await page.screenshot({ path: path.join(out, 'tks-generate-all.png') });

    const gcg = await generate(page, 'GCG', 14);
    const badges = tab.getByTestId('tks-generate-badge');
    const tones = await badges.evaluateAll((els) => els.map((el) => [el.textContent, getComputedStyle(el).backgroundColor, el.className]));
    assert(tones.length === 14 && tones.slice(0, 13).every(([t]) => t === 'TKSAS') && tones[13][0] === 'TKBPRKA', `badges: ${tones.map(([t]) => t)}`);
    assert(tones[0][2].includes('purple') && tones[13][2].includes('emerald'), `badge classes: ${tones[0][2]} / ${tones[13][2]}`);
    assert(tones[0][1] !== tones[13][1], `TKSAS and TKBPRKA badges share the colour ${tones[0][1]}`);
    await preview.getByRole('heading', { name: gcg.files[0].filename }).waitFor();

    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: ctx.base() });
    await tab.getByRole('button', { name: 'Salin Isi Teks' }).click();
    await tab.getByRole('button', { name: 'Disalin!' }).waitFor({ timeout: 5_000 });
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert(copied === gcg.files[0].preview, 'the clipboard does not hold the previewed file');
    await page.screenshot({ path: path.join(out, 'tks-generate-gcg.png') });
    await tab.getByRole('button', { name: 'Salin Isi Teks' }).waitFor({ timeout: 10_000 });

    await generate(page, 'TKSBPRKS', 43);
    const downloaded = page.waitForEvent('download', { timeout: 30_000 });
    await tab.getByRole('link', { name: 'Unduh ZIP' }).click();
    const download = await downloaded;
    assert(download.suggestedFilename() === ZIP, `saved as ${download.suggestedFilename()}`);
    const saved = path.join(out, ZIP);
    await download.saveAs(saved);
    const served = await api(ctx.base(), token, 'GET', `/api/tks/download-zip?file=${encodeURIComponent(ZIP)}`);
    assert(served.status === 200, `the server's archive answered ${served.status}`);
    assert(Buffer.compare(fs.readFileSync(saved), served.bytes) === 0, `the saved archive (${fs.statSync(saved).size} bytes) differs from the server's (${served.bytes.length})`);
  }
}
