// A form's workbook import: the first sheet read in the page (its header row names the columns,
// as the form's own export and the table's export write them), then saved through the form's
// batch route, one transaction per batch, stopping at the first batch the server refuses.
import { cellText, readFirstSheet } from '@/lib/import/sheetImport';
import { editableColumns, isSuccess, lapbulUrl, replyMessage, sendJson, type Envelope, type FormColumn, type FormRow } from './lapbulApi';

export { cellText };

export const IMPORT_BATCH = 500;

/** One sheet row bound for the server, with its line in the workbook for the report. */
export interface SheetRow {
  line: number;
  row: FormRow;
}

const squash = (s: string) => s.trim().toLowerCase().replace(/[\s-]+/g, '_');

/**
 * The column a header names: its key in any letter case, with spaces for underscores (the
 * server's export writes "NAMA NASABAH"), or its label. The row id is kept (a row that has one
 * is updated); what the page computes (the customer name) and unknown headers are dropped.
 */
export function headerColumns(headers: readonly unknown[], columns: readonly FormColumn[]): Array<string | null> {
  const known = new Map<string, string>();
  for (const c of [{ key: 'id' }, ...editableColumns(columns)]) {
    known.set(squash(c.key), c.key);
    if ('label' in c && typeof c.label === 'string' && c.label !== '') known.set(squash(c.label), c.key);
  }
  return headers.map((h) => known.get(squash(cellText(h))) ?? null);
}

/** The sheet's data rows keyed by column; rows without any value are skipped. */
export function sheetRows(keys: ReadonlyArray<string | null>, body: ReadonlyArray<{ line: number; cells: readonly unknown[] }>): SheetRow[] {
  const out: SheetRow[] = [];
  for (const { line, cells } of body) {
    const row: FormRow = {};
    let filled = false;
    keys.forEach((k, i) => {
      if (!k) return;
      const t = cellText(cells[i]);
      row[k] = t;
      if (t !== '') filled = true;
    });
    if (filled) out.push({ line, row });
  }
  return out;
}

export class SheetRefusal extends Error {}

/** The first sheet of an .xlsx file as rows of the form; refuses a sheet that names no column. */
export async function readFormSheet(file: Pick<Blob, 'arrayBuffer'>, columns: readonly FormColumn[], formShort: string): Promise<SheetRow[]> {
  const lines = await readFirstSheet(file);
  if (!lines) throw new SheetRefusal('Tidak ada sheet pada file Excel.');
  const keys = headerColumns(lines[0]?.cells ?? [], columns);
  if (!keys.some((k) => k !== null)) throw new SheetRefusal(`Judul kolom pada baris pertama tidak cocok dengan kolom Form ${formShort}.`);
  const body = lines.slice(1);
  return sheetRows(keys, body);
}

export interface ImportResult {
  total: number;
  saved: number;
  /** The workbook lines of the saved rows (all rows before the failed batch). */
  savedLines: [number, number] | null;
  /** The refused batch: the workbook line the server named and its words. */
  failure: { line: number; message: string } | null;
}

export type SendBatch = (rows: FormRow[]) => Promise<Envelope>;

/** Sends the rows batch after batch; a refused batch (stored not at all) ends the import. */
export async function importInBatches(rows: readonly SheetRow[], send: SendBatch, size = IMPORT_BATCH): Promise<ImportResult> {
  const result: ImportResult = { total: rows.length, saved: 0, savedLines: null, failure: null };
  for (let start = 0; start < rows.length; start += size) {
    const batch = rows.slice(start, start + size);
    let reply: Envelope;
    try {
      reply = await send(batch.map((r) => r.row));
    } catch (err) {
      reply = { success: false, responseMessage: err instanceof Error ? err.message : String(err) };
    }
    if (!isSuccess(reply)) {
      const at = typeof reply.row === 'number' && reply.row >= 1 && reply.row <= batch.length ? reply.row - 1 : 0;
      result.failure = { line: batch[at].line, message: replyMessage(reply) };
      return result;
    }
    result.saved += batch.length;
    result.savedLines = [rows[0].line, batch[batch.length - 1].line];
  }
  return result;
}

export const sendFormBatch = (code: string, prefixTable: string): SendBatch => (rows) =>
  sendJson('POST', `${lapbulUrl(`${encodeURIComponent(code)}/bulk`)}?prefixTable=${encodeURIComponent(prefixTable)}`, { rows });

/** The closing alert: the counts, then which workbook lines are stored and where it stopped. */
export function importAlert(r: ImportResult): { icon: 'success' | 'warning' | 'error'; title: string; text: string } {
  if (r.total === 0) return { icon: 'error', title: 'Import Excel Gagal', text: 'Tidak ada baris data pada sheet pertama.' };
  if (!r.failure) return { icon: 'success', title: 'Import Excel', text: `Semua data (${r.saved}) berhasil diimpor dan disimpan ke database.` };
  const stop = `Penyimpanan berhenti pada baris Excel ${r.failure.line}: ${r.failure.message}`;
  if (r.saved === 0) return { icon: 'error', title: 'Import Excel Gagal', text: `Semua data gagal simpan ke database.\n${stop}` };
  const [from, to] = r.savedLines ?? [0, 0];
  return {
    icon: 'warning',
    title: 'Import Excel',
    text: `${r.saved} data berhasil, ${r.total - r.saved} gagal simpan ke database.\nTersimpan: baris Excel ${from} s.d. ${to}.\n${stop}`,
  };
}
