// The SLIK report screens' rules that need no screen: the register reads, the list filters and
// paging, what a card hands to its preview, the create dialogs' dates, and the preview's
// period, range, bulk list and cascade summary.
import type { ReportSelection } from '@/components/report/ReportListCard';
import { BULAN_NAMES, longDate } from '@/lib/indonesianDate';
import { backupStamp, progressTick } from '@/lib/reportFiles';

export interface SlikReportRow {
  id: string | number;
  kode_laporan?: string | null;
  nama_laporan?: string | null;
  periode?: string | null;
  dibuat?: string | null;
  status_lapor?: string | null;
  dibuat_oleh?: string | null;
  jenis_pelaporan?: string | null;
  no_surat?: string | null;
  prefix_table?: string | null;
  tgl_lunas_mulai?: string | null;
  tgl_lunas_selesai?: string | null;
  [field: string]: unknown;
}

/** What a preview is opened with. */
export interface SlikSelection extends ReportSelection {
  tglLunasMulai?: string;
  tglLunasSelesai?: string;
}

export type ListKind = 'monthly' | 'lunas';

export const PAGE_SIZE = 9;

export { BULAN_NAMES, backupStamp, longDate, progressTick };

// The register holds the code as a constant of the screen, never a user's text.
export function registerListQuery(kind: ListKind): string {
  const code = kind === 'monthly' ? 'SLIK' : 'SLIK_LUNAS';
  const range =
    kind === 'lunas'
      ? ", DATE_FORMAT(tgl_lunas_mulai, '%Y-%m-%d') AS tgl_lunas_mulai, DATE_FORMAT(tgl_lunas_selesai, '%Y-%m-%d') AS tgl_lunas_selesai"
      : '';
  return (
    "SELECT id, kode_laporan, nama_laporan, periode, DATE_FORMAT(tanggal_dibuat, '%Y-%m-%d') AS dibuat, status_lapor, " +
    `dibuat_oleh, jenis_pelaporan, no_surat, prefix_table${range} FROM status_pelaporan ` +
    `WHERE kode_laporan = '${code}' ORDER BY periode DESC, kode_laporan`
  );
}

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

export interface ListFilters {
  year: string;
  month: string;
  status: string;
  search: string;
}

export const NO_FILTERS: ListFilters = { year: 'all', month: 'all', status: 'all', search: '' };

/** The distinct first four characters of `periode`, newest first. */
export function availableYears(rows: readonly SlikReportRow[]): string[] {
  const years = new Set<string>();
  for (const r of rows) {
    const y = text(r.periode).slice(0, 4);
    if (y) years.add(y);
  }
  return [...years].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0));
}

/**
 * The rows the filters leave, in the list's order. `displayName` is the name as the card
 * shows it (the monthly search also matches that form).
 */
export function filterReports(
  rows: readonly SlikReportRow[],
  f: ListFilters,
  kind: ListKind,
  displayName: (row: SlikReportRow) => string = (r) => text(r.nama_laporan),
): SlikReportRow[] {
  const needle = f.search.trim().toLowerCase();
  return rows.filter((r) => {
    const periode = text(r.periode);
    if (f.year !== 'all' && !periode.startsWith(f.year)) return false;
    if (f.month !== 'all') {
      if (kind === 'monthly' ? !periode.endsWith(f.month) : periode.slice(4, 6) !== f.month) return false;
    }
    if (f.status !== 'all' && (text(r.status_lapor) || 'Draft') !== f.status) return false;
    if (needle) {
      const has = (v: unknown) => text(v).toLowerCase().includes(needle);
      const hit =
        kind === 'monthly'
          ? has(r.nama_laporan) || displayName(r).toLowerCase().includes(needle) || has(r.periode) || has(r.dibuat_oleh)
          : has(r.nama_laporan) || has(r.periode) || has(r.tgl_lunas_mulai) || has(r.tgl_lunas_selesai) || has(r.dibuat_oleh);
      if (!hit) return false;
    }
    return true;
  });
}

export function pageCount(filtered: number): number {
  return Math.max(1, Math.ceil(filtered / PAGE_SIZE));
}

export function pageRows<T>(rows: readonly T[], page: number): T[] {
  return rows.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE);
}

// Every monthly report's tables carry the monthly prefix, whatever its kind: a register row
// without a prefix is opened with that one.
export function monthlySelection(row: SlikReportRow): SlikSelection {
  const periode = text(row.periode);
  const rawKind = text(row.jenis_pelaporan);
  const kind = rawKind === '' || rawKind === 'null' ? '0' : rawKind;
  const rawPrefix = text(row.prefix_table);
  const prefix = rawPrefix === '' || rawPrefix.includes('null') || rawPrefix.includes('undefined') ? `${periode}_0` : rawPrefix;
  return {
    periode,
    jenisPelaporan: kind,
    noSurat: text(row.no_surat),
    prefixTable: prefix,
    idLaporan: row.id,
    statusLapor: text(row.status_lapor) || 'Draft',
  };
}

export function lunasSelection(row: SlikReportRow): SlikSelection {
  return {
    periode: text(row.periode),
    jenisPelaporan: '0',
    noSurat: text(row.no_surat),
    prefixTable: text(row.prefix_table),
    idLaporan: row.id,
    statusLapor: text(row.status_lapor) || 'Draft',
    tglLunasMulai: text(row.tgl_lunas_mulai),
    tglLunasSelesai: text(row.tgl_lunas_selesai),
  };
}

/** "Maret 2024" from a year and a two-digit month; the text as it is when it is no month. */
export function monthLabel(year: string | number, month: string): string {
  const m = Number(month);
  if (!Number.isInteger(m) || m < 1 || m > 12) return `${month} ${year}`.trim();
  return `${BULAN_NAMES[m - 1]} ${year}`;
}

/** The period as "Maret 2024"; "-" without one. */
export function periodeLabel(periode: string): string {
  if (!/^\d{6}/.test(periode)) return periode ? periode : '-';
  return monthLabel(periode.slice(0, 4), periode.slice(4, 6));
}

const two = (n: number) => String(n).padStart(2, '0');

function daysIn(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** The first and last day of a month as YYYY-MM-DD. */
export function monthRange(year: string | number, month: string): { start: string; end: string } {
  const y = Number(year);
  const m = Number(month);
  return { start: `${y}-${two(m)}-01`, end: `${y}-${two(m)}-${two(daysIn(y, m))}` };
}

/** The years the create dialogs offer: this year and the five before it, newest first. */
export function createYears(now: Date = new Date()): string[] {
  const y = now.getFullYear();
  return Array.from({ length: 6 }, (_, i) => String(y - i));
}

export interface MonthlyCreateBody {
  tahun: number;
  bulan: string;
  jenis_pelaporan: '0';
  kode_laporan: 'SLIK';
  nomor_surat: null;
  dibuat_oleh: string;
  duplikasi_data: 'ya' | 'tidak';
}

export function monthlyCreateBody(year: string, month: string, copy: boolean, creator: string): MonthlyCreateBody {
  return {
    tahun: Number(year),
    bulan: month,
    jenis_pelaporan: '0',
    kode_laporan: 'SLIK',
    nomor_surat: null,
    dibuat_oleh: creator || 'System',
    duplikasi_data: copy ? 'ya' : 'tidak',
  };
}

export interface LunasDialogState {
  year: string;
  month: string;
  start: string;
  end: string;
}

/** Choosing a month or a year puts both dates on that month's first and last day. */
export function lunasWithMonth(_state: LunasDialogState, year: string, month: string): LunasDialogState {
  const r = monthRange(year, month);
  return { year, month, start: r.start, end: r.end };
}

/** A date of at least seven characters moves the selects to its YYYY-MM; the other date stays. */
export function lunasWithDate(state: LunasDialogState, which: 'start' | 'end', value: string): LunasDialogState {
  const next = { ...state, [which]: value };
  if (value.length >= 7 && /^\d{4}-\d{2}/.test(value)) {
    next.year = value.slice(0, 4);
    next.month = value.slice(5, 7);
  }
  return next;
}

export interface LunasCreateBody {
  tahun: number;
  bulan: string;
  jenis_pelaporan: '0';
  kode_laporan: 'SLIK_LUNAS';
  nomor_surat: null;
  dibuat_oleh: string;
  duplikasi_data: 'tidak';
  tgl_lunas_mulai: string;
  tgl_lunas_selesai: string;
  force: boolean;
}

/** The body of "Buat" on the paid-off dialog and the period it names. */
export function lunasCreateBody(state: LunasDialogState, creator: string): { body: LunasCreateBody; periode: string; label: string } {
  const range = monthRange(state.year, state.month);
  const start = state.start || range.start;
  const end = state.end || range.end;
  const ym = (d: string) => (/^\d{4}-\d{2}/.test(d) ? { y: d.slice(0, 4), m: d.slice(5, 7) } : null);
  const from = ym(end) ?? ym(start) ?? { y: state.year, m: state.month };
  return {
    body: {
      tahun: Number(from.y),
      bulan: from.m,
      jenis_pelaporan: '0',
      kode_laporan: 'SLIK_LUNAS',
      nomor_surat: null,
      dibuat_oleh: creator || 'System',
      duplikasi_data: 'tidak',
      tgl_lunas_mulai: start,
      tgl_lunas_selesai: end,
      force: false,
    },
    periode: `${from.y}${from.m}`,
    label: monthLabel(from.y, from.m),
  };
}

export interface OverlapEntry {
  tgl_mulai?: unknown;
  tgl_akhir?: unknown;
  prefix_table?: unknown;
}

export function overlapText(list: readonly OverlapEntry[]): string {
  const lines = list.map((o) => `• ${text(o.tgl_mulai)} s/d ${text(o.tgl_akhir)} (${text(o.prefix_table)})`);
  return [
    'Terdapat laporan SLIK Lunas yang tanggalnya bertabrakan dengan rentang yang dipilih:',
    '',
    ...lines,
    '',
    'Lanjutkan akan MENGHAPUS data tersebut dan menggantinya. Yakin?',
  ].join('\n');
}

// ── Preview ──

/** The month-end date the summaries are asked for: from YYYYMM or DD/MM/YYYY, else as given. */
export function summaryPeriod(periode: string): string {
  let y: number | null = null;
  let m: number | null = null;
  if (/^\d{6}$/.test(periode)) {
    y = Number(periode.slice(0, 4));
    m = Number(periode.slice(4, 6));
  } else {
    const dmy = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(periode);
    if (dmy) {
      y = Number(dmy[3]);
      m = Number(dmy[2]);
    }
  }
  if (y === null || m === null || m < 1 || m > 12) return periode;
  return `${y}-${two(m)}-${two(daysIn(y, m))}`;
}

/** The bulk dialog's list: split at line breaks, commas, semicolons and tabs; first occurrence kept. */
export function splitBulkList(value: string): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const piece of value.split(/[\r\n,;\t]/)) {
    const item = piece.trim();
    if (item && !seen.has(item)) {
      seen.add(item);
      out.push(item);
    }
  }
  return out;
}

const CASCADE_ORDER = ['f01', 'f06', 'a01', 'p01', 'd01', 'd02', 'm01', 'k01'];

/** The changed rows per segment of a cascade reply's `data`; empty without `counts`. */
export function formatCascadeSummary(data: unknown): string {
  const counts = data && typeof data === 'object' ? (data as { counts?: unknown }).counts : undefined;
  if (!counts || typeof counts !== 'object') return '';
  const c = counts as Record<string, unknown>;
  const parts = CASCADE_ORDER.filter((k) => Number(c[k]) > 0).map((k) => `${k.toUpperCase()}: ${Number(c[k])}`);
  return parts.length === 0 ? 'Tidak ada baris yang berubah.' : `Baris diperbarui -> ${parts.join(', ')}`;
}

const iso8 = (d: string) => `${d.slice(0, 4)}-${d.slice(4, 6)}-${d.slice(6, 8)}`;

/** The range a paid-off prefix names; empty texts for what it does not name. */
export function rangeFromLunasPrefix(prefix: string): { start: string; end: string } {
  const at = prefix.indexOf('_LUNAS');
  const parts = (at >= 0 ? prefix.slice(0, at) : prefix).split('_');
  const eight = (p: string | undefined) => p !== undefined && /^\d{8}$/.test(p);
  const first = parts[0];
  if (eight(first) && eight(parts[1])) return { start: iso8(first), end: iso8(parts[1]) };
  if (eight(first) && parts.length === 1) return { start: iso8(first), end: iso8(first) };
  if (/^\d{6}$/.test(first ?? '') && parts.length === 1) {
    const r = monthRange(first.slice(0, 4), first.slice(4, 6));
    return { start: r.start, end: r.end };
  }
  return { start: eight(first) ? iso8(first) : '', end: '' };
}

/** The register read of a paid-off report's range, or null when prefix or id may not be written into SQL. */
export function rangeDatesQuery(prefix: string, id: string | number): string | null {
  const idText = String(id).trim();
  if (!/^[A-Za-z0-9_]+$/.test(prefix) || !/^\d+$/.test(idText)) return null;
  const literal = prefix.replace(/\\/g, '\\\\').replace(/'/g, "''");
  return (
    "SELECT DATE_FORMAT(tgl_lunas_mulai, '%Y-%m-%d') AS tgl_mulai, DATE_FORMAT(tgl_lunas_selesai, '%Y-%m-%d') AS tgl_akhir " +
    `FROM status_pelaporan WHERE prefix_table = '${literal}' OR id = '${idText}' LIMIT 1`
  );
}

export function rangeLabel(start: string, end: string): string {
  const a = longDate(start);
  const b = longDate(end);
  return a && b ? `${a} s.d ${b}` : '-';
}

/** The backup file's time part: UTC year-month-day-hours-minutes-seconds. */

const rupiahFormat = new Intl.NumberFormat('id-ID', { maximumFractionDigits: 0 });

/** "Rp 1.250.000"; a negative amount keeps its sign after "Rp ". */
export function rupiah(n: number): string {
  return `Rp ${rupiahFormat.format(Number.isFinite(n) ? Math.round(n) : 0)}`;
}

export function countText(n: number): string {
  return rupiahFormat.format(Number.isFinite(n) ? n : 0);
}

/** The Export Excel file name from `Content-Disposition`, URL-decoded; `fallback` without one. */
export function dispositionName(header: string | null, fallback: string): string {
  if (!header) return fallback;
  const m = /filename\*?=(?:UTF-8'')?"?([^";]+)"?/i.exec(header);
  if (!m) return fallback;
  try {
    return decodeURIComponent(m[1].trim());
  } catch {
    return m[1].trim();
  }
}

/**
 * One tick of the export dialog's bar (every 350 ms from 5): 4 to 12 points below 35, 1 to 4
 * below 70, 0.5 below 94, never above 95 while the reply is awaited. `random` is in [0, 1).
 */

export function progressLine(value: number): string {
  if (value < 35) return 'Mengekstraksi data tabel pelaporan dari server...';
  if (value < 70) return 'Menyusun berkas teks format OJK regulasi...';
  return 'Mengompresi berkas laporan ke dalam arsip ZIP...';
}
