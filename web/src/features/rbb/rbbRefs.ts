// The regulator's short code lists and the narrative item lists, as the server holds them (same
// codes, labels and order); the two long lists (economic sectors, regencies) come from the server
// once per session instead of living in the page twice.

export interface RefOption {
  value: string;
  label: string;
}

export interface NarrativeSandiMeta {
  sandi: string;
  label: string;
  multi: boolean;
  optional?: boolean;
  section?: string;
}

const list = (rows: readonly (readonly [string, string])[]): RefOption[] => rows.map(([value, label]) => ({ value, label }));

export const JENIS_MODAL = list([
  ['01', 'Modal Inti Utama'],
  ['02', 'Modal inti Tambahan'],
  ['03', 'Modal Pelengkap'],
]);

export const JENIS_RENCANA_TI = list([
  ['01', 'Perubahan aplikasi inti perbankan'],
  ['02', 'Perubahan signifikan terhadap konfigurasi TI/aplikasi inti perbankan'],
  ['03', 'Pemindahan Pusat data'],
  ['04', 'Pemindahan pusat pemulihan bencana'],
  ['05', 'Kerjasama dengan penyedia Jasa Teknologi Informasi'],
  ['06', 'Pengembangan Teknologi Informasi Mendasar Lainnya'],
]);

export const BIDANG_TUGAS_0821 = list([
  ['101', 'Pemasaran'],
  ['102', 'Teknologi Informasi'],
  ['103', 'Audit Internal'],
  ['104', 'Pembukuan'],
  ['105', 'Layanan Nasabah'],
  ['106', 'Kasir'],
  ['199', 'Lainnya'],
]);

export const TARGET_WAKTU = list([
  ['01', 'TW1'],
  ['02', 'TW2'],
  ['03', 'TW3'],
  ['04', 'TW4'],
]);

export const BIDANG_PELATIHAN_0822 = list([
  ['101', 'Sertifikasi Direksi'],
  ['102', 'Sertifikasi Dekom'],
  ['103', 'Perkreditan'],
  ['104', 'Manajemen Risiko'],
  ['105', 'Pelatihan IT'],
  ['106', 'Pembukuan'],
  ['107', 'Manajemen SDM'],
  ['108', 'Sertifikasi ISO'],
  ['109', 'Pelatihan audit'],
  ['199', 'Lainnya'],
  ['201', 'Pelayanan Prima'],
  ['202', 'Problem Solving'],
  ['203', 'Manajemen Waktu'],
  ['204', 'Leadership'],
  ['205', 'Financial Planning'],
  ['299', 'Lainnya'],
]);

export const PIHAK_PELAKSANA_0822 = list([
  ['01', 'Internal BPR'],
  ['02', 'Eksternal BPR'],
  ['03', 'Berkolaborasi Bersama Lembaga Lain'],
]);

export const BIDANG_TUGAS_0823 = list([
  ['101', 'Petugas Kebersihan'],
  ['102', 'Pesuruh'],
  ['103', 'Penagih Utang'],
  ['104', 'Pemasaran'],
  ['105', 'Tenaga pengamanan'],
  ['106', 'Layanan Nasabah'],
  ['107', 'Kasir'],
  ['108', 'Teknisi'],
  ['199', 'Lainnya'],
]);

export const MEKANISME_0900 = list([
  ['1', 'Pelaporan'],
  ['2', 'Persetujuan'],
  ['3', 'Uji Coba Terbatas'],
  ['4', 'Instant Approval'],
]);

export const JENIS_RENCANA_1000 = list([
  ['1', 'Pembukaan'],
  ['2', 'Pemindahan Alamat'],
  ['3', 'Peningkatan Status'],
  ['4', 'Penurunan Status'],
  ['5', 'Penutupan'],
]);

// Not numeric order: the regulator's list keeps each office kind beside its conversions.
export const JARINGAN_KANTOR_1000 = list([
  ['1', 'Kantor Pusat'],
  ['11', 'Kantor Wilayah'],
  ['2', 'Kantor Cabang'],
  ['21', 'Sentra Keuangan Khusus'],
  ['22', 'Kantor Kas'],
  ['23', 'Kantor Cabang Menjadi Sentra Keuangan Khusus'],
  ['24', 'Sentra Keuangan Khusus Menjadi Kantor Cabang'],
  ['25', 'Sentra Keuangan Khusus Menjadi Kantor Kas'],
  ['26', 'Kantor Kas Menjadi Sentra Keuangan Khusus'],
  ['3', 'Kantor Kas menjadi Kantor Cabang'],
  ['4', 'Kantor Cabang menjadi Kantor Kas'],
]);

export const KANTOR_INDUK_1000 = list([
  ['1', 'Kantor Pusat'],
  ['2', 'Kantor Cabang'],
]);

/** The short lists under the keys the server's reference reply uses. */
export const SHORT_REF_LISTS: Record<string, RefOption[]> = {
  jenisModal: JENIS_MODAL,
  jenisRencanaTI: JENIS_RENCANA_TI,
  bidangTugas0821: BIDANG_TUGAS_0821,
  targetWaktu: TARGET_WAKTU,
  bidangPelatihan0822: BIDANG_PELATIHAN_0822,
  pihakPelaksana0822: PIHAK_PELAKSANA_0822,
  bidangTugas0823: BIDANG_TUGAS_0823,
  mekanisme0900: MEKANISME_0900,
  jenisRencana1000: JENIS_RENCANA_1000,
  jaringanKantor1000: JARINGAN_KANTOR_1000,
  kantorInduk1000: KANTOR_INDUK_1000,
};

type N = readonly [sandi: string, label: string, multi: boolean, section: string, optional?: boolean];
const items = (rows: readonly N[]): NarrativeSandiMeta[] =>
  rows.map(([sandi, label, multi, section, optional]) => ({ sandi, label, multi, section, ...(optional ? { optional } : {}) }));

// List order, not code order: 0135 and 0136 come before 0131 and 0133.
export const NARRATIVE_0100 = items([
  ['0111', 'Visi BPR', false, 'Visi & Misi'],
  ['0112', 'Misi BPR', true, 'Visi & Misi'],
  ['0121', 'Rencana dan Langkah Strategi Jangka Pendek', true, 'Rencana & Langkah Strategis'],
  ['0122', 'Rencana dan Langkah Strategi Jangka Menengah', true, 'Rencana & Langkah Strategis'],
  ['0135', 'a. Profil Risiko', false, 'Sasaran Bisnis & Kinerja Utama'],
  ['0136', 'b. Tata Kelola', false, 'Sasaran Bisnis & Kinerja Utama'],
  ['0131', 'c. Permodalan', false, 'Sasaran Bisnis & Kinerja Utama'],
  ['0133', 'd. Rentabilitas', false, 'Sasaran Bisnis & Kinerja Utama'],
  ['0141', 'Target Jangka Pendek', true, 'Target Jangka Pendek & Menengah'],
  ['0142', 'Target Jangka Menengah', true, 'Target Jangka Pendek & Menengah'],
]);

export const NARRATIVE_0200 = items([
  ['0210', 'Analisis Posisi BPR dalam Persaingan Usaha Berdasarkan Aset dan/atau Lokasi', true, 'Posisi & Arah Kebijakan'],
  ['0220', 'Arah Kebijakan BPR', true, 'Posisi & Arah Kebijakan'],
  ['0230', 'Kebijakan Manajemen Risiko dan Tata Kelola BPR', true, 'Manajemen Risiko & Tata Kelola'],
  ['0241', 'Strategi Penghimpunan Dana BPR', true, 'Strategi Penghimpunan & Penyaluran'],
  ['0242', 'Strategi Penyaluran Kredit BPR', true, 'Strategi Penghimpunan & Penyaluran'],
  ['0251', 'Strategi Penyelesaian Permasalahan Strategis BPR', true, 'Penyelesaian Masalah & Kepatuhan'],
  ['0252', 'Strategi Pemenuhan Ketentuan BPR (Opsional)', true, 'Penyelesaian Masalah & Kepatuhan', true],
]);

export const NARRATIVE_0500 = items([
  ['0510', 'Rencana Penghimpunan Dana Pihak Ketiga', true, 'Penghimpunan Dana'],
  ['0520', 'Rencana Penghimpunan Dana Lainnya', true, 'Penghimpunan Dana'],
]);

export const NARRATIVE_REB_0200 = items([
  ['0101', '1) Strategi bisnis dan kebijakan', false, 'A. Pencapaian Rencana Bisnis'],
  ['0102', '2) Realisasi kinerja keuangan (posisi keuangan, laba rugi, rek. administratif, rasio)', true, 'A. Pencapaian Rencana Bisnis'],
  ['0103', '3) Realisasi penghimpunan dana', false, 'A. Pencapaian Rencana Bisnis'],
  ['0104', '4) Realisasi penyaluran dana', false, 'A. Pencapaian Rencana Bisnis'],
  ['0105', '5) Realisasi permodalan', false, 'A. Pencapaian Rencana Bisnis'],
  ['0106', '6) Realisasi pengembangan/pengadaan TI dan pengembangan kualitas SDM', false, 'A. Pencapaian Rencana Bisnis'],
  ['0107', '7) Realisasi pelaksanaan kegiatan usaha baru', false, 'A. Pencapaian Rencana Bisnis'],
  ['0108', '8) Realisasi pengembangan dan/atau perubahan jaringan kantor', false, 'A. Pencapaian Rencana Bisnis'],
  ['0109', '9) Realisasi informasi lainnya', false, 'A. Pencapaian Rencana Bisnis'],
  ['0200', 'Penjelasan mengenai penyebab dan kendala perbedaan rencana dengan realisasi', false, 'B. Penyebab dan Kendala'],
  ['0301', '1) Upaya tindak lanjut yang telah dilakukan', false, 'C. Upaya Tindak Lanjut'],
  ['0302', '2) Upaya tindak lanjut yang akan dilakukan', false, 'C. Upaya Tindak Lanjut'],
  ['0400', 'Hasil analisis/identifikasi serta pendapat Dewan Komisaris atas pengawasan Direksi', false, 'D. Pendapat Dewan Komisaris'],
  ['0501', '1) Langkah pengawasan Dewan Komisaris yang telah ditempuh', false, 'E. Langkah Pengawasan Dewan Komisaris'],
  ['0502', '2) Langkah pengawasan Dewan Komisaris yang akan ditempuh', false, 'E. Langkah Pengawasan Dewan Komisaris'],
]);

export const KODE_RBB = 'RBBPRK27';
export const KODE_REB = 'REBPRK27';
export const isRebCode = (kode: string | null | undefined) => (kode ?? '').trim().toUpperCase() === KODE_REB;

/** The items of a narrative form; empty for a form without items. */
export function getNarrativeSandiList(kodeLaporan: string, formCode: string): NarrativeSandiMeta[] {
  const code = formCode.trim();
  if (isRebCode(kodeLaporan)) return code === '0200' ? NARRATIVE_REB_0200 : [];
  if (code === '0100') return NARRATIVE_0100;
  if (code === '0200') return NARRATIVE_0200;
  if (code === '0500') return NARRATIVE_0500;
  return [];
}

/** The long lists the server hands out; until they arrive those columns have no options. */
export interface LongRefLists {
  sektorEkonomi: RefOption[];
  datiII: RefOption[];
}

// Per form, as the page assigns them. 0810's `target_waktu` takes the quarter list too: the
// server, the workbook and the upload file all treat that cell as a quarter code.
const FORM_COLUMN_LISTS: Record<string, Record<string, RefOption[] | keyof LongRefLists>> = {
  '0610': { sektor_ekonomi: 'sektorEkonomi' },
  '0700': { jenis_modal: JENIS_MODAL },
  '0810': { jenis_rencana: JENIS_RENCANA_TI, target_waktu: TARGET_WAKTU },
  '0821': { bidang_tugas: BIDANG_TUGAS_0821, target_waktu: TARGET_WAKTU },
  '0822': { bidang_tugas: BIDANG_PELATIHAN_0822, target_waktu: TARGET_WAKTU, pihak_pelaksana: PIHAK_PELAKSANA_0822 },
  '0823': { bidang_tugas: BIDANG_TUGAS_0823 },
  '0900': { jenis_mekanisme: MEKANISME_0900, waktu_pelaksanaan: TARGET_WAKTU },
  '1000': {
    jenis_rencana: JENIS_RENCANA_1000,
    jaringan_kantor: JARINGAN_KANTOR_1000,
    waktu_pelaksanaan: TARGET_WAKTU,
    lokasi_kab_kota: 'datiII',
    kantor_induk: KANTOR_INDUK_1000,
  },
};

/** The list a form's column picks from, or null for a free column. */
export function getColOptionsForForm(formCode: string, column: string, long?: LongRefLists | null): RefOption[] | null {
  const entry = FORM_COLUMN_LISTS[formCode.trim()]?.[column.trim().toLowerCase()];
  if (entry === undefined) return null;
  if (typeof entry === 'string') return long?.[entry] ?? [];
  return entry;
}

/** The code of "0102 - Kab. Bekasi" (first " - " after the start); anything else trimmed whole. */
export function stripRefCode(value: unknown): string {
  const text = value == null ? '' : String(value).trim();
  const at = text.indexOf(' - ');
  return at > 0 ? text.slice(0, at).trim() : text;
}

/** "-" for an empty value, "code - label" when listed, else the bare code. */
export function formatRefLabel(options: readonly RefOption[], value: unknown): string {
  const code = stripRefCode(value);
  if (code === '') return '-';
  const hit = options.find((o) => o.value === code);
  return hit ? `${hit.value} - ${hit.label}` : code;
}
