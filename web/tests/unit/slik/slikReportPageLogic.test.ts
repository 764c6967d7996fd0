// The SLIK report page's forms, labels, options and cell texts.
import {
  REPORT_FORMS_SLIK,
  columnLabelOf,
  periodOptions,
  previousMonth,
  reportCellText,
  rowsOfReply,
  searchReportRows,
  shownBadge,
  toRoman,
  type SlikReportColumn,
} from '@/features/slik/report/reportPageLogic';

const formOf = (key: string) => REPORT_FORMS_SLIK.find((f) => f.key === key)!;

describe('forms', () => {
  it.each([
    ['d01', 41], ['d02', 31], ['f01', 48], ['f02', 49], ['f06', 21], ['p01', 14], ['m01', 15], ['k01', 28], ['a01', 28],
  ])('%s has %i columns', (key, n) => expect(formOf(key).columns).toHaveLength(n));

  it('offers the nine forms in order', () =>
    expect(REPORT_FORMS_SLIK.map((f) => f.key)).toEqual(['d01', 'd02', 'f01', 'f02', 'f06', 'p01', 'm01', 'k01', 'a01']));

  it('D01 ends with the office before the send flag; M01 has no send flag', () => {
    expect(formOf('d01').columns.slice(-3).map((c) => c.key)).toEqual(['operasi_data', 'kode_kantor_temp', 'status_kirim']);
    expect(formOf('m01').columns.map((c) => c.key)).not.toContain('status_kirim');
  });

  it.each([
    ['d01', 'penghasilan_kotor', true, 'right'],
    ['d01', 'jumlah_tanggungan', false, 'right'],
    ['d01', 'alamat', false, 'left'],
    ['f01', 'baki_debet', true, 'right'],
    ['f01', 'suku_bunga', false, 'right'],
    ['f02', 'suku_bunga', true, 'right'],
    ['f02', 'sequence_joint_account', false, 'right'],
    ['f06', 'tunggakan', true, 'right'],
    ['f06', 'baki_debet', true, 'right'],
    ['f06', 'jumlah_hari_tunggakan', false, 'right'],
    ['p01', 'prosentase_dijamin', true, 'right'],
    ['k01', 'aset', true, 'right'],
    ['k01', 'laba_rugi_tahun_berjalan', true, 'right'],
    ['k01', 'posisi_laporan_keuangan', false, 'left'],
    ['k01', 'kode_kantor_cabang', false, 'left'],
    ['a01', 'prosentase_paripasu', true, 'right'],
    ['m01', 'pangsa_kepemilikan', false, 'left'],
  ])('%s %s: currency %s, %s', (key, col, money, align) => {
    const c = formOf(key).columns.find((x) => x.key === col)!;
    expect([c.isCurrency, c.align]).toEqual([money, align]);
  });
});

describe('labels', () => {
  it.each([
    ['kode_status_gelar', 'Status Gelar'],
    ['flag_detail', 'Flag Detail'],
    ['kode_kab', 'Kode Kab'],
    ['kode_pos', 'Kode Pos'],
    ['kode_kantor_temp', 'Kode Kantor Temp'],
    ['kode_register_agunan', 'Kode Register Agunan'],
    ['kode_jenis_fasilitas', 'Jenis Fasilitas'],
    ['cif', 'CIF'],
    ['nik', 'NIK'],
    ['npwp', 'NPWP'],
    ['tempat_lahir_ktp', 'Tempat Lahir KTP'],
    ['no_telepon_genggam', 'No HP'],
    ['alamat_email', 'Email'],
    ['kode_hubungan_ljk', 'Hubungan LJK'],
    ['melanggar_bmpk', 'Melanggar BMPK'],
    ['baru_perpanjangan', 'Baru/Perpanjangan'],
    ['liablitas_jnk_panjang_lain', 'Liabilitas Jangka Panjang Lain'],
    ['beban_lain_lain', 'Beban Lain-lain'],
    ['nilai_agunan_menurut_ljk', 'Nilai Agunan Menurut LJK'],
    ['NAMA_lengkap', 'Nama Lengkap'],
  ])('%s → %s', (key, label) => expect(columnLabelOf(key)).toBe(label));

  it.each([
    [1, 'I'], [4, 'IV'], [9, 'IX'], [14, 'XIV'], [40, 'XL'], [41, 'XLI'], [49, 'XLIX'],
  ])('%i → %s', (n, r) => expect(toRoman(n)).toBe(r));
});

describe('period options', () => {
  it('newest first, a repeated prefix dropped, names shown by month', () => {
    const opts = periodOptions([
      { id: 9, periode: '202403', nama_laporan: 'Pelaporan SLIK 2024_03', prefix_table: '202403_0' },
      { id: 8, periode: '202403', nama_laporan: 'lama', prefix_table: '202403_0' },
      { id: 7, periode: '202402', nama_laporan: '', prefix_table: '' },
      { id: 6, periode: '20240201_20240215', nama_laporan: 'Lunas', prefix_table: '20240201_20240215_LUNAS' },
    ]);
    expect(opts).toEqual([
      { value: '202403_0', periode: '202403', label: 'PELAPORAN SLIK MARET 2024 (Maret 2024)' },
      { value: '202402_0', periode: '202402', label: 'Februari 2024 (202402)' },
      { value: '20240201_20240215_LUNAS', periode: '20240201_20240215', label: 'Lunas (20240201_20240215)' },
    ]);
  });
  it.each([
    [new Date(2026, 0, 15), '202512'],
    [new Date(2025, 11, 31), '202511'],
  ])('previous month of %s', (d, p) => expect(previousMonth(d)).toBe(p));
});

describe('cells', () => {
  const col = (key: string, isCurrency = false): SlikReportColumn => ({ key, label: key, align: isCurrency ? 'right' : 'left', isCurrency });
  it.each([
    [col('tanggal_lahir'), '2024-03-31', '20240331'],
    [col('tgl_x'), '2024-03-31 10:00:00', '20240331'],
    [col('tanggal_lahir'), '20240331', '20240331'],
    [col('baki_debet', true), 1234567, '1.234.567'],
    [col('baki_debet', true), '1234567.12345', '1.234.567,123'],
    [col('baki_debet', true), null, '0'],
    [col('baki_debet', true), 'abc', 'abc'],
    [col('alamat'), null, '-'],
    [col('alamat'), '', '-'],
    [col('alamat'), 'JL. MERDEKA', 'JL. MERDEKA'],
  ])('%j of %j shows %j', (c, v, text) => expect(reportCellText(c, { [c.key]: v })).toBe(text));

  it('a search keeps rows holding the text in a form column, case ignored', () => {
    const cols = [col('alamat'), col('cif')];
    const rows = [{ alamat: 'Jl. Jakarta Raya', cif: '1' }, { alamat: 'Bandung', cif: '2', other: 'jakarta' }, { alamat: null, cif: '3' }];
    expect(searchReportRows(rows, cols, 'JAKARTA').map((r) => r.cif)).toEqual(['1']);
    expect(searchReportRows(rows, cols, '')).toHaveLength(3);
  });

  it.each([
    [1, 0, 'Menampilkan 0–0 dari 0 baris'],
    [1, 30, 'Menampilkan 1–30 dari 30 baris'],
    [2, 120, 'Menampilkan 51–100 dari 120 baris'],
    [3, 120, 'Menampilkan 101–120 dari 120 baris'],
  ])('badge page %i of %i rows', (page, n, text) => expect(shownBadge(page, n)).toBe(text));

  it.each([
    [[{ a: 1 }], 1],
    [{ rows: [{ a: 1 }, { a: 2 }] }, 2],
    [{ data: [{ a: 1 }] }, 1],
    [{ responseData: [{ a: 1 }] }, 1],
    [{ success: false }, 0],
  ])('rows of %j', (reply, n) => expect(rowsOfReply(reply)).toHaveLength(n));
});
