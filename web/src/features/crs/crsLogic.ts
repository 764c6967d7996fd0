// The CRS screen's rules that need no React: option lists, file names, search, filters, totals.

import type { CrsControllingPerson, CrsDomestikItem, CrsInternasionalItem } from './crsTypes';

export const NO_NPWP = '0000000000000000';

export type Option = readonly [value: string, label: string];

export const JENIS_LAPORAN: readonly Option[] = [
  ['GABUNGAN', 'Gabungan (CRS Domestik & Internasional)'],
  ['DOMESTIK', 'CRS Domestik (Coretax DJP)'],
  ['INTERNASIONAL', 'CRS Internasional (SiPINA-OJK)'],
];
export const JENIS_DATA: readonly Option[] = [
  ['DJP1', 'DJP1 - Data Baru'],
  ['DJP2', 'DJP2 - Koreksi'],
  ['DJP3', 'DJP3 - Hapus'],
];
export const STS_REKENING: readonly Option[] = [
  ['01', '01 - Rekening Baru'],
  ['02', '02 - Rekening Lama / Aktif'],
  ['03', '03 - Rekening Ditutup / Dormant'],
];
export const JENIS_PEMEGANG: readonly Option[] = [
  ['INDIVIDUAL', 'INDIVIDUAL (Orang Pribadi)'],
  ['ENTITAS', 'ENTITAS (Badan Usaha)'],
];
export const JENIS_LK: readonly Option[] = [
  ['DI', 'DI - Lembaga Simpanan (BPR)'],
  ['CI', 'CI - Lembaga Kustodian'],
  ['IE', 'IE - Entitas Investasi'],
  ['IN', 'IN - Perusahaan Asuransi Tertentu'],
];
export const SELF_CERT: readonly Option[] = [
  ['CRS900', 'CRS900 - Valid Self-Certification'],
  ['CRS901', 'CRS901 - Tanpa Self-Certification'],
  ['CRS902', 'CRS902 - Pre-existing Account'],
];
export const DD_PROCEDURE: readonly Option[] = [
  ['CRS1200', 'CRS1200 - New Account'],
  ['CRS1201', 'CRS1201 - Pre-existing Lower Value'],
  ['CRS1202', 'CRS1202 - Pre-existing High Value'],
];
export const ACCOUNT_TYPE: readonly Option[] = [
  ['CRS1100', 'CRS1100 - Depository Account'],
  ['CRS1101', 'CRS1101 - Custodial Account'],
  ['CRS1102', 'CRS1102 - Equity/Debt Interest'],
  ['CRS1103', 'CRS1103 - Cash Value Insurance'],
];
export const ACCT_HOLDER_TYPE: readonly Option[] = [
  ['CRS101', 'CRS101 - Passive NFE with Non-Resident CP'],
  ['CRS102', 'CRS102 - Passive NFE'],
  ['CRS103', 'CRS103 - Active NFE / Financial Institution'],
];

/** The current year - 5 to + 2, newest first. */
export function yearOptions(now: Date = new Date()): Option[] {
  const y = now.getFullYear();
  const out: Option[] = [];
  for (let v = y + 2; v >= y - 5; v--) out.push([String(v), `Tahun Data ${v}`]);
  return out;
}

const npwpOrZero = (npwp: string) => npwp || NO_NPWP;
const seq = (urutan: string) => urutan || '01';

export function domesticFileName(npwp: string, tahun: string, urutan: string, ext: 'xml' | 'xlsx'): string {
  return `${npwpOrZero(npwp)}-ID-${tahun}-${seq(urutan)}.${ext}`;
}

export function internationalFileName(npwp: string, tahun: string, urutan: string): string {
  return `CRS_INTL_v3_${npwpOrZero(npwp)}_${tahun}_${seq(urutan)}.xml`;
}

function matches(needle: string, values: readonly unknown[]): boolean {
  const n = needle.trim().toLowerCase();
  if (!n) return true;
  return values.some((v) => String(v ?? '').toLowerCase().includes(n));
}

export function matchDomestik(row: CrsDomestikItem, needle: string): boolean {
  return matches(needle, [row.nomor_cif, row.nomor_rekening, row.nama_pemegang_rek, row.id_pemegang_rek, row.identitas_unik, row.nib]);
}

export function matchInternasional(row: CrsInternasionalItem, needle: string): boolean {
  return matches(needle, [row.nomor_cif, row.nomor_rekening, row.nama_pemegang_rek, row.res_country_code, row.doc_ref_id]);
}

export type DomFilter = 'SEMUA' | 'WAJIB' | 'ENTITAS' | 'INDIVIDUAL';

const isEntitas = (row: { jenis_pemegang_rekening: string }) => row.jenis_pemegang_rekening === 'ENTITAS';

export function passesFilter(row: CrsDomestikItem, filter: DomFilter): boolean {
  switch (filter) {
    case 'WAJIB':
      return row.is_included;
    case 'ENTITAS':
      return isEntitas(row);
    case 'INDIVIDUAL':
      return !isEntitas(row);
    default:
      return true;
  }
}

/** Each filter's count over the whole list, whatever the search says. */
export function filterCounts(rows: readonly CrsDomestikItem[]): Record<DomFilter, number> {
  const counts: Record<DomFilter, number> = { SEMUA: rows.length, WAJIB: 0, ENTITAS: 0, INDIVIDUAL: 0 };
  for (const r of rows) {
    if (r.is_included) counts.WAJIB++;
    if (isEntitas(r)) counts.ENTITAS++;
    else counts.INDIVIDUAL++;
  }
  return counts;
}

/** Accounts per customer number over the list. */
export function accountsPerCif(rows: readonly CrsDomestikItem[]): Map<string, number> {
  const m = new Map<string, number>();
  for (const r of rows) m.set(r.nomor_cif, (m.get(r.nomor_cif) ?? 0) + 1);
  return m;
}

/**
 * A stored two-decimal amount rounded to whole rupiah, halves away from zero, on its decimal
 * digits (a JSON number of a DECIMAL(22,2) prints back to the stored digits with toFixed(2)).
 */
export function roundWhole(amount: number): number {
  const text = Math.abs(amount).toFixed(2);
  const [whole, frac] = text.split('.');
  let v = Number(whole);
  if (frac && frac[0] >= '5') v += 1;
  return amount < 0 && v !== 0 ? -v : v;
}

/** The domestic file's NilaiSaldo: the included accounts' balances, each rounded, summed. */
export function nilaiSaldo(rows: readonly CrsDomestikItem[]): number {
  let sum = 0;
  for (const r of rows) if (r.is_included) sum += roundWhole(r.saldo_atau_nilai);
  return sum;
}

export function countPersons(rows: readonly CrsDomestikItem[]): number {
  let n = 0;
  for (const r of rows) if (r.is_included) n += r.pengendali_entitas?.length ?? 0;
  return n;
}

/** An included foreign account that the international file would refuse for want of a residence. */
export function lacksResidence(row: CrsInternasionalItem): boolean {
  return row.is_included && row.res_country_code.trim() === '';
}

const RUPIAH = new Intl.NumberFormat('id-ID', { style: 'currency', currency: 'IDR', maximumFractionDigits: 0, minimumFractionDigits: 0 });

export function rupiah(n: number): string {
  return RUPIAH.format(n || 0);
}

export interface PersonForm {
  nama_cp: string;
  kode_negara_cp: string;
  nik_cp: string;
  npwp_tin_cp: string;
  tempat_lahir_cp: string;
  tgl_lahir_cp: string;
  alamat_domisili_cp: string;
}

export const EMPTY_PERSON: PersonForm = {
  nama_cp: '',
  kode_negara_cp: 'ID',
  nik_cp: '',
  npwp_tin_cp: '',
  tempat_lahir_cp: '',
  tgl_lahir_cp: '',
  alamat_domisili_cp: '',
};

/** The new controlling person as sent: the account's keys, the typed fields and the fixed codes. */
export function personPayload(row: CrsDomestikItem, f: PersonForm): CrsControllingPerson {
  return {
    id: 0,
    tahun_data: row.tahun_data,
    identitas_unik: row.identitas_unik,
    cif: row.nomor_cif,
    no_rekening: row.nomor_rekening,
    nama_cp: f.nama_cp,
    kode_negara_cp: f.kode_negara_cp || 'ID',
    tempat_lahir_cp: f.tempat_lahir_cp,
    tgl_lahir_cp: f.tgl_lahir_cp,
    npwp_tin_cp: f.npwp_tin_cp,
    nik_cp: f.nik_cp,
    pasport_cp: '',
    alamat_domisili_cp: f.alamat_domisili_cp || '-',
    alamat_korespondensi_cp: '',
    self_cert_cp: 'CRS1002',
    role_cp: 'CRS801',
  };
}

/** An amount as the list table takes it: a number (the table shows whole rupiah and totals it). */
export function amountOf(v: unknown): number {
  const n = typeof v === 'number' ? v : Number(v ?? 0);
  return Number.isFinite(n) ? n : 0;
}

export const DOMESTIC_AMOUNTS: ReadonlySet<string> = new Set(['SaldoAtauNilai (IDR)', 'AkumulasiDebit', 'AkumulasiKredit', 'Bunga']);
export const FOREIGN_AMOUNTS: ReadonlySet<string> = new Set(['AccountBalance', 'Payment (CRS502)']);

/**
 * A list's columns: the amounts typed as currency, every other column as text, so the table
 * totals the amounts alone (a CIF's summed balance "Rp … 2 rek" is no row amount).
 */
export function listColumns(keys: readonly string[], amounts: ReadonlySet<string>): Array<{ key: string; label: string; type: string }> {
  return keys.map((k) => ({ key: k, label: k === 'grup' ? '' : k, type: amounts.has(k) ? 'currency' : 'string' }));
}
