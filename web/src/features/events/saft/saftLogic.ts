// The SAFT worksheet's codes, its two event families and the mode the report kind puts it in.
import type { Option } from '../eventUi';
import { todayCompact, todayJakarta } from '../eventDates';

export const KINDS: readonly Option[] = [
  ['SAFTS', 'SAFTS - Laporan Penerapan SAF (Berkala Semesteran)'],
  ['SAFTA', 'SAFTA - Laporan Penerapan SAF (Berkala Tahunan)'],
  ['SAFTI3', 'SAFTI3 - Laporan Fraud Berdampak Signifikan (Insidental 3 Hari Kerja)'],
  ['SAFTI6', 'SAFTI6 - Laporan Fraud Berdampak Signifikan (Insidental 6 Hari Kerja)'],
];
export const FRAUD_TYPES: readonly Option[] = [['201', '201 - Korupsi (Pemerasan)'], ['202', '202 - Korupsi (Benturan kepentingan)'], ['203', '203 - Korupsi (Penyuapan)'], ['204', '204 - Korupsi (Penerimaan tidak sah)'], ['301', '301 - Penyalahgunaan aset (uang tunai)'], ['302', '302 - Penyalahgunaan aset (persediaan)'], ['303', '303 - Penyalahgunaan aset (lainnya)'], ['401', '401 - Kecurangan laporan keuangan'], ['501', '501 - Penipuan'], ['601', '601 - Pembocoran informasi rahasia'], ['701', '701 - Tindakan lain yang dapat dipersamakan dengan fraud']];
export const LOCATIONS: readonly Option[] = [['01', '01 - Kantor Pusat Operasional'], ['02', '02 - Kantor Pusat Non Operasional'], ['03', '03 - Kantor Cabang Luar Negeri'], ['04', '04 - Kantor Wilayah'], ['05', '05 - Kantor Cabang (Dalam Negeri)'], ['06', '06 - Kantor Cabang Bank Luar Negeri'], ['07', '07 - Kantor Cabang Pembantu Luar Negeri'], ['08', '08 - Kantor Cabang Pembantu (Dalam Negeri)'], ['10', '10 - Kantor Kas'], ['11', '11 - Kantor Fungsional / Kas / Gerai Layanan'], ['12', '12 - Payment Point'], ['13', '13 - Kas Keliling / Kas Mobil'], ['15', '15 - Mesin ATM / CRM / CDM']];
export const INJURED: readonly Option[] = [['001', '001 - LJK (Bank)'], ['002', '002 - Konsumen / Nasabah'], ['003', '003 - Pihak Lain']];
export const PERPETRATOR: readonly Option[] = [['001', '001 - Internal'], ['002', '002 - Eksternal']];
export const IDENTITY: readonly Option[] = [['001', '001 - KTP (Nomor Induk Kependudukan)'], ['002', '002 - Paspor (Nomor Paspor)'], ['003', '003 - NPWP (Nomor Pokok Wajib Pajak)'], ['009', '009 - Tidak Diketahui']];
export const PERP_STATUS: readonly Option[] = [['001', '001 - Pelaku Utama'], ['002', '002 - Pihak Terlibat']];
export const CASE_STATUS: readonly Option[] = [['001', '001 - Proses internal LJK'], ['002', '002 - Selesai diproses internal LJK'], ['003', '003 - Dalam proses penanganan aparat penegak hukum'], ['004', '004 - Berkekuatan hukum tetap (Inkracht)']];
export const SUBMISSION: readonly Option[] = [['R', 'R - Laporan Rutin'], ['K', 'K - Laporan Koreksi']];

export const NARRATIVE_TOPICS = [
  { key: 'kasir_teller', label: 'Penggelapan Kas / Setoran Teller (Lapping)' },
  { key: 'kredit_fiktif', label: 'Kredit Fiktif / Topengan' },
  { key: 'pemindahbukuan', label: 'Penyalahgunaan Otorisasi Sistem' },
] as const;

export type SaftItem = Record<string, string | number | undefined> & { id?: string };

export const isIncidental = (kind: string): boolean => kind === 'SAFTI3' || kind === 'SAFTI6';

/** What the worksheet shows for a kind: its event form, its document forms and the badge. */
export function modeOf(kind: string) {
  const inc = isIncidental(kind);
  return {
    incidental: inc,
    eventForm: inc ? '01B' : '01A',
    docForms: inc ? (['02B'] as const) : (['00A', '02A'] as const),
    badge: inc ? '01B, 02B' : '01A, 00A, 02A',
    eventsTab: inc ? 'Form 01B: Fraud Signifikan' : 'Form 01A: Kejadian & Pelaku Fraud',
    docsTab: inc ? '02B' : '00A & 02A',
  };
}

const AMOUNTS_01A = ['kerugian_ljk_riil', 'kerugian_ljk_potensial', 'kerugian_ljk_recovery', 'kerugian_konsumen_riil', 'kerugian_konsumen_potensial', 'kerugian_konsumen_recovery', 'kerugian_lain_riil', 'kerugian_lain_potensial', 'kerugian_lain_recovery'];

/** A new form 01A event, dated today in Jakarta. */
export function newItem01A(now: Date = new Date()): SaftItem {
  const today = todayCompact(now);
  const year = today.slice(0, 4);
  const zero = Object.fromEntries(AMOUNTS_01A.map((k) => [k, 0]));
  return {
    ...zero, kode_komponen: '0101000000', kejadian_menurut_pelaku: 'A', id_kejadian_fraud: `A1${year}000001`, jenis_fraud: '301', aktivitas_terkait: '302', lokasi_fraud: '01', pihak_dirugikan: '001',
    waktu_awal: today, waktu_akhir: today, waktu_diketahui: today, kelemahan_penyebab: '102', tindakan_penanganan: '01', tindakan_perbaikan: '200', pelaku_internal_eksternal: '001',
    jenis_identitas: '001', jenis_kelamin: 'L', status_pelaku: '001', jabatan_saat_terjadi: '001', jabatan_saat_diketahui: '001', status_penanganan: '001',
    deskripsi_fraud: '', ket_kelemahan: '', ket_tindakan: '', ket_perbaikan: '', divisi_unit_kerja: '', nama_pelaku: '', nomor_identitas: '', pengenaan_sanksi: '',
  };
}

/** A new form 01B event, dated today in Jakarta. */
export function newItem01B(now: Date = new Date()): SaftItem {
  const today = todayCompact(now);
  const year = today.slice(0, 4);
  return {
    kode_komponen: '0201000000', kejadian_menurut_pelaku: 'AS', id_kejadian_fraud: `AS1${year}000011`, jenis_fraud: '301', aktivitas_terkait: '303', lokasi_fraud: '04',
    waktu_awal: today, waktu_akhir: today, waktu_diketahui: today, pihak_dirugikan: '001', pelaku_internal_eksternal: '001', jenis_identitas: '001', jenis_kelamin: 'L',
    status_pelaku: '001', jabatan_saat_terjadi: '001', jabatan_saat_diketahui: '001', status_penanganan: '003', jumlah_kerugian_potensial: 0,
    deskripsi_fraud: '', tindak_lanjut: '', nama_pelaku: '', nomor_identitas: '',
  };
}

/** A typed amount; anything that is not a number counts as 0. */
export function amountOf(typed: unknown): number {
  const n = Number(String(typed ?? '').trim());
  return String(typed ?? '').trim() !== '' && Number.isFinite(n) ? n : 0;
}

/** A stored event date as the date input shows it: eight digits become YYYY-MM-DD. */
export const shownDate = (v: unknown): string => {
  const s = String(v ?? '');
  return /^\d{8}$/.test(s) ? `${s.slice(0, 4)}-${s.slice(4, 6)}-${s.slice(6, 8)}` : s;
};
/** An input's date stored as its first eight characters without dashes. */
export const storedDate = (v: string): string => v.replace(/-/g, '').slice(0, 8);

export interface SaftHeader {
  kode_laporan: string;
  periode_data: string;
  sandi_pjk: string;
  kode_sektor: string;
  kode_jenis_usaha: string;
  jenis_penyampaian: string;
  nomor_surat: string;
}

export const newHeader = (bank: string, now: Date = new Date()): SaftHeader => ({ kode_laporan: 'SAFTS', periode_data: todayJakarta(now), sandi_pjk: bank, kode_sektor: '010201', kode_jenis_usaha: '01', jenis_penyampaian: 'R', nomor_surat: '' });

/** The save request: both event families whatever the kind, the id only once there is one. */
export function saveBody(id: string, header: SaftHeader, items01a: readonly SaftItem[], items01b: readonly SaftItem[]): Record<string, unknown> {
  return { ...(id ? { id } : {}), ...header, items_01a: items01a, items_01b: items01b };
}
