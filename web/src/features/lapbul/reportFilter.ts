// The report list's own filters over the register rows it loaded.
import type { LapbulReport } from './lapbulApi';

export interface ReportFilter {
  search: string;
  /** "all" or four digits. */
  year: string;
  /** "all" or "01" to "12". */
  month: string;
  /** "all", "Sudah Lapor", or "Draft" for every report not yet sent. */
  status: string;
}

export function filterReports(reports: readonly LapbulReport[], f: ReportFilter): LapbulReport[] {
  const needle = f.search.trim().toLowerCase();
  return reports.filter((r) => {
    const periode = String(r.periode ?? '');
    if (f.year !== 'all' && periode.slice(0, 4) !== f.year) return false;
    if (f.month !== 'all' && periode.slice(4, 6) !== f.month) return false;
    const status = String(r.status_lapor ?? '') || 'Draft';
    if (f.status === 'Sudah Lapor' && status !== 'Sudah Lapor') return false;
    if (f.status === 'Draft' && status === 'Sudah Lapor') return false;
    if (needle === '') return true;
    return [r.nama_laporan, r.periode, r.dibuat_oleh, r.prefix_table, r.no_surat].some((v) => String(v ?? '').toLowerCase().includes(needle));
  });
}

/** The years the register holds, newest first. */
export function yearsOf(reports: readonly LapbulReport[]): string[] {
  const years = new Set<string>();
  for (const r of reports) {
    const y = String(r.periode ?? '').slice(0, 4);
    if (/^\d{4}$/.test(y)) years.add(y);
  }
  return [...years].sort().reverse();
}
