import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  COMPARE_EXCLUDED,
  SCV_FORMS,
  canDelete,
  compareReads,
  deleteBody,
  downloadName,
  emptyRow,
  formColumns,
  openedRow,
  readQuery,
  rowsOf,
  type ScvFormKey,
} from '@/features/scv/forms/scvForms';

// The server's registry: each SCV table's columns in the order of its upload file.
function registryColumns(): Map<string, string[]> {
  const src = fs.readFileSync(path.resolve(__dirname, '../../../../src/pkg/tablemap/table_map_scv.cpp'), 'utf8');
  const out = new Map<string, string[]>();
  for (const m of src.matchAll(/\{"(scv_[a-z_]+)",\s*"([a-z_0-9]+)",\s*kType/g)) out.set(m[1], [...(out.get(m[1]) ?? []), m[2]]);
  return out;
}

const form = (key: ScvFormKey) => SCV_FORMS.find((f) => f.key === key)!;

describe('SCV form table', () => {
  it('gives each form the registry columns in file order, and its own path, keys and download', () => {
    const registry = registryColumns();
    expect(SCV_FORMS.map((f) => f.template)).toEqual(['scv_nasabah', 'scv_kewajiban', 'scv_simpanan', 'scv_simpanan_joint']);
    for (const f of SCV_FORMS) expect(formColumns(f), f.key).toEqual(registry.get(f.template));
    const shape = SCV_FORMS.map((f) => [f.tab, f.title, f.deleteKeys.join('+'), f.compareKeys.join('+'), downloadName(f, '202501')]);
    expect(shape).toEqual([
      ['Data Nasabah', 'SCV - Daftar Nasabah', 'cif', 'cif', 'scv_nasabah_202501.xlsx'],
      ['Data Kewajiban', 'Daftar Kewajiban', 'no_rekening', 'no_rekening', 'scv_kewajiban_202501.xlsx'],
      ['Data Simpanan', 'Daftar Simpanan', 'no_rekening', 'no_rekening', 'scv_simpanan_202501.xlsx'],
      ['Data Simpanan Joint', 'Daftar Simpananjoint', 'cif+no_rekening', 'cif+no_rekening', 'scv_simpanan_joint_202501.xlsx'],
    ]);
    expect(downloadName(form('simpanan'), '')).toBe('scv_simpanan_data.xlsx');
  });

  it.each([
    // report prefix, period → last month's read, this month's read
    ['202501_1', '202501', { prefixTable: '202412_1', periode: '202412' }],
    ['202512_0', '202512', { prefixTable: '202511_0', periode: '202511' }],
    ['202403', '202403', { prefixTable: '202402_0', periode: '202402' }],
    ['202601_2', '202601', { prefixTable: '202512_2', periode: '202512' }],
  ])('compares %s (%s) with the month before', (prefixTable, periode, previous) => {
    expect(compareReads(prefixTable, periode)).toEqual({ previous, current: { prefixTable, periode } });
  });

  it('never counts the row id or the calculation marks as a change', () => {
    expect([...COMPARE_EXCLUDED]).toEqual(['id', 'kode_kantor_temp', 'flag', 'status_cabang']);
  });

  it.each([
    // form, opened row, delete body, delete offered
    ['simpananjoint', { id: 7, cif: 'C1', no_rekening: 'R9', persen_kepemilikan: 50 }, { cif: 'C1', no_rekening: 'R9' }, true],
    ['simpananjoint', { cif: 'C1', no_rekening: 'R9' }, { cif: 'C1', no_rekening: 'R9' }, false],
    ['nasabah', { id: 3, cif: 'C1', nama: 'A' }, { cif: 'C1' }, true],
    ['kewajiban', { id: 4, cif: 'C1', no_rekening: 'K1' }, { no_rekening: 'K1' }, true],
    ['simpanan', { id: 5, cif: 'C1', no_rekening: ' ' }, { no_rekening: ' ' }, false],
  ] as const)('deletes a %s row by its keys', (key, row, body, offered) => {
    const def = form(key);
    const opened = openedRow(def, row);
    expect(deleteBody(def, '202512_0', opened)).toEqual({ prefixTable: '202512_0', body });
    expect(canDelete(def, opened)).toBe(offered);
  });

  it('starts a new row with detail D and empty columns, the joint share with an empty id', () => {
    const joint = emptyRow(form('simpananjoint'));
    expect(joint).toEqual({ id: '', detail: 'D', cif: '', no_rekening: '', persen_kepemilikan: '' });
    const customer = emptyRow(form('nasabah'));
    expect(Object.keys(customer)).toEqual(formColumns(form('nasabah')));
    expect(customer.detail).toBe('D');
    expect(canDelete(form('nasabah'), customer)).toBe(false);
  });

  it('reads unpaged with only the filters that hold a value, and takes rows from any reply shape', () => {
    expect(readQuery('202512_0', { nama: 'SITI', kolek: '', cif: '  ', prefixTable: 'x' })).toBe('prefixTable=202512_0&nama=SITI');
    expect(readQuery('202512_0', {})).not.toMatch(/limit|page/);
    const r = [{ cif: '1' }];
    expect([rowsOf({ rows: r }), rowsOf({ data: r }), rowsOf(r), rowsOf({ success: false }), rowsOf(null)]).toEqual([r, r, r, [], []]);
  });
});
