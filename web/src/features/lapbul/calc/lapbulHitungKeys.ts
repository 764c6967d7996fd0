// The calculation keys of a LAPBUL report in the order they run: 29 forms, then the update-data
// pipeline, which works on what the forms before it wrote.

export type HitungCategory = 'keuangan' | 'kredit' | 'dana' | 'lainnya';

export interface HitungKey {
  key: string;
  label: string;
  category: HitungCategory;
  title: string;
}

const K = (key: string, label: string, category: HitungCategory, title: string): HitungKey => ({ key, label, category, title });

// prettier-ignore
export const HITUNG_KEYS: readonly HitungKey[] = [
  K('01',         'Form 01',     'keuangan', 'Laporan Posisi Keuangan'),
  K('011',        'Form 01_1',   'keuangan', 'Rekening Administratif'),
  K('02',         'Form 02',     'keuangan', 'Laporan Laba Rugi'),
  K('03',         'Form 03',     'lainnya',  'Daftar Kas dalam Valuta Asing'),
  K('04',         'Form 04',     'lainnya',  'Daftar Surat Berharga'),
  K('05',         'Form 05',     'dana',     'Daftar Penempatan pada Bank Lain'),
  K('06',         'Form 06',     'kredit',   'Daftar Kredit yang Diberikan'),
  K('061',        'Form 06.1',   'kredit',   'Daftar Agunan'),
  K('07',         'Form 07',     'kredit',   'Daftar Agunan yang Diambil Alih'),
  K('08',         'Form 08',     'lainnya',  'Daftar Aset Tetap, Inventaris & Aset Tak Berwujud'),
  K('09',         'Form 09',     'lainnya',  'Rincian Aset Lainnya'),
  K('09_1',       'Form 09.1',   'lainnya',  'Rincian Aset Lainnya - Lain-lain'),
  K('10',         'Form 10',     'dana',     'Rincian Liabilitas Segera'),
  K('11',         'Form 11',     'dana',     'Daftar Tabungan'),
  K('12',         'Form 12',     'dana',     'Daftar Deposito'),
  K('13',         'Form 13',     'dana',     'Daftar Simpanan dari Bank Lain'),
  K('14',         'Form 14',     'dana',     'Rincian Liabilitas Lainnya'),
  K('14_1',       'Form 14.1',   'dana',     'Liabilitas Lainnya - Lain-lain'),
  K('15',         'Form 15',     'kredit',   'Daftar Aset Produktif Hapus Buku'),
  K('16',         'Form 16',     'lainnya',  'Daftar Penyertaan Modal'),
  K('17',         'Form 17',     'lainnya',  'Daftar Properti Terbengkalai'),
  K('18',         'Form 18',     'lainnya',  'Daftar Aset Keuangan Lainnya'),
  K('19',         'Form 19',     'kredit',   'Daftar Perbedaan Kualitas Aset Produktif'),
  K('0007',       'Form 00.07',  'dana',     'Daftar Pinjaman yang Diterima'),
  K('0008',       'Form 00.08',  'keuangan', 'Rasio Keuangan Triwulanan'),
  K('0015',       'Form 00.15',  'lainnya',  'Rincian Transaksi Risiko TPPU & TPPT'),
  K('0016',       'Form 00.16',  'lainnya',  'Data Pihak Lawan'),
  K('0017',       'Form 00.17',  'keuangan', 'Laporan Perubahan Ekuitas'),
  K('0018',       'Form 00.18',  'keuangan', 'Laporan Arus Kas'),
  K('updateData', 'Update Data', 'lainnya',  'Update Data Internal & Sinkronisasi'),
];

export const CATEGORY_FILTERS: ReadonlyArray<{ id: HitungCategory | 'all'; label: string }> = [
  { id: 'all', label: 'Semua' },
  { id: 'keuangan', label: 'Keuangan' },
  { id: 'kredit', label: 'Kredit' },
  { id: 'dana', label: 'Dana' },
  { id: 'lainnya', label: 'Lainnya' },
];

const BY_KEY = new Map(HITUNG_KEYS.map((k) => [k.key, k]));

export function keyInfo(key: string): HitungKey | undefined {
  return BY_KEY.get(key);
}

export function titleOf(key: string): string {
  return BY_KEY.get(key)?.title ?? 'Tidak Dikenal';
}

export function keysIn(category: HitungCategory | 'all'): HitungKey[] {
  return HITUNG_KEYS.filter((k) => category === 'all' || k.category === category);
}
