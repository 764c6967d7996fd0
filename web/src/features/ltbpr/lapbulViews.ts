// The month's LAPBUL forms the annual report shows as they stand, read-only: what each tab reads,
// which of the rows it shows and in which columns.

export type Rows = Record<string, unknown>[];

export interface LapbulViewDef {
  heading: string;
  form: string;
  columns: readonly string[];
  failure: string;
  /** Rows a page; 50 unless given. */
  pageSize?: number;
  /** A second form the shown rows are chosen against. */
  against?: string;
  /** The rows shown of those read (all unless given). */
  shown?: (rows: Rows, against: Rows) => Rows;
  /** A double click on a row opens the office's details. */
  offices?: boolean;
}

/**
 * A LAPBUL form listing answers a multi-row form with an object when a prefix is given, a
 * single-row form with the bare array; anything else holds no rows.
 */
export function lapbulRows(reply: unknown): Rows {
  if (Array.isArray(reply)) return reply as Rows;
  const rows = reply && typeof reply === 'object' ? (reply as { rows?: unknown }).rows : undefined;
  return Array.isArray(rows) ? (rows as Rows) : [];
}

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v).trim());

/** The office that stands for the whole bank in the monthly report's statements. */
export const headOffice = (rows: Rows) => rows.filter((r) => text(r.sandi_kantor) === '000');

/** The income-statement lines the annual overview repeats, in its order, under its own words. */
export const KEY_FIGURES: ReadonlyArray<[string, string]> = [
  ['4100000000', 'Pendapatan Operasional'],
  ['5100000000', 'Beban Operasional'],
  ['4200000000', 'Pendapatan Non Operasional'],
  ['5200000000', 'Beban Non Operasional'],
  ['3104040300', 'Laba Sebelum Pajak Penghasilan (PPh)'],
  ['5300000000', 'Taksiran PPh'],
  ['3104040400', 'Laba Bersih'],
];

export function keyFigures(rows: Rows): Rows {
  const office = headOffice(rows);
  return KEY_FIGURES.flatMap(([code, label]) => office.filter((r) => text(r.sandi_pos) === code).map((r) => ({ ...r, deskripsi: label })));
}

/** The shareholders who sit on the board: their identity number is a director's or commissioner's NIK. */
export function boardShareholders(owners: Rows, board: Rows): Rows {
  const niks = new Set(board.map((b) => text(b.nik)).filter((n) => n !== ''));
  return owners.filter((o) => niks.has(text(o.no_identitas)));
}

const OWNERS = ['nama', 'alamat', 'jenis', 'no_identitas', 'psp', 'jumlah_nominal', 'persentase_kepemilikan', 'status_perubahan'] as const;
const POSTS = ['sandi_pos', 'deskripsi', 'jumlah'] as const;

export const LAPBUL_VIEWS: Record<string, LapbulViewDef> = {
  ltbpr_a0101: {
    heading: 'Form 01.01 - Data Direksi dan Dewan Komisaris',
    form: 'form002',
    columns: ['nama', 'alamat', 'nik', 'jabatan', 'tanggal_mulai_menjabat', 'tanggal_selesai_menjabat'],
    failure: 'Gagal mengambil data direksi',
  },
  ltbpr_a0102: {
    heading: 'Form 01.02 - Data Pejabat Eksekutif',
    form: 'form003',
    columns: [
      'nama_organ_pelaksana', 'alamat', 'nik', 'jabatan_kepatuhan', 'jabatan_manajemen_resiko', 'jabatan_audit_intern', 'jabatan_apu_dan_ppt',
      'jabatan_lainnya', 'tanggal_mulai_menjabat', 'surat_pengangkatan_no', 'surat_pengangkatan_tanggal', 'surat_penegasan_no', 'surat_penegasan_tanggal',
      'komite_audit', 'komite_pemantauan_resiko', 'komite_p_renum_dan_nominasi', 'komite_manajemen_resiko', 'kode_kantor', 'ket_terkait_organ_pelaksana',
    ],
    failure: 'Gagal mengambil data organ pelaksana',
  },
  ltbpr_a0200: {
    heading: 'Form 02.00 - Kepemilikan',
    form: 'form001',
    columns: OWNERS,
    failure: 'Gagal mengambil data kepemilikan',
  },
  ltbpr_a0302: {
    heading: 'Form 03.02 - Ikhtisar Data Keuangan Penting',
    form: 'form0200',
    columns: ['deskripsi', 'jumlah'],
    failure: 'Gagal mengambil data',
    shown: keyFigures,
  },
  ltbpr_a0303: {
    heading: 'Form 03.03 - Kualitas Aset Produktif dan Rasio Keuangan',
    form: 'form008',
    columns: ['deskripsi', 'nilai_rasio'],
    failure: 'Gagal mengambil data',
  },
  ltbpr_a0505: {
    heading: 'Form 05.05 - Jumlah, Jenis, dan Lokasi Kantor',
    form: 'form004',
    columns: ['sandi_kantor', 'nama_kantor'],
    failure: 'Gagal mengambil data rincian kantor BPR',
    pageSize: 10,
    offices: true,
  },
  ltbpr_a05071: {
    heading: 'Form 05.07.1 - Bidang Tugas dan Komposisi Karyawan',
    form: 'form004',
    columns: ['sandi_kantor', 'nama_kantor', 'jml_kary_tetap_s3', 'jml_kary_tetap_s2', 'jml_kary_tetap_s1', 'jml_kary_tetap_d3', 'jml_kary_tetap_lainnya'],
    failure: 'Gagal mengambil data rincian kantor BPR',
    pageSize: 10,
    offices: true,
  },
  ltbpr_b0100: { heading: 'Form B 01.00 Laporan Posisi Keuangan', form: 'form0100', columns: POSTS, failure: 'Gagal mengambil data', shown: headOffice },
  ltbpr_b0200: { heading: 'Form B 02.00 Laporan Laba Rugi', form: 'form0200', columns: POSTS, failure: 'Gagal mengambil data', shown: headOffice },
  ltbpr_b0300: { heading: 'Form B 03.00 Laporan Rekening Administratif', form: 'form0101', columns: POSTS, failure: 'Gagal mengambil data', shown: headOffice },
  ltbpr_b0400: { heading: 'Form B 04.00 Laporan Perubahan Ekuitas', form: 'form0017', columns: POSTS, failure: 'Gagal mengambil data' },
  ltbpr_b0500: { heading: 'Form B 05.00 Laporan Arus Kas', form: 'form0018', columns: POSTS, failure: 'Gagal mengambil data' },
  ltbpr_e0301: {
    heading: 'Form E03.01 - Kepemilikan Saham Anggota Direksi dan Dewan Komisaris pada BPR',
    form: 'form001',
    against: 'form002',
    columns: OWNERS,
    failure: 'Gagal mengambil data kepemilikan',
    shown: boardShareholders,
  },
};

/** Every non-empty "nama_ultimate_shareholder…" field of Form 00's first row, in field order, numbered from 1. */
export function ultimateShareholders(form00: Rows): { urutan: number; nama: string }[] {
  const first = form00[0];
  if (!first) return [];
  return Object.entries(first)
    .filter(([k, v]) => k.startsWith('nama_ultimate_shareholder') && v !== null && v !== undefined && String(v).trim() !== '')
    .map(([, v], i) => ({ urutan: i + 1, nama: String(v) }));
}
