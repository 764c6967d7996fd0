// The page's copy of the two reports' form catalogues (the server serves the same at /forms),
// plus the grouping and one-line description the sidebar shows.

export interface RbbFormMeta {
  code: string;
  name: string;
  tableName: string;
  isPdf: boolean;
  isNarrative: boolean;
  hasFooter: boolean;
  hasF02: boolean;
  footerLabel?: string;
  footerF02Label?: string;
  maxRows?: number;
  category: string;
  columns: string[];
  labels: string[];
  /** null for PDF forms: their file entry is the document itself. */
  txtCols: string[] | null;
  description: string;
}

type Cols = readonly (readonly [column: string, label: string])[];

const NARRATIVE: Cols = [['id', 'ID'], ['flag_detail', 'Flag Detail'], ['sandi', 'Sandi'], ['uraian', 'Uraian']];
const SIX_PERIOD: Cols = [
  ['id', 'ID'], ['flag_detail', 'Flag'], ['pos_pos', 'Pos-Pos'], ['plus_minus', '+/-'], ['sandi', 'Sandi'],
  ['saldo_nov', 'Nov (X-1)'], ['proyeksi_des_prev', 'Des (X-1)'], ['proyeksi_jun', 'Jun (X)'], ['proyeksi_des', 'Des (X)'],
  ['proyeksi_des_next1', 'Des (X+1)'], ['proyeksi_des_next2', 'Des (X+2)'],
];
const PDF: Cols = [['id', 'ID'], ['path', 'Path File PDF']];

const COLS: Record<string, Cols> = {
  '0610': [
    ['id', 'ID'], ['flag_detail', 'Flag Detail'], ['sandi', 'Sandi'], ['sektor_ekonomi', 'Sektor Ekonomi'],
    ['baki_debet_nov', 'Baki Debet Nov (X-1)'], ['baki_debet_des_prev', 'Proyeksi Des (X-1)'], ['proyeksi_jun', 'Juni (X)'], ['proyeksi_des', 'Des (X)'],
  ],
  '0620': [
    ['id', 'ID'], ['flag_detail', 'Flag Detail'], ['komponen', 'Komponen'], ['sandi', 'Sandi'],
    ['baki_debet_nov', 'Baki Debet Nov (X-1)'], ['baki_debet_des_prev', 'Proyeksi Des (X-1)'], ['proyeksi_jun', 'Juni (X)'], ['proyeksi_des', 'Des (X)'],
  ],
  '0630': [
    ['id', 'ID'], ['flag_detail', 'Flag Detail'], ['komponen', 'Komponen'], ['sandi', 'Sandi'],
    ['baki_debet_nov', 'Baki Debet Nov (X-1)'], ['baki_debet_nov_persen', 'Nov (X-1) (%)'], ['baki_debet_des_prev', 'Proyeksi Des (X-1)'],
    ['proyeksi_jun', 'Juni (X)'], ['proyeksi_des', 'Des (X)'], ['proyeksi_des_persen', 'Des X (%)'],
  ],
  '0700': [
    ['id', 'ID'], ['flag_detail', 'Flag'], ['sandi', 'Sandi'], ['jenis_modal', 'Jenis Modal'], ['nama_pemegang_saham', 'Nama Pemegang Saham'],
    ['kinerja_posisi_terakhir', 'Kinerja Nov (X-1)'], ['kinerja_proyeksi_des_prev', 'Proyeksi Des (X-1)'], ['proyeksi_jun', 'Juni (X)'],
    ['proyeksi_des', 'Des (X)'], ['proyeksi_des_next1', 'Des (X+1)'], ['proyeksi_des_next2', 'Des (X+2)'],
  ],
  '0810': [
    ['id', 'ID'], ['flag_detail', 'Flag Detail'], ['sandi', 'Sandi'], ['jenis_rencana', 'Jenis Rencana'], ['uraian', 'Uraian'],
    ['target_waktu', 'Target Waktu Pelaksanaan'],
  ],
  '0821': [
    ['id', 'ID'], ['flag_detail', 'Flag Detail'], ['sandi', 'Sandi'], ['bidang_tugas', 'Bidang Tugas'], ['target_waktu', 'Target Waktu'],
    ['jumlah_pegawai', 'Jumlah Pegawai'], ['biaya', 'Biaya (Rp)'],
  ],
  '0822': [
    ['id', 'ID'], ['flag_detail', 'Flag Detail'], ['sandi', 'Sandi'], ['bidang_tugas', 'Bidang / Kebutuhan'], ['pihak_pelaksana', 'Pihak Pelaksana'],
    ['target_waktu', 'Target Waktu'], ['jumlah_sdm', 'Jumlah SDM'], ['biaya', 'Biaya (Rp)'],
  ],
  '0823': [
    ['id', 'ID'], ['flag_detail', 'Flag Detail'], ['sandi', 'Sandi'], ['bidang_tugas', 'Bidang Tugas'], ['alasan', 'Alasan Alih Daya'],
    ['jumlah_tenaga_kerja', 'Jumlah Tenaga Kerja'], ['nama_perusahaan', 'Nama Perusahaan'], ['jangka_waktu', 'Jangka Waktu'],
  ],
  '0900': [
    ['id', 'ID'], ['flag_detail', 'Flag'], ['sandi', 'Sandi'], ['jenis_kegiatan_usaha', 'Jenis Kegiatan Usaha'], ['jenis_mekanisme', 'Mekanisme'],
    ['deskripsi_umum', 'Deskripsi Umum'], ['waktu_pelaksanaan', 'Waktu'], ['manfaat_bpr', 'Manfaat Bagi BPR'], ['manfaat_nasabah', 'Manfaat Bagi Nasabah'],
    ['biaya_capex', 'Biaya CAPEX (Rp)'], ['biaya_opex', 'OPEX Tahun Pertama (Rp)'], ['keterkaitan_strategi', 'Keterkaitan Strategi'],
    ['risiko', 'Risiko Melekat'], ['mitigasi_risiko', 'Mitigasi Risiko'],
  ],
  '1000': [
    ['id', 'ID'], ['flag_detail', 'Flag'], ['sandi', 'Sandi'], ['jenis_rencana', 'Jenis Rencana'], ['jaringan_kantor', 'Jaringan Kantor'],
    ['waktu_pelaksanaan', 'Waktu'], ['biaya_investasi', 'Biaya Investasi (Rp)'], ['lokasi_kab_kota', 'Lokasi Kab/Kota'],
    ['alamat_lengkap', 'Alamat Lengkap'], ['kantor_induk', 'Kantor Induk SKK'], ['alasan', 'Alasan & Pertimbangan'],
  ],
};

type Kind = 'narrative' | 'six' | 'table' | 'pdf';
// code, name, kind, F01 label, F02 label, max rows, category, description
type Row = readonly [string, string, Kind, string, string, number, string, string];

const ALASAN = 'Alasan/Pertimbangan';
const RBB_ROWS: readonly Row[] = [
  ['0100', 'Ringkasan Eksekutif', 'narrative', '', '', 0, 'Ringkasan & Kebijakan', 'Visi, misi, rencana & langkah strategis, sasaran bisnis, serta target jangka pendek/menengah (10 Sandi).'],
  ['0200', 'Strategi Bisnis dan Kebijakan', 'narrative', '', '', 0, 'Ringkasan & Kebijakan', 'Analisis posisi BPR, arah kebijakan, manajemen risiko & tata kelola, strategi DPK/kredit, dan kepatuhan (7 Sandi).'],
  ['0310', 'Proyeksi Laporan Posisi Keuangan', 'six', ALASAN, '', 0, 'Proyeksi Keuangan', 'Proyeksi Aset, Liabilitas, dan Ekuitas BPR.'],
  ['0320', 'Proyeksi Laporan Laba Rugi', 'six', ALASAN, '', 0, 'Proyeksi Keuangan', 'Proyeksi Pendapatan Bunga, Beban Bunga, Operasional, dan Laba Bersih.'],
  ['0330', 'Proyeksi Rekening Administratif', 'six', ALASAN, '', 0, 'Proyeksi Keuangan', 'Komitmen dan kontinjensi administratif BPR.'],
  ['0400', 'Target Rasio dan Pos Keuangan', 'six', ALASAN, '', 0, 'Proyeksi Keuangan', 'Target KPMM/CAR, NPL, ROA, NIM, BOPO, CR, LDR, dan pos pembentuknya.'],
  ['0500', 'Rencana Penghimpunan Dana', 'narrative', '', '', 0, 'Rencana Usaha', 'Rencana penghimpunan Dana Pihak Ketiga (0510) dan Dana Lainnya (0520).'],
  ['0610', 'Rencana Penyaluran Kredit: Sektor Ekonomi Terbesar', 'table', ALASAN, 'Strategi', 5, 'Rencana Usaha', 'Maksimal 5 sektor ekonomi terbesar yang dibiayai BPR.'],
  ['0620', 'Rencana Penyaluran Kredit: Jenis Penggunaan', 'table', ALASAN, 'Strategi', 0, 'Rencana Usaha', 'Penyaluran kredit Modal Kerja, Investasi, dan Konsumsi.'],
  ['0630', 'Rencana Penyaluran Kredit: Jenis Usaha', 'table', ALASAN, 'Strategi', 0, 'Rencana Usaha', 'Penyaluran kredit Usaha Mikro, Kecil, Menengah (UMKM) dan Non-UMKM.'],
  ['0700', 'Rencana Permodalan', 'table', 'Analisa Strategi dan Informasi Rencana Permodalan', '', 0, 'Permodalan', 'Rencana setoran modal disetor, modal inti tambahan, dan modal pelengkap (proyeksi tetap Mandatory s.d. X+2).'],
  ['0810', 'Pengembangan & Pengadaan TI Mendasar', 'table', '', '', 0, 'TI & SDM', 'Rencana pengadaan/perubahan aplikasi inti perbankan, pusat data, dan infrastruktur TI mendasar.'],
  ['0821', 'Rencana Rekrutmen SDM', 'table', '', '', 0, 'TI & SDM', 'Rencana penambahan karyawan baru per bidang tugas.'],
  ['0822', 'Pengembangan Kualitas SDM', 'table', '', '', 0, 'TI & SDM', 'Pelatihan, sertifikasi Direksi/Dekom/pegawai, dan pengembangan SDM.'],
  ['0823', 'Pemanfaatan Tenaga Kerja Alih Daya', 'table', '', '', 0, 'TI & SDM', 'Penggunaan tenaga kerja alih daya (outsourcing).'],
  ['0900', 'Rencana Pelaksanaan Kegiatan Usaha Baru', 'table', '', '', 0, 'Kegiatan Usaha & Kantor', 'Pengembangan produk, layanan baru, atau kegiatan usaha baru lainnya (CAPEX & OPEX).'],
  ['0910', 'Rencana Kegiatan Penyertaan Modal', 'pdf', '', '', 0, 'Lampiran Dokumen', 'Lampiran dokumen rencana penyertaan modal pada lembaga penunjang (Max 20MB).'],
  ['0920', 'Rencana Divestasi Inisiatif BPR', 'pdf', '', '', 0, 'Lampiran Dokumen', 'Lampiran dokumen rencana pelepasan atau divestasi kepemilikan saham/aset (Max 20MB).'],
  ['1000', 'Pengembangan/Perubahan Jaringan Kantor', 'table', '', '', 0, 'Kegiatan Usaha & Kantor', 'Rencana pembukaan, pemindahan alamat, peningkatan/penurunan status, atau penutupan jaringan kantor.'],
  ['9900', 'Informasi Lainnya', 'pdf', '', '', 0, 'Lampiran Dokumen', 'Dokumen informasi dan penjelasan pendukung lainnya yang relevan (Max 20MB).'],
  ['9901', 'Lembar Persetujuan Dewan Komisaris', 'pdf', '', '', 0, 'Lampiran Dokumen', 'Surat pernyataan & persetujuan Dewan Komisaris atas Rencana Bisnis BPR bertandatangan (Max 20MB).'],
];

const REB_ROWS: readonly Row[] = [
  ['0100', 'Lembar Pernyataan Direksi & Komisaris', 'pdf', '', '', 0, 'Lampiran Dokumen', 'Lembar tanda tangan persetujuan Direksi dan Dewan Komisaris atas laporan pelaksanaan RBB (Max 20MB).'],
  ['0200', 'Laporan Pelaksanaan dan Pengawasan Rencana Bisnis', 'narrative', '', '', 0, 'Laporan Realisasi', 'Evaluasi pencapaian RBB, kendala perbedaan rencana & realisasi, tindak lanjut, dan pengawasan Dekom (15 Sandi).'],
  ['0210', 'Laporan Realisasi Pengkinian Data', 'pdf', '', '', 0, 'Lampiran Dokumen', 'Laporan kemajuan pengkinian data nasabah (CIF, DPK, Kredit) dalam format PDF (Max 20MB).'],
];

// The columns a form's text-file lines leave out: the row id always, the descriptive texts of
// the fixed-row forms.
const TXT_LEFT_OUT: Record<Kind, readonly string[]> = { narrative: ['id'], six: ['id', 'pos_pos', 'plus_minus'], table: ['id'], pdf: [] };

function build(prefix: 'rbb' | 'reb', [code, name, kind, f01, f02, maxRows, category, description]: Row): RbbFormMeta {
  const cols = kind === 'narrative' ? NARRATIVE : kind === 'six' ? SIX_PERIOD : kind === 'pdf' ? PDF : COLS[code];
  const columns = cols.map(([c]) => c);
  const leftOut = code === '0620' || code === '0630' ? ['id', 'komponen'] : TXT_LEFT_OUT[kind];
  return {
    code,
    name,
    tableName: `${prefix}_${code}`,
    isPdf: kind === 'pdf',
    isNarrative: kind === 'narrative',
    hasFooter: f01 !== '',
    hasF02: f02 !== '',
    ...(f01 ? { footerLabel: f01 } : {}),
    ...(f02 ? { footerF02Label: f02 } : {}),
    ...(maxRows ? { maxRows } : {}),
    category,
    columns,
    labels: cols.map(([, l]) => l),
    txtCols: kind === 'pdf' ? null : columns.filter((c) => !leftOut.includes(c)),
    description,
  };
}

export const RBB_FORMS: readonly RbbFormMeta[] = RBB_ROWS.map((r) => build('rbb', r));
export const REB_FORMS: readonly RbbFormMeta[] = REB_ROWS.map((r) => build('reb', r));
