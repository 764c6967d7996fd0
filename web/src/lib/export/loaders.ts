// The workbook and PDF libraries are large and most sessions never export: they load the first
// time an export asks for them. A failed load (a missing chunk after an update, say) rejects with
// a message the screens show as it is.
import type ExcelJSModule from 'exceljs';
import type { jsPDF as JsPdfClass } from 'jspdf';
import type * as XlsxModule from 'xlsx';

export type ExcelJS = typeof ExcelJSModule;
/** The legacy-workbook writer; only its writing half is ever called (its reader has a published advisory). */
export type Xlsx = typeof XlsxModule;

export interface PdfKit {
  jsPDF: typeof JsPdfClass;
  /** jspdf-autotable's function form: autoTable(doc, options). */
  autoTable: (doc: JsPdfClass, options: Record<string, unknown>) => void;
}

function causeOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

let excel: Promise<ExcelJS> | null = null;
let pdf: Promise<PdfKit> | null = null;
let xls: Promise<Xlsx> | null = null;

export function loadExcelJS(): Promise<ExcelJS> {
  excel ??= import('exceljs')
    .then((m) => ((m as unknown as { default?: ExcelJS }).default ?? (m as unknown as ExcelJS)))
    .catch((err: unknown) => {
      excel = null; // a later export may try again
      throw new Error(`Modul XLSX tidak dapat dimuat: ${causeOf(err)}`);
    });
  return excel;
}

export function loadPdfKit(): Promise<PdfKit> {
  pdf ??= Promise.all([import('jspdf'), import('jspdf-autotable')])
    .then(([j, a]) => ({
      jsPDF: j.jsPDF,
      autoTable: ((a as unknown as { default?: PdfKit['autoTable'] }).default ??
        (a as unknown as { autoTable: PdfKit['autoTable'] }).autoTable) as PdfKit['autoTable'],
    }))
    .catch((err: unknown) => {
      pdf = null;
      throw new Error(`Modul PDF tidak dapat dimuat: ${causeOf(err)}`);
    });
  return pdf;
}

export function loadXlsx(): Promise<Xlsx> {
  xls ??= import('xlsx')
    .then((m) => ((m as unknown as { default?: Xlsx }).default ?? (m as unknown as Xlsx)))
    .catch((err: unknown) => {
      xls = null;
      throw new Error(`Modul XLS tidak dapat dimuat: ${causeOf(err)}`);
    });
  return xls;
}
