// The nine segment screens as data: one design, these differences. Column lists are in display
// order (also the editor's field order and the order imported workbook columns are read in).
import type { SegmentCode } from './slikSegments';

export type SendFlagMode = 'cif' | 'rekening' | null;

export interface SegmentFormDef {
  code: SegmentCode;
  /** Editor title when the form has its delete key, and when it has none. */
  editTitle: string;
  addTitle: string;
  /** Null: no tag (K01). */
  tag: string | null;
  /** The key the editor's title, "Hapus" and the missing-key warning follow. */
  deleteKey: string;
  /** Every key column the delete sends from the selected row. */
  deleteKeys: readonly string[];
  /** Null: no month comparison. */
  compareKeys: readonly string[] | null;
  sendFlagMode: SendFlagMode;
  /** Reload on prefix or period change (else once, on open). */
  reloadOnChange: boolean;
  /** "whenSet": `id` only when non-empty and non-zero; "whole": every form field. */
  idRule: 'whenSet' | 'whole';
  phoneCopy: boolean;
  /** The reply's `message` in the success alert (F01's CIF cascade). */
  replyMessage: boolean;
  importReloads: boolean;
  columns: readonly string[];
  zero: readonly string[];
}

const words = (s: string) => s.trim().split(/\s+/);

const F01_ZERO = words(`baru_perpanjangan nilai_proyek suku_bunga plafon_awal plafon realisasi denda baki_debet
  nilai_dalam_mata_uang_asal tunggakan_pokok tunggakan_bunga jumlah_hari_tunggakan frekuensi_tunggakan frekuensi_restrukturisasi`);

const F01_COLUMNS = words(`flag_detail no_rekening cif nama_nasabah kode_sifat_kredit kode_jenis_kredit kode_akad_pembiayaan
  no_akad_awal tanggal_akad_awal no_akad_akhir tanggal_akad_akhir baru_perpanjangan tanggal_awal_kredit tanggal_mulai
  tanggal_jatuh_tempo kode_kategori_debitur kode_jenis_penggunaan kode_orientasi_penggunaan kode_sektor_ekonomi kode_kab
  nilai_proyek kode_valuta suku_bunga jenis_suku_bunga kredit_program_pemerintah take_over_dari sumber_dana plafon_awal
  plafon realisasi denda baki_debet nilai_dalam_mata_uang_asal kode_kolektibilitas tanggal_macet kode_sebab_macet
  tunggakan_pokok tunggakan_bunga jumlah_hari_tunggakan frekuensi_tunggakan frekuensi_restrukturisasi
  tanggal_restrukturisasi_awal tanggal_restrukturisasi_akhir cara_restrukturisasi kode_kondisi tanggal_kondisi keterangan
  kode_kantor_cabang operasi_data kode_kantor_temp status_kirim no_rekening_cbs`);

const F02_COLUMNS = F01_COLUMNS.filter((c) => c !== 'nama_nasabah' && c !== 'no_rekening_cbs').flatMap((c) => (c === 'cif' ? [c, 'sequence_joint_account'] : [c]));

const K01_AMOUNTS = words(`aset aset_lancar kas piutang_lancar investasi_lancar aset_lancar_lain aset_tidak_lancar
  piutang_tidak_lancar investasi_tidak_lancar aset_tidak_lancar_lain liabilitas liabilitas_jnk_pendek pinjaman_jnk_pendek
  utang_jnk_pendek liabilitas_jnk_pendek_lain liabilitas_jnk_panjang pinjaman_jnk_panjang utang_jnk_panjang
  liablitas_jnk_panjang_lain ekuitas pendapatan_operasional beban_operasional laba_rugi_bruto pendapatan_non_operasional
  beban_lain_lain laba_rugi_sebelum_pajak laba_rugi_tahun_berjalan`);

const base = {
  tag: null,
  compareKeys: null,
  sendFlagMode: null,
  reloadOnChange: false,
  idRule: 'whole',
  phoneCopy: false,
  replyMessage: false,
  importReloads: false,
  zero: [],
} as const;

// prettier-ignore
export const SEGMENT_FORMS: Readonly<Record<SegmentCode, SegmentFormDef>> = {
  D01: { ...base, code: 'D01', editTitle: 'Edit Data Debitur Perorangan', addTitle: 'Tambah Data Debitur Perorangan', tag: 'Form D01',
    deleteKey: 'cif', deleteKeys: ['cif'], compareKeys: ['cif'], sendFlagMode: 'cif', reloadOnChange: true, idRule: 'whenSet', phoneCopy: true, importReloads: true,
    columns: words(`flag_detail cif jenis_identitas nik nama_identitas nama_lengkap kode_status_gelar jenis_kelamin tempat_lahir_ktp
      tanggal_lahir npwp alamat kelurahan kecamatan kode_kab kode_pos no_telepon no_telepon_genggam alamat_email kode_negara
      kode_pekerjaan tempat_bekerja kode_bidang_usaha alamat_tempat_bekerja penghasilan_kotor kode_sumber_penghasilan
      jumlah_tanggungan kode_hubungan_ljk kode_golongan_debitur status_perkawinan_debitur nik_pasangan nama_pasangan
      tanggal_lahir_pasangan perjanjian_pisah_harta melanggar_bmpk melampaui_bmpk nama_gadis_ibu_kandung kode_kantor_cabang
      operasi_data kode_kantor_temp status_kirim`),
    zero: ['penghasilan_kotor', 'jumlah_tanggungan'] },
  D02: { ...base, code: 'D02', editTitle: 'Edit Data Debitur Badan Usaha', addTitle: 'Tambah Data Debitur Badan Usaha', tag: 'Form D02',
    deleteKey: 'cif', deleteKeys: ['cif'], compareKeys: ['cif'], sendFlagMode: 'cif', reloadOnChange: true, idRule: 'whenSet', phoneCopy: true, importReloads: true,
    columns: words(`flag_detail cif no_identitas_badan_usaha nama_badan_usaha kode_jenis_badan_usaha tempat_pendirian
      no_akte_pendirian tanggal_akte_pendirian no_akte_perubahan_terakhir tanggal_akte_perubahan_terakhir no_telepon
      no_telepon_genggam alamat_email alamat kelurahan kecamatan kode_kab kode_pos kode_negara kode_bidang_usaha
      kode_hubungan_ljk melanggar_bmpk melampaui_bmpk go_public kode_golongan_debitur peringkat_debitur lembaga_pemeringkat
      tanggal_pemeringkat nama_group_debitur kode_kantor_cabang operasi_data kode_kantor_temp status_kirim`) },
  F01: { ...base, code: 'F01', editTitle: 'Edit Data Fasilitas Kredit', addTitle: 'Tambah Data Fasilitas Kredit', tag: 'Form F01',
    deleteKey: 'no_rekening', deleteKeys: ['no_rekening'], compareKeys: ['no_rekening'], sendFlagMode: 'rekening', reloadOnChange: true,
    idRule: 'whenSet', replyMessage: true, importReloads: true, columns: F01_COLUMNS, zero: F01_ZERO },
  F02: { ...base, code: 'F02', editTitle: 'Edit Data Surat Berharga', addTitle: 'Tambah Data Surat Berharga', tag: 'Form F02',
    deleteKey: 'no_rekening', deleteKeys: ['no_rekening', 'sequence_joint_account'], columns: F02_COLUMNS, zero: ['sequence_joint_account', ...F01_ZERO] },
  F06: { ...base, code: 'F06', editTitle: 'Edit Data Fasilitas Lainnya', addTitle: 'Tambah Data Fasilitas Lainnya', tag: 'Form F06',
    deleteKey: 'no_rekening', deleteKeys: ['no_rekening'], sendFlagMode: 'rekening',
    columns: words(`flag_detail no_rekening cif kode_jenis_fasilitas sumber_dana tanggal_mulai tanggal_jatuh_tempo suku_bunga
      kode_valuta nominal_kewajiban nilai_dalam_mata_uang_asal kode_kolektibilitas tanggal_macet kode_sebab_macet tunggakan
      jumlah_hari_tunggakan kode_kondisi tanggal_kondisi keterangan kode_kantor_cabang operasi_data kode_kantor_temp status_kirim`),
    zero: ['suku_bunga', 'nominal_kewajiban', 'nilai_dalam_mata_uang_asal', 'tunggakan', 'jumlah_hari_tunggakan'] },
  A01: { ...base, code: 'A01', editTitle: 'Edit Data Agunan', addTitle: 'Tambah Data Agunan', tag: 'Form A01',
    deleteKey: 'kode_register_agunan', deleteKeys: ['kode_register_agunan', 'no_rekening'], compareKeys: ['kode_register_agunan', 'no_rekening'], reloadOnChange: true, importReloads: true,
    columns: words(`flag_detail kode_register_agunan no_rekening cif kode_jenis_fasilitas kode_status_agunan kode_jenis_agunan
      peringkat_agunan kode_lembaga_pemeringkat kode_jenis_pengikatan tanggal_pengikatan nama_pemilik_agunan bukti_kepemilikan
      alamat_agunan kode_kab nilai_agunan nilai_agunan_menurut_ljk tanggal_penilaian_ljk nilai_agunan_penilai_independen
      nama_penilai_independen tanggal_penilaian_independen status_paripasu prosentase_paripasu status_kredit_join diasuransikan
      keterangan kode_kantor_cabang operasi_data kode_kantor_temp status_kirim`),
    zero: ['nilai_agunan', 'nilai_agunan_menurut_ljk', 'nilai_agunan_penilai_independen', 'prosentase_paripasu'] },
  P01: { ...base, code: 'P01', editTitle: 'Edit Data Penjamin', addTitle: 'Tambah Data Penjamin', tag: 'Form P01',
    deleteKey: 'no_rekening', deleteKeys: ['no_identitas_penjamin', 'no_rekening'], compareKeys: ['no_rekening', 'cif'], reloadOnChange: true, importReloads: true,
    columns: words(`flag_detail no_identitas_penjamin no_rekening cif kode_jenis_fasilitas jenis_identitas nama_identitas nama_lengkap
      kode_golongan_penjamin alamat_penjamin prosentase_dijamin keterangan kode_kantor_cabang operasi_data kode_kantor_temp status_kirim`),
    zero: ['prosentase_dijamin'] },
  K01: { ...base, code: 'K01', editTitle: 'Data Keuangan Debitur', addTitle: 'Data Keuangan Debitur',
    deleteKey: 'cif', deleteKeys: ['cif'],
    columns: ['flag_detail', 'cif', 'posisi_laporan', ...K01_AMOUNTS, 'kode_kantor_cabang', 'operasi_data', 'tgl_laporan', 'kode_kantor_temp', 'status_kirim'],
    zero: K01_AMOUNTS },
  M01: { ...base, code: 'M01', editTitle: 'Edit Manajemen Debitur Badan Usaha', addTitle: 'Tambah Manajemen Debitur Badan Usaha', tag: 'Form M01',
    deleteKey: 'cif', deleteKeys: ['no_identitas', 'cif'],
    columns: words(`flag_detail no_identitas cif jenis_identitas nama_pemilik jenis_kelamin alamat kelurahan kecamatan kode_kab
      kode_jabatan pangsa_kepemilikan status_pemilik kode_kantor_cabang operasi_data kode_kantor_temp status_kirim`) },
};

/** FormK01's editor: three groups of amount lists. */
export const K01_GROUPS: ReadonlyArray<{ title: string; parts: ReadonlyArray<{ title?: string; fields: ReadonlyArray<[string, string]> }> }> = [
  {
    title: 'Aset',
    parts: [
      { title: 'Aset Lancar', fields: [['kas', 'Kas'], ['piutang_lancar', 'Piutang Lancar'], ['investasi_lancar', 'Investasi Lancar'], ['aset_lancar_lain', 'Aset Lancar Lain']] },
      { title: 'Aset Tidak Lancar', fields: [['piutang_tidak_lancar', 'Piutang Tidak Lancar'], ['investasi_tidak_lancar', 'Investasi Tidak Lancar'], ['aset_tidak_lancar_lain', 'Aset Tidak Lancar Lain']] },
    ],
  },
  {
    title: 'Liabilitas',
    parts: [
      { title: 'Jangka Pendek', fields: [['pinjaman_jnk_pendek', 'Pinjaman Jangka Pendek'], ['utang_jnk_pendek', 'Utang Jangka Pendek'], ['liabilitas_jnk_pendek_lain', 'Liabilitas Pendek Lain']] },
      { title: 'Jangka Panjang', fields: [['pinjaman_jnk_panjang', 'Pinjaman Jangka Panjang'], ['utang_jnk_panjang', 'Utang Jangka Panjang'], ['liablitas_jnk_panjang_lain', 'Liabilitas Panjang Lain']] },
    ],
  },
  {
    title: 'Laba Rugi',
    parts: [
      {
        fields: [['pendapatan_operasional', 'Pendapatan Operasional'], ['beban_operasional', 'Beban Operasional'], ['pendapatan_non_operasional', 'Pendapatan Non Operasional'], ['beban_lain_lain', 'Beban Lain-lain']],
      },
    ],
  },
];

const CAPITALS = new Set(['cif', 'nik', 'ktp', 'npwp', 'ljk', 'bmpk', 'cbs']);
const LABEL_EXCEPTIONS: Record<string, string> = {
  baru_perpanjangan: 'Baru / Perpanjangan',
  nilai_dalam_mata_uang_asal: 'Nilai Dalam Valuta Asal',
};

/** "Tempat Lahir KTP" from tempat_lahir_ktp. */
export function fieldLabel(column: string): string {
  if (LABEL_EXCEPTIONS[column]) return LABEL_EXCEPTIONS[column];
  return column
    .split('_')
    .filter(Boolean)
    .map((w) => (CAPITALS.has(w.toLowerCase()) ? w.toUpperCase() : w.charAt(0).toUpperCase() + w.slice(1)))
    .join(' ');
}

export type FormValues = Record<string, unknown>;

export function initialForm(def: SegmentFormDef): FormValues {
  const f: FormValues = {};
  for (const c of def.columns) f[c] = '';
  f.flag_detail = 'D';
  f.status_kirim = 1;
  for (const c of def.zero) f[c] = 0;
  return f;
}

const blank = (v: unknown) => v === undefined || v === null || String(v) === '';

/** The editor's form when a row is opened: initial values overlaid with the row, the phone copied. */
export function formFromRow(def: SegmentFormDef, row: FormValues): FormValues {
  const f = { ...initialForm(def), ...row };
  if (def.phoneCopy && blank(f.no_telepon) && !blank(f.no_telepon_genggam)) f.no_telepon = f.no_telepon_genggam;
  return f;
}

/** The save body before the client's shaping: `id` by the screen's rule. */
export function saveBody(def: SegmentFormDef, prefixTable: string, form: FormValues): FormValues {
  const f = { ...form };
  if (def.phoneCopy && blank(f.no_telepon) && !blank(f.no_telepon_genggam)) f.no_telepon = f.no_telepon_genggam;
  if (def.idRule === 'whenSet') {
    const id = f.id;
    delete f.id;
    if (!blank(id) && Number(id) !== 0) return { prefixTable, id, ...f };
  }
  return { prefixTable, ...f };
}

/** The delete body: every key column of the selected row. */
export function deleteBody(def: SegmentFormDef, prefixTable: string, form: FormValues): FormValues {
  const body: FormValues = {};
  for (const k of def.deleteKeys) body[k] = form[k] ?? '';
  return { prefixTable, body };
}

export { comparisonPrefix, previousPeriode, rowByPosition, updateChoices } from '@/lib/reportForms';

/** The import's closing alert. */
export { importOutcome } from '@/lib/import/sheetImport';

/** The cascade's keys from the selected rows: trimmed, empty and repeated ones dropped. */
export function selectedKeys(rows: ReadonlyArray<Record<string, unknown>>, mode: 'cif' | 'rekening'): string[] {
  const key = mode === 'cif' ? 'cif' : 'no_rekening';
  const seen = new Set<string>();
  const out: string[] = [];
  for (const r of rows) {
    const v = String(r[key] ?? '').trim();
    if (v && !seen.has(v)) {
      seen.add(v);
      out.push(v);
    }
  }
  return out;
}
