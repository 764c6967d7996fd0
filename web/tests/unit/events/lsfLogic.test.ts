import { expect, test } from 'vitest';
import { applyGreenPull, applyNarrative, classOf, docName, firstTab, needsCompletion, newReport, periodCode, saveBody, useOf, type LsfKind } from '@/features/events/lsf/lsfLogic';

const at = new Date('2025-12-31T20:00:00Z');

test.each([
  ['RAKB', 'R01', 'A'],
  ['LAKB', 'L01', 'A'],
  ['LSFQ', 'T1', 'Q'],
])('kind %s opens on %s with period code %s', (kind, tab, code) => {
  expect(firstTab(kind as LsfKind)).toBe(tab);
  expect(periodCode(kind)).toBe(code);
});

test('a new report is dated today in Jakarta and starts with the six templates', () => {
  const r = newReport('RAKB', '600123', at);
  expect(r).toMatchObject({ kode_laporan: 'RAKB', periode_data: '2026-01-01', period_code: 'A', sandi_ljk: '600123', kode_sektor: '010201', jenis_penyampaian: 'R' });
  expect([r.items_r01, r.items_r02, r.items_r04, r.items_l01, r.items_l02, r.items_l03].map((x) => x.length)).toEqual([3, 2, 2, 13, 4, 4]);
  expect([r.items_r03, r.items_r05, r.items_u01, r.items_t1, r.items_t2].every((x) => x.length === 0)).toBe(true);
  expect(String(r.items_l02[0].penjelasan)).toMatch(/^Direksi berkomitmen penuh/);
});

test.each([
  ['RAKB', ['items_r01', 'items_r02', 'items_r04']],
  ['LAKB', ['items_l01', 'items_l02', 'items_l03']],
  ['LSFQ', []],
])('a %s save carries rows only in %j', (kind, filled) => {
  const body = saveBody(newReport('RAKB', '600123', at), kind as LsfKind);
  expect(body.kode_laporan).toBe(kind);
  expect(body.period_code).toBe(periodCode(kind));
  for (const k of ['items_r01', 'items_r02', 'items_r03', 'items_r04', 'items_r05', 'items_l01', 'items_l02', 'items_l03', 'items_u01', 'items_t1', 'items_t2'] as const) {
    expect(body[k].length > 0).toBe(filled.includes(k));
  }
});

test.each([
  ['2', '2'], ['Transisi', '2'], ['2 - Kategori Transisi', '2'], ['KATEGORI TRANSISI', '2'], ['1', '1'], ['hijau', '1'], ['', '1'], [undefined, '1'],
])('klasifikasi %j is stored %s', (v, code) => expect(classOf(v)).toBe(code));

test.each([
  ['2', '2'], ['3 - Konsumsi', '3'], ['2 - Investasi', '2'], ['1', '1'], ['', '1'], ['9', '1'],
])('jenis_penggunaan %j is stored %s', (v, code) => expect(useOf(v)).toBe(code));

test('the LSFQ save normalises T1 and T2 codes', () => {
  const r = { ...newReport('LSFQ', '600123', at), items_t1: [{ nomor_rekening: 'A', klasifikasi: 'Transisi', jenis_penggunaan: '3 - Konsumsi' }], items_t2: [{ sektor_usaha_potensial: 'SU01', jenis_penggunaan: '' }] };
  const body = saveBody(r, 'LSFQ');
  expect(body.items_t1[0]).toMatchObject({ klasifikasi: '2', jenis_penggunaan: '3' });
  expect(body.items_t2[0]).toMatchObject({ jenis_penggunaan: '1' });
});

test('a pull writes the KKUB total and one T1 row per loan, district empty and rate as given', () => {
  const r = newReport('LSFQ', '600123', at);
  const out = applyGreenPull(r, {
    total_rekening: 2, total_baki_debet_kkub: 900,
    items: [
      { no_rekening: 'K1', nama_debitur: 'Tani', no_identitas: '', nomor_cif: 'C1', sandi_kantor: '001', jenis_penggunaan: '2', klasifikasi_tkbi: 'transisi', plafon: 500, baki_debet: 400, suku_bunga: 0 },
      { no_rekening: 'K2', nama_debitur: 'Surya', sandi_kantor: '002', suku_bunga: 11.5, sandi_kategori_tkbi: 'TKBI_07' },
    ],
  });
  expect(out.items_r01[0].posisi_tahun1).toBe(900);
  expect(out.items_l01[0].realisasi_thn1).toBe(900);
  expect(out.items_r01[1].posisi_tahun1).toBe(0);
  expect(out.items_t1).toHaveLength(2);
  expect(out.items_t1[0]).toMatchObject({ nomor_rekening: 'K1', id_debitur: 'C1', kabupaten_kota: '', suku_bunga: 0, klasifikasi: '2', jenis_penggunaan: '2', taksonomi: 'TKBI_01' });
  expect(out.items_t1[1]).toMatchObject({ id_debitur: '2', kabupaten_kota: '', suku_bunga: 11.5, taksonomi: 'TKBI_07', klasifikasi: '1', jenis_penggunaan: '1' });
  expect(out.items_t1.every(needsCompletion)).toBe(true);
  expect(needsCompletion({ kabupaten_kota: '0151', suku_bunga: 9.5 })).toBe(false);
  expect(applyGreenPull({ ...r, items_t1: [{ nomor_rekening: 'X' }] }, { total_rekening: 0 }).items_t1).toEqual([{ nomor_rekening: 'X' }]);
});

test.each([
  ['R02', [{ field_key: '01_visi_misi', suggested_text: 'V' }, { field_key: '02_sdm', suggested_text: 'S' }], (r: ReturnType<typeof newReport>) => r.items_r02.map((x) => x.isian_rakb), ['V', 'S']],
  ['R04', [{ field_key: '02_pasar', suggested_text: 'P' }], (r: ReturnType<typeof newReport>) => r.items_r04.map((x) => x.isian_rakb)[1], 'P'],
  ['R03', [{ field_key: 'program_produk', suggested_text: 'Prod' }, { field_key: 'program_tata_kelola', suggested_text: 'Tata' }], (r: ReturnType<typeof newReport>) => [r.items_r03.length, r.items_r03[0].kode_komponen, r.items_r03[0].jenis_produk, r.items_r03[0].jenis_organisasi_tata], [1, 'P01', 'Prod', 'Tata']],
  ['R05', [{ field_key: 'mitigasi_risiko', suggested_text: 'M' }], (r: ReturnType<typeof newReport>) => [r.items_r05[0].kode_komponen, r.items_r05[0].penanggung_jwb, r.items_r05[0].mitigasi_risiko], ['E01', 'Divisi Bisnis & Kepatuhan', 'M']],
  ['L02', [{ field_key: '0203', suggested_text: 'T' }, { field_key: 'x', field_label: 'evaluasi pelaksanaan', suggested_text: 'E' }, { field_key: 'zz', suggested_text: 'F' }], (r: ReturnType<typeof newReport>) => r.items_l02.map((x) => String(x.penjelasan).slice(0, 1)), ['F', 'P', 'T', 'E']],
])('narrative for %s lands where it belongs', (form, sg, pick, want) => {
  expect(pick(applyNarrative(form, newReport('RAKB', '600123', at), sg))).toEqual(want);
});

test('an uploaded document is named as the archive names it', () => {
  const r = { ...newReport('RAKB', '600123', at), periode_data: '2025-12-31' };
  expect(docName(r, 'R06')).toBe('RAKBA-R06-R-A-20251231-600123-01.pdf');
});
