// A report table as the report pages load it (columns and plain row objects), and the cell
// texts that the PDF, the CSV file and the printouts write for it. The rules differ on purpose
// between outputs (a money null is "0" on paper, "-" on screen, the raw value in a CSV), so each
// output names its own function here instead of sharing one formatter with switches.

export type ReportRow = Record<string, unknown>;

export interface ReportColumn {
  /** The row field. */
  key: string;
  /** The header text; the key when absent. */
  label?: string;
  align?: 'left' | 'center' | 'right';
  /** A money column: right-aligned and written in the "id-ID" number format. */
  isCurrency?: boolean;
}

const ID_NUMBER = new Intl.NumberFormat('id-ID');

export function columnLabel(col: ReportColumn): string {
  return col.label ?? col.key;
}

/** Date columns are recognised by their key alone: report tables carry dates as text. */
export function isDateColumn(key: string): boolean {
  const k = key.toLowerCase();
  return k.includes('tgl') || k.includes('tanggal') || k.includes('date');
}

/** "2025-12-31" (or "2025-12-31 08:00:00") becomes "20251231"; texts without a dash stay. */
export function shortenDate(value: unknown): string {
  const s = String(value);
  return s.includes('-') ? s.replace(/-/g, '').slice(0, 8) : s;
}

function isBlank(value: unknown): boolean {
  return value === null || value === undefined || value === '';
}

function plainText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

/** A money value in "id-ID"; null and "" are 0; a value that is no number stays its text. */
export function formatMoney(value: unknown): string {
  if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) return ID_NUMBER.format(0);
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value.trim()) : NaN;
  return Number.isFinite(n) ? ID_NUMBER.format(n) : plainText(value);
}

/** The text a PDF cell prints. A missing money field prints nothing, a null one "0". */
export function pdfCellText(col: ReportColumn, row: ReportRow): string {
  const value = row[col.key];
  if (isDateColumn(col.key) && !isBlank(value)) return shortenDate(value);
  if (col.isCurrency) return value === undefined ? '' : formatMoney(value);
  return plainText(value);
}

/** The raw CSV field before quoting: money unformatted, dates shortened as on paper. */
export function csvCellText(col: ReportColumn, row: ReportRow): string {
  const value = row[col.key];
  if (isDateColumn(col.key) && !isBlank(value)) return shortenDate(value);
  return plainText(value);
}

/** On screen (the print preview) nothing shows "-", money included. */
export function previewCellText(col: ReportColumn, row: ReportRow): string {
  const value = row[col.key];
  if (isBlank(value)) return '-';
  return col.isCurrency ? formatMoney(value) : plainText(value);
}

/** In the printed frame a money gap is 0 and any other gap "-". */
export function printCellText(col: ReportColumn, row: ReportRow): string {
  const value = row[col.key];
  if (col.isCurrency) return formatMoney(value);
  return isBlank(value) ? '-' : plainText(value);
}

export function columnAlign(col: ReportColumn): 'left' | 'center' | 'right' {
  return col.align ?? (col.isCurrency ? 'right' : 'left');
}
