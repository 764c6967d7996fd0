// The PDF chapters: each tab's form, title and upload button. A0501's document is the monthly
// report's organisation chart, read and written through LAPBUL.
export interface PdfChapterDef {
  form: string;
  title: string;
  button: string;
  lapbul?: boolean;
  /** The table whose `path` column the stored path goes to. */
  table: string;
}

export const PDF_CHAPTERS: Readonly<Record<string, PdfChapterDef>> = {
  ltbpr_a0305: { form: 'forma0305', title: 'Form 03.05 - Perkembangan Usaha yang Berpengaruh secara Signifikan dan Perubahan Penting Lain', button: 'Upload PDF Perkembangan Usaha yang Berpengaruh secara Signifikan dan Perubahan Penting Lain', table: 'ltbpr_a0305' },
  ltbpr_a0400: { form: 'forma0400', title: 'Form 04.00 - Strategi dan Kebijakan Manajemen', button: 'Upload PDF Strategi dan Kebijakan Manajemen', table: 'ltbpr_a0400' },
  ltbpr_a0503: { form: 'forma0503', title: 'Form 05.03 - Teknologi Informasi', button: 'Upload PDF Tentang Teknologi Informasi', table: 'ltbpr_a0503' },
  ltbpr_a0504: { form: 'forma0504', title: 'Form 05.04 - Perkembangan dan Target Pasar', button: 'Upload PDF Tentang Perkembangan dan Target Pasar', table: 'ltbpr_a0504' },
  ltbpr_c0100: { form: 'formc0100', title: 'Form C 01.00 - Laporan Akuntan Publik', button: 'Upload PDF Tentang Laporan Akuntan Publik', table: 'ltbpr_c0100' },
  ltbpr_d0000: { form: 'formd0000', title: 'Form D 00.00 - Surat Pernyataan Direksi', button: 'Upload PDF Tentang Surat Pernyataan Direksi', table: 'ltbpr_d0000' },
  ltbpr_f0000: { form: 'formf0000', title: 'Form F 00.00 - Laporan Keberlanjutan', button: 'Upload PDF Tentang Laporan Keberlanjutan', table: 'ltbpr_f0000' },
  ltbpr_a0501: { form: 'form0019', title: 'Struktur Organisasi (PDF)', button: 'Upload PDF Struktur Organisasi', lapbul: true, table: 'lbi_2018_00_19' },
};
