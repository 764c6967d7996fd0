// The history search's periods, detail rows, cells and workbook sheets.
import { detailCell, detailColumns, detailRows, historyFileName, historyPath, historyRows, historySheets, periodsNewestFirst } from '@/features/slik/history/historyLogic';

const rows = [
  { cif: 'C1', no_rekening: '001', sumber_tabel: '202511_0_slik_f01', tanggal_mulai: '2024-01-31' },
  { cif: 'C1', no_rekening: '001', sumber_tabel: '202512_0_slik_f01', tanggal_mulai: '2024-01-31' },
  { cif: 'C2', no_rekening: '001 ', sumber_tabel: '202510_0_slik_f01', tanggal_mulai: null },
];

describe('history', () => {
  it('periods newest first, the sheet by first appearance', () => {
    expect(periodsNewestFirst(rows)).toEqual(['202512', '202511', '202510']);
    const [resume, detail] = historySheets('no_rekening', rows[0], rows, detailRows(rows, 'no_rekening', rows[0]));
    expect(resume.rows).toEqual([{ nilai: '001', jumlah: 3, daftar: '202511, 202512, 202510' }]);
    expect(resume.columns!.map((c) => c.label)).toEqual(['No Rekening', 'Jumlah Periode', 'Daftar Periode']);
    expect(detail.columns!.map((c) => c.key)).toEqual(['cif', 'no_rekening', 'sumber_tabel', 'tanggal_mulai']);
    expect(detail.rows).toHaveLength(2);
  });
  it('detail rows are those whose search column equals the sample', () => {
    expect(detailRows(rows, 'cif', rows[2]).map((r) => r.sumber_tabel)).toEqual(['202510_0_slik_f01']);
    expect(detailColumns(rows)).toEqual(['cif', 'no_rekening', 'tanggal_mulai']);
  });
  it.each([
    [null, '-'],
    ['', '-'],
    ['2024-03-31', '20240331'],
    ['2024-03-31 08:00:00', '20240331'],
    ['JL. A', 'JL. A'],
    [12, '12'],
    [new Date(2024, 2, 31, 12).getTime(), '20240331'],
  ])('cell %j shows %j', (v, text) => expect(detailCell(v)).toBe(text));
  it('address and file name', () => {
    expect(historyPath('F01', 'nik', 'a b&c')).toBe('/slik/history?segmen=F01&nik=a%20b%26c');
    expect(historyFileName('no_rekening', '001')).toBe('SLIK_History_no_rekening_001.xlsx');
  });
  it.each([
    [{ rows: [1] }, 1],
    [{ data: [1, 2] }, 2],
    [[1, 2, 3], 3],
    [{ total: 0 }, 0],
  ])('rows of %j', (reply, n) => expect(historyRows(reply)).toHaveLength(n));
});
