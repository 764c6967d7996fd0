// The report page's choices and its table: the reports it offers (the register's distinct
// periods, names and kinds), and a form's columns as the output kit writes them.
import type { ReportColumn } from '@/lib/export/reportTable';
import type { FormColumn } from './lapbulApi';

export const REPORT_PAGE_QUERY =
  'SELECT DISTINCT periode, nama_laporan, jenis_pelaporan, prefix_table FROM status_pelaporan ' +
  "WHERE kode_laporan = 'LAPBUL' ORDER BY periode DESC, jenis_pelaporan";

export interface ReportChoice {
  periode: string;
  nama_laporan: string;
  jenis_pelaporan: string;
  prefix_table: string;
}

export function reportChoices(rows: unknown): ReportChoice[] {
  if (!Array.isArray(rows)) return [];
  return rows
    .map((r) => (r ?? {}) as Record<string, unknown>)
    .map((r) => {
      const periode = String(r.periode ?? '');
      const jenis = String(r.jenis_pelaporan ?? '0') || '0';
      return {
        periode,
        nama_laporan: String(r.nama_laporan ?? ''),
        jenis_pelaporan: jenis,
        // A register row written before prefixes were stored still names its tables by period and kind.
        prefix_table: String(r.prefix_table ?? '') || `${periode}_${jenis}`,
      };
    })
    .filter((c) => c.periode !== '');
}

export const choiceKey = (c: ReportChoice) => c.prefix_table;

const MONEY_TYPES = new Set(['decimal', 'float', 'double', 'currency']);

/** The row id is the database's own and stays off the paper. */
export function reportColumns(columns: readonly FormColumn[]): ReportColumn[] {
  return columns
    .filter((c) => c.key !== 'id')
    .map((c) => ({ key: c.key, label: c.label || c.name || c.key, isCurrency: MONEY_TYPES.has(String(c.type ?? '').toLowerCase()) }));
}

/** "<form key>_<period>" names the PDF, the CSV file and the printout alike. */
export const reportFileBase = (formKey: string, periode: string) => `${formKey}_${periode}`;

/** A whole form is read page by page up to this many rows; a printout of more helps no one. */
export const REPORT_ROW_CAP = 100_000;
