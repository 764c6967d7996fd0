// The SCV report screens' rules that need no screen: what a register row opens as, the list's
// filters, the create dialog's choices and body, the workspace's heading, form tabs and backup name.
import type { ReportInstance, ReportSelection } from '@/components/report/ReportListCard';
import { reportKind, reportPrefix } from '@/components/report/reportSelection';
import { monthYear } from '@/lib/indonesianDate';

export const KODE_LAPORAN = 'SCV';

export interface ScvReportRow extends ReportInstance {
  kode_laporan?: string | null;
  prefix_table?: string | null;
}

export interface ScvSelection extends ReportSelection {
  /** "M" monthly, "S" half-yearly, "D" at any time. */
  periodePengiriman: string;
}

export const JENIS_LABELS: Record<string, string> = { '0': 'Rutin', '1': 'K1', '2': 'K2', '3': 'K3' };

export const JENIS_CHOICES = [
  { value: '0', label: 'Rutin' },
  { value: '1', label: 'K1 - Koreksi Pertama' },
  { value: '2', label: 'K2 - Koreksi Kedua' },
  { value: '3', label: 'K3 - Koreksi Ketiga' },
] as const;

export const PENGIRIMAN_CHOICES = [
  { value: 'M', label: 'M - Bulanan' },
  { value: 'S', label: 'S - Semesteran' },
  { value: 'D', label: 'D - Sewaktu-waktu' },
] as const;

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

export function selectionOf(row: ScvReportRow): ScvSelection {
  const periode = text(row.periode);
  const kind = reportKind(row.jenis_pelaporan);
  return {
    periode,
    jenisPelaporan: kind,
    prefixTable: reportPrefix(periode, kind, row.prefix_table),
    noSurat: text(row.no_surat),
    periodePengiriman: text(row.periode_pengiriman) || 'M',
    idLaporan: row.id,
    statusLapor: text(row.status_lapor) || 'Draft',
  };
}

export interface CreateChoice {
  tahun: string;
  /** "01" to "12". */
  bulan: string;
  jenis: string;
  pengiriman: string;
  duplikasi: boolean;
}

export function createBody(c: CreateChoice, creator: string) {
  return {
    tahun: c.tahun,
    bulan: c.bulan,
    kode_laporan: KODE_LAPORAN,
    nomor_surat: null,
    dibuat_oleh: creator.trim() || 'System',
    duplikasi_data: c.duplikasi ? 'ya' : 'tidak',
    jenis_pelaporan: c.jenis,
    periode_pengiriman: c.pengiriman,
  };
}

/** The report just created, opened before the list is read again. */
export function createdSelection(c: CreateChoice, id: unknown): ScvSelection {
  const periode = `${c.tahun}${c.bulan}`;
  return { periode, jenisPelaporan: c.jenis, periodePengiriman: c.pengiriman, noSurat: '', prefixTable: `${periode}_${c.jenis}`, idLaporan: text(id), statusLapor: 'Draft' };
}

export const createLoaderText = (c: CreateChoice) =>
  `Sedang membuat laporan SCV (${monthYear(`${c.tahun}${c.bulan}`)})${c.duplikasi ? ' & menduplikasi data...' : '...'}`;

/** The create dialog's years: this one and the five before, newest first. */
export const yearChoices = (now: Date = new Date()) => Array.from({ length: 6 }, (_, i) => String(now.getFullYear() - i));

export interface ScvListFilter {
  search: string;
  /** "all" or YYYY. */
  year: string;
  /** "all" or "01" to "12". */
  month: string;
  /** "all" or a status; a row without one is "Draft". */
  status: string;
}

export const NO_FILTER: ScvListFilter = { search: '', year: 'all', month: 'all', status: 'all' };

export function filterReports(rows: readonly ScvReportRow[], f: ScvListFilter): ScvReportRow[] {
  const needle = f.search.trim().toLowerCase();
  return rows.filter((r) => {
    const periode = text(r.periode);
    if (f.year !== 'all' && !periode.startsWith(f.year)) return false;
    if (f.month !== 'all' && !periode.endsWith(f.month)) return false;
    if (f.status !== 'all' && (text(r.status_lapor) || 'Draft') !== f.status) return false;
    if (!needle) return true;
    return text(r.nama_laporan).toLowerCase().includes(needle) || text(r.dibuat_oleh).toLowerCase().includes(needle) || periode.includes(needle);
  });
}

/** The years of the listed periods, newest first. */
export function listedYears(rows: readonly ScvReportRow[]): string[] {
  return [...new Set(rows.map((r) => text(r.periode).slice(0, 4)).filter((y) => /^\d{4}$/.test(y)))].sort().reverse();
}


export const reportHeading = (periode: string) => `Pelaporan SCV LPS — ${monthYear(periode)}`;

export function statusBody(s: ScvSelection, status: string) {
  return { id: Number(s.idLaporan), status_lapor: status, status, prefix_table: s.prefixTable, periode: s.periode };
}


// ── Form tabs ──

export interface ScvFormTab {
  /** The data endpoint under /api/scv. */
  key: 'nasabah' | 'kewajiban' | 'simpanan' | 'simpananjoint';
  name: string;
  code: string;
  label: string;
  description: string;
}

export const SCV_FORM_TABS: readonly ScvFormTab[] = [
  { key: 'nasabah', name: 'Data Nasabah', code: 'CIF', label: 'Data Nasabah', description: 'CIF & Identitas Nasabah' },
  { key: 'kewajiban', name: 'Data Kewajiban', code: 'KWJ', label: 'Data Kewajiban', description: 'Pinjaman & Kewajiban Terkait' },
  { key: 'simpanan', name: 'Data Simpanan', code: 'SMP', label: 'Data Simpanan', description: 'Tabungan & Deposito Tunggal' },
  { key: 'simpananjoint', name: 'Data Simpanan Joint', code: 'JNT', label: 'Simpanan Joint', description: 'Rekening Simpanan Bersama' },
];

export function searchTabs(needle: string, tabs: readonly ScvFormTab[] = SCV_FORM_TABS): ScvFormTab[] {
  const n = needle.trim().toLowerCase();
  if (!n) return [...tabs];
  return tabs.filter((t) => [t.name, t.code, t.label, t.description].some((v) => v.toLowerCase().includes(n)));
}

/** The tab after (`step` 1) or before (-1) the selected one among the shown, kept at the ends. */
export function stepTab(shown: readonly ScvFormTab[], selected: string, step: 1 | -1): string {
  if (shown.length === 0) return selected;
  const at = shown.findIndex((t) => t.key === selected);
  if (at < 0) return shown[0].key;
  return shown[Math.max(0, Math.min(shown.length - 1, at + step))].key;
}
