// The month's LAPBUL forms the annual report's first tabs show as they stand, read-only.

export interface LapbulViewDef {
  heading: string;
  form: string;
  columns: readonly string[];
  failure: string;
}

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
    columns: ['nama', 'alamat', 'jenis', 'no_identitas', 'psp', 'jumlah_nominal', 'persentase_kepemilikan', 'status_perubahan'],
    failure: 'Gagal mengambil data kepemilikan',
  },
};

/** Every non-empty "nama_ultimate_shareholder…" field of Form 00's first row, in field order, numbered from 1. */
export function ultimateShareholders(form00: readonly Record<string, unknown>[]): { urutan: number; nama: string }[] {
  const first = form00[0];
  if (!first) return [];
  return Object.entries(first)
    .filter(([k, v]) => k.startsWith('nama_ultimate_shareholder') && v !== null && v !== undefined && String(v).trim() !== '')
    .map(([, v], i) => ({ urutan: i + 1, nama: String(v) }));
}
