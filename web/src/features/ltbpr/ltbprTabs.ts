// The workspace's form tabs, keyed by lower-case table names, in their categories' order.
import { LAPBUL_VIEWS } from './lapbulViews';

export interface LtbprTab {
  key: string;
  /** The key without "ltbpr_", upper-cased. */
  label: string;
}

export interface LtbprTabCategory {
  title: string;
  tabs: readonly LtbprTab[];
}

const CATEGORIES: ReadonlyArray<[string, readonly string[]]> = [
  ['Kepengurusan', ['A0101', 'A0102']],
  ['Kepemilikan', ['A0200']],
  ['Perkembangan Usaha BPR', ['A0301', 'A0302', 'A0303', 'A0304', 'A0305']],
  ['Strategi dan Kebijakan Manajemen', ['A0400']],
  ['Laporan Manajemen', ['A0501', 'A0502', 'A0503', 'A0504', 'A0505', 'A0506']],
  ['Pengembangan Sumber Daya Manusia', ['A05071', 'A05072']],
  ['Laporan Keuangan Tahunan', ['B0100', 'B0200', 'B0300', 'B0400', 'B0500']],
  ['Laporan Akuntan Publik', ['C0100']],
  ['Opini dari Akuntan Publik', []],
  ['Surat Pernyataan', ['D0000']],
  ['Transparansi Tata Kelola', ['E0100', 'E0201', 'E0202', 'E0203', 'E0204', 'E0301', 'E0302', 'E0303', 'E0401', 'E0402', 'E0500', 'E0600', 'E0701', 'E0702', 'E0800', 'E0900', 'E1000', 'E1100']],
  ['Laporan Keberlanjutan', ['F0000']],
];

export const tabLabel = (key: string) => key.replace(/^ltbpr_/i, '').toUpperCase();

/** Every category, the empty one included; the tab bar hides those without tabs. */
export const LTBPR_TAB_CATEGORIES: readonly LtbprTabCategory[] = CATEGORIES.map(([title, codes]) => ({
  title,
  tabs: codes.map((c) => {
    const key = `ltbpr_${c.toLowerCase()}`;
    return { key, label: tabLabel(key) };
  }),
}));

export const LTBPR_TABS: readonly LtbprTab[] = LTBPR_TAB_CATEGORIES.flatMap((c) => c.tabs);

export const FIRST_TAB = LTBPR_TABS[0].key;

/** The tabs that show the month's LAPBUL report rather than a form of the annual one. */
export const LAPBUL_VIEW_TABS: ReadonlySet<string> = new Set(Object.keys(LAPBUL_VIEWS));
