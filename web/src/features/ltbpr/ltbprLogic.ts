// The LTBPR report screens' rules that need no screen: what a register row opens as, the list's
// filters, the create and correction bodies and refusals, and the workspace's heading and badge.
import type { ReportInstance, ReportSelection } from '@/components/report/ReportListCard';
import { reportKind } from '@/components/report/reportSelection';
import { monthYear } from '@/lib/indonesianDate';

export interface LtbprReportRow extends ReportInstance {
  kode_laporan?: string | null;
  prefix_table?: string | null;
}

export type LtbprSelection = ReportSelection;

export const JENIS_LABELS: Record<string, string> = { '0': 'Rutin', '1': 'Koreksi Inisiatif BPR', '2': 'Koreksi Permintaan OJK' };

export const CREATE_JENIS_CHOICES = [
  { value: '0', label: 'Pelaporan Rutin' },
  { value: '1', label: 'Koreksi Dilaporkan atas Inisiatif BPR' },
  { value: '2', label: 'Koreksi Dilaporkan atas permintaan pengawas OJK' },
] as const;

export const CORRECTION_JENIS_CHOICES = [
  { value: '0', label: 'Pelaporan Rutin' },
  { value: '1', label: 'Koreksi atas Inisiatif BPR' },
  { value: '2', label: 'Koreksi atas Permintaan OJK' },
] as const;

export const STATUS_CHOICES = ['Draft', 'Belum Lapor', 'Sudah Lapor'] as const;

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** Every annual report's tables carry "_0", whatever its kind: a row stored without a prefix opens on those. */
export function ltbprPrefix(periode: string, raw: unknown): string {
  const prefix = text(raw).trim();
  return prefix === '' || prefix.includes('null') || prefix.includes('undefined') ? `${periode}_0` : prefix;
}

export function selectionOf(row: LtbprReportRow): LtbprSelection {
  const periode = text(row.periode);
  return {
    periode,
    jenisPelaporan: reportKind(row.jenis_pelaporan),
    prefixTable: ltbprPrefix(periode, row.prefix_table),
    noSurat: text(row.no_surat),
    idLaporan: row.id,
    statusLapor: text(row.status_lapor) || 'Draft',
  };
}

// ── List filters ──

export interface LtbprListFilter {
  search: string;
  /** "all" or YYYY. */
  year: string;
  /** "all" or a status; a row without one is "Draft". */
  status: string;
}

export const NO_FILTER: LtbprListFilter = { search: '', year: 'all', status: 'all' };

export function filterReports(rows: readonly LtbprReportRow[], f: LtbprListFilter): LtbprReportRow[] {
  const needle = f.search.trim().toLowerCase();
  return rows.filter((r) => {
    const periode = text(r.periode);
    if (f.year !== 'all' && !periode.startsWith(f.year)) return false;
    if (f.status !== 'all' && (text(r.status_lapor) || 'Draft') !== f.status) return false;
    if (!needle) return true;
    return [r.nama_laporan, r.periode, r.dibuat_oleh, r.no_surat].some((v) => text(v).toLowerCase().includes(needle));
  });
}

/** The distinct first four characters of the periods, newest first. */
export function listedYears(rows: readonly LtbprReportRow[]): string[] {
  return [...new Set(rows.map((r) => text(r.periode).slice(0, 4)).filter((y) => y !== ''))].sort().reverse();
}

/** The create dialog's years: this one and the five before, newest first. */
export const yearChoices = (now: Date = new Date()) => Array.from({ length: 6 }, (_, i) => String(now.getFullYear() - i));

// ── Creation and correction ──

export interface CreateChoice {
  tahun: string;
  jenis: string;
  noSurat: string;
  duplikasi: boolean;
}

export const defaultCreateChoice = (now: Date = new Date()): CreateChoice => ({ tahun: String(now.getFullYear()), jenis: '0', noSurat: '', duplikasi: false });

export interface Refusal {
  title: string;
  text: string;
}

export function createRefusal(c: CreateChoice): Refusal | null {
  return c.jenis === '2' && c.noSurat.trim() === '' ? { title: 'Nomor Surat Wajib Diisi', text: 'Harap isi nomor surat temuan OJK sebelum membuat laporan.' } : null;
}

/** The creator is sent as the page knows it; the server writes the session's own name. */
export function createBody(c: CreateChoice, creator: string | null | undefined) {
  return {
    tahun: Number(c.tahun),
    bulan: 12,
    jenis_pelaporan: c.jenis,
    nomor_surat: c.jenis === '2' ? c.noSurat.trim() : null,
    dibuat_oleh: (creator ?? '').trim() || 'System',
    duplikasi_data: c.duplikasi ? 'ya' : 'tidak',
  };
}

export const createLoaderText = (c: CreateChoice) => `Membuat laporan LTBPR (${monthYear(`${c.tahun}12`)})${c.duplikasi ? ' & menduplikasi data' : ''}...`;

/** The report just created, opened before the list is read again. */
export function createdSelection(c: CreateChoice, id: unknown): LtbprSelection {
  const periode = `${c.tahun}12`;
  return { periode, jenisPelaporan: c.jenis, noSurat: c.jenis === '2' ? c.noSurat.trim() : '', prefixTable: `${periode}_0`, idLaporan: text(id), statusLapor: 'Draft' };
}

export interface CorrectionChoice {
  jenis: string;
  noSurat: string;
}

export const correctionDefaults = (row: LtbprReportRow): CorrectionChoice => ({ jenis: '1', noSurat: text(row.no_surat) });

export function correctionRefusal(c: CorrectionChoice): Refusal | null {
  return c.jenis === '2' && c.noSurat.trim() === '' ? { title: 'Nomor Surat Wajib Diisi', text: 'Masukkan nomor surat OJK sebelum melanjutkan koreksi.' } : null;
}

export const correctionBody = (row: LtbprReportRow, c: CorrectionChoice) => ({
  id: Number(row.id),
  jenis_pelaporan: c.jenis,
  nomor_surat: c.jenis === '2' ? c.noSurat.trim() : null,
});

/** After a correction the report opens with its stored prefix and status and the new kind. */
export function correctedSelection(row: LtbprReportRow, c: CorrectionChoice): LtbprSelection {
  const s = selectionOf(row);
  return { ...s, jenisPelaporan: c.jenis, noSurat: c.jenis === '2' ? c.noSurat.trim() : '' };
}

// ── Workspace ──

export const reportHeading = (periode: string) => `Pelaporan Tahunan BPR — ${monthYear(periode)}`;

export function kindBadge(kind: string): string {
  if (kind === '1') return 'Koreksi atas Inisiatif BPR';
  if (kind === '2') return 'Koreksi atas Permintaan OJK';
  return 'Pelaporan Rutin';
}

export function statusBody(s: LtbprSelection, status: string) {
  return { id: Number(s.idLaporan), status_lapor: status, status, prefix_table: s.prefixTable, periode: s.periode };
}

/** "ID Kosong" is due only when the report has no id, prefix and period at all. */
export const missingIdentity = (s: LtbprSelection) => !text(s.idLaporan) && !s.prefixTable && !s.periode;
