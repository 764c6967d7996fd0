// The forms of a LAPBUL report as its tabs show them, in the order of the report's working
// tables (the same order the text export and the review workbook walk).

export interface LapbulForm {
  /** The dynamic endpoints' code, e.g. "form0600". */
  code: string;
  /** The master table without report prefix, e.g. "lbi_2018_06". */
  table: string;
  /** The tab's short name, e.g. "0600" or "00_13". */
  short: string;
  /** A document form: its rows hold the path of an uploaded PDF. */
  attachment: boolean;
  /** The form keeps one replaceable row (a new upload replaces it). */
  single: boolean;
  /** The form's name, e.g. "Daftar Agunan". */
  name: string;
}

// code       master table       short    name                                                 attachment single
// prettier-ignore
const CATALOGUE: ReadonlyArray<[string, string, string, string, boolean, boolean]> = [
  ['form00',   'lbi_2018_00',    '00',    'Data Pokok BPR',                                    false, true],
  ['form001',  'lbi_2018_00_1',  '00_1',  'Data Kepemilikan',                                  false, false],
  ['form002',  'lbi_2018_00_2',  '00_2',  'Direksi dan Dewan Komisaris',                       false, false],
  ['form003',  'lbi_2018_00_3',  '00_3',  'Organ Pelaksana',                                   false, false],
  ['form004',  'lbi_2018_00_4',  '00_4',  'Data Kantor',                                       false, false],
  ['form005',  'lbi_2018_00_5',  '00_5',  'Pihak Terkait',                                     false, false],
  ['form006',  'lbi_2018_00_6',  '00_6',  'Modal Ekuitas',                                     false, false],
  ['form007',  'lbi_2018_00_7',  '00_7',  'Daftar Pinjaman yang Diterima',                     false, false],
  ['form008',  'lbi_2018_00_8',  '00_8',  'Rasio Keuangan Triwulanan',                         false, false],
  ['form009',  'lbi_2018_00_9',  '00_9',  'Direksi dan Dewan Komisaris yang Berhenti',         false, false],
  ['form0010', 'lbi_2018_00_10', '00_10', 'Organ Pelaksana yang Berhenti',                     false, false],
  ['form0011', 'lbi_2018_00_11', '00_11', 'Kantor Kas',                                        false, false],
  ['form0012', 'lbi_2018_00_12', '00_12', 'Kantor Kas yang Ditutup',                           false, false],
  ['form0013', 'lbi_2018_00_13', '00_13', 'Dokumen Pendukung',                                 true,  false],
  ['form0015', 'lbi_2018_00_15', '00_15', 'Rincian Transaksi Risiko TPPU & TPPT',              false, false],
  ['form0016', 'lbi_2018_00_16', '00_16', 'Data Pihak Lawan',                                  false, false],
  ['form0017', 'lbi_2018_00_17', '00_17', 'Laporan Perubahan Ekuitas',                         false, false],
  ['form0018', 'lbi_2018_00_18', '00_18', 'Laporan Arus Kas',                                  false, false],
  ['form0019', 'lbi_2018_00_19', '00_19', 'Struktur Organisasi',                               true,  true],
  ['form0020', 'lbi_2018_00_20', '00_20', 'Struktur Kelompok Usaha',                           true,  true],
  ['form0021', 'lbi_2018_00_21', '00_21', 'Penilaian Risiko TPPU & TPPT',                      true,  true],
  ['form0100', 'lbi_2018_01',    '0100',  'Laporan Posisi Keuangan',                           false, false],
  ['form0101', 'lbi_2018_01_1',  '0101',  'Rekening Administratif',                            false, false],
  ['form0200', 'lbi_2018_02',    '0200',  'Laporan Laba Rugi',                                 false, false],
  ['form0300', 'lbi_2018_03',    '0300',  'Daftar Kas dalam Valuta Asing',                     false, false],
  ['form0400', 'lbi_2018_04',    '0400',  'Daftar Surat Berharga',                             false, false],
  ['form0500', 'lbi_2018_05',    '0500',  'Daftar Penempatan pada Bank Lain',                  false, false],
  ['form0600', 'lbi_2018_06',    '0600',  'Daftar Kredit yang Diberikan',                      false, false],
  ['form0601', 'lbi_2018_06_1',  '0601',  'Daftar Agunan',                                     false, false],
  ['form0602', 'lbi_2018_06_2',  '0602',  'Daftar Kredit Sindikasi',                           false, false],
  ['form0700', 'lbi_2018_07',    '0700',  'Daftar Agunan yang Diambil Alih',                   false, false],
  ['form0800', 'lbi_2018_08',    '0800',  'Daftar Aset Tetap, Inventaris & Aset Tak Berwujud', false, false],
  ['form0900', 'lbi_2018_09',    '0900',  'Rincian Aset Lainnya',                              false, false],
  ['form0901', 'lbi_2018_09_1',  '0901',  'Rincian Aset Lainnya - Lain-lain',                  false, false],
  ['form1000', 'lbi_2018_10',    '1000',  'Rincian Liabilitas Segera',                         false, false],
  ['form1100', 'lbi_2018_11',    '1100',  'Daftar Tabungan',                                   false, false],
  ['form1200', 'lbi_2018_12',    '1200',  'Daftar Deposito',                                   false, false],
  ['form1300', 'lbi_2018_13',    '1300',  'Daftar Simpanan dari Bank Lain',                    false, false],
  ['form1400', 'lbi_2018_14',    '1400',  'Rincian Liabilitas Lainnya',                        false, false],
  ['form1401', 'lbi_2018_14_1',  '1401',  'Liabilitas Lainnya - Lain-lain',                    false, false],
  ['form1500', 'lbi_2018_15',    '1500',  'Daftar Aset Produktif Hapus Buku',                  false, false],
  ['form1600', 'lbi_2018_16',    '1600',  'Daftar Penyertaan Modal',                           false, false],
  ['form1700', 'lbi_2018_17',    '1700',  'Daftar Properti Terbengkalai',                      false, false],
  ['form1800', 'lbi_2018_18',    '1800',  'Daftar Aset Keuangan Lainnya',                      false, false],
  ['form1900', 'lbi_2018_19',    '1900',  'Daftar Perbedaan Kualitas Aset Produktif',          false, false],
];

export const LAPBUL_FORMS: readonly LapbulForm[] = CATALOGUE.map(([code, table, short, name, attachment, single]) => ({
  code,
  table,
  short,
  name,
  attachment,
  single,
}));

// The one way the page names a form, in the tabs, the calculation dialog and its log alike.
export const formDisplayCode = (form: LapbulForm): string => form.short;
export const codeAndName = (code: string, name: string): string => `${code} — ${name}`;
export const formLabel = (form: LapbulForm): string => codeAndName(formDisplayCode(form), form.name);

export function formOfTable(table: string): LapbulForm | undefined {
  return LAPBUL_FORMS.find((f) => f.table === table);
}

export function findForm(code: string): LapbulForm | undefined {
  const c = code.toLowerCase();
  return LAPBUL_FORMS.find((f) => f.code === c);
}
