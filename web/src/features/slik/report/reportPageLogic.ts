// The report page's forms, column labels, period options and cell texts. The columns are the
// text import's lists, which are the working tables' own columns (F06 and K01 by the upload
// layout's names), so every column shown has a value to show.
import { formatNamaLaporan } from '@/components/report/reportNames';
import { isDateColumn, shortenDate, type ReportColumn, type ReportRow } from '@/lib/export/reportTable';
import { TABLE_MAP_SLIK } from '../import/slikImportLogic';
import { BULAN_NAMES } from '../slikReportLogic';

export interface SlikReportColumn extends ReportColumn {
  label: string;
  align: 'left' | 'right';
  isCurrency: boolean;
}

export interface SlikReportForm {
  key: string;
  title: string;
  subtitle: string;
  columns: SlikReportColumn[];
}

const OWN_LABELS: Readonly<Record<string, string>> = {
  cif: 'CIF',
  nik: 'NIK',
  tempat_lahir_ktp: 'Tempat Lahir KTP',
  npwp: 'NPWP',
  no_telepon_genggam: 'No HP',
  alamat_email: 'Email',
  kode_hubungan_ljk: 'Hubungan LJK',
  status_perkawinan_debitur: 'Status Perkawinan',
  nik_pasangan: 'NIK Pasangan',
  perjanjian_pisah_harta: 'Pisah Harta',
  melanggar_bmpk: 'Melanggar BMPK',
  melampaui_bmpk: 'Melampaui BMPK',
  baru_perpanjangan: 'Baru/Perpanjangan',
  sequence_joint_account: 'Seq Joint Account',
  liabilitas_jnk_pendek: 'Liabilitas Jangka Pendek',
  pinjaman_jnk_pendek: 'Pinjaman Jangka Pendek',
  utang_jnk_pendek: 'Utang Jangka Pendek',
  liabilitas_jnk_pendek_lain: 'Liabilitas Jangka Pendek Lain',
  liabilitas_jnk_panjang: 'Liabilitas Jangka Panjang',
  pinjaman_jnk_panjang: 'Pinjaman Jangka Panjang',
  utang_jnk_panjang: 'Utang Jangka Panjang',
  liablitas_jnk_panjang_lain: 'Liabilitas Jangka Panjang Lain',
  beban_lain_lain: 'Beban Lain-lain',
  nilai_agunan_menurut_ljk: 'Nilai Agunan Menurut LJK',
  tanggal_penilaian_ljk: 'Tanggal Penilaian LJK',
};

// Codes whose word "Kode" is part of the name the staff know them by.
const KEEPS_KODE = new Set([
  'kode_kab',
  'kode_pos',
  'kode_negara',
  'kode_pekerjaan',
  'kode_kantor_cabang',
  'kode_kantor_temp',
  'kode_valuta',
  'kode_kondisi',
  'kode_jabatan',
  'kode_register_agunan',
]);

const capital = (w: string) => (w ? w[0].toUpperCase() + w.slice(1).toLowerCase() : w);

/** The column header of a table column. */
export function columnLabelOf(key: string): string {
  const own = OWN_LABELS[key];
  if (own) return own;
  let words = key.split('_');
  if (key.startsWith('kode_') && !KEEPS_KODE.has(key)) words = words.slice(1);
  return words.map(capital).join(' ');
}

const F01_MONEY = ['nilai_proyek', 'plafon_awal', 'plafon', 'realisasi', 'denda', 'baki_debet', 'nilai_dalam_mata_uang_asal', 'tunggakan_pokok', 'tunggakan_bunga'];

function k01Money(): string[] {
  const cols = TABLE_MAP_SLIK.K01.columns;
  return cols.slice(cols.indexOf('aset'), cols.indexOf('laba_rugi_tahun_berjalan') + 1);
}

const MONEY: Readonly<Record<string, readonly string[]>> = {
  d01: ['penghasilan_kotor'],
  f01: F01_MONEY,
  f02: [...F01_MONEY, 'suku_bunga'],
  // The working table keeps the amount owed as plafon and baki_debet (the upload layout's names).
  f06: ['suku_bunga', 'nominal_kewajiban', 'plafon', 'baki_debet', 'nilai_dalam_mata_uang_asal', 'tunggakan'],
  p01: ['prosentase_dijamin'],
  k01: k01Money(),
  a01: ['nilai_agunan', 'nilai_agunan_menurut_ljk', 'nilai_agunan_penilai_independen', 'prosentase_paripasu'],
};

const RIGHT: Readonly<Record<string, readonly string[]>> = {
  d01: ['jumlah_tanggungan'],
  f01: ['suku_bunga', 'jumlah_hari_tunggakan', 'frekuensi_tunggakan', 'frekuensi_restrukturisasi'],
  f02: ['sequence_joint_account', 'baru_perpanjangan', 'jumlah_hari_tunggakan', 'frekuensi_tunggakan', 'frekuensi_restrukturisasi'],
  f06: ['jumlah_hari_tunggakan'],
};

function formKeys(key: string): string[] {
  const cols = [...TABLE_MAP_SLIK[key.toUpperCase()].columns];
  if (key === 'd01') return [...cols.slice(0, cols.indexOf('operasi_data') + 1), 'kode_kantor_temp', 'status_kirim'];
  if (key === 'm01') return cols.filter((c) => c !== 'status_kirim');
  return cols;
}

function form(key: string, subtitle: string): SlikReportForm {
  const money = new Set(MONEY[key] ?? []);
  const right = new Set(RIGHT[key] ?? []);
  return {
    key,
    title: `Form ${key.toUpperCase()}`,
    subtitle,
    columns: formKeys(key).map((k) => ({
      key: k,
      label: columnLabelOf(k),
      align: money.has(k) || right.has(k) ? 'right' : 'left',
      isCurrency: money.has(k),
    })),
  };
}

export const REPORT_FORMS_SLIK: readonly SlikReportForm[] = [
  form('d01', 'DATA DEBITUR PERSEORANGAN'),
  form('d02', 'DATA DEBITUR BADAN USAHA'),
  form('f01', 'DAFTAR FASILITAS KREDIT'),
  form('f02', 'FASILITAS SURAT BERHARGA'),
  form('f06', 'FASILITAS LAINNYA'),
  form('p01', 'DAFTAR PENJAMIN KREDIT'),
  form('m01', 'DAFTAR MANAJEMEN DEBITUR BADAN USAHA'),
  form('k01', 'DAFTAR KEUANGAN DEBITUR BADAN USAHA'),
  form('a01', 'DAFTAR AGUNAN KREDIT'),
];

const ROMAN: ReadonlyArray<[number, string]> = [
  [1000, 'M'], [900, 'CM'], [500, 'D'], [400, 'CD'], [100, 'C'], [90, 'XC'],
  [50, 'L'], [40, 'XL'], [10, 'X'], [9, 'IX'], [5, 'V'], [4, 'IV'], [1, 'I'],
];

/** 1 → "I", 41 → "XLI". */
export function toRoman(n: number): string {
  let rest = Math.floor(n);
  let out = '';
  for (const [value, mark] of ROMAN) {
    while (rest >= value) {
      out += mark;
      rest -= value;
    }
  }
  return out;
}

// ── Choosing the report ──

/** Monthly and paid-off SLIK reports of the core register, newest first. */
export const REGISTER_QUERY =
  "SELECT id, periode, nama_laporan, prefix_table FROM status_pelaporan WHERE kode_laporan LIKE '%SLIK%' ORDER BY id DESC";

export interface PeriodOption {
  value: string;
  periode: string;
  label: string;
}

function monthYear(periode: string): string {
  if (!/^\d{6}$/.test(periode)) return periode;
  const m = Number(periode.slice(4, 6));
  return m >= 1 && m <= 12 ? `${BULAN_NAMES[m - 1]} ${periode.slice(0, 4)}` : periode;
}

const str = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** The options of the register rows as read (newest first); a prefix already offered is dropped. */
export function periodOptions(rows: readonly Record<string, unknown>[]): PeriodOption[] {
  const seen = new Set<string>();
  const out: PeriodOption[] = [];
  for (const r of rows) {
    const periode = str(r.periode);
    const value = str(r.prefix_table) || `${periode}_0`;
    if (seen.has(value)) continue;
    seen.add(value);
    const nama = str(r.nama_laporan);
    const label = nama ? `${formatNamaLaporan(nama, periode)} (${monthYear(periode)})` : `${monthYear(periode)} (${periode})`;
    out.push({ value, periode, label });
  }
  return out;
}

/** The calendar month before `now`, YYYYMM. */
export function previousMonth(now: Date = new Date()): string {
  const d = new Date(now.getFullYear(), now.getMonth() - 1, 1);
  return `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}`;
}

/** The month field's upper bound, YYYY-MM. */
export function currentMonthInput(now: Date = new Date()): string {
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}`;
}

/** The rows of a read reply: a list, or the first of `rows`, `data`, `responseData` that is one. */
export function rowsOfReply(reply: unknown): ReportRow[] {
  if (Array.isArray(reply)) return reply as ReportRow[];
  if (reply && typeof reply === 'object') {
    const o = reply as Record<string, unknown>;
    for (const k of ['rows', 'data', 'responseData']) if (Array.isArray(o[k])) return o[k] as ReportRow[];
  }
  return [];
}

// ── Report view ──

const MONEY_FORMAT = new Intl.NumberFormat('id-ID', { maximumFractionDigits: 3 });

/** What a cell shows. */
export function reportCellText(col: SlikReportColumn, row: ReportRow): string {
  const value = row[col.key];
  if (isDateColumn(col.key) && value !== null && value !== undefined && value !== '') return shortenDate(value);
  if (col.isCurrency) {
    if (value === undefined) return '-';
    if (value === null || value === '') return MONEY_FORMAT.format(0);
    const n = typeof value === 'number' ? value : Number(String(value).trim());
    return Number.isFinite(n) ? MONEY_FORMAT.format(n) : String(value);
  }
  if (value === null || value === undefined || value === '') return '-';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

/** The rows of which at least one form column holds the text, letter case ignored. */
export function searchReportRows(rows: readonly ReportRow[], columns: readonly SlikReportColumn[], text: string): ReportRow[] {
  const needle = text.trim().toLowerCase();
  if (needle === '') return [...rows];
  return rows.filter((r) =>
    columns.some((c) => {
      const v = r[c.key];
      return v !== null && v !== undefined && v !== '' && String(v).toLowerCase().includes(needle);
    }),
  );
}

export const REPORT_PAGE_SIZE = 50;

/** The badge over the table: the shown page's first and last row of `total`. */
export function shownBadge(page: number, total: number, size = REPORT_PAGE_SIZE): string {
  const first = total === 0 ? 0 : (page - 1) * size + 1;
  const last = Math.min(page * size, total);
  return `Menampilkan ${first}–${last} dari ${total} baris`;
}

/** `<key>_<periode>` with the extension, such as d01_202403.xlsx. */
export function reportFileName(key: string, periode: string, ext: 'xlsx' | 'csv' | 'pdf'): string {
  return `${key}_${periode}.${ext}`;
}
