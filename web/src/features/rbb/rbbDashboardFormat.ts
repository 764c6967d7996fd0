// The projection dashboard's figures: money and percent texts, the short forms of the cards and
// axes, growth against the year before, and the health labels of the two headline ratios.

export interface RbbPeriodMetrics {
  periodKey: string;
  periodLabel: string;
  totalAset?: number;
  totalEkuitas?: number;
  totalPasiva?: number;
  selisihNeraca?: number;
  isBalanced?: boolean;
  kredit?: number;
  dpk?: number;
  pendBungaNetto?: number;
  bebanOps?: number;
  labaTahunBerjalan?: number;
  kpmm?: number;
  nplGross?: number;
  bopo?: number;
  ldr?: number;
  cashRatio?: number;
}

export interface RbbProjectionSummary {
  modalInti?: number;
  has3Years?: boolean;
  periods?: RbbPeriodMetrics[];
  neracaIsBalanced?: boolean;
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

const RUPIAH = new Intl.NumberFormat('id-ID', { style: 'currency', currency: 'IDR', minimumFractionDigits: 0, maximumFractionDigits: 0 });
const GROUPED = new Intl.NumberFormat('id-ID', { maximumFractionDigits: 0 });

export const formatRupiah = (v: unknown) => (finite(v) ? RUPIAH.format(v) : 'Rp 0');

/** Card and axis form; the decimals use a point (1.23 M) where the full form groups with dots. */
export function formatRupiahShort(v: unknown): string {
  if (!finite(v) || v === 0) return '0';
  const a = Math.abs(v);
  if (a >= 1e12) return `${(v / 1e12).toFixed(2)} T`;
  if (a >= 1e9) return `${(v / 1e9).toFixed(2)} M`;
  if (a >= 1e6) return `${(v / 1e6).toFixed(1)} Jt`;
  return GROUPED.format(v);
}

export const formatPercent = (v: unknown) => (finite(v) ? `${v.toFixed(2)}%` : '0.00%');

// Case-sensitive on purpose: "CR" (cash ratio) must not catch "Kredit" or "Beban".
const PERCENT_SERIES = /%|Rasio|KPMM|NPL|BOPO|LDR|ROA|CR/;
export const tooltipValue = (seriesName: string, value: unknown) => (PERCENT_SERIES.test(seriesName) ? formatPercent(value) : formatRupiah(value));

/** "Des X" (key proyeksi_des, else the last period) and "Des X-1" (proyeksi_des_prev, else the first). */
export function referencePeriods(periods: readonly RbbPeriodMetrics[]): { desX?: RbbPeriodMetrics; desPrev?: RbbPeriodMetrics } {
  return {
    desX: periods.find((p) => p.periodKey === 'proyeksi_des') ?? periods[periods.length - 1],
    desPrev: periods.find((p) => p.periodKey === 'proyeksi_des_prev') ?? periods[0],
  };
}

export function growthPercent(now: unknown, before: unknown): number {
  if (!finite(before) || before === 0) return 0;
  return ((finite(now) ? now : 0) - before) / before * 100;
}

export function growthText(g: number): { up: boolean; text: string } {
  const up = g >= 0;
  return { up, text: `${up ? '↑ +' : '↓ '}${g.toFixed(1)}% YoY` };
}

// A missing ratio reads as the 0.00% the card shows.
const ratio = (v: unknown) => (finite(v) ? v : 0);
export const kpmmStatus = (v: unknown) => (ratio(v) >= 12 ? { ok: true, text: 'Aman (≥ 12%)' } : { ok: false, text: 'Di Bawah Batas' });
export const nplStatus = (v: unknown) => (ratio(v) <= 5 ? { ok: true, text: 'Sehat (≤ 5%)' } : { ok: false, text: 'Perhatian Khusus' });

export const periodBadge = (has3Years: boolean | undefined) => (has3Years ? 'Periode Lengkap 3 Tahun (Modal Inti ≥ 50M)' : 'Periode 1 Tahun (Modal Inti < 50M)');

export const balanceCell = (p: RbbPeriodMetrics) => (p.isBalanced ? '✓ Seimbang' : `Δ ${formatRupiah(p.selisihNeraca)}`);
