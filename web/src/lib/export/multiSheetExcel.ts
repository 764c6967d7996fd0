// Several row sets in one workbook (the shell's "Ekspor Semua Tab", report screens with detail
// sheets), each sheet in the look and cell forms of exportExcel; the file is written once.
import type { TabSheet } from '@/lib/tabSheets';
import { addDataSheet, buildSheetContent, cleanSheetName, columnsOf, newWorkbook, saveWorkbook } from './exportExcel';

export { cleanSheetName, labelOfKey } from './exportExcel';

export interface ExcelSheet extends TabSheet {
  /** Cleaned and cut as in exportExcel; "Sheet" and the position from 1 when empty. */
  sheetName?: string;
}

export interface MultiSheetExport {
  fileName: string;
  sheets: ExcelSheet[];
}

/**
 * Writes one sheet per entry, in order, and starts the download. A sheet without columns stays
 * empty. Throws when the workbook library cannot load or the writer fails.
 */
export async function exportMultiSheetExcel({ fileName, sheets }: MultiSheetExport): Promise<void> {
  const wb = await newWorkbook();
  sheets.forEach((sheet, i) => {
    const ws = addDataSheet(wb, cleanSheetName(sheet.sheetName, `Sheet${i + 1}`));
    buildSheetContent(ws, columnsOf(sheet), sheet.rows, sheet.decimalPlaces);
  });
  await saveWorkbook(wb, fileName);
}
