// Tab titles as the tab bar shows them, and "Ekspor Semua Tab (.xlsx)".
import { exportMultiSheetExcel, type ExcelSheet } from '@/lib/export/multiSheetExcel';
import { tabSheetOf } from '@/lib/tabSheets';
import { getRouteConfig } from '@/lib/workspaceRoutes';
import type { WorkspaceTab } from '@/stores/tabWorkspaceStore';

// First match wins; tested against the address.
// prettier-ignore
const FRAGMENT_TITLES: ReadonlyArray<readonly [string, string]> = [
  ['saft',       'Anti-Fraud (SAFT)'],
  ['pkap',       'Akuntan Publik (PKAP)'],
  ['lsf',        'Keuangan Berkelanjutan (LSF)'],
  ['insidental', 'Laporan Insidental'],
  ['tks/rasio',  'Kertas Kerja Rasio'],
  ['tks',        'Tingkat Kesehatan (TKS)'],
  ['lapbul',     'Lapbul BPR'],
  ['slik',       'SLIK OJK'],
  ['obox',       'OBOX OJK'],
  ['scv',        'SCV LPS'],
  ['ltbpr',      'LTBPR'],
  ['rbb',        'RBB OJK'],
];

type TabLike = Pick<WorkspaceTab, 'path' | 'title'>;

export function displayTitle(tab: TabLike): string {
  const entry = getRouteConfig(tab.path);
  if (entry && !entry.title.startsWith('/')) return entry.title;
  if (tab.title && !tab.title.startsWith('/app')) return tab.title;
  const hit = FRAGMENT_TITLES.find(([fragment]) => tab.path.includes(fragment));
  return hit ? hit[1] : tab.title || tab.path;
}

const SHEET_NAME_MAX = 30;
const EXCEL_NAME_MAX = 31;

/**
 * Sheet names for tabs in display order: the entry's title (else the tab's own), letters,
 * digits, spaces and "-" only, cut to 30; a repeated name gets " (2)", " (3)" … (a workbook
 * refuses two sheets of one name, compared regardless of case).
 */
export function sheetNames(tabs: readonly TabLike[]): string[] {
  const taken = new Set<string>();
  return tabs.map((tab) => {
    const title = getRouteConfig(tab.path)?.title ?? tab.title;
    const base = title.replace(/[^\p{L}\p{N} -]/gu, '').slice(0, SHEET_NAME_MAX);
    let name = base;
    for (let n = 2; taken.has(name.toLowerCase()); n++) {
      const suffix = ` (${n})`;
      name = base.slice(0, EXCEL_NAME_MAX - suffix.length) + suffix;
    }
    taken.add(name.toLowerCase());
    return name;
  });
}

/** "ROVALT_KONSOLIDASI_TABS_" and today's date in UTC. */
export function consolidatedFileName(now = new Date()): string {
  return `ROVALT_KONSOLIDASI_TABS_${now.toISOString().slice(0, 10)}`;
}

/** The tabs that have a sheet, in display order, with their sheets. */
export function tabsWithSheets(tabs: readonly WorkspaceTab[]): Array<{ tab: WorkspaceTab; sheet: ExcelSheet }> {
  return tabs.flatMap((tab) => {
    const sheet = tabSheetOf(tab.path);
    return sheet ? [{ tab, sheet }] : [];
  });
}

/** Writes one sheet per tab that shows a table; false when no tab has one. */
export async function exportAllTabs(tabs: readonly WorkspaceTab[]): Promise<boolean> {
  const found = tabsWithSheets(tabs);
  if (found.length === 0) return false;
  const names = sheetNames(found.map((f) => f.tab));
  await exportMultiSheetExcel({
    fileName: consolidatedFileName(),
    sheets: found.map((f, i) => ({ ...f.sheet, sheetName: names[i] })),
  });
  return true;
}
