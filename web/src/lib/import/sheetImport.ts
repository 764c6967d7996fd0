// The page-side workbook import every form screen shares: the first sheet read row by row, the
// cells as the text the server reads, the rows saved one after another, and the closing alert.
import { loadExcelJS } from '@/lib/export/loaders';

/** One row of a sheet: its line in the workbook (from 1) and its cells from the first column. */
export interface SheetLine {
  line: number;
  cells: unknown[];
}

/** Every row of the workbook's first sheet, the header row first; none when it has no sheet. */
export async function readFirstSheet(file: Pick<Blob, 'arrayBuffer'>): Promise<SheetLine[] | null> {
  const ExcelJS = await loadExcelJS();
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(await file.arrayBuffer());
  const sheet = book.worksheets[0];
  if (!sheet) return null;
  const out: SheetLine[] = [];
  for (let n = 1; n <= sheet.rowCount; n++) {
    // exceljs numbers cells from 1: element 0 of `values` is always empty.
    const v = sheet.getRow(n).values;
    out.push({ line: n, cells: Array.isArray(v) ? v.slice(1) : [] });
  }
  return out;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** A workbook cell as the text the server reads: numbers unformatted, dates as YYYY-MM-DD. */
export function cellText(v: unknown): string {
  if (v === null || v === undefined) return '';
  if (typeof v === 'string') return v.trim();
  if (typeof v === 'number') return Number.isFinite(v) ? String(v) : '';
  if (typeof v === 'boolean') return v ? '1' : '0';
  if (v instanceof Date) {
    if (Number.isNaN(v.getTime())) return '';
    // Workbook dates carry no zone: their UTC fields are the calendar day written in the cell.
    const day = `${v.getUTCFullYear()}-${pad(v.getUTCMonth() + 1)}-${pad(v.getUTCDate())}`;
    const secs = v.getUTCHours() * 3600 + v.getUTCMinutes() * 60 + v.getUTCSeconds();
    return secs === 0 ? day : `${day} ${pad(v.getUTCHours())}:${pad(v.getUTCMinutes())}:${pad(v.getUTCSeconds())}`;
  }
  if (typeof v === 'object') {
    const o = v as { richText?: Array<{ text?: string }>; text?: unknown; result?: unknown; error?: unknown };
    if (Array.isArray(o.richText)) return o.richText.map((p) => p.text ?? '').join('').trim();
    if ('result' in o) return cellText(o.result);
    if ('text' in o) return cellText(o.text);
    if ('error' in o) return '';
  }
  return String(v);
}

/**
 * Saves the records one after another, each waiting for the answer before it; a thrown send
 * counts as failed like a refused one.
 */
export async function saveEach<R>(records: readonly R[], send: (record: R) => Promise<boolean>): Promise<{ saved: number; failed: number }> {
  let saved = 0;
  let failed = 0;
  for (const r of records) {
    let ok = false;
    try {
      ok = await send(r);
    } catch {
      ok = false;
    }
    if (ok) saved++;
    else failed++;
  }
  return { saved, failed };
}

/** The alert closing a row-by-row import. */
export function importOutcome(saved: number, failed: number): { icon: 'success' | 'warning' | 'error'; title: string; text: string } {
  if (saved > 0 && failed === 0) return { icon: 'success', title: 'Import Excel', text: `Semua data (${saved}) berhasil diimpor dan disimpan ke database.` };
  if (saved > 0) return { icon: 'warning', title: 'Import Excel', text: `${saved} data berhasil, ${failed} gagal simpan ke database.` };
  return { icon: 'error', title: 'Import Excel Gagal', text: 'Semua data gagal simpan ke database.' };
}
