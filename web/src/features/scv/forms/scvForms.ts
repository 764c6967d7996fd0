// The four SCV working tables as form screens: one design, this table says what differs. The
// columns are the upload file's, in its order: the editor, the columns shown before the first
// read, the workbook import (by position) and the batch update all follow it.
import { comparisonPrefix, previousPeriode, type FormValues } from '@/lib/reportForms';

export type ScvFormKey = 'nasabah' | 'kewajiban' | 'simpanan' | 'simpananjoint';

export interface ScvFormDef {
  key: ScvFormKey;
  /** The tab's label in the report preview. */
  tab: string;
  /** The working table's template, behind the report's prefix. */
  template: string;
  title: string;
  /** Customers only: the line under the title, after the row count. */
  totalLine?: string;
  /** The editor's fields: label, then column. */
  fields: ReadonlyArray<readonly [string, string]>;
  /** What a delete sends in `body`. */
  deleteKeys: readonly string[];
  /** What the editor needs before a delete is offered: a row opened from the table. */
  deleteNeeds: string;
  compareKeys: readonly string[];
  download: string;
}

// Working columns the comparison never counts as a change: the row id and the calculation's marks.
export const COMPARE_EXCLUDED = ['id', 'kode_kantor_temp', 'flag', 'status_cabang'] as const;

export const SCV_FORMS: readonly ScvFormDef[] = [
  {
    key: 'nasabah', tab: 'Data Nasabah', template: 'scv_nasabah', title: 'SCV - Daftar Nasabah', totalLine: 'data nasabah terdaftar',
    fields: [
      ['Detail', 'detail'], ['CIF', 'cif'], ['Nama', 'nama'], ['Jenis ID', 'jenis_id'], ['No Identitas', 'no_identitas'],
      ['Nama Ibu Kandung', 'nama_ibu_kandung'], ['Tanggal Lahir', 'tgl_lahir'], ['No ID Usaha', 'no_id_usaha'],
      ['Nama Pemegang Kuasa', 'nama_pemegang_kuasa'], ['Jenis ID Pemegang Kuasa', 'jenis_id_pemegang_kuasa'],
      ['No ID Pemegang Kuasa', 'no_id_pemegang_kuasa'], ['Alamat', 'alamat'], ['Kota/Kab', 'kota_kab'],
      ['Kewarganegaraan', 'kewarganegaraan'], ['No Telp', 'no_telp'], ['Flag Fraud', 'flag_fraud'], ['Hub. dgn Bank', 'hub_dgn_bank'],
      ['Hub. Pihak Terkait', 'hub_pihak_terkait'], ['Gol. Nasabah', 'gol_nasabah'],
    ],
    deleteKeys: ['cif'], deleteNeeds: 'cif', compareKeys: ['cif'], download: 'scv_nasabah',
  },
  {
    key: 'kewajiban', tab: 'Data Kewajiban', template: 'scv_kewajiban', title: 'Daftar Kewajiban',
    fields: [
      ['Detail', 'detail'], ['CIF', 'cif'], ['No Rekening', 'no_rekening'], ['Jenis Kewajiban', 'jenis_kewajiban'], ['Kolek', 'kolek'],
      ['Plafon', 'plafon'], ['Baki Debet', 'baki_debet'], ['Tunggakan Pokok', 'tunggakan_pokok'], ['Tunggakan Bunga', 'tunggakan_bunga'],
      ['Jenis Agunan', 'jenis_agunan'], ['Tgl Mulai', 'tgl_mulai'], ['Tgl Jatuh Tempo', 'tgl_jt'], ['Kategori Usaha', 'kategori_usaha'],
    ],
    deleteKeys: ['no_rekening'], deleteNeeds: 'no_rekening', compareKeys: ['no_rekening'], download: 'scv_kewajiban',
  },
  {
    key: 'simpanan', tab: 'Data Simpanan', template: 'scv_simpanan', title: 'Daftar Simpanan',
    fields: [
      ['Detail', 'detail'], ['Klasifikasi Rekening', 'klasifikasi_rekening'], ['Jumlah Pemilik', 'jml_pemilik'], ['CIF', 'cif'],
      ['Jenis Simpanan', 'jenis_simpanan'], ['No Rekening', 'no_rekening'], ['Status Dana', 'status_dana'], ['Tgl Mulai', 'tgl_mulai'],
      ['Jenis Tingkat Bunga', 'jenis_tingkat_bunga'], ['Tingkat Bunga', 'tingkat_bunga'], ['Cashback', 'cashback'],
      ['Tingkat Bunga LPS', 'tingkat_bunga_lps'], ['Kategori Bunga Simpanan', 'kategori_bunga_simpanan'], ['Saldo', 'saldo'],
      ['Nominal Blokir', 'nominal_blokir'], ['Alasan Blokir', 'alasan_blokir'], ['Bunga Accrual', 'bunga_accrual'],
      ['Tgl Accrual Terakhir', 'tgl_accrual_terakhir'], ['Tgl Jatuh Tempo', 'tgl_jt'],
    ],
    deleteKeys: ['no_rekening'], deleteNeeds: 'no_rekening', compareKeys: ['no_rekening'], download: 'scv_simpanan',
  },
  {
    key: 'simpananjoint', tab: 'Data Simpanan Joint', template: 'scv_simpanan_joint', title: 'Daftar Simpananjoint',
    fields: [['Detail', 'detail'], ['CIF', 'cif'], ['No Rekening', 'no_rekening'], ['Persen Kepemilikan', 'persen_kepemilikan']],
    // One account has a share per owner: both keys name the one share.
    deleteKeys: ['cif', 'no_rekening'], deleteNeeds: 'id', compareKeys: ['cif', 'no_rekening'], download: 'scv_simpanan_joint',
  },
];

export const scvFormPath = (def: ScvFormDef) => `/scv/${def.key}`;

export const formColumns = (def: ScvFormDef): string[] => def.fields.map(([, c]) => c);

const blank = (v: unknown) => v === undefined || v === null || String(v).trim() === '';

/** A new row: `detail` "D", every other column empty (the joint share with an empty id too). */
export function emptyRow(def: ScvFormDef): FormValues {
  const row: FormValues = {};
  if (def.key === 'simpananjoint') row.id = '';
  for (const c of formColumns(def)) row[c] = '';
  row.detail = 'D';
  return row;
}

/** A row opened from the table: the empty row overlaid with everything read, its id included. */
export const openedRow = (def: ScvFormDef, row: FormValues): FormValues => ({ ...emptyRow(def), ...row });

export const canDelete = (def: ScvFormDef, row: FormValues | null): boolean => row !== null && !blank(row[def.deleteNeeds]);

export function deleteBody(def: ScvFormDef, prefixTable: string, row: FormValues): { prefixTable: string; body: FormValues } {
  return { prefixTable, body: Object.fromEntries(def.deleteKeys.map((k) => [k, row[k] ?? ''])) };
}

export const saveBody = (prefixTable: string, row: FormValues): FormValues => ({ prefixTable, ...row });

/** The comparison's two reads: last month's and this month's routine tables of the same kind. */
export function compareReads(prefixTable: string, periode: string): { previous: { prefixTable: string; periode: string }; current: { prefixTable: string; periode: string } } {
  return { previous: { prefixTable: comparisonPrefix(periode, prefixTable), periode: previousPeriode(periode) }, current: { prefixTable, periode } };
}

/** The read's query: the prefix, then the filters that hold a value. */
export function readQuery(prefixTable: string, filters: Readonly<Record<string, unknown>>): string {
  const q = new URLSearchParams({ prefixTable });
  for (const [k, v] of Object.entries(filters)) if (k !== 'prefixTable' && !blank(v)) q.set(k, String(v));
  return q.toString();
}

export const downloadName = (def: ScvFormDef, periode: string) => `${def.download}_${periode || 'data'}.xlsx`;

/** The rows of a read: `rows`, else `data`, else the reply when it is a list. */
export function rowsOf(body: unknown): FormValues[] {
  if (Array.isArray(body)) return body as FormValues[];
  const b = (body ?? {}) as { rows?: unknown; data?: unknown };
  if (Array.isArray(b.rows)) return b.rows as FormValues[];
  return Array.isArray(b.data) ? (b.data as FormValues[]) : [];
}

const grouping = new Intl.NumberFormat('id-ID');
export const countText = (n: number) => grouping.format(n);
