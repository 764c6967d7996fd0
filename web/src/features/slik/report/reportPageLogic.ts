// The report page's forms, column labels, period options and cell texts. The columns are the
// text import's lists, which are the working tables' own columns (F06 and K01 by the upload
// layout's names), so every column shown has a value to show.
import { formatNamaLaporan } from '@/components/report/reportNames';
import type { FormReportColumn, FormReportDef } from '@/components/report/formReport';
import { TABLE_MAP_SLIK } from '../import/slikImportLogic';
import { BULAN_NAMES } from '../slikReportLogic';

export type SlikReportColumn = FormReportColumn;
export type SlikReportForm = FormReportDef;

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

// ── Report view ──

export {
  REPORT_PAGE_SIZE,
  currentMonthInput,
  previousMonth,
  reportCellText,
  reportFileName,
  rowsOfReply,
  searchReportRows,
  shownBadge,
  toRoman,
} from '@/components/report/formReport';
