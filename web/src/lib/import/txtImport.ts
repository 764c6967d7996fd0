// What every upload-file import shares: a file's lines, the tone of a log line, and the words of
// each outcome.

/** The lines of a file, line ends (LF or CRLF) removed, lines of zero length dropped. */
export function fileLines(text: string): string[] {
  return text
    .split('\n')
    .map((l) => (l.endsWith('\r') ? l.slice(0, -1) : l))
    .filter((l) => l.length > 0);
}

/**
 * One data line as a row: the i-th column takes the i-th field, trimmed (then `convert`ed);
 * a missing or empty field is null.
 */
export function lineToRow(line: string, columns: readonly string[], convert: (column: string, value: string) => string = (_c, v) => v): Record<string, string | null> {
  const fields = line.split('|');
  const row: Record<string, string | null> = {};
  columns.forEach((col, i) => {
    const v = i < fields.length ? fields[i].trim() : '';
    row[col] = v === '' ? null : convert(col, v);
  });
  return row;
}

export type LogTone = 'ok' | 'warn' | 'fail' | 'plain';

export function logTone(line: string): LogTone {
  if (line.includes('✅')) return 'ok';
  if (line.includes('⚠️')) return 'warn';
  if (line.includes('❌')) return 'fail';
  return 'plain';
}

/** The log text of one import outcome. */
export const importLog = {
  skipped: (file: string) => `⚠️ Lewati ${file} (mapping tidak ditemukan)`,
  empty: (file: string) => `⚠️ ${file}: File kosong atau hanya header`,
  inserted: (file: string, n: number, template: string) => `✅ ${file}: ${n} baris ke ${template}`,
  failed: (file: string, message: string) => `⚠️ ${file}: gagal insert${message ? ` (${message})` : ''}`,
};

/** One file's log line; `failure` holds the server's words when the file was refused. */
export interface ImportOutcome {
  line: string;
  failure?: string;
}

/** What a module's endpoint answered: whether it did it, the server's words, the rows written. */
export interface ImportReply {
  ok: boolean;
  message: string;
  inserted?: number;
}

export interface FileMapping {
  template: string;
  columns: readonly string[];
}

/** The table of a file's name by the code the name carries; an unknown code has none. */
export function mappingByCode(codeOf: (name: string) => string | null, tables: Readonly<Record<string, FileMapping>>): (name: string) => FileMapping | undefined {
  return (name) => {
    const code = codeOf(name);
    return code ? tables[code] : undefined;
  };
}

/**
 * One upload file into its table: an unknown form is skipped and its table untouched; a
 * header-only file empties the table (nothing to report this month: last month's rows must not
 * go out again); otherwise one bulk insert empties and refills the table in one transaction, so a
 * refused line keeps the rows the table held. Every reply is examined. Throws when the server
 * cannot be reached.
 */
export async function importMappedFile(
  name: string,
  text: string,
  mapping: FileMapping | undefined,
  toRow: (line: string, columns: readonly string[]) => Record<string, string | null>,
  send: (endpoint: 'raw-delete-all' | 'raw-bulk-insert', body: Record<string, unknown>) => Promise<ImportReply>,
  prefixTable: string,
): Promise<ImportOutcome> {
  if (!mapping) return { line: importLog.skipped(name) };
  const lines = fileLines(text);
  const table = mapping.template;
  if (lines.length < 2) {
    const reply = await send('raw-delete-all', { table, prefixTable });
    return reply.ok ? { line: importLog.empty(name) } : { line: importLog.failed(name, reply.message), failure: reply.message };
  }
  const rows = lines.slice(1).map((l) => toRow(l, mapping.columns));
  const reply = await send('raw-bulk-insert', { table, prefixTable, replace: true, rows });
  if (reply.ok) return { line: importLog.inserted(name, Number(reply.inserted ?? rows.length), table) };
  return { line: importLog.failed(name, reply.message), failure: reply.message };
}
