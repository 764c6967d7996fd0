// The four fixed-row forms: their component rows in order, value columns, computed rows and
// texts, keyed by tab.
import type { FixedRowDef, FixedRowsConfig } from './recordLogic';

const rows = (list: ReadonlyArray<[string, string, boolean?]>): FixedRowDef[] => list.map(([code, deskripsi, heading]) => ({ code, deskripsi, heading }));

export const FIXED_ROWS_CONFIGS: Readonly<Record<string, FixedRowsConfig>> = {
  ltbpr_e0500: {
    title: 'Form E05.00 - Paket/Kebijakan Remunerasi dan Fasilitas Lain bagi Direksi dan Dewan Komisaris',
    panel: 'Tabel Remunerasi dan Fasilitas Lain',
    rows: rows([
      ['611', 'Gaji'],
      ['612', 'Tunjangan'],
      ['613', 'Tantiem'],
      ['614', 'Kompensasi berbasis saham'],
      ['615', 'Remunerasi lainnya'],
      ['616', 'Total Remunerasi'],
      ['620', 'Fasilitas Lain', true],
      ['621', 'Perumahan'],
      ['622', 'Transportasi'],
      ['623', 'Asuransi Kesehatan'],
      ['624', 'Fasilitas Lain-Lainnya'],
      ['625', 'Total Fasilitas Lain'],
      ['630', 'Total Remunerasi dan Fasilitas Lain'],
    ]),
    columns: [
      { key: 'jml_direksi', label: 'Jumlah Orang', group: 'Direksi' },
      { key: 'nom_direksi', label: 'Jumlah (Rp)', group: 'Direksi' },
      { key: 'jml_komisaris', label: 'Jumlah Orang', group: 'Dewan Komisaris' },
      { key: 'nom_komisaris', label: 'Jumlah (Rp)', group: 'Dewan Komisaris' },
    ],
    onlyD01: false,
    noNegatives: false,
    newValue: 0,
    sums: [
      { target: '616', of: ['611', '612', '613', '614', '615'] },
      { target: '625', of: ['621', '622', '623', '624'] },
      { target: '630', of: ['616', '625'] },
    ],
    noteLabel: 'Keterangan Tambahan',
    notes: ['* Total Remunerasi = Jumlah baris 611 s.d. 615', '* Total Fasilitas Lain = Jumlah baris 621 s.d. 624', '* Total Remunerasi dan Fasilitas Lain = 616 + 625'],
    success: 'Semua data berhasil disimpan!',
  },
  ltbpr_e0600: {
    title: 'Form E06.00 - Rasio Gaji Tertinggi dan Gaji Terendah',
    panel: 'Tabel Rasio Gaji Tertinggi dan Terendah',
    rows: rows([
      ['070100000000', 'Rasio gaji pegawai yang tertinggi (a) dan gaji pegawai yang terendah (b)'],
      ['070200000000', 'Rasio gaji anggota Direksi yang tertinggi (a) dan  gaji anggota Direksi yang terendah (b)'],
      ['070300000000', 'Rasio gaji anggota Dewan Komisaris yang tertinggi (a) dan  gaji anggota Dewan Komisaris yang terendah (b)'],
      ['070400000000', 'Rasio gaji anggota Direksi yang tertinggi (a) dan gaji anggota dewan Komisaris yang tertinggi (b)'],
      ['070500000000', 'Rasio gaji anggota Direksi yang tertinggi (a) dan gaji pegawai yang tertinggi (b)'],
    ]),
    columns: [{ key: 'perbandingan', label: 'Perbandingan (a/b)' }],
    onlyD01: true,
    noNegatives: false,
    newValue: null,
    sums: [],
    noteLabel: 'Keterangan Tambahan',
    success: 'Data berhasil disimpan!',
  },
  ltbpr_e0800: {
    title: 'Form E08.00 - Jumlah Penyimpangan Internal (Internal Fraud)',
    panel: 'Tabel Jumlah Penyimpangan Internal',
    rows: rows([
      ['910', 'Total Fraud'],
      ['911', 'Telah Diselesaikan'],
      ['912', 'Dalam Proses'],
      ['913', 'Belum Ditindaklanjuti'],
      ['920', 'Telah ditindaklanjuti Melalui Proses Hukum'],
    ]),
    columns: [
      { key: 'jml_direksi_sebelum', label: 'Thn Sebelumnya', group: 'Anggota Direksi' },
      { key: 'jml_direksi', label: 'Thn Laporan', group: 'Anggota Direksi' },
      { key: 'jml_komisaris_sebelum', label: 'Thn Sebelumnya', group: 'Anggota Dewan Komisaris' },
      { key: 'jml_komisaris', label: 'Thn Laporan', group: 'Anggota Dewan Komisaris' },
      { key: 'jml_peg_tetap_sebelum', label: 'Thn Sebelumnya', group: 'Pegawai Tetap' },
      { key: 'jml_peg_tetap', label: 'Thn Laporan', group: 'Pegawai Tetap' },
      { key: 'jml_peg_tdk_tetap_sebelum', label: 'Thn Sebelumnya', group: 'Pegawai Tidak Tetap' },
      { key: 'jml_peg_tdk_tetap', label: 'Thn Laporan', group: 'Pegawai Tidak Tetap' },
    ],
    onlyD01: true,
    noNegatives: true,
    newValue: null,
    sums: [],
    noteLabel: 'Penjelasan Lebih Lanjut (Footer 1)',
    success: 'Data berhasil disimpan!',
  },
  ltbpr_e0900: {
    title: 'Form E09.00 - Permasalahan Hukum yang Dihadapi',
    panel: 'Tabel Permasalahan Hukum yang Dihadapi',
    rows: rows([
      ['1001', 'Telah Selesai (telah mempunyai kekuatan hukum yang tetap)'],
      ['1002', 'Dalam Proses Penyelesaian'],
      ['1003', 'Total'],
    ]),
    columns: [
      { key: 'jml_perdata', label: 'Perdata', group: 'Jumlah (Satuan)' },
      { key: 'jml_pidana', label: 'Pidana', group: 'Jumlah (Satuan)' },
    ],
    onlyD01: true,
    noNegatives: true,
    newValue: null,
    sums: [{ target: '1003', of: ['1001', '1002'] }],
    noteLabel: 'Penjelasan Lebih Lanjut (Footer 1)',
    success: 'Data berhasil disimpan!',
  },
};

/** Row 910 is entered like the others but stands out as the form's total line. */
export const HIGHLIGHTED_ROWS: ReadonlySet<string> = new Set(['910']);
