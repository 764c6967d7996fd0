import { readCrsReply, readExport, SERVER_FAILED } from '@/features/crs/crsApi';
import {
  accountsPerCif,
  domesticFileName,
  filterCounts,
  internationalFileName,
  lacksResidence,
  matchDomestik,
  nilaiSaldo,
  passesFilter,
  personPayload,
  roundWhole,
  yearOptions,
} from '@/features/crs/crsLogic';
import type { CrsDomestikItem, CrsInternasionalItem } from '@/features/crs/crsTypes';

function dom(over: Partial<CrsDomestikItem>): CrsDomestikItem {
  return {
    id: 1, tahun_data: '2025', identitas_unik: 'U1', jenis_data: 'DJP1', identitas_unik_koreksi: '', jenis_lembaga_keuangan: 'DI',
    nomor_cif: 'C1', nomor_rekening: 'R1', jenis_simpanan: 'TAB', sts_rekening: '02', jenis_pemegang_rekening: 'INDIVIDUAL', mata_uang: 'IDR',
    saldo_atau_nilai: 0, akumulasi_debit: 0, akumulasi_kredit: 0, deviden: 0, bunga: 0, ph_bruto: 0, ph_lainnya: 0,
    nama_pemegang_rek: 'Budi', nama_lain_pemegang_rek: '', id_pemegang_rek: '317', tin_pemegang_rek: '', paspor_pemegang_rek: '', nib: 'NIB9',
    akta_pemegang_rek: '', kewarganegaraan_pemegang_rek: 'ID', tempat_lahir_pemegang_rek: '', tgl_lahir_pemegang_rek: '',
    alamat_dom_pemegang_rek: '', alamat_usaha_pemegang_rek: '', alamat_korespondensi_pemegang_rek: '', is_included: true, total_saldo_cif: 0,
    ...over,
  };
}

test.each([
  [1000.5, 1001],
  [1000.49, 1000],
  [-0.5, -1],
  [-0.49, 0],
  [0.15, 0],
  [1500000.75, 1500001],
  [-2.5, -3],
])('roundWhole(%d) = %d, halves away from zero on the stored digits', (v, expected) => {
  expect(roundWhole(v)).toBe(expected);
  expect(Object.is(roundWhole(v), -0)).toBe(false);
});

test('the header total sums the rounded balances of included rows only', () => {
  const rows = [dom({ saldo_atau_nilai: 0.5 }), dom({ saldo_atau_nilai: 0.5 }), dom({ saldo_atau_nilai: 99, is_included: false })];
  expect(nilaiSaldo(rows)).toBe(2);
});

test('file names fall back to the zero tax number and sequence 01', () => {
  expect(domesticFileName('', '2025', '', 'xml')).toBe('0000000000000000-ID-2025-01.xml');
  expect(domesticFileName('0123456789012345', '2025', '02', 'xlsx')).toBe('0123456789012345-ID-2025-02.xlsx');
  expect(internationalFileName('0123456789012345', '2025', '')).toBe('CRS_INTL_v3_0123456789012345_2025_01.xml');
});

test('filter counts cover the whole list; INDIVIDUAL is every row not ENTITAS', () => {
  const rows = [dom({ jenis_pemegang_rekening: 'ENTITAS' }), dom({ jenis_pemegang_rekening: '', is_included: false }), dom({})];
  expect(filterCounts(rows)).toEqual({ SEMUA: 3, WAJIB: 2, ENTITAS: 1, INDIVIDUAL: 2 });
  expect(rows.filter((r) => passesFilter(r, 'INDIVIDUAL'))).toHaveLength(2);
  expect(rows.filter((r) => passesFilter(r, 'WAJIB'))).toHaveLength(2);
});

test('search ignores letter case and reads the named fields', () => {
  expect(matchDomestik(dom({}), 'budi')).toBe(true);
  expect(matchDomestik(dom({}), 'nib9')).toBe(true);
  expect(matchDomestik(dom({}), 'zzz')).toBe(false);
  expect(accountsPerCif([dom({}), dom({}), dom({ nomor_cif: 'C2' })]).get('C1')).toBe(2);
});

test('years run from +2 to -5, newest first', () => {
  const ys = yearOptions(new Date(2026, 5, 1));
  expect(ys[0]).toEqual(['2028', 'Tahun Data 2028']);
  expect(ys.at(-1)?.[0]).toBe('2021');
  expect(ys).toHaveLength(8);
});

test('a new controlling person carries the account keys and the fixed codes', () => {
  const p = personPayload(dom({ identitas_unik: 'U7', nomor_cif: 'C7', nomor_rekening: 'R7' }), {
    nama_cp: 'Ani', kode_negara_cp: '', nik_cp: '', npwp_tin_cp: '', tempat_lahir_cp: '', tgl_lahir_cp: '', alamat_domisili_cp: '',
  });
  expect(p).toMatchObject({ id: 0, tahun_data: '2025', identitas_unik: 'U7', cif: 'C7', no_rekening: 'R7', kode_negara_cp: 'ID',
    alamat_domisili_cp: '-', self_cert_cp: 'CRS1002', role_cp: 'CRS801', pasport_cp: '', alamat_korespondensi_cp: '' });
});

test('an included foreign row without residence is marked', () => {
  const r = { res_country_code: ' ', is_included: true } as CrsInternasionalItem;
  expect(lacksResidence(r)).toBe(true);
  expect(lacksResidence({ ...r, is_included: false })).toBe(false);
});

test.each([
  [200, '{"responseCode":"00","responseDesc":"Berhasil","responseData":[1]}', null],
  [400, '{"responseCode":"02","responseDesc":"tahun tidak valid: x"}', 'tahun tidak valid: x'],
  [500, '', SERVER_FAILED],
  [200, '{"responseCode":"99"}', SERVER_FAILED],
])('a CRS reply of %d %s', async (status, body, failure) => {
  const res = new Response(body, { status });
  if (failure === null) await expect(readCrsReply(res)).resolves.toEqual({ desc: 'Berhasil', data: [1] });
  else await expect(readCrsReply(res)).rejects.toThrow(failure);
});

test('a download is named by its header, else the computed name; a refusal shows its text or status', async () => {
  const named = new Response('x', { headers: { 'Content-Disposition': 'attachment; filename="a.xml"' } });
  expect((await readExport(named, 'b.xml')).name).toBe('a.xml');
  expect((await readExport(new Response('x'), 'b.xml')).name).toBe('b.xml');
  await expect(readExport(new Response('NPWP LK Pelapor belum diatur', { status: 400 }), 'b.xml')).rejects.toThrow('NPWP LK Pelapor belum diatur');
  await expect(readExport(new Response('', { status: 502 }), 'b.xml')).rejects.toThrow('Gagal mengunduh file (502)');
});
