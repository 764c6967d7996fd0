// The workbook of one comparison list (new, removed or changed rows), one sheet, saved as a
// download (inside the window through the desktop object).
import type { Workbook } from 'exceljs';
import { downloadBlob } from '@/lib/fileSave';
import { loadExcelJS, type ExcelJS } from '@/lib/export/loaders';
import { keyList, type ChangedEntry, type CompareRow } from './compareCore';

export type CompareKind = 'added' | 'removed' | 'changed';

const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

/** A cell's text: objects as JSON, nothing as "". */
export function cellText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

// Numbers and texts are written as they are, so that a sum over the sheet still works.
function cellValue(value: unknown): string | number | boolean {
  if (typeof value === 'number' || typeof value === 'boolean') return value;
  return cellText(value);
}

/** "Composite Key" for several key columns, the column's name for one, "Key" for none. */
export function keyHeader(keyColumn: string | readonly string[] | null | undefined): string {
  const keys = keyList(keyColumn);
  if (keys.length > 1) return 'Composite Key';
  return keys[0] ?? 'Key';
}

/** The key columns' values joined by " | ", each from the first of `rows` that holds it. */
export function keyValue(keyColumn: string | readonly string[] | null | undefined, ...rows: Array<CompareRow | undefined>): string {
  return keyList(keyColumn)
    .map((c) => {
      for (const r of rows) {
        const v = r?.[c];
        if (v !== null && v !== undefined) return cellText(v);
      }
      return '';
    })
    .join(' | ');
}

/** Excel's column letters: 1 → A, 27 → AA. */
export function columnLetter(n: number): string {
  let s = '';
  for (let x = n; x > 0; x = Math.floor((x - 1) / 26)) s = String.fromCharCode(65 + ((x - 1) % 26)) + s;
  return s;
}

function columnsOfRows(rows: readonly CompareRow[]): string[] {
  const seen = new Set<string>();
  for (const r of rows) for (const k of Object.keys(r)) seen.add(k);
  return [...seen];
}

export function buildCompareWorkbook(
  Excel: ExcelJS,
  kind: CompareKind,
  list: readonly CompareRow[] | readonly ChangedEntry[],
  keyColumn: string | readonly string[] | null | undefined,
): Workbook {
  const wb = new Excel.Workbook();
  wb.created = new Date();
  const keyHead = keyHeader(keyColumn);
  let headers: string[];
  let lines: Array<Array<string | number | boolean>>;
  let sheetName: string;
  if (kind === 'changed') {
    sheetName = 'Data Berubah';
    headers = [keyHead, 'Kolom', 'Nilai Sebelum', 'Nilai Sesudah'];
    lines = [];
    for (const entry of list as readonly ChangedEntry[]) {
      const key = keyValue(keyColumn, entry.before, entry.after);
      for (const col of entry.diffCols) lines.push([key, col, cellValue(entry.before?.[col]), cellValue(entry.after?.[col])]);
    }
  } else {
    sheetName = 'Data';
    const rows = list as readonly CompareRow[];
    const cols = columnsOfRows(rows);
    headers = [keyHead, ...cols];
    lines = rows.map((r) => [keyValue(keyColumn, r), ...cols.map((c) => cellValue(r[c]))]);
  }
  const ws = wb.addWorksheet(sheetName, { views: [{ state: 'frozen', ySplit: 1 }] });
  ws.columns = headers.map((h) => ({ header: h, width: Math.max(15, h.length + 5) }));
  ws.getRow(1).font = { bold: true };
  for (const line of lines) ws.addRow(line);
  ws.autoFilter = { from: 'A1', to: `${columnLetter(headers.length)}1` };
  return wb;
}

/** The file's name: compare_<kind>_<milliseconds now>.xlsx. */
export function compareFileName(kind: CompareKind, now = Date.now()): string {
  return `compare_${kind}_${now}.xlsx`;
}

/**
 * Writes and saves the list's workbook; nothing for an empty list. A failure is logged and
 * shows nothing: the list stays on screen to try again.
 */
export async function exportCompareList(
  kind: CompareKind,
  list: readonly CompareRow[] | readonly ChangedEntry[],
  keyColumn: string | readonly string[] | null | undefined,
): Promise<boolean> {
  if (list.length === 0) return false;
  try {
    const Excel = await loadExcelJS();
    const wb = buildCompareWorkbook(Excel, kind, list, keyColumn);
    const buffer = await wb.xlsx.writeBuffer();
    return await downloadBlob(new Blob([buffer as ArrayBuffer], { type: XLSX_TYPE }), compareFileName(kind));
  } catch (err) {
    console.error('[CompareSummarySection] export Excel gagal', err);
    return false;
  }
}
