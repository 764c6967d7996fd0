// The rules of the text import: which files are SLIK upload files, which segment a file is, and
// how its lines become rows of the segment's working table.
import { lineToRow as fieldsToRow, type FileMapping } from '@/lib/import/txtImport';

/**
 * The working-table columns that the fields of a data line fill, in field order: the layout the
 * text export writes (one column a field), so that an exported file reads back into the columns
 * it came from. D01 and M01 end with `status_kirim`, one column past the file's fields: it stays
 * NULL, which the export sends.
 */
// prettier-ignore
const COLUMNS: Record<string, string> = {
  A01: 'flag_detail kode_register_agunan no_rekening cif kode_jenis_fasilitas kode_status_agunan kode_jenis_agunan peringkat_agunan kode_lembaga_pemeringkat kode_jenis_pengikatan tanggal_pengikatan nama_pemilik_agunan bukti_kepemilikan alamat_agunan kode_kab nilai_agunan nilai_agunan_menurut_ljk tanggal_penilaian_ljk nilai_agunan_penilai_independen nama_penilai_independen tanggal_penilaian_independen status_paripasu prosentase_paripasu status_kredit_join diasuransikan keterangan kode_kantor_cabang operasi_data',
  D01: 'flag_detail cif jenis_identitas nik nama_identitas nama_lengkap kode_status_gelar jenis_kelamin tempat_lahir_ktp tanggal_lahir npwp alamat kelurahan kecamatan kode_kab kode_pos no_telepon no_telepon_genggam alamat_email kode_negara kode_pekerjaan tempat_bekerja kode_bidang_usaha alamat_tempat_bekerja penghasilan_kotor kode_sumber_penghasilan jumlah_tanggungan kode_hubungan_ljk kode_golongan_debitur status_perkawinan_debitur nik_pasangan nama_pasangan tanggal_lahir_pasangan perjanjian_pisah_harta melanggar_bmpk melampaui_bmpk nama_gadis_ibu_kandung kode_kantor_cabang operasi_data status_kirim',
  D02: 'flag_detail cif no_identitas_badan_usaha nama_badan_usaha kode_jenis_badan_usaha tempat_pendirian no_akte_pendirian tanggal_akte_pendirian no_akte_perubahan_terakhir tanggal_akte_perubahan_terakhir no_telepon no_telepon_genggam alamat_email alamat kelurahan kecamatan kode_kab kode_pos kode_negara kode_bidang_usaha kode_hubungan_ljk melanggar_bmpk melampaui_bmpk go_public kode_golongan_debitur peringkat_debitur lembaga_pemeringkat tanggal_pemeringkat nama_group_debitur kode_kantor_cabang operasi_data',
  F01: 'flag_detail no_rekening cif kode_sifat_kredit kode_jenis_kredit kode_akad_pembiayaan no_akad_awal tanggal_akad_awal no_akad_akhir tanggal_akad_akhir baru_perpanjangan tanggal_awal_kredit tanggal_mulai tanggal_jatuh_tempo kode_kategori_debitur kode_jenis_penggunaan kode_orientasi_penggunaan kode_sektor_ekonomi kode_kab nilai_proyek kode_valuta suku_bunga jenis_suku_bunga kredit_program_pemerintah take_over_dari sumber_dana plafon_awal plafon realisasi denda baki_debet nilai_dalam_mata_uang_asal kode_kolektibilitas tanggal_macet kode_sebab_macet tunggakan_pokok tunggakan_bunga jumlah_hari_tunggakan frekuensi_tunggakan frekuensi_restrukturisasi tanggal_restrukturisasi_awal tanggal_restrukturisasi_akhir cara_restrukturisasi kode_kondisi tanggal_kondisi keterangan kode_kantor_cabang operasi_data',
  F02: 'flag_detail no_rekening cif sequence_joint_account kode_sifat_kredit kode_jenis_kredit kode_akad_pembiayaan no_akad_awal tanggal_akad_awal no_akad_akhir tanggal_akad_akhir baru_perpanjangan tanggal_awal_kredit tanggal_mulai tanggal_jatuh_tempo kode_kategori_debitur kode_jenis_penggunaan kode_orientasi_penggunaan kode_sektor_ekonomi kode_kab nilai_proyek kode_valuta suku_bunga jenis_suku_bunga kredit_program_pemerintah take_over_dari sumber_dana plafon_awal plafon realisasi denda baki_debet nilai_dalam_mata_uang_asal kode_kolektibilitas tanggal_macet kode_sebab_macet tunggakan_pokok tunggakan_bunga jumlah_hari_tunggakan frekuensi_tunggakan frekuensi_restrukturisasi tanggal_restrukturisasi_awal tanggal_restrukturisasi_akhir cara_restrukturisasi kode_kondisi tanggal_kondisi keterangan kode_kantor_cabang operasi_data',
  F06: 'flag_detail no_rekening cif kode_jenis_fasilitas tanggal_mulai tanggal_jatuh_tempo suku_bunga kode_valuta plafon baki_debet nilai_dalam_mata_uang_asal kode_kolektibilitas tanggal_macet kode_sebab_macet tunggakan jumlah_hari_tunggakan kode_kondisi tanggal_kondisi keterangan kode_kantor_cabang operasi_data',
  P01: 'flag_detail no_identitas_penjamin no_rekening cif kode_jenis_fasilitas jenis_identitas nama_identitas nama_lengkap kode_golongan_penjamin alamat_penjamin prosentase_dijamin keterangan kode_kantor_cabang operasi_data',
  K01: 'flag_detail cif posisi_laporan_keuangan aset aset_lancar kas_dan_setara_kas piutang_usaha investasi_keuangan_lancar aset_tidak_lancar piutang_bukan_usaha investasi_keuangan_tidak_lancar aset_tetap liabilitas liabilitas_jangka_pendek pinjaman_jangka_pendek utang_usaha liabilitas_jangka_panjang pinjaman_jangka_panjang ekuitas pendapatan_usaha beban_pokok_pendapatan laba_rugi_bruto pendapatan_lainnya beban_lainnya laba_rugi_sebelum_pajak laba_rugi_tahun_berjalan kode_kantor_cabang operasi_data',
  M01: 'flag_detail no_identitas cif jenis_identitas nama_pemilik jenis_kelamin alamat kelurahan kecamatan kode_kab kode_jabatan pangsa_kepemilikan status_pemilik kode_kantor_cabang operasi_data status_kirim',
};

export type SegmentMapping = FileMapping;

export const TABLE_MAP_SLIK: Readonly<Record<string, SegmentMapping>> = Object.fromEntries(
  Object.entries(COLUMNS).map(([code, cols]) => [code, { template: `slik_${code.toLowerCase()}`, columns: cols.split(' ') }]),
);

// The export writes these with a decimal comma ("8,13"), which a DECIMAL column refuses.
const COMMA_DECIMALS = new Set(['suku_bunga']);

const FILE_NAME = /^\d{4}\.\d+\.\d{4}\.\d{2}\.[A-Za-z0-9]{3}\.\d+\.txt$/i;

/** A SLIK upload file's name, such as 0103.600123.2024.03.F01.1.txt. */
export function isSlikTxtName(name: string): boolean {
  return FILE_NAME.test(name);
}

/** The first group of exactly three letters or digits between two dots, upper-cased. */
export function segmentOfFile(name: string): string | null {
  const parts = name.split('.');
  for (let i = 1; i < parts.length - 1; i++) if (/^[A-Za-z0-9]{3}$/.test(parts[i])) return parts[i].toUpperCase();
  return null;
}

/** One data line as a row: the i-th column takes the i-th field, trimmed; missing or empty is null. */
export function lineToRow(line: string, columns: readonly string[]): Record<string, string | null> {
  return fieldsToRow(line, columns, (col, v) => (COMMA_DECIMALS.has(col) && /^-?\d+,\d+$/.test(v) ? v.replace(',', '.') : v));
}

export { fileLines, importLog, logTone, type LogTone } from '@/lib/import/txtImport';

// ── Process-log panel ──

export { mergeProcessLogs, type MergedProcessLog, type ProcessLogEntry, type ProcessLogInput } from '@/lib/processLogs';
