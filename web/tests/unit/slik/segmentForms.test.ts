// The segment screens' data and rules: column counts per screen, the comparison prefix, field
// labels, the save and delete bodies, the import by position and its alerts.
import {
  SEGMENT_FORMS,
  comparisonPrefix,
  deleteBody,
  fieldLabel,
  formFromRow,
  importOutcome,
  initialForm,
  rowByPosition,
  saveBody,
  selectedKeys,
  updateChoices,
} from '@/features/slik/segments/segmentForms';

describe('the nine screens', () => {
  it.each([
    ['D01', 41, 2],
    ['D02', 33, 0],
    ['F01', 52, 14],
    ['F02', 51, 15],
    ['F06', 23, 5],
    ['A01', 30, 4],
    ['P01', 16, 1],
    ['K01', 35, 27],
    ['M01', 17, 0],
  ] as const)('%s has %i columns, %i starting at 0', (code, columns, zero) => {
    const def = SEGMENT_FORMS[code];
    expect(def.columns).toHaveLength(columns);
    expect(new Set(def.columns).size).toBe(columns);
    expect(def.zero).toHaveLength(zero);
    for (const z of def.zero) expect(def.columns).toContain(z);
  });
  it('F02 carries sequence_joint_account right after cif', () => {
    const c = SEGMENT_FORMS.F02.columns;
    expect(c[c.indexOf('cif') + 1]).toBe('sequence_joint_account');
  });
});

describe('comparisonPrefix', () => {
  it.each([
    ['202501', '202501_0', '202412_0'],
    ['202405', '202405_2', '202404_2'],
    ['202405', 'ABC', '202404_0'],
    ['202403', '20240301_20240331_LUNAS', '202402_20240331_LUNAS'],
  ])('%s %s gives %s', (periode, prefix, want) => expect(comparisonPrefix(periode, prefix)).toBe(want));
});

describe('fieldLabel', () => {
  it.each([
    ['tempat_lahir_ktp', 'Tempat Lahir KTP'],
    ['kode_hubungan_ljk', 'Kode Hubungan LJK'],
    ['no_rekening_cbs', 'No Rekening CBS'],
    ['nik_pasangan', 'NIK Pasangan'],
    ['melanggar_bmpk', 'Melanggar BMPK'],
    ['npwp', 'NPWP'],
    ['cif', 'CIF'],
    ['baru_perpanjangan', 'Baru / Perpanjangan'],
    ['nilai_dalam_mata_uang_asal', 'Nilai Dalam Valuta Asal'],
  ])('%s', (c, want) => expect(fieldLabel(c)).toBe(want));
  it('the update choices keep the words as written', () => expect(updateChoices(['kode_kab'])).toEqual([{ value: 'kode_kab', label: 'Kode Kab' }]));
});

describe('bodies', () => {
  it('D01 opens and saves with the mobile number in an empty phone, id only when set', () => {
    const def = SEGMENT_FORMS.D01;
    const f = formFromRow(def, { cif: 'C1', no_telepon: '', no_telepon_genggam: '0812', id: 0 });
    expect(f.no_telepon).toBe('0812');
    expect(f.flag_detail).toBe('D');
    expect(f.penghasilan_kotor).toBe(0);
    expect('id' in saveBody(def, 'P', f)).toBe(false);
    expect(saveBody(def, 'P', { ...f, id: 7 }).id).toBe(7);
    expect(saveBody(def, 'P', { ...initialForm(def), no_telepon_genggam: '0813' }).no_telepon).toBe('0813');
  });
  it('F02 sends the whole form, id as loaded', () => expect(saveBody(SEGMENT_FORMS.F02, 'P', { id: 0, no_rekening: 'R' })).toEqual({ prefixTable: 'P', id: 0, no_rekening: 'R' }));
  it.each([
    ['F02', { no_rekening: 'R1', sequence_joint_account: '2', cif: 'C' }, { no_rekening: 'R1', sequence_joint_account: '2' }],
    ['P01', { no_rekening: 'R1', no_identitas_penjamin: '3201', cif: 'C' }, { no_identitas_penjamin: '3201', no_rekening: 'R1' }],
    ['M01', { no_identitas: 'X9', cif: 'C7' }, { no_identitas: 'X9', cif: 'C7' }],
    ['D01', { cif: 'C1', nik: '1' }, { cif: 'C1' }],
    // A collateral shared by accounts: the account names the one row.
    ['A01', { kode_register_agunan: 'G1', no_rekening: 'R2', cif: 'C' }, { kode_register_agunan: 'G1', no_rekening: 'R2' }],
  ] as const)('%s deletes by every key column', (code, row, body) => expect(deleteBody(SEGMENT_FORMS[code], 'P', row)).toEqual({ prefixTable: 'P', body }));
});

describe('import', () => {
  it('reads by position, an empty cell as empty text', () => {
    expect(rowByPosition(['a', 'b', 'c'], ['1', undefined, 3])).toEqual({ a: '1', b: '', c: 3 });
  });
  it.each([
    [3, 0, 'success', 'Semua data (3) berhasil diimpor dan disimpan ke database.'],
    [2, 1, 'warning', '2 data berhasil, 1 gagal simpan ke database.'],
    [0, 0, 'error', 'Semua data gagal simpan ke database.'],
    [0, 4, 'error', 'Semua data gagal simpan ke database.'],
  ] as const)('%i saved, %i failed', (s, f, icon, text) => expect(importOutcome(s, f)).toMatchObject({ icon, text }));
  it('the selected keys are trimmed and unique', () => expect(selectedKeys([{ cif: ' C1 ' }, { cif: 'C1' }, { cif: '' }, { cif: 'C2' }], 'cif')).toEqual(['C1', 'C2']));
});
