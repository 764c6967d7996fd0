// A report table as a CSV file. The byte order mark makes the spreadsheet program read the file
// as UTF-8; lines end in CR LF with no break after the last, as spreadsheet programs write them.
import { clickDownloadLink } from '../fileSave';
import { csvCellText, type ReportColumn, type ReportRow } from './reportTable';

export interface ExportCsvOptions {
  /** ".csv" is appended unless the name already ends so. */
  fileName: string;
  columns?: ReportColumn[];
  /** Used when there are no columns: one column per key, labelled from the key. */
  headers?: string[];
  data: ReportRow[];
  delimiter?: string;
  includeBom?: boolean;
}

export const NO_CSV_COLUMNS = 'Tidak ada kolom yang ditentukan untuk export CSV.';

function labelFromKey(key: string): string {
  return key
    .replace(/_/g, ' ')
    .split(' ')
    .map((w) => (w ? w[0].toUpperCase() + w.slice(1) : w))
    .join(' ');
}

function quoteField(text: string, delimiter: string): string {
  const clean = text.replace(/\r/g, '');
  return clean.includes(delimiter) || clean.includes('"') || clean.includes('\n') ? `"${clean.replace(/"/g, '""')}"` : clean;
}

/** The whole file's text (BOM included when asked), without saving it. */
export function buildCsvText({ columns, headers, data, delimiter = ',', includeBom = true }: Omit<ExportCsvOptions, 'fileName'>): string {
  const cols: ReportColumn[] =
    columns && columns.length > 0 ? columns : (headers ?? []).map((h) => ({ key: h, label: labelFromKey(h) }));
  if (cols.length === 0) throw new Error(NO_CSV_COLUMNS);
  const lines = [cols.map((c) => quoteField(c.label ?? c.key, delimiter)).join(delimiter)];
  for (const row of data) lines.push(cols.map((c) => quoteField(csvCellText(c, row), delimiter)).join(delimiter));
  return (includeBom ? '\uFEFF' : '') + lines.join('\r\n');
}

/** Saves the report table as a CSV download; a failure is logged and passed on. */
export async function exportCsv({ fileName, ...table }: ExportCsvOptions): Promise<void> {
  try {
    const blob = new Blob([buildCsvText(table)], { type: 'text/csv;charset=utf-8;' });
    const name = fileName.toLowerCase().endsWith('.csv') ? fileName : `${fileName}.csv`;
    clickDownloadLink(URL.createObjectURL(blob), name, 30_000);
  } catch (err) {
    console.error('Gagal export CSV', err);
    throw err;
  }
}
