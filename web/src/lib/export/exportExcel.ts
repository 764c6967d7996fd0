// The page's own workbooks, in the look of the server's (blue header row, zebra rows, thin
// borders, first row frozen), saved through the page's download path (inside the window the
// desktop object writes the file). exceljs loads on first use, through loaders.ts.
import type { Row, Workbook, Worksheet } from 'exceljs';
import { classifyColumn, cellText, formatCellValue } from '@/components/datatable/columnFormat';
import { downloadBlob } from '@/lib/fileSave';
import { loadExcelJS } from './loaders';

export interface ExcelColumn {
  key: string;
  label: string;
}

export interface ExportExcelOptions {
  /** Default "Data"; cleaned of the characters a sheet name may not hold and cut to 31. */
  sheetName?: string;
  /** ".xlsx" is added when missing; default `defaultExportFileName()`. */
  fileName?: string;
  columns?: ExcelColumn[];
  /** Column keys, labelled by `labelOfKey`, when `columns` is not given. */
  headers?: string[];
  rows: Record<string, unknown>[];
  /** Digits the amounts show; the stored numbers are never rounded. */
  decimalPlaces?: number;
}

export const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const FONT = 'Calibri';
const AUTHOR = 'KUVO ROVALT System';

/** The sheet of the data table's whole export. */
export const REPORT_SHEET_NAME = 'Laporan';
/** The sheet of the data table's export of selected rows. */
export const SELECTION_SHEET_NAME = 'Terpilih';

function pad2(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** "Data_Export_" and the local date as yyyymmdd. */
export function defaultExportFileName(now: Date = new Date()): string {
  return `Data_Export_${now.getFullYear()}${pad2(now.getMonth() + 1)}${pad2(now.getDate())}`;
}

/** "Data_Terpilih_<count>_Baris". */
export function selectionExportFileName(count: number): string {
  return `Data_Terpilih_${count}_Baris`;
}

/** A sheet name a workbook accepts: without * ? : / \ [ ], at most 31 characters; `fallback` when empty. */
export function cleanSheetName(name: string | undefined, fallback = 'Data'): string {
  const clean = (name ?? '').replace(/[*?:/\\[\]]/g, '').slice(0, 31);
  return clean === '' ? fallback : clean;
}

/** Labels from keys: "_" becomes a space and every word starts in upper case. */
export function labelOfKey(key: string): string {
  return key.replace(/_/g, ' ').replace(/(^|\s)(\S)/g, (_, space: string, c: string) => space + c.toUpperCase());
}

/** `columns` when given, else one column per header key. */
export function columnsOf(source: { columns?: ExcelColumn[]; headers?: string[] }): ExcelColumn[] {
  if (source.columns && source.columns.length > 0) return source.columns;
  return (source.headers ?? []).map((key) => ({ key, label: labelOfKey(key) }));
}

/** Name with ".xlsx" unless it already ends so (any letter case). */
export function xlsxFileName(name: string): string {
  return name.toLowerCase().endsWith('.xlsx') ? name : `${name}.xlsx`;
}

const HEADER_FILL = 'FF1E3A8A';

/** Header look: height 26, dark blue fill, white bold Calibri 10, centred, blue borders. */
export function applyHeaderStyle(row: Row): void {
  row.height = 26;
  const thin = { style: 'thin' as const, color: { argb: 'FF3B82F6' } };
  row.eachCell({ includeEmpty: true }, (c) => {
    c.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: HEADER_FILL } };
    c.font = { name: FONT, bold: true, size: 10, color: { argb: 'FFFFFFFF' } };
    c.alignment = { horizontal: 'center', vertical: 'middle', wrapText: false };
    c.border = { top: thin, left: thin, right: thin, bottom: { style: 'medium', color: { argb: 'FF1D4ED8' } } };
  });
}

/** Header row, one styled row per record, widths from the labels and the first 100 records. */
export function buildSheetContent(ws: Worksheet, columns: ExcelColumn[], rows: Record<string, unknown>[], decimalPlaces?: number): void {
  if (columns.length === 0) return;
  applyHeaderStyle(ws.addRow(columns.map((c) => c.label)));
  const classes = columns.map((c) => classifyColumn(c.key, c.label));
  const line = { style: 'thin' as const, color: { argb: 'FFE2E8F0' } };
  const border = { top: line, left: line, bottom: line, right: line };
  const font = { name: FONT, size: 9.5, color: { argb: 'FF1E293B' } };
  rows.forEach((record, i) => {
    const cells = columns.map((c, j) => formatCellValue(record[c.key], classes[j], decimalPlaces, c.key));
    const row = ws.addRow(cells.map((f) => f.value));
    row.height = 20;
    const fill = { type: 'pattern' as const, pattern: 'solid' as const, fgColor: { argb: i % 2 === 0 ? 'FFF8FAFC' : 'FFFFFFFF' } };
    cells.forEach((f, j) => {
      const c = row.getCell(j + 1);
      c.fill = fill;
      c.font = font;
      c.border = border;
      if (f.numFmt !== undefined) c.numFmt = f.numFmt;
      c.alignment = { horizontal: f.alignment.horizontal, vertical: 'middle' };
    });
  });
  columns.forEach((c, j) => {
    let width = c.label.length;
    for (const record of rows.slice(0, 100)) {
      const v = record[c.key];
      if (v !== null && v !== undefined) width = Math.max(width, cellText(v).length);
    }
    ws.getColumn(j + 1).width = Math.min(48, Math.max(12, width + 4));
  });
}

/** A workbook with the system as its author, made and modified now. */
export async function newWorkbook(): Promise<Workbook> {
  const ExcelJS = await loadExcelJS();
  const wb = new ExcelJS.Workbook();
  const now = new Date();
  wb.creator = AUTHOR;
  wb.lastModifiedBy = AUTHOR;
  wb.created = now;
  wb.modified = now;
  return wb;
}

/** A sheet with grid lines and its first row frozen (pane at A2). */
export function addDataSheet(wb: Workbook, name: string): Worksheet {
  return wb.addWorksheet(name, {
    views: [{ state: 'frozen', xSplit: 0, ySplit: 1, topLeftCell: 'A2', showGridLines: true }],
  });
}

/** Writes the workbook and starts its download; throws when the writer fails. */
export async function saveWorkbook(wb: Workbook, fileName: string): Promise<void> {
  const buffer = await wb.xlsx.writeBuffer();
  await downloadBlob(new Blob([buffer], { type: XLSX_TYPE }), xlsxFileName(fileName));
}

/**
 * Writes `rows` to a one-sheet workbook and starts its download. Nothing is written when there
 * are no columns. Throws when the workbook library cannot load or the writer fails.
 */
export async function exportExcel(options: ExportExcelOptions): Promise<void> {
  const columns = columnsOf(options);
  if (columns.length === 0) return;
  const wb = await newWorkbook();
  const ws = addDataSheet(wb, cleanSheetName(options.sheetName ?? 'Data', 'Data'));
  buildSheetContent(ws, columns, options.rows, options.decimalPlaces);
  await saveWorkbook(wb, options.fileName ?? defaultExportFileName());
}
