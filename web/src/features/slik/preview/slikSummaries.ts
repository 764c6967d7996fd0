// The three summaries of a report as the preview reads them, and the comparisons it draws.

export interface KolekEntry {
  kolek?: number | string;
  jumlah_rek?: number;
  baki_debet?: number;
}

export interface ReportSummary {
  jumlah_aktif?: number;
  baki_debet?: number;
  jumlah_lunas?: number;
  jumlah_debius?: number;
  per_kolek?: KolekEntry[];
}

export interface CompareSummary {
  available?: boolean;
  kredit?: number;
  jumlah_aktif?: number;
  per_kolek?: KolekEntry[];
  prefix_table?: string;
}

export const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** `jumlah_rek` and `baki_debet` of collectability `k`; zeros when missing. */
export function kolekOf(list: KolekEntry[] | undefined, k: number): { rek: number; baki: number } {
  const e = (list ?? []).find((x) => num(x.kolek) === k);
  return { rek: num(e?.jumlah_rek), baki: num(e?.baki_debet) };
}

/** Below 1 counts as equal: the balances are sums of decimals. */
export const matches = (a: number, b: number) => Math.abs(a - b) < 1;

export const KOLEK_ROWS: ReadonlyArray<{ k: number; label: string; tone: string }> = [
  { k: 1, label: '1 - Lancar', tone: 'text-emerald-600' },
  { k: 2, label: '2 - DPK', tone: 'text-blue-600' },
  { k: 3, label: '3 - Kurang Lancar', tone: 'text-amber-600' },
  { k: 4, label: '4 - Diragukan', tone: 'text-orange-600' },
  { k: 5, label: '5 - Macet', tone: 'text-red-600' },
];
