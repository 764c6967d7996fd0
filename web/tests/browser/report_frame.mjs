// Every module's report screen in the one frame its table gives it, at 1366×768 and 1024×700: the
// grid takes the height the view leaves it, so the view does not scroll around the table, the
// table scrolls its own rows and its total rows stay on screen; no total adds a rate, a code or a
// date; no heading is cut without its whole text as tooltip; at least 8 data rows show whole at
// 1366×768 and 5 at 1024×700 (or all of a shorter table; a screen whose controls leave less keeps
// the floor it reaches). Runs after the module checks that made the reports.
import path from 'node:path';
import { signIn, signOut } from './common.mjs';

// The grid's floor (MIN_GRID_HEIGHT of the page's frame).
const MIN_GRID = 160;

const SIZES = [
  [1366, 768, 8],
  [1024, 700, 5],
];

/** Opens the first card of a register list whose text matches, by its "Buka". */
async function openCard(page, hash, listText, card) {
  await page.evaluate((h) => (location.hash = h), hash);
  await page.getByText(listText).first().waitFor({ timeout: 30_000 });
  const cards = page.getByTestId('report-list-card');
  await (card ? cards.filter({ hasText: card }) : cards).first().getByRole('button', { name: 'Buka' }).click();
}

// Each screen: how to reach it, and the element its table lives in.
const SCREENS = [
  {
    name: 'SLIK F01',
    root: 'slik-segment-F01',
    ownFrame: true,
    // At 1024 px the report's heading and first actions take one line (the rest in its menu), its
    // summary two, the segment's heading with its buttons two and the table's toolbar three: what
    // is left holds the five rows every screen shows.
    // On a short window the rarely used actions sit in one menu, each with its own label.
    more: {
      testId: 'slik-more-actions',
      labels: ['Import TXT', 'Import Excel', 'Export Excel', 'Upload File Error', 'Backup Data', 'Restore Data', 'Audit Sistem', 'Kirim Semua (F01)', 'Lewati Semua (F01)', 'Lewati Semua Segmen', 'Set Massal (Sinkron)'],
    },
    open: async (page) => {
      await page.evaluate(() => (location.hash = '/app/slik/proses'));
      const list = page.getByTestId('slik-list-monthly');
      await list.getByTestId('report-list-card').filter({ has: page.getByTestId('report-periode').getByText('2025-12', { exact: true }) }).getByRole('button', { name: 'Buka' }).click();
      await page.getByTestId('slik-preview-monthly').getByRole('tab', { name: /^F01 / }).click();
    },
  },
  {
    name: 'LAPBUL 0600',
    root: 'lapbul-form-0600',
    open: async (page) => {
      await openCard(page, '/app/lapbul-bpr', 'Pelaporan Rutin Desember 2025', 'Pelaporan Rutin Desember 2025');
      await page.getByTestId('lapbul-preview').waitFor();
      await page.getByRole('tab', { name: /^0600 Daftar Kredit yang Diberikan$/ }).click();
    },
  },
  {
    name: 'OBOX CR006',
    root: 'obox-form-CR006',
    summed: 'BAKI DEBET',
    open: async (page) => openCard(page, '/app/obox/proses', 'Daftar Pelaporan OBOX', '15'),
  },
  {
    name: 'SCV Nasabah',
    root: 'scv-form-nasabah',
    // The correction the SCV checks calculated.
    open: async (page) => {
      await openCard(page, '/app/scv/proses', 'Daftar Pelaporan SCV', 'K1');
      await page.getByTestId('scv-sidebar').getByTestId('scv-form-nasabah').click();
    },
  },
  {
    name: 'LTBPR A0101',
    root: 'ltbpr-view-ltbpr_a0101',
    open: async (page) => openCard(page, '/app/ltbpr/proses', 'Daftar Pelaporan LTBPR'),
  },
  {
    name: 'CRS Domestik',
    root: 'crs-detail',
    open: async (page) => {
      await page.evaluate(() => (location.hash = '/app/crs'));
      await page.getByTestId('crs-list').getByRole('button', { name: 'Buka' }).first().click();
      await page.getByRole('tab', { name: 'CRS Domestik (DJPDomestik v2.0)' }).click();
    },
  },
  {
    name: 'SIPESAT',
    root: 'sipesat-page',
    open: async (page) => {
      await page.evaluate(() => (location.hash = '/app/sipesat'));
      await page.getByRole('button', { name: /Data Pertama Kali/ }).click();
    },
  },
];

/** What the screen shows of its table, measured in the page. */
function measure(rootId) {
  // The screen that holds the table (a form list may name its entry alike).
  const root = document.querySelector(`[data-testid="${rootId}"]:has([data-testid="data-grid"])`);
  const main = document.querySelector('main');
  const grid = root?.querySelector('[data-testid="data-grid"]');
  if (!root || !main || !grid) return { missing: true };
  const g = grid.getBoundingClientRect();
  const head = grid.querySelector('thead')?.getBoundingClientRect();
  const foot = grid.querySelector('tfoot')?.getBoundingClientRect();
  const top = head ? head.bottom : g.top;
  const bottom = Math.min(foot ? foot.top : g.bottom, window.innerHeight);
  const rows = [...grid.querySelectorAll('tbody tr[data-index]')];
  const whole = rows.filter((r) => {
    const b = r.getBoundingClientRect();
    return b.top >= top - 1 && b.bottom <= bottom + 1;
  }).length;
  const status = root.querySelector('[data-testid="table-status"]')?.textContent ?? '';
  const cut = [...root.querySelectorAll('h1, h2, h3, [data-testid="form-screen-heading"] p')]
    // Shortened only with the whole text as its tooltip.
    .filter((h) => h.getClientRects().length > 0 && h.scrollWidth > h.clientWidth + 1 && h.getAttribute('title') !== h.textContent)
    .map((h) => h.textContent);
  const r = (b) => (b ? [Math.round(b.top), Math.round(b.bottom)] : null);
  // The TOTAL row's cells under their column headings.
  const heads = [...(grid.querySelector('thead tr')?.children ?? [])].map((th) => (th.textContent ?? '').trim());
  const sums = [...(grid.querySelector('[data-testid="totals-top"]')?.children ?? [])].map((td) => (td.textContent ?? '').trim());
  const totals = sums.length === heads.length ? heads.map((h, i) => [h, sums[i]]) : [];
  // What the view leaves the grid: its scrolling area's height less what lies above and below it.
  const view = root.closest('[data-tab-view]');
  const m = main.getBoundingClientRect();
  const left = view ? main.clientHeight - (g.top - m.top + main.scrollTop) - Math.max(0, view.getBoundingClientRect().bottom - g.bottom) : -1;
  return {
    left: Math.floor(left),
    fitted: grid.dataset.fitted === 'true',
    height: Math.round(g.height),
    totals,
    viewScrolls: main.scrollHeight > main.clientHeight + 1,
    gridScrolls: grid.scrollHeight > grid.clientHeight + 1,
    rows: Number(/(\d[\d.]*) baris/.exec(status)?.[1]?.replace(/\./g, '') ?? rows.length),
    whole,
    footShown: foot ? foot.bottom <= window.innerHeight + 1 && foot.bottom <= g.bottom + 1 : true,
    cut,
    layout: { root: r(root.getBoundingClientRect()), grid: r(g), head: r(head), foot: r(foot), main: r(main.getBoundingClientRect()) },
  };
}

export function registerReportFrameTests(test, ctx) {
  test('report frame: every module\'s report screen at 1366×768 and 1024×700 gives its table the rest of the view as its one scroll area, totals and headings whole', async () => {
    const page = ctx.page();
    const { assert, out } = ctx;
    const token = await signIn(page, ctx.base());
    const reached = [];
    const faults = [];
    try {
      for (const screen of SCREENS) {
        await page.setViewportSize({ width: 1366, height: 768 });
        const root = page.locator(`[data-testid="${screen.root}"]:has([data-testid="data-grid"])`);
        try {
          await screen.open(page);
          await root.locator('[data-testid="data-grid"] tbody tr[data-index="0"]').waitFor({ timeout: 60_000 });
        } catch (err) {
          faults.push(`${screen.name}: no rows shown (${String(err).split('\n')[0]})`);
          continue;
        }
        const rootId = screen.root;
        if (screen.summed) {
          // Once the server's classes are in, the amount adds up and the rate stays "-".
          await page.waitForFunction(([id, head]) => {
            const grid = document.querySelector(`[data-testid="${id}"]:has([data-testid="data-grid"]) [data-testid="data-grid"]`);
            const heads = [...(grid?.querySelector('thead tr')?.children ?? [])].map((th) => (th.textContent ?? '').trim());
            const sums = [...(grid?.querySelector('[data-testid="totals-top"]')?.children ?? [])].map((td) => (td.textContent ?? '').trim());
            const at = heads.findIndex((h) => h.toUpperCase() === head);
            return at >= 0 && /\d/.test(sums[at] ?? '');
          }, [rootId, screen.summed], { timeout: 30_000 });
        }
        for (const [w, h, want] of SIZES) {
          await page.setViewportSize({ width: w, height: h });
          // The grid follows the window once it has measured it: the view then stops scrolling.
          await page.waitForFunction(() => {
            const main = document.querySelector('main');
            return main && main.scrollHeight <= main.clientHeight + 1;
          }, null, { timeout: 5000 }).catch(() => {});
          const look = await page.evaluate(measure, rootId);
          const least = Math.min(screen.floor?.[w] ?? want, look.rows);
          reached.push(`${screen.name} ${w}×${h}: ${look.whole} of ${look.rows} rows (want ${least}), grid ${look.height} px`);
          // A rate, a code or a date has no sum.
          const unsummed = look.totals.filter(([head, sum]) => /SUKU BUNGA|PERSEN|RASIO|^TGL|TANGGAL|^KODE|^SANDI|^NO[ .]|NOMOR/i.test(head) && sum !== '-');
          if (unsummed.length > 0) faults.push(`${screen.name}: totals over ${JSON.stringify(unsummed)}`);
          const where = `${screen.name} at ${w}×${h} ${JSON.stringify(look.layout)}`;
          if (look.missing) faults.push(`${screen.name}: no table`);
          else {
            // The grid takes what the view leaves it wherever that is room for rows (a screen that
            // fills the window itself gives its table the rest by its own frame): then nothing
            // but the grid scrolls, and its total rows stay on screen. Where the screen leaves less
            // the grid keeps its own limit and the view scrolls.
            const fits = look.left >= MIN_GRID;
            if (!screen.ownFrame) {
              if (fits !== look.fitted) faults.push(`${where}: the view leaves ${look.left} px, the grid ${look.fitted ? 'is' : 'is not'} fitted`);
              if (look.fitted && look.rows > look.whole && Math.abs(look.height - look.left) > 2) faults.push(`${where}: the grid is ${look.height} px, the view leaves ${look.left}`);
            }
            if (fits && look.viewScrolls) faults.push(`${where}: the view scrolls around the table`);
            if (fits && !look.footShown) faults.push(`${where}: the JUMLAH row is off screen`);
            if (fits && look.rows > look.whole && !look.gridScrolls) faults.push(`${where}: the table does not scroll its rows`);
            if (look.cut.length > 0) faults.push(`${where}: cut headings ${JSON.stringify(look.cut)}`);
            if (look.whole < least) faults.push(`${where}: ${look.whole} whole data rows on screen, fewer than ${least}`);
          }
          await page.screenshot({ path: path.join(out, `frame-${screen.name.replace(/\W+/g, '-')}-${w}x${h}.png`) });
          if (screen.more) {
            const more = page.getByTestId(screen.more.testId);
            await more.getByRole('button', { name: 'Lainnya' }).click();
            const menu = more.getByRole('group', { name: 'Aksi lainnya' });
            await menu.waitFor();
            for (const label of screen.more.labels) {
              if (!(await menu.getByRole('button', { name: label, exact: true }).isVisible())) faults.push(`${screen.name} at ${w}×${h}: "${label}" is not in the menu`);
            }
            await page.screenshot({ path: path.join(out, `frame-${screen.name.replace(/\W+/g, '-')}-${w}x${h}-more.png`) });
            await page.keyboard.press('Escape');
            await menu.waitFor({ state: 'detached' });
          }
        }
      }
      console.log(`    rows reached: ${reached.join('; ')}`);
      assert(faults.length === 0, faults.join('\n'));
    } finally {
      await page.setViewportSize({ width: 1366, height: 868 });
      await signOut(page, ctx.base(), token);
    }
  });
}
