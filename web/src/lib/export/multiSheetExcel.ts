// The page's multi-sheet workbook: one sheet per entry, in the look of the server's workbooks
// (blue header row, zebra rows, thin borders, first row frozen), saved through the page's
// download path (inside the window the desktop object writes it). Cells are written as given.
import type { Workbook, Worksheet } from 'exceljs';
import { downloadBlob } from '@/lib/fileSave';
import type { TabSheet } from '@/lib/tabSheets';

export interface ExcelSheet extends TabSheet {
  sheetName?: string;
}

export interface MultiSheetExport {
  fileName: string;
  sheets: ExcelSheet[];
}

const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const FONT = 'Calibri';
const AUTHOR = 'KUVO ROVALT System';

/** A sheet name Excel accepts: without * ? : / \ [ ], at most 31 characters; `fallback` when empty. */
export function cleanSheetName(name: string | undefined, fallback: string): string {
  const clean = (name ?? '').replace(/[*?:/\\[\]]/g, '').slice(0, 31);
  return clean === '' ? fallback : clean;
}

/** Labels from keys: "_" becomes a space and every word starts in upper case. */
export function labelOfKey(key: string): string {
  return key.replace(/_/g, ' ').replace(/(^|\s)(\S)/g, (_, space: string, c: string) => space + c.toUpperCase());
}

function columnsOf(sheet: ExcelSheet) {
  if (sheet.columns && sheet.columns.length > 0) return sheet.columns;
  return (sheet.headers ?? []).map((key) => ({ key, label: labelOfKey(key) }));
}

function textOf(value: unknown): string {
  if (value === null || value === undefined) return '';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

function fill(ws: Worksheet, sheet: ExcelSheet): void {
  const columns = columnsOf(sheet);
  if (columns.length === 0) return;
  const header = ws.addRow(columns.map((c) => c.label));
  header.height = 26;
  header.eachCell((cell) => {
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF1E3A8A' } };
    cell.font = { name: FONT, bold: true, size: 10, color: { argb: 'FFFFFFFF' } };
    cell.alignment = { horizontal: 'center', vertical: 'middle', wrapText: false };
    const thin = { style: 'thin' as const, color: { argb: 'FF3B82F6' } };
    cell.border = { top: thin, left: thin, right: thin, bottom: { style: 'medium', color: { argb: 'FF1D4ED8' } } };
  });
  sheet.rows.forEach((record, i) => {
    const row = ws.addRow(columns.map((c) => {
      const v = record[c.key];
      return typeof v === 'number' || typeof v === 'boolean' ? v : textOf(v);
    }));
    row.height = 20;
    row.eachCell({ includeEmpty: true }, (cell) => {
      cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: i % 2 === 0 ? 'FFF8FAFC' : 'FFFFFFFF' } };
      cell.font = { name: FONT, size: 9.5, color: { argb: 'FF1E293B' } };
      const line = { style: 'thin' as const, color: { argb: 'FFE2E8F0' } };
      cell.border = { top: line, left: line, bottom: line, right: line };
      cell.alignment = { vertical: 'middle', horizontal: typeof cell.value === 'number' ? 'right' : 'left' };
    });
  });
  columns.forEach((c, j) => {
    let width = c.label.length;
    for (const record of sheet.rows.slice(0, 100)) {
      const v = record[c.key];
      if (v !== null && v !== undefined) width = Math.max(width, textOf(v).length);
    }
    ws.getColumn(j + 1).width = Math.min(48, Math.max(12, width + 4));
  });
}

async function loadWorkbook(): Promise<Workbook> {
  try {
    const mod = await import('exceljs');
    const ExcelJS = (mod as unknown as { default?: typeof mod }).default ?? mod;
    return new ExcelJS.Workbook();
  } catch (err) {
    throw new Error(`Modul XLSX tidak dapat dimuat: ${err instanceof Error ? err.message : String(err)}`);
  }
}

/** Writes every sheet into one workbook and starts its download; throws when writing fails. */
export async function exportMultiSheetExcel({ fileName, sheets }: MultiSheetExport): Promise<void> {
  const wb = await loadWorkbook();
  const now = new Date();
  wb.creator = AUTHOR;
  wb.lastModifiedBy = AUTHOR;
  wb.created = now;
  wb.modified = now;
  sheets.forEach((sheet, i) => {
    const ws = wb.addWorksheet(cleanSheetName(sheet.sheetName, `Sheet${i + 1}`), {
      views: [{ state: 'frozen', ySplit: 1, showGridLines: true }],
    });
    fill(ws, sheet);
  });
  const buffer = await wb.xlsx.writeBuffer();
  const name = fileName.toLowerCase().endsWith('.xlsx') ? fileName : `${fileName}.xlsx`;
  await downloadBlob(new Blob([buffer], { type: XLSX_TYPE }), name);
}
