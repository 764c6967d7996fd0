// Which LTBPRK upload file belongs to which form of the annual report, and how the lines of a text
// file become that form's rows. The column lists are the fields each row writes to its upload
// file, in file order, so a file read back lands in the columns it came from.
import { fileLines, lineToRow } from '@/lib/import/txtImport';

export interface LtbprTextMap {
  template: string;
  columns: readonly string[];
}

export interface LtbprPdfMap {
  template: string;
  /** The form name the form rows endpoint answers to. */
  form: string;
}

// prettier-ignore
const TEXT_FIELDS: ReadonlyArray<[string, string]> = [
  ['A0301', 'no_akta_pendirian tgl_akta_pendirian no_perubahan_anggaran_dasar tgl_perubahan_anggaran no_pengesahan_intsansi tgl_pengesahan_instansi tgl_mulai_beroperasi bidang_usaha_sesuai_anggaran tempat_kedudukan opini_akuntan_publik nama_akuntan_publik'],
  ['A0304', 'uraian'],
  ['A0502', 'kategori_kegiatan_usaha jenis_produk nama_produk uraian'],
  ['A0506', 'referensi_lembaga nama_lembaga sandi_bank npwp jenis_kerja_sama uraian_kerja_sama tanggal_mulai'],
  ['A05072', 'kegiatan_pengembangan tanggal_pelaksanaan pihak_pelaksana kategori_peserta jml_peserta uraian_kegiatan'],
  ['E0100', 'alamat telepon penjelasan_umum peringkat penjelasan'],
  ['E0201', 'nik tugas'],
  ['E0202', 'nik tugas'],
  ['E0203', 'komite tugas program realisasi jumlah'],
  ['E0204', 'nama nik keahlian komite_audit komite_pemantau_risiko komite_remunerasi komite_manrisk komite_lainnya pihak_independent'],
  ['E0302', 'nik nama_kelompok_usaha perc_kepemilikan perc_kepemilikan_sebelum'],
  ['E0303', 'nik nama sandi_bank_lain nama_lambaga perc_kepemilikan'],
  ['E0401', 'nik hub_keuangan1 hub_keuangan2 hub_keuangan3'],
  ['E0402', 'nik hub_keluarga1 hub_keluarga2 hub_keluarga3'],
  ['E0500', 'jml_direksi nom_direksi jml_komisaris nom_komisaris'],
  ['E0600', 'perbandingan'],
  ['E0701', 'tgl_rapat jml_peserta topik'],
  ['E0702', 'nik nama kehadiran_offline kehadiran_online perc_kehadiran'],
  ['E0800', 'jml_direksi_sebelum jml_direksi jml_komisaris_sebelum jml_komisaris jml_peg_tetap_sebelum jml_peg_tetap jml_peg_tdk_tetap_sebelum jml_peg_tdk_tetap'],
  ['E0900', 'jml_perdata jml_pidana'],
  ['E1000', 'nama_benturan jabatan_benturan nik_benturan nama_keputusan jabatan_keputusan nik_keputusan jenis_transaksi nilai_transaksi keterangan'],
  ['E1100', 'tanggal_pelaksanaan jenis_kegiatan penjelasan_kegiatan penerima_dana jumlah'],
];

const PDF_CODES = ['A0305', 'A0400', 'A0503', 'A0504', 'C0100', 'D0000', 'F0000'] as const;

/** Text files by name prefix ("LTBPRK-E0500"): the form's template and the columns its fields fill. */
export const TABLE_MAP_LTBPRK: Readonly<Record<string, LtbprTextMap>> = Object.fromEntries(
  TEXT_FIELDS.map(([code, own]) => [`LTBPRK-${code}`, { template: `ltbpr_${code}`, columns: ['flag_detail', 'kode_komponen', ...own.split(' ')] }]),
);

/** PDF files by name prefix: the form's template and form name. */
export const PDF_MAP_LTBPRK: Readonly<Record<string, LtbprPdfMap>> = Object.fromEntries(
  PDF_CODES.map((code) => [`LTBPRK-${code}`, { template: `ltbpr_${code}`, form: `form${code.toLowerCase()}` }]),
);

/** The entry of the first key of `map` that begins the upper-cased name. */
function firstPrefixed<T>(map: Readonly<Record<string, T>>, name: string): T | undefined {
  const upper = name.toUpperCase();
  const key = Object.keys(map).find((k) => upper.startsWith(k));
  return key === undefined ? undefined : map[key];
}

export const textMapOf = (name: string) => firstPrefixed(TABLE_MAP_LTBPRK, name);
export const pdfMapOf = (name: string) => firstPrefixed(PDF_MAP_LTBPRK, name);

export const isPdfName = (name: string) => name.toUpperCase().endsWith('.PDF');

/** A name the import dialog offers: a text or PDF file named after a form of either map. */
export function isLtbprkFile(name: string): boolean {
  const upper = name.toUpperCase();
  if (!upper.endsWith('.TXT') && !upper.endsWith('.PDF')) return false;
  return textMapOf(name) !== undefined || pdfMapOf(name) !== undefined;
}

/**
 * The rows of a text file: the first line is the header; a line with a single field is no row.
 * The footer ("F01|…") ends the rows: its note may run over several lines, none of them a row.
 */
export function textRows(text: string, columns: readonly string[]): Record<string, string | null>[] {
  const rows: Record<string, string | null>[] = [];
  for (const line of fileLines(text).filter((l) => l.trim() !== '').slice(1)) {
    const fields = line.split('|');
    if (fields[0].trim() === 'F01') break;
    if (fields.length > 1) rows.push(lineToRow(line, columns));
  }
  return rows;
}

/** The import log's words for one file. */
export const ltbprLog = {
  replaced: (file: string, n: number) => `✅ ${file}: ${n} baris`,
  uploaded: (file: string) => `✅ ${file} diupload`,
  failed: (file: string, cause: string) => `⚠️ ${file}: gagal — ${cause}`,
};
