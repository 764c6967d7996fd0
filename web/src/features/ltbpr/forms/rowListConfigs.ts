// The annual report's row-list forms as data: titles, default component code, entry fields with
// their widgets, how the list shows each field, and whether a row may be deleted; with the
// rules that need no screen (the form a row is edited as, the body a save posts, the list's cells).
import { formatCurrency } from '@/components/formatCurrency';
import type { LtbprSelection } from '../ltbprLogic';

export interface PickOption {
  value: string;
  label: string;
}

export type PickList = readonly PickOption[];

/** [area] text area, [number] number field, [date] eight-digit date field, [text] plain field, [amount] rupiah, [list] pick list. */
export type RowWidget = 'text' | 'area' | 'number' | 'date' | 'amount' | 'list';

export type RowValues = Record<string, unknown>;

export interface RowField {
  name: string;
  label: string;
  widget: RowWidget;
  list?: PickList;
  /** The list's heading when it differs from the field's label. */
  column?: string;
  /** The list shows the stored code, not its label. */
  code?: boolean;
  /** Only the last row of the list shows it (a footer note). */
  lastOnly?: boolean;
  disabledWhen?: (form: RowValues) => boolean;
}

export interface RowListConfig {
  tab: string;
  title: string;
  entryTitle: string;
  listTitle: string;
  kodeKomponen: string;
  fields: readonly RowField[];
  canDelete: boolean;
}

export const DEFAULT_FLAG_DETAIL = 'D01';

const pick = (entries: ReadonlyArray<readonly [string, string]>): PickList => entries.map(([value, label]) => ({ value, label }));

export const PICK_LISTS = {
  A: pick([['01', 'Penghimpunan Dana'], ['02', 'Penyaluran Dana'], ['03', 'Layanan Lainnya']]),
  B: pick([
    ['01', 'Produk dasar'],
    ['02', 'Produk dasar lainnya'],
    ['03', 'Produk lanjutan berbasis TI'],
    ['04', 'Produk lanjutan berkaitan dengan penyelenggaraan kegiatan/lembaga keuangan nonbank'],
    ['05', 'Produk lanjutan memerlukan izin/persetujuan otoritas lain'],
    ['06', 'Kegiatan Laku Pandai'],
  ]),
  C: pick([['1', 'Bank'], ['2', 'Lembaga Lain']]),
  D: pick([['01', 'Internal BPR'], ['02', 'Eksternal BPR'], ['03', 'Berkolaborasi dengan Lembaga Lain']]),
  E: pick([['01', 'Seluruh Pegawai'], ['02', 'Direksi dan/atau Dewan Komisaris'], ['03', 'Pejabat Eksekutif']]),
  F: pick([['1', 'Sangat Baik'], ['2', 'Baik'], ['3', 'Cukup Baik'], ['4', 'Kurang Baik'], ['5', 'Tidak Baik']]),
  G: pick([['01', 'Komite Audit'], ['02', 'Komite Pemantau Risiko'], ['03', 'Komite Remunerasi dan Nominasi'], ['04', 'Komite Manajemen Risiko'], ['05', 'Komite Lainnya']]),
  H: pick([['00', 'Tidak Menjabat'], ['01', 'Menjabat Ketua'], ['02', 'Menjabat Anggota']]),
  I: pick([['1', 'Ya'], ['2', 'Tidak']]),
  J: pick([['01', 'CSR (01)'], ['02', 'Politik (02)']]),
} as const;

type FieldSpec = [name: string, label: string, widget?: RowWidget, extra?: Partial<RowField>];

const fields = (specs: readonly FieldSpec[]): RowField[] => specs.map(([name, label, widget = 'text', extra]) => ({ name, label, widget, ...extra }));
const listed = (list: PickList, extra: Partial<RowField> = {}): Partial<RowField> => ({ list, ...extra });

const TINDAK_LANJUT: FieldSpec = ['keterangan', 'Footer 1 (Tindak Lanjut)', 'area'];
const PENJELASAN_LANJUT: FieldSpec = ['keterangan', 'Footer 1 (Penjelasan Lebih Lanjut)', 'area'];
const committee = (name: string, label: string): FieldSpec => [name, label, 'list', listed(PICK_LISTS.H, { code: true })];

type Titles = readonly [title: string, entryTitle: string, listTitle: string];

/** One form as a line of the table below; its rows may be deleted unless `canDelete` says otherwise. */
const form = (tab: string, [title, entryTitle, listTitle]: Titles, kodeKomponen: string, specs: readonly FieldSpec[], canDelete = true): RowListConfig => ({
  tab,
  title,
  entryTitle,
  listTitle,
  kodeKomponen,
  canDelete,
  fields: fields(specs),
});

// The directors' and the commissioners' duty forms differ only in whose duties they hold, and
// neither lets a row be deleted.
const boardDuties = (tab: string, no: string, member: string, entryTitle: string, kodeKomponen: string) =>
  form(
    tab,
    [`Form ${no} - Pelaksanaan Tugas dan Tanggung Jawab Anggota ${member}`, entryTitle, `Daftar Pelaksanaan Tugas dan Tanggung Jawab Anggota ${member}`],
    kodeKomponen,
    [['nik', 'NIK'], ['tugas', 'Tugas dan Tanggung Jawab', 'area'], TINDAK_LANJUT],
    false,
  );

// The financial and the family ties of the board and the shareholders: one question per group.
const boardTies = (tab: string, no: string, kind: 'Keuangan' | 'Keluarga', kodeKomponen: string) => {
  const name = `hub_${kind.toLowerCase()}`;
  return form(
    tab,
    [`Form ${no} - Hubungan ${kind} Anggota Direksi, Anggota Dewan Komisaris, dan Pemegang Saham pada BPR`, `Tambah Data Hubungan ${kind}`, `Daftar Hubungan ${kind}`],
    kodeKomponen,
    [
      ['nik', 'NIK'],
      [`${name}1`, `Hubungan ${kind} [I. Anggota Direksi]`, 'area'],
      [`${name}2`, `Hubungan ${kind} [II. Anggota Dewan Komisaris]`, 'area'],
      [`${name}3`, `Hubungan ${kind} [III. Pemegang Saham]`, 'area'],
      PENJELASAN_LANJUT,
    ],
  );
};

const E0302_TITLE = 'Form E03.02 - Kepemilikan Saham Anggota Direksi, Anggota Dewan Komisaris, dan Pemegang Saham pada Kelompok Usaha BPR';
const E0303_TITLE = 'Form E03.03 - Kepemilikan Saham Anggota Direksi dan Anggota Dewan Komisaris pada Perusahaan Lain';

const CONFIGS: RowListConfig[] = [
  form('ltbpr_a0502', ['Form A05.02 - Bidang Usaha', 'Tambah Data Bidang Usaha', 'Daftar Bidang Usaha'], '05001', [
    ['kategori_kegiatan_usaha', 'Kategori Kegiatan Usaha', 'list', listed(PICK_LISTS.A)],
    ['jenis_produk', 'Jenis Produk', 'list', listed(PICK_LISTS.B)],
    ['nama_produk', 'Nama Produk'],
    ['uraian', 'Uraian', 'area'],
    ['keterangan', 'Keterangan (khusus row terakhir)', 'area', { column: 'Keterangan', lastOnly: true }],
  ]),
  form('ltbpr_a0506', ['Form 05.06 - Kerja Sama BPR dengan Bank/Lembaga Lain', 'Tambah Data Kerja Sama', 'Daftar Kerja Sama'], '05002', [
    ['referensi_lembaga', 'Referensi Lembaga', 'list', listed(PICK_LISTS.C)],
    ['nama_lembaga', 'Nama Bank/Lembaga Lain'],
    // Only a bank has a bank code.
    ['sandi_bank', 'Sandi Bank', 'text', { disabledWhen: (f) => String(f.referensi_lembaga ?? '') === '2' }],
    ['npwp', 'NPWP'],
    ['jenis_kerja_sama', 'Jenis Kerja Sama'],
    ['uraian_kerja_sama', 'Uraian Kerja Sama', 'area'],
    ['tanggal_mulai', 'Tanggal Mulai Kerja Sama (YYYYMMDD)', 'text', { column: 'Tanggal Mulai Kerja Sama' }],
    ['keterangan', 'Keterangan (footer)', 'area', { column: 'Keterangan' }],
  ]),
  form('ltbpr_a05072', ['Form 05.07.2 - Kegiatan Pengembangan Karyawan', 'Tambah Data Kegiatan Pengembangan', 'Daftar Kegiatan Pengembangan'], '05026', [
    ['kegiatan_pengembangan', 'Kegiatan Pengembangan', 'area'],
    ['tanggal_pelaksanaan', 'Tanggal Pelaksanaan (YYYYMMDD)', 'text', { column: 'Tanggal Pelaksanaan' }],
    ['pihak_pelaksana', 'Pihak Pelaksana', 'list', listed(PICK_LISTS.D)],
    ['kategori_peserta', 'Kategori Peserta', 'list', listed(PICK_LISTS.E)],
    ['jml_peserta', 'Jumlah Peserta', 'number'],
    ['uraian_kegiatan', 'Uraian Kegiatan', 'area'],
    ['keterangan', 'Keterangan (footer)', 'area', { column: 'Keterangan' }],
  ]),
  form('ltbpr_e0100', ['Form E01.00 - Penjelasan Umum Penerapan Tata Kelola', 'Penjelasan Umum Tata Kelola', 'Daftar Penjelasan Umum'], '0100000000', [
    ['alamat', 'Alamat'],
    ['telepon', 'Nomor Telepon'],
    ['penjelasan_umum', 'Penjelasan Umum', 'area'],
    ['peringkat', 'Peringkat Komposit Hasil Penilaian Sendiri (Self Assessment) Tata Kelola', 'list', listed(PICK_LISTS.F, { column: 'Peringkat Komposit' })],
    ['penjelasan', 'Penjelasan Peringkat Komposit', 'area', { column: 'Penjelasan Peringkat' }],
  ]),
  // The directors' entry heading keeps the double space it has always shown.
  boardDuties('ltbpr_e0201', 'E02.01', 'Direksi', 'Pelaksanaan Tugas dan Tanggung Jawab  Anggota Direksi', '011000000000'),
  boardDuties('ltbpr_e0202', 'E02.02', 'Komisaris', 'Pelaksanaan Tugas dan Tanggung Jawab Anggota Komisaris', '012010000000'),
  form(
    'ltbpr_e0203',
    [
      'Form E02.03 - Tugas, Tanggung Jawab, Program Kerja dan Realisasi Program Kerja Komite',
      'Tugas, Tanggung Jawab, Program Kerja dan Realisasi Komite',
      'Daftar Tugas, Tanggung Jawab, Program Kerja dan Realisasi Komite',
    ],
    '013301000000',
    [
      ['komite', 'Komite', 'list', listed(PICK_LISTS.G)],
      ['tugas', 'Tugas dan Tanggung Jawab', 'area'],
      ['program', 'Program', 'area'],
      ['realisasi', 'Realisasi', 'area'],
      ['jumlah', 'Jumlah Rapat', 'number'],
      TINDAK_LANJUT,
    ],
  ),
  form(
    'ltbpr_e0204',
    [
      'Form E02.04 - Struktur, Keanggotaan, Keahlian, dan Independensi Anggota Komite',
      'Struktur, Keanggotaan, Keahlian, dan Independensi Anggota Komite',
      'Daftar Struktur, Keanggotaan, Keahlian, dan Independensi Anggota Komite',
    ],
    '013201000000',
    [
      ['nama', 'Nama Anggota Komite'],
      ['nik', 'NIK'],
      ['keahlian', 'Keahlian', 'area'],
      committee('komite_audit', 'Komite Audit'),
      committee('komite_pemantau_risiko', 'Komite Pemantau Risiko'),
      committee('komite_remunerasi', 'Komite Remunerasi dan Nominasi'),
      committee('komite_manrisk', 'Komite Manajemen Risiko'),
      committee('komite_lainnya', 'Komite Lainnya'),
      ['pihak_independent', 'Pihak Independen', 'list', listed(PICK_LISTS.I, { code: true })],
      TINDAK_LANJUT,
    ],
    false,
  ),
  form('ltbpr_e0302', [E0302_TITLE, E0302_TITLE, 'Daftar Kepemilikan Saham'], '042010000000', [
    ['nik', 'NIK'],
    ['nama_kelompok_usaha', 'Nama Kelompok Usaha BPR'],
    ['perc_kepemilikan', 'Persentase Kepemilikan (%)', 'number'],
    ['perc_kepemilikan_sebelum', 'Persentase Kepemilikan (%) Tahun Sebelumnya', 'number'],
    PENJELASAN_LANJUT,
  ]),
  form('ltbpr_e0303', [E0303_TITLE, E0303_TITLE, 'Daftar Kepemilikan Saham Perusahaan Lain'], '022010000000', [
    ['nik', 'NIK'],
    ['nama', 'Nama'],
    ['sandi_bank_lain', 'Sandi Bank Lain'],
    ['nama_lambaga', 'Nama Bank/Perusahaan Lain'],
    ['perc_kepemilikan', 'Persentase Kepemilikan (%)', 'number'],
    PENJELASAN_LANJUT,
  ]),
  boardTies('ltbpr_e0401', 'E04.01', 'Keuangan', '031010000000'),
  boardTies('ltbpr_e0402', 'E04.02', 'Keluarga', '032010000000'),
  form('ltbpr_e0701', ['Form E07.01 - Pelaksanaan Rapat dalam 1 (satu) Tahun', 'Tambah Data Rapat', 'Daftar Rapat'], '081010000000', [
    ['tgl_rapat', 'Tanggal Rapat', 'date'],
    ['jml_peserta', 'Jumlah Peserta', 'number'],
    ['topik', 'Topik/Materi Pembahasan', 'area'],
    ['keterangan', 'Keterangan', 'area'],
  ]),
  form('ltbpr_e0702', ['Form E07.02 - Kehadiran Anggota Dewan Komisaris', 'Tambah Data Kehadiran', 'Daftar Kehadiran'], '082010000000', [
    ['nik', 'NIK'],
    ['nama', 'Nama Anggota'],
    ['kehadiran_offline', 'Frekuensi Kehadiran Fisik', 'number', { column: 'Fisik' }],
    ['kehadiran_online', 'Frekuensi Kehadiran Telekonferensi', 'number', { column: 'Telekonferensi' }],
    ['perc_kehadiran', 'Tingkat Kehadiran (%)'],
    ['keterangan', 'Keterangan', 'area'],
  ]),
  form('ltbpr_e1000', ['Form E10.00 - Transaksi yang Mengandung Benturan Kepentingan', 'Tambah Data Benturan Kepentingan', 'Daftar Benturan Kepentingan'], '110100000000', [
    ['nama_benturan', 'Nama Pihak yang Memiliki Benturan', 'text', { column: 'Nama Pihak Benturan' }],
    ['jabatan_benturan', 'Jabatan Pihak yang Memiliki Benturan', 'text', { column: 'Jabatan Pihak Benturan' }],
    ['nik_benturan', 'NIK Pihak yang Memiliki Benturan', 'text', { column: 'NIK Pihak Benturan' }],
    ['nama_keputusan', 'Nama Pengambil Keputusan'],
    ['jabatan_keputusan', 'Jabatan Pengambil Keputusan'],
    ['nik_keputusan', 'NIK Pengambil Keputusan'],
    ['jenis_transaksi', 'Jenis Transaksi'],
    ['nilai_transaksi', 'Nilai Transaksi (Jutaan Rupiah)', 'amount'],
    ['keterangan', 'Keterangan', 'area'],
  ]),
  form('ltbpr_e1100', ['Form E11.00 - Pemberian Dana untuk Kegiatan Sosial dan Kegiatan Politik', 'Tambah Data Pemberian Dana', 'Daftar Pemberian Dana'], '120100000000', [
    ['tanggal_pelaksanaan', 'Tanggal Pelaksanaan (YYYYMMDD)', 'date', { column: 'Tanggal Pelaksanaan' }],
    ['jenis_kegiatan', 'Jenis Kegiatan', 'list', listed(PICK_LISTS.J, { code: true })],
    ['penjelasan_kegiatan', 'Penjelasan Kegiatan', 'area'],
    ['penerima_dana', 'Penerima Dana'],
    ['jumlah', 'Jumlah (Rp)', 'amount'],
    ['keterangan', 'Keterangan Tambahan', 'area'],
  ]),
];

export const ROW_LIST_CONFIGS: Readonly<Record<string, RowListConfig>> = Object.fromEntries(CONFIGS.map((c) => [c.tab, c]));

/** "ltbpr_a05072" is edited through the path segment "forma05072". */
export const formOfTab = (tab: string) => `form${tab.replace(/^ltbpr_/i, '').toLowerCase()}`;

/** The form's code as its messages name it ("E0201"). */
export const codeOfTab = (tab: string) => tab.replace(/^ltbpr_/i, '').toUpperCase();

const isBlank = (v: unknown) => v === null || v === undefined || (typeof v === 'string' && v.trim() === '');
const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** A new row: no id, the form's defaults, every field empty. */
export function emptyRow(c: RowListConfig): RowValues {
  const row: RowValues = { id: '', flag_detail: DEFAULT_FLAG_DETAIL, kode_komponen: c.kodeKomponen };
  for (const f of c.fields) row[f.name] = '';
  return row;
}

/** A stored row as the form edits it: its own codes, the defaults only where it has none. */
export function openedRow(c: RowListConfig, stored: RowValues): RowValues {
  const row = emptyRow(c);
  row.id = isBlank(stored.id) ? '' : stored.id;
  if (!isBlank(stored.flag_detail)) row.flag_detail = stored.flag_detail;
  if (!isBlank(stored.kode_komponen)) row.kode_komponen = stored.kode_komponen;
  for (const f of c.fields) row[f.name] = stored[f.name] ?? '';
  return row;
}

/** A row is being edited once it carries a stored id. */
export const isChosen = (form: RowValues) => !isBlank(form.id) && String(form.id) !== '0';

/** A number field's typed text goes as a number; an empty field as "" (the server stores 0). */
function numberValue(v: unknown): unknown {
  if (typeof v === 'number') return Number.isFinite(v) ? v : '';
  const t = text(v).trim().replace(',', '.');
  if (t === '') return '';
  const n = Number(t);
  return Number.isFinite(n) ? n : '';
}

/** What "Simpan"/"Update" posts: the report's prefix, the form with its id, the period's last day and the kind. */
export function saveBody(c: RowListConfig, form: RowValues, report: Pick<LtbprSelection, 'prefixTable' | 'periode' | 'jenisPelaporan'>): RowValues {
  const body: RowValues = {
    prefixTable: report.prefixTable,
    id: isChosen(form) ? form.id : '',
    flag_detail: isBlank(form.flag_detail) ? DEFAULT_FLAG_DETAIL : form.flag_detail,
    kode_komponen: isBlank(form.kode_komponen) ? c.kodeKomponen : form.kode_komponen,
  };
  for (const f of c.fields) {
    const v = form[f.name];
    body[f.name] = f.widget === 'number' || f.widget === 'amount' ? numberValue(v) : v ?? '';
  }
  body.periode = `${report.periode}31`;
  body.jenis = report.jenisPelaporan;
  return body;
}

/** The label of a picked code; the code itself when the list has no such entry. */
export function optionLabel(list: PickList | undefined, code: unknown): string {
  const v = text(code);
  return list?.find((o) => o.value === v)?.label ?? v;
}

export interface ListColumn {
  key: string;
  label: string;
}

export function listColumns(c: RowListConfig): ListColumn[] {
  return [
    { key: 'flag_detail', label: 'Flag Detail' },
    { key: 'kode_komponen', label: 'Kode Komponen' },
    ...c.fields.map((f) => ({ key: f.name, label: f.column ?? f.label })),
  ];
}

/** What the list shows in a field's cell of one row. */
export function cellText(f: RowField, row: RowValues, isLast: boolean): string {
  if (f.lastOnly && !isLast) return '';
  const v = row[f.name];
  if (f.list && !f.code) return isBlank(v) ? '' : optionLabel(f.list, v);
  if (f.widget === 'amount') return formatCurrency(v);
  return text(v);
}
