// The printable report form: numbered, labelled columns of one working table, searched and paged
// on screen and put out whole. Shared by the report pages of every module.
import { isDateColumn, shortenDate, type ReportColumn, type ReportRow } from '@/lib/export/reportTable';

export interface FormReportColumn extends ReportColumn {
  label: string;
  align: 'left' | 'right';
  isCurrency: boolean;
}

export interface FormReportDef {
  key: string;
  title: string;
  subtitle: string;
  columns: FormReportColumn[];
}

const ROMAN: ReadonlyArray<[number, string]> = [
  [1000, 'M'], [900, 'CM'], [500, 'D'], [400, 'CD'], [100, 'C'], [90, 'XC'],
  [50, 'L'], [40, 'XL'], [10, 'X'], [9, 'IX'], [5, 'V'], [4, 'IV'], [1, 'I'],
];

/** 1 → "I", 41 → "XLI". */
export function toRoman(n: number): string {
  let rest = Math.floor(n);
  let out = '';
  for (const [value, mark] of ROMAN) {
    while (rest >= value) {
      out += mark;
      rest -= value;
    }
  }
  return out;
}

/** The calendar month before `now`, YYYYMM. */
export function previousMonth(now: Date = new Date()): string {
  const d = new Date(now.getFullYear(), now.getMonth() - 1, 1);
  return `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}`;
}

/** The month field's upper bound, YYYY-MM. */
export function currentMonthInput(now: Date = new Date()): string {
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}`;
}

/** The rows of a read reply: a list, or the first of `rows`, `data`, `responseData` that is one. */
export function rowsOfReply(reply: unknown): ReportRow[] {
  if (Array.isArray(reply)) return reply as ReportRow[];
  if (reply && typeof reply === 'object') {
    const o = reply as Record<string, unknown>;
    for (const k of ['rows', 'data', 'responseData']) if (Array.isArray(o[k])) return o[k] as ReportRow[];
  }
  return [];
}

const MONEY_FORMAT = new Intl.NumberFormat('id-ID', { maximumFractionDigits: 3 });

/** What a cell shows. */
export function reportCellText(col: FormReportColumn, row: ReportRow): string {
  const value = row[col.key];
  if (isDateColumn(col.key) && value !== null && value !== undefined && value !== '') return shortenDate(value);
  if (col.isCurrency) {
    if (value === undefined) return '-';
    if (value === null || value === '') return MONEY_FORMAT.format(0);
    const n = typeof value === 'number' ? value : Number(String(value).trim());
    return Number.isFinite(n) ? MONEY_FORMAT.format(n) : String(value);
  }
  if (value === null || value === undefined || value === '') return '-';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

/** The rows of which at least one form column holds the text, letter case ignored. */
export function searchReportRows(rows: readonly ReportRow[], columns: readonly FormReportColumn[], text: string): ReportRow[] {
  const needle = text.trim().toLowerCase();
  if (needle === '') return [...rows];
  return rows.filter((r) =>
    columns.some((c) => {
      const v = r[c.key];
      return v !== null && v !== undefined && v !== '' && String(v).toLowerCase().includes(needle);
    }),
  );
}

export const REPORT_PAGE_SIZE = 50;

/** The badge over the table: the shown page's first and last row of `total`. */
export function shownBadge(page: number, total: number, size = REPORT_PAGE_SIZE): string {
  const first = total === 0 ? 0 : (page - 1) * size + 1;
  const last = Math.min(page * size, total);
  return `Menampilkan ${first}–${last} dari ${total} baris`;
}

/** `<key>_<periode>` with the extension, such as d01_202403.xlsx. */
export function reportFileName(key: string, periode: string, ext: 'xlsx' | 'csv' | 'pdf'): string {
  return `${key}_${periode}.${ext}`;
}
