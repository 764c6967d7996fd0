// The history search's columns, periods, detail cells and workbook sheets.
import type { ExcelSheet } from '@/lib/export/multiSheetExcel';

export type HistoryColumn = 'no_rekening' | 'cif' | 'nik';

export interface HistoryColumnInfo {
  value: HistoryColumn;
  /** The choice in "Cari Berdasarkan". */
  choice: string;
  /** The summary card's lead, such as "No Rekening: ". */
  lead: string;
  /** The word of the detail title. */
  word: string;
  /** The "Resume" sheet's header. */
  sheetLabel: string;
}

export const HISTORY_COLUMNS: readonly HistoryColumnInfo[] = [
  { value: 'no_rekening', choice: 'Nomor Rekening', lead: 'No Rekening: ', word: ' No Rekening ', sheetLabel: 'No Rekening' },
  { value: 'cif', choice: 'CIF', lead: 'CIF: ', word: ' CIF ', sheetLabel: 'CIF' },
  { value: 'nik', choice: 'Nomor Identitas', lead: 'No Identitas (NIK): ', word: ' NIK ', sheetLabel: 'No Identitas (NIK)' },
];

export const columnInfo = (c: HistoryColumn) => HISTORY_COLUMNS.find((x) => x.value === c) ?? HISTORY_COLUMNS[0];

export const HISTORY_SEGMENTS = [
  { value: 'D01', label: 'D01 - Debitur Perseorangan' },
  { value: 'D02', label: 'D02 - Debitur Badan Usaha' },
  { value: 'A01', label: 'A01 - Agunan' },
  { value: 'F01', label: 'F01 - Fasilitas' },
  { value: 'P01', label: 'P01 - Penjamin' },
] as const;

export type HistoryRow = Record<string, unknown>;

/** The search's address below the API root, the keyword URL-encoded. */
export function historyPath(segmen: string, column: HistoryColumn, keyword: string): string {
  return `/slik/history?segmen=${encodeURIComponent(segmen)}&${column}=${encodeURIComponent(keyword)}`;
}

/** A reply's rows: its `rows`, else its `data`, else the reply itself, whichever is a list. */
export function historyRows(reply: unknown): HistoryRow[] {
  if (Array.isArray(reply)) return reply as HistoryRow[];
  if (reply && typeof reply === 'object') {
    const o = reply as Record<string, unknown>;
    if (Array.isArray(o.rows)) return o.rows as HistoryRow[];
    if (Array.isArray(o.data)) return o.data as HistoryRow[];
  }
  return [];
}

/** The period a row came from: the first six characters of its table's name. */
export function periodOf(row: HistoryRow): string {
  const t = row.sumber_tabel;
  return typeof t === 'string' ? t.slice(0, 6) : '';
}

/** Distinct periods in order of first appearance. */
export function periodsInOrder(rows: readonly HistoryRow[]): string[] {
  const out: string[] = [];
  for (const r of rows) {
    const p = periodOf(r);
    if (p !== '' && !out.includes(p)) out.push(p);
  }
  return out;
}

/** Distinct periods, newest first. */
export function periodsNewestFirst(rows: readonly HistoryRow[]): string[] {
  return periodsInOrder(rows).sort((a, b) => (a < b ? 1 : a > b ? -1 : 0));
}

const asText = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** The rows whose search column, as text, equals the sample's. */
export function detailRows(rows: readonly HistoryRow[], column: HistoryColumn, sample: HistoryRow): HistoryRow[] {
  const want = asText(sample[column]);
  return rows.filter((r) => asText(r[column]) === want);
}

/** The detail table's columns after "Periode": the first row's keys less `sumber_tabel`. */
export function detailColumns(rows: readonly HistoryRow[]): string[] {
  return rows.length === 0 ? [] : Object.keys(rows[0]).filter((k) => k !== 'sumber_tabel');
}

const pad = (n: number) => String(n).padStart(2, '0');

/** What a detail cell shows. */
export function detailCell(value: unknown): string {
  if (value === null || value === undefined || value === '') return '-';
  if (typeof value === 'string') {
    const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(value);
    return m ? `${m[1]}${m[2]}${m[3]}` : value;
  }
  if (typeof value === 'number' && value > 1e12) {
    // Such a number is a moment in milliseconds, shown as the day it falls on here.
    const d = new Date(value);
    return `${d.getFullYear()}${pad(d.getMonth() + 1)}${pad(d.getDate())}`;
  }
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

export function historyFileName(column: HistoryColumn, value: unknown): string {
  return `SLIK_History_${column}_${asText(value)}.xlsx`;
}

/** The workbook's "Resume" and "Detail" sheets. */
export function historySheets(column: HistoryColumn, sample: HistoryRow, all: readonly HistoryRow[], detail: readonly HistoryRow[]): ExcelSheet[] {
  const periods = periodsInOrder(all);
  const value = asText(sample[column]);
  const keys = detail.length === 0 ? [] : Object.keys(detail[0]);
  return [
    {
      sheetName: 'Resume',
      columns: [
        { key: 'nilai', label: columnInfo(column).sheetLabel },
        { key: 'jumlah', label: 'Jumlah Periode' },
        { key: 'daftar', label: 'Daftar Periode' },
      ],
      rows: [{ nilai: value === '' ? '-' : value, jumlah: periods.length, daftar: periods.join(', ') }],
    },
    { sheetName: 'Detail', columns: keys.map((k) => ({ key: k, label: k })), rows: detail.map((r) => ({ ...r })) },
  ];
}
