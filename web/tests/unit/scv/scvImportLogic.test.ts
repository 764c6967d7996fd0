import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { TABLE_MAP_SCV, fileLines, formOfFile, isScvTxtName, lineToRow } from '@/features/scv/scvImportLogic';

// The server's registry: the columns of each SCV table in the order its upload file writes them.
function registryColumns(): Map<string, string[]> {
  const src = fs.readFileSync(path.resolve(__dirname, '../../../../src/pkg/tablemap/table_map_scv.cpp'), 'utf8');
  const out = new Map<string, string[]>();
  for (const m of src.matchAll(/\{"(scv_[a-z_]+)",\s*"([a-z_0-9]+)",\s*kType/g)) out.set(m[1], [...(out.get(m[1]) ?? []), m[2]]);
  return out;
}

describe('SCV text import rules', () => {
  it('maps each form code to its table and the fields in the export order', () => {
    const registry = registryColumns();
    expect(Object.keys(TABLE_MAP_SCV)).toEqual(['DN', 'DK', 'DSN', 'DSJ']);
    const shape = Object.entries(TABLE_MAP_SCV).map(([code, m]) => [code, m.template, m.columns.length]);
    expect(shape).toEqual([
      ['DN', 'scv_nasabah', 19],
      ['DK', 'scv_kewajiban', 13],
      ['DSN', 'scv_simpanan', 19],
      ['DSJ', 'scv_simpanan_joint', 4],
    ]);
    for (const m of Object.values(TABLE_MAP_SCV)) expect(m.columns, m.template).toEqual(registry.get(m.template));
  });

  it.each([
    // name, accepted, form code
    ['DK_60012345_20251231_M_R.txt', true, 'DK'],
    ['dk_12345678_20250131_m_k1.txt', true, 'DK'],
    ['DSJ_60012345_20251231_S_K12.TXT', true, 'DSJ'],
    // the export's own name when no participant code is set
    ['DK_000000_20251231_M_K1.txt', true, 'DK'],
    ['DN_AB12cd_20240229_D_K3.txt', true, 'DN'],
    ['XY_60012345_20251231_M_R.txt', true, 'XY'],
    ['DK_12345678_20250131_M_K123.txt', false, null],
    ['DK_60-12_20251231_M_R.txt', false, null],
    ['DK_1234567890123_20251231_M_R.txt', false, null],
    ['DK_60012345_2025123_M_R.txt', false, null],
    ['DK_60012345_20251231_MM_R.txt', false, null],
    ['DK_60012345_20251231_M_X.txt', false, null],
    ['D_60012345_20251231_M_R.txt', false, null],
    ['DK_60012345_20251231_M_R.txt.bak', false, null],
  ])('%s accepted %s, form %s', (name, accepted, code) => {
    expect(isScvTxtName(name)).toBe(accepted);
    expect(formOfFile(name)).toBe(code);
  });

  it('splits at line feeds, drops carriage returns and blank lines', () => {
    expect(fileLines('H|1|2\r\nD|a\r\n\r\nD|b\nD|c\r\n')).toEqual(['H|1|2', 'D|a', 'D|b', 'D|c']);
    expect(fileLines('H|60012345|20251231|M|R|0')).toEqual(['H|60012345|20251231|M|R|0']);
    expect(fileLines('')).toEqual([]);
  });

  it('fills columns by position: blank or missing is null, other fields as written', () => {
    const cols = TABLE_MAP_SCV.DSJ.columns;
    expect(lineToRow('D|C1|A 1|50', cols)).toEqual({ detail: 'D', cif: 'C1', no_rekening: 'A 1', persen_kepemilikan: '50' });
    expect(lineToRow('D|  |A1', cols)).toEqual({ detail: 'D', cif: null, no_rekening: 'A1', persen_kepemilikan: null });
    expect(lineToRow("D|O'Brien|A1|100|extra", cols)).toEqual({ detail: 'D', cif: "O'Brien", no_rekening: 'A1', persen_kepemilikan: '100' });
  });
});
