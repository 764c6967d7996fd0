// The SQL Analyzer's rules apart from its screen: which text may be sent and where, how a value
// reads in a cell, search, sort, the clipboard text and the workbook.
import type { Workbook } from 'exceljs';
import { apiFetch } from '@/lib/api';
import { downloadBlob } from '@/lib/fileSave';
import { loadExcelJS } from '@/lib/export/loaders';
import { XLSX_TYPE } from '@/lib/export/exportExcel';

export type ResultRow = Record<string, unknown>;

/**
 * Statements the page knows are not reads: refused before anything is sent. Anything else goes to
 * the server, which decides on its own and names a typo's fault itself.
 */
export const NOT_A_READ =
  /^[\s(]*(insert|update|delete|replace|merge|drop|truncate|alter|create|rename|grant|revoke|set|do|flush|kill|lock|unlock|load|handler|install|uninstall|purge|reset|shutdown|prepare|execute|deallocate|use|start|stop|begin|commit|rollback|savepoint|release|xa|change|analyze|optimize|repair|checksum|backup|cache|binlog)\b/i;
export const PAGE_SIZE = 100;
export const ROW_HEIGHT = 34;

export function isAllowedQuery(text: string): boolean {
  return !NOT_A_READ.test(text.trim());
}

const SERVER_PREFIX = 'Terjadi kesalahan: ';
export const BUSY = 'Query lain masih berjalan';

/**
 * How a failed run reads: a statement the server refuses for its kind (its cause alone), or one
 * that failed in the running, shown with the reply's own words after "Error: ".
 */
export function failureOf(message: string): { icon: 'warning' | 'error'; title: string; text: string } {
  const cause = message.startsWith(SERVER_PREFIX) ? message.slice(SERVER_PREFIX.length) : message;
  if (/tidak diizinkan|hak akses/i.test(cause)) return { icon: 'warning', title: 'Query Tidak Diizinkan', text: cause };
  if (cause === BUSY) return { icon: 'warning', title: BUSY, text: 'Tunggu query sebelumnya selesai, lalu jalankan lagi.' };
  return { icon: 'error', title: 'Gagal Eksekusi', text: `Error: ${message}` };
}

const FROM_NAME = /from\s+([A-Za-z0-9_.`]+)/;

/** The console endpoint of a query: the system database's for a first FROM naming a sys_ table. */
export function endpointFor(text: string): '/raw-query' | '/raw-query-sys' {
  const flat = text.trim().replace(/\s+/g, ' ').toLowerCase();
  const m = FROM_NAME.exec(flat);
  if (m) {
    const name = m[1].replace(/`/g, '');
    if (name.startsWith('sys_')) return '/raw-query-sys';
  }
  return '/raw-query';
}

export interface QueryOutcome {
  data: unknown;
  /** The result's columns in the statement's order, when the server names them. */
  columns: string[] | null;
  ms: number;
}

/** Posts one statement; rejects with the server's message for any reply but "00". */
export async function runQuery(text: string, now: () => number = () => performance.now()): Promise<QueryOutcome> {
  const started = now();
  const reply = await apiFetch<unknown>(endpointFor(text), { method: 'POST', body: { query: text } });
  const cols = reply.columns;
  const columns = Array.isArray(cols) && cols.every((c) => typeof c === 'string') ? (cols as string[]) : null;
  return { data: reply.responseData ?? [], columns, ms: Math.round(now() - started) };
}

const ZERO_DATES = new Set(['0000-00-00', '0000-00-00 00:00:00']);

/** A cell's text: empty for null, missing and empty; "-" for a zero date. */
export function cellDisplay(value: unknown): string {
  if (value === null || value === undefined || value === '') return '';
  if (typeof value === 'string') return ZERO_DATES.has(value) ? '-' : value;
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

/** Column width: 12 pixels a character of the name, from 130 to 300. */
export function columnWidth(name: string): number {
  return Math.min(300, Math.max(130, name.length * 12));
}

/** The grid's columns: the server's list in the statement's order, else the first row's keys. */
export function columnsOf(rows: readonly ResultRow[], columns: readonly string[] | null = null): string[] {
  if (columns && columns.length > 0) return columns.slice();
  return rows.length > 0 ? Object.keys(rows[0]) : [];
}

/** The rows in which some value, as text (null as "null"), holds `search` in any letter case. */
export function filterRows(rows: readonly ResultRow[], search: string): ResultRow[] {
  const needle = search.toLowerCase();
  if (needle === '') return rows.slice();
  return rows.filter((row) => Object.values(row).some((v) => String(v === undefined ? 'undefined' : v).toLowerCase().includes(needle)));
}

export interface SortState {
  column: string;
  direction: 'asc' | 'desc';
}

/** The sort after a click on `column`: ascending first, then descending on the same column. */
export function nextSort(current: SortState | null, column: string): SortState {
  if (current && current.column === column) return { column, direction: current.direction === 'asc' ? 'desc' : 'asc' };
  return { column, direction: 'asc' };
}

const asNumber = (v: unknown): number | null => {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
};

/** Rows sorted by one column; nulls and missing values last whichever the direction. */
export function sortRows(rows: readonly ResultRow[], sort: SortState | null): ResultRow[] {
  if (!sort) return rows.slice();
  const sign = sort.direction === 'asc' ? 1 : -1;
  return rows.slice().sort((a, b) => {
    const x = a[sort.column];
    const y = b[sort.column];
    const xEmpty = x === null || x === undefined;
    const yEmpty = y === null || y === undefined;
    if (xEmpty || yEmpty) return xEmpty === yEmpty ? 0 : xEmpty ? 1 : -1;
    const nx = asNumber(x);
    const ny = asNumber(y);
    if (nx !== null && ny !== null) return (nx - ny) * sign;
    return String(x).localeCompare(String(y)) * sign;
  });
}

export function pageCount(total: number): number {
  return Math.max(1, Math.ceil(total / PAGE_SIZE));
}

/** The clipboard text: values by tabs in the grid's column order, rows by line feeds, in the reply's order. */
export function copyText(rows: readonly ResultRow[], columns: readonly string[] | null = null): string {
  const keys = columns && columns.length > 0 ? columns : null;
  return rows
    .map((row) => (keys ? keys.map((k) => row[k]) : Object.values(row)).map((v) => (v === null || v === undefined ? '' : String(v))).join('\t'))
    .join('\n');
}

const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n));

/** "SQL_Result_<YYYYMMDD_HHmmss>.xlsx" in local time. */
export function excelFileName(now: Date = new Date()): string {
  const d = `${now.getFullYear()}${pad2(now.getMonth() + 1)}${pad2(now.getDate())}`;
  const t = `${pad2(now.getHours())}${pad2(now.getMinutes())}${pad2(now.getSeconds())}`;
  return `SQL_Result_${d}_${t}.xlsx`;
}

export const SHEET_NAME = 'SQL_Result';
const AUTHOR = 'KUVO Zuzov';

function excelValue(v: unknown): unknown {
  if (v === null || v === undefined) return null;
  if (typeof v === 'string' && ZERO_DATES.has(v)) return '-';
  if (typeof v === 'object') return JSON.stringify(v);
  return v;
}

/** The analyzer's workbook of `rows` (header from the grid's columns, else the first row's keys). */
export async function buildResultWorkbook(rows: readonly ResultRow[], columns: readonly string[] | null = null): Promise<Workbook> {
  const ExcelJS = await loadExcelJS();
  const wb = new ExcelJS.Workbook();
  wb.creator = AUTHOR;
  wb.lastModifiedBy = AUTHOR;
  wb.created = new Date();
  const ws = wb.addWorksheet(SHEET_NAME, { views: [{ state: 'frozen', xSplit: 0, ySplit: 1, topLeftCell: 'A2' }] });
  const keys = columnsOf(rows, columns);
  const header = ws.addRow(keys);
  header.height = 26;
  const headBorder = { style: 'thin' as const, color: { argb: 'FF94A3B8' } };
  header.eachCell((c) => {
    c.font = { bold: true, size: 10, color: { argb: 'FFFFFFFF' } };
    c.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF1E3A8A' } };
    c.alignment = { horizontal: 'center', vertical: 'middle' };
    c.border = { top: headBorder, left: headBorder, bottom: headBorder, right: headBorder };
  });
  const line = { style: 'thin' as const, color: { argb: 'FFE2E8F0' } };
  rows.forEach((record, i) => {
    const row = ws.addRow(keys.map((k) => excelValue(record[k])));
    row.height = 20;
    for (let j = 1; j <= keys.length; j++) {
      const c = row.getCell(j);
      c.font = { size: 9 };
      c.alignment = { vertical: 'middle' };
      c.border = { top: line, left: line, bottom: line, right: line };
      if (i % 2 === 1) c.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFF8FAFC' } };
    }
  });
  keys.forEach((k, j) => {
    let width = k.length;
    for (const record of rows.slice(0, 100)) width = Math.max(width, String(excelValue(record[k]) ?? '').length);
    ws.getColumn(j + 1).width = Math.min(50, Math.max(12, width + 4));
  });
  return wb;
}

/** Builds and downloads the workbook; gives the file's name. */
export async function exportResult(rows: readonly ResultRow[], columns: readonly string[] | null = null, now: Date = new Date()): Promise<string> {
  const wb = await buildResultWorkbook(rows, columns);
  const name = excelFileName(now);
  const buffer = await wb.xlsx.writeBuffer();
  await downloadBlob(new Blob([buffer], { type: XLSX_TYPE }), name);
  return name;
}
