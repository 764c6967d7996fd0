import { describe, expect, it } from 'vitest';
import { REPORT_FORMS_SCV, scvPeriodOptions, scvReportPath } from '@/features/scv/report/scvReportForms';
import { SCV_FORMS, formColumns } from '@/features/scv/forms/scvForms';

const formOf = (key: string) => REPORT_FORMS_SCV.find((f) => f.key === key)!;
const column = (form: string, key: string) => formOf(form).columns.find((c) => c.key === key)!;

describe('SCV report forms', () => {
  it('lists DN, DK, DSN, DSJ over their endpoints with the upload file columns in order', () => {
    expect(REPORT_FORMS_SCV.map((f) => [f.key, f.title, f.subtitle, f.endpoint])).toEqual([
      ['dn', 'DN', 'Data Nasabah', 'nasabah'],
      ['dk', 'DK', 'Data Kewajiban', 'kewajiban'],
      ['dsn', 'DSN', 'Data Simpanan', 'simpanan'],
      ['dsj', 'DSJ', 'Data Simpanan Joint', 'simpananjoint'],
    ]);
    for (const f of REPORT_FORMS_SCV) expect(f.columns.map((c) => c.key)).toEqual(formColumns(SCV_FORMS.find((s) => s.key === f.endpoint)!));
  });

  it.each([
    // form, column, label, align, currency
    ['dn', 'cif', 'CIF', 'left', false],
    ['dn', 'nama_ibu_kandung', 'Nama Ibu Kandung', 'left', false],
    ['dn', 'tgl_lahir', 'Tanggal Lahir', 'left', false],
    ['dn', 'no_id_usaha', 'No ID Usaha', 'left', false],
    ['dn', 'jenis_id_pemegang_kuasa', 'Jenis ID Pemegang Kuasa', 'left', false],
    ['dn', 'kota_kab', 'Kota/Kab', 'left', false],
    ['dn', 'hub_dgn_bank', 'Hub. dgn Bank', 'left', false],
    ['dn', 'gol_nasabah', 'Gol. Nasabah', 'left', false],
    ['dk', 'plafon', 'Plafon', 'right', true],
    ['dk', 'tunggakan_bunga', 'Tunggakan Bunga', 'right', true],
    ['dk', 'tgl_jt', 'Tgl Jatuh Tempo', 'left', false],
    ['dk', 'kolek', 'Kolek', 'left', false],
    ['dsn', 'jml_pemilik', 'Jumlah Pemilik', 'right', false],
    ['dsn', 'tingkat_bunga', 'Tingkat Bunga', 'right', false],
    ['dsn', 'cashback', 'Cashback', 'right', false],
    ['dsn', 'tingkat_bunga_lps', 'Tingkat Bunga LPS', 'right', false],
    ['dsn', 'saldo', 'Saldo', 'right', true],
    ['dsn', 'nominal_blokir', 'Nominal Blokir', 'right', true],
    ['dsn', 'bunga_accrual', 'Bunga Accrual', 'right', false],
    ['dsn', 'tgl_accrual_terakhir', 'Tgl Accrual Terakhir', 'left', false],
    ['dsj', 'persen_kepemilikan', 'Persen Kepemilikan', 'right', false],
  ])('%s.%s is labelled %s, %s-aligned', (form, key, label, align, currency) => {
    expect(column(form, key)).toEqual({ key, label, align, isCurrency: currency });
  });

  it('aligns right exactly the amounts, rates and counts', () => {
    const right = REPORT_FORMS_SCV.flatMap((f) => f.columns.filter((c) => c.align === 'right').map((c) => c.key));
    expect([...new Set(right)].sort()).toEqual(
      ['bunga_accrual', 'baki_debet', 'cashback', 'jml_pemilik', 'nominal_blokir', 'persen_kepemilikan', 'plafon', 'saldo', 'tingkat_bunga', 'tingkat_bunga_lps', 'tunggakan_bunga', 'tunggakan_pokok'].sort(),
    );
  });

  it('offers one option per period, its first kind preselected, and reads the chosen kind', () => {
    const options = scvPeriodOptions([
      { periode: '202512', nama_laporan: 'SCV Desember', jenis_pelaporan: '1' },
      { periode: '202512', nama_laporan: 'SCV Desember', jenis_pelaporan: '2' },
      { periode: '202511', nama_laporan: '', jenis_pelaporan: '0' },
    ]);
    expect(options).toEqual([
      { value: '202512', label: 'SCV Desember (Desember 2025)', jenis: '1' },
      { value: '202511', label: 'November 2025 (202511)', jenis: '0' },
    ]);
    expect(scvReportPath(formOf('dsj'), '202512', '1')).toBe('/scv/simpananjoint?periode=202512&prefixTable=202512_1');
  });
});
