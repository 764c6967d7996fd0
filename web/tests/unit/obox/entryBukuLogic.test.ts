// The book-entry screen's rules: the number reading, the closing stock on every amount change,
// the workbook's rows as entries, and the import's closing alert.
import { closingStock, emptyEntry, entriesOf, exportColumns, importEntries, importSummary, readNumber, withField } from '@/features/obox/entryBukuLogic';

describe('number reading', () => {
  it.each([
    [15, 15],
    ['130', 130],
    ['Rp 1.5', 1.5],
    ['-13', -13],
    ['abc', 0],
    ['', 0],
    [null, 0],
    [undefined, 0],
    [Number.NaN, 0],
  ])('%j reads %j', (v, want) => expect(readNumber(v)).toBe(want));
});

describe('closing stock', () => {
  const typed = (amounts: Array<[string, unknown]>) => amounts.reduce((e, [k, v]) => withField(e, k, v), emptyEntry());
  const stock = [
    ['jml_stok_awal', 100],
    ['tambahan_stok', 20],
    ['jml_digunakan', 15],
    ['jml_rusak', 2],
    ['jml_hilang', 1],
  ] as Array<[string, unknown]>;
  it.each([
    [stock, 102],
    [[...stock, ['jml_digunakan', 130]], -13],
    [[...stock, ['jml_rusak', '2 lembar']], 102],
    [[['tambahan_stok', 'x']], 0],
  ] as Array<[Array<[string, unknown]>, number]>)('typed %j shows %i', (amounts, want) => expect(typed(amounts).jml_stok_akhir).toBe(want));
  it('a change of another field leaves the closing stock alone', () => {
    const e = { ...emptyEntry(), jml_stok_awal: 5, jml_stok_akhir: 99 };
    expect(withField(e, 'jenis', '1').jml_stok_akhir).toBe(99);
    expect(closingStock(e)).toBe(5);
  });
});

describe('workbook import', () => {
  it('skips rows whose first two cells are empty and computes the closing stock', () => {
    const rows = [
      ['1', '001', new Date(Date.UTC(2024, 0, 15)), 100, 20, 15, 2, 1, 999],
      ['', null, '20240116', 5, 0, 0, 0, 0, 5],
      [null, '002', '2024-01-17T00:00:00.000Z', { formula: 'A1', result: 10 }, 0, { richText: [{ text: '3' }] }, 0, 0, 0],
      ['  ', '', '', '', '', '', '', '', ''],
      [],
    ];
    expect(importEntries(rows)).toEqual([
      { jenis: '1', sandi_kantor: '001', tanggal: '2024-01-15', jml_stok_awal: 100, tambahan_stok: 20, jml_digunakan: 15, jml_rusak: 2, jml_hilang: 1, jml_stok_akhir: 102 },
      { jenis: '', sandi_kantor: '002', tanggal: '2024-01-17', jml_stok_awal: 10, tambahan_stok: 0, jml_digunakan: '3', jml_rusak: 0, jml_hilang: 0, jml_stok_akhir: 7 },
    ]);
  });
  it.each([
    [3, 0, 'success', 'Import Excel', 'Semua data (3) berhasil diimpor dan disimpan ke database.'],
    [2, 1, 'warning', 'Import Excel', '2 data berhasil, 1 gagal simpan ke database.'],
    [0, 0, 'error', 'Import Excel Gagal', 'Semua data gagal simpan ke database.'],
    [0, 4, 'error', 'Import Excel Gagal', 'Semua data gagal simpan ke database.'],
  ] as const)('%i saved, %i failed: %s', (saved, failed, icon, title, text) => expect(importSummary(saved, failed)).toEqual({ icon, title, text }));
});

describe('list and export', () => {
  it('takes a bare list, or rows with their own columns less id', () => {
    expect(entriesOf([{ id: 1 }]).rows).toEqual([{ id: 1 }]);
    expect(entriesOf({ rows: [{ id: 2 }], columns: [{ key: 'id' }, { key: 'jenis' }, 'tanggal'] })).toEqual({ rows: [{ id: 2 }], columns: ['jenis', 'tanggal'] });
    expect(entriesOf(null).rows).toEqual([]);
  });
  it('labels the nine columns upper-cased with blanks', () =>
    expect(exportColumns().map((c) => c.label)).toEqual(['JENIS', 'SANDI KANTOR', 'TANGGAL', 'JML STOK AWAL', 'TAMBAHAN STOK', 'JML DIGUNAKAN', 'JML RUSAK', 'JML HILANG', 'JML STOK AKHIR']));
});
