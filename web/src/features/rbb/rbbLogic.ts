// The report list's rules that need no screen: what a register row opens as, the filters and
// pages, the create and correction dialogs' defaults, checks and bodies.
import type { ReportInstance } from '@/components/report/ReportListCard';
import { reportKind, reportPrefix } from '@/components/report/reportSelection';
import { MODAL_INTI_THRESHOLD } from './rbbForms';
import { KODE_RBB, KODE_REB } from './rbbRefs';

export interface RbbReportRow extends ReportInstance {
  kode_laporan?: string | null;
  prefix_table?: string | null;
  modal_inti?: number | string | null;
}

export interface RbbSelection {
  periode: string;
  kodeLaporan: string;
  jenisPelaporan: string;
  noSurat: string;
  prefixTable: string;
  idLaporan: string;
  statusLapor: string;
  /** As the register holds it: 0 is a bank below the threshold, never replaced by a default. */
  modalInti: number;
}

export const JENIS_CHOICES = [
  { value: '0', label: 'Pelaporan Rutin' },
  { value: '1', label: 'Koreksi Dilaporkan atas Inisiatif BPR' },
  { value: '2', label: 'Koreksi Dilaporkan atas Permintaan Pengawas OJK' },
] as const;
export const JENIS_BADGES: Record<string, string> = { '0': 'Rutin', '1': 'Koreksi Inisiatif BPR', '2': 'Koreksi Permintaan OJK' };
export const STATUS_CHOICES = ['Draft', 'Siap Kirim', 'Terkirim'] as const;
export const REB_MONTHS = [
  { value: '06', label: '06 - Semester I (Juni)' },
  { value: '12', label: '12 - Semester II (Desember)' },
] as const;

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** The register's core capital as a number; anything unreadable is 0. */
export function modalOf(v: unknown): number {
  const n = typeof v === 'number' ? v : Number(text(v).trim());
  return Number.isFinite(n) ? n : 0;
}

export function selectionOf(row: RbbReportRow): RbbSelection {
  const periode = text(row.periode);
  const kind = reportKind(row.jenis_pelaporan);
  return {
    periode,
    kodeLaporan: text(row.kode_laporan) || KODE_RBB,
    jenisPelaporan: kind,
    noSurat: text(row.no_surat),
    prefixTable: reportPrefix(periode, kind, row.prefix_table),
    idLaporan: text(row.id),
    statusLapor: text(row.status_lapor) || 'Draft',
    modalInti: modalOf(row.modal_inti),
  };
}

export type ModuleTab = 'all' | typeof KODE_RBB | typeof KODE_REB;

export interface RbbListFilter {
  tab: ModuleTab;
  search: string;
  /** "all" or YYYY. */
  year: string;
  /** "all" or a status, compared exactly. */
  status: string;
}

export const NO_FILTER: RbbListFilter = { tab: 'all', search: '', year: 'all', status: 'all' };

export function filterReports(rows: readonly RbbReportRow[], f: RbbListFilter): RbbReportRow[] {
  const needle = f.search.toLowerCase();
  return rows.filter((r) => {
    if (f.tab !== 'all' && text(r.kode_laporan) !== f.tab) return false;
    if (f.year !== 'all' && text(r.periode).slice(0, 4) !== f.year) return false;
    if (f.status !== 'all' && text(r.status_lapor) !== f.status) return false;
    if (needle === '') return true;
    return [r.nama_laporan, r.periode, r.no_surat].some((v) => text(v).toLowerCase().includes(needle));
  });
}

/** The distinct years of the listed periods, in descending text order. */
export function listedYears(rows: readonly RbbReportRow[]): string[] {
  const years = rows.map((r) => text(r.periode)).filter((p) => p.length >= 4).map((p) => p.slice(0, 4));
  return [...new Set(years)].sort().reverse();
}

export const digitsOnly = (s: string) => s.replace(/\D+/g, '');
/** Digits shown with dots for thousands; empty stays empty. */
export const groupDigits = (digits: string) => (digits === '' ? '' : new Intl.NumberFormat('id-ID').format(Number(digits)));
const modalOfDigits = (digits: string) => (digits === '' ? 0 : Number.parseInt(digits, 10));

export const createModalBadge = (digits: string) =>
  modalOfDigits(digits) >= MODAL_INTI_THRESHOLD ? '≥ Rp 50 Miliar (Proyeksi 3 Tahun)' : '< Rp 50 Miliar (Proyeksi 1 Tahun Saja)';
export const correctionModalBadge = (digits: string) => (modalOfDigits(digits) >= MODAL_INTI_THRESHOLD ? '≥ Rp 50 M' : '< Rp 50 M');

export interface CreateChoice {
  kode: typeof KODE_RBB | typeof KODE_REB;
  tahun: string;
  /** The semester month of a realisation report; a plan is always December. */
  bulanReb: '06' | '12';
  modalDigits: string;
  jenis: string;
  noSurat: string;
  duplikasi: boolean;
}

export function defaultCreateChoice(now: Date = new Date()): CreateChoice {
  return { kode: KODE_RBB, tahun: String(now.getFullYear() + 1), bulanReb: '06', modalDigits: String(MODAL_INTI_THRESHOLD), jenis: '0', noSurat: '', duplikasi: false };
}

export const createMonth = (c: CreateChoice) => (c.kode === KODE_RBB ? 12 : Number(c.bulanReb));
export const createPeriode = (c: CreateChoice) => `${c.tahun}${String(createMonth(c)).padStart(2, '0')}`;
const sentNoSurat = (jenis: string, noSurat: string) => (jenis === '2' ? noSurat : '');

export interface Refusal {
  title: string;
  text: string;
}

// The register keeps the letter number and the core capital in one column split at "|"; the
// server refuses a bar in the number with these words, so the page says them before sending.
export const BAR_REFUSAL: Refusal = { title: 'Nomor Surat Tidak Valid', text: 'nomor surat tidak boleh memuat karakter |' };

function letterRefusal(jenis: string, noSurat: string, missingText: string): Refusal | null {
  if (jenis === '2' && noSurat.trim() === '') return { title: 'Nomor Surat Wajib Diisi', text: missingText };
  if (sentNoSurat(jenis, noSurat).includes('|')) return BAR_REFUSAL;
  return null;
}

export const createRefusal = (c: CreateChoice) => letterRefusal(c.jenis, c.noSurat, 'Harap isi nomor surat perintah pengawas OJK.');

/** The creator is the session's user on the server; the body never names one. */
export function createBody(c: CreateChoice) {
  return {
    tahun: Number(c.tahun),
    bulan: createMonth(c),
    kode_laporan: c.kode,
    jenis_pelaporan: c.jenis,
    modal_inti: modalOfDigits(c.modalDigits),
    nomor_surat: sentNoSurat(c.jenis, c.noSurat),
    duplikasi_data: c.duplikasi ? 'ya' : 'tidak',
  };
}

export const createLoaderText = (c: CreateChoice) => `Sedang menginisialisasi tabel ${c.kode} (${createPeriode(c)})...`;

/** The report just created, opened before the list is read again. */
export function createdSelection(c: CreateChoice, data: unknown): RbbSelection {
  const made = (data && typeof data === 'object' ? data : {}) as { id?: unknown; prefix_table?: unknown };
  const periode = createPeriode(c);
  return {
    periode,
    kodeLaporan: c.kode,
    jenisPelaporan: c.jenis,
    noSurat: sentNoSurat(c.jenis, c.noSurat),
    prefixTable: reportPrefix(periode, c.jenis, made.prefix_table),
    idLaporan: text(made.id),
    statusLapor: 'Draft',
    modalInti: modalOfDigits(c.modalDigits),
  };
}

export interface CorrectionChoice {
  jenis: string;
  noSurat: string;
  modalDigits: string;
}

export function correctionDefaults(row: RbbReportRow): CorrectionChoice {
  const jenis = text(row.jenis_pelaporan);
  return { jenis: jenis === '' || jenis === 'null' ? '1' : jenis, noSurat: text(row.no_surat), modalDigits: String(Math.trunc(modalOf(row.modal_inti))) };
}

export const correctionRefusal = (c: CorrectionChoice) => letterRefusal(c.jenis, c.noSurat, 'Harap isi nomor surat instruksi OJK sebelum menyimpan.');

/** A realisation report has no core-capital field: it keeps the register's value. */
export function updateBody(row: RbbReportRow, c: CorrectionChoice) {
  const reb = text(row.kode_laporan) === KODE_REB;
  return {
    id: Number(row.id),
    jenis_pelaporan: c.jenis,
    modal_inti: reb ? modalOf(row.modal_inti) : modalOfDigits(c.modalDigits),
    nomor_surat: sentNoSurat(c.jenis, c.noSurat),
  };
}

export { pdfFrameUrl } from '@/lib/pdfFrame';
