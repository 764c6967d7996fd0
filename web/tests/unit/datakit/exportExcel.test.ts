import ExcelJS from 'exceljs';
import JSZip from 'jszip';
import {
  cleanSheetName,
  defaultExportFileName,
  exportExcel,
  selectionExportFileName,
  XLSX_TYPE,
} from '@/lib/export/exportExcel';
import { exportMultiSheetExcel } from '@/lib/export/multiSheetExcel';

const saved: Array<{ blob: Blob; name: string }> = [];
vi.mock('@/lib/fileSave', () => ({
  downloadBlob: async (blob: Blob, name: string) => {
    saved.push({ blob, name });
    return true;
  },
}));

beforeEach(() => {
  saved.length = 0;
});

function bytesOf(i: number): Promise<ArrayBuffer> {
  return new Promise<ArrayBuffer>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.readAsArrayBuffer(saved[i].blob);
  });
}

async function readBack(i = 0): Promise<ExcelJS.Workbook> {
  const bytes = await bytesOf(i);
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(bytes);
  return wb;
}

const argb = (fill: ExcelJS.Fill | undefined) => (fill as ExcelJS.FillPattern | undefined)?.fgColor?.argb;

const ROWS: Record<string, unknown>[] = [
  { no_rekening: '0010200300', nama_nasabah: 'PT "Maju", Tbk', baki_debet: '1,234,567.89', plafon: 2500000000.5, tgl_mulai: '2025-12-31T17:00:00.000Z', hidden: 'x' },
  { no_rekening: '0010200301', nama_nasabah: null, baki_debet: 999.994, plafon: 0, tgl_mulai: '20251231' },
  { no_rekening: '0010200302', nama_nasabah: 'Siti', baki_debet: -42.5, plafon: '', tgl_mulai: null },
];

describe('exportExcel', () => {
  test.each([undefined, 0, 2])('the report sheet holds the exact stored amounts with decimalPlaces %s', async (places) => {
    await exportExcel({
      sheetName: 'Laporan',
      fileName: 'Data_Export_20251231',
      headers: ['no_rekening', 'nama_nasabah', 'baki_debet', 'plafon', 'tgl_mulai'],
      rows: ROWS,
      decimalPlaces: places,
    });
    expect(saved).toHaveLength(1);
    expect(saved[0].name).toBe('Data_Export_20251231.xlsx');
    expect(saved[0].blob.type).toBe(XLSX_TYPE);
    const wb = await readBack();
    expect(wb.creator).toBe('KUVO ROVALT System');
    expect(wb.lastModifiedBy).toBe('KUVO ROVALT System');
    expect(wb.worksheets.map((w) => w.name)).toEqual(['Laporan']);
    const ws = wb.worksheets[0];
    expect(ws.rowCount).toBe(4);
    // export headers are the visible keys, labelled from the key
    expect(ws.getRow(1).values).toEqual([undefined, 'No Rekening', 'Nama Nasabah', 'Baki Debet', 'Plafon', 'Tgl Mulai']);
    expect([2, 3, 4].map((r) => ws.getCell(r, 3).value)).toEqual([1234567.89, 999.994, -42.5]);
    expect([2, 3].map((r) => ws.getCell(r, 4).value)).toEqual([2500000000.5, 0]);
    const fmt = places === 2 ? '#,##0.00;(#,##0.00);"-"' : '#,##0;(#,##0);"-"';
    expect(ws.getCell('C2').numFmt).toBe(fmt);
    expect(ws.getCell('C2').alignment).toMatchObject({ horizontal: 'right', vertical: 'middle' });
    // account numbers keep their zeros as text; dates stay calendar days
    expect(ws.getCell('A2').value).toBe('0010200300');
    expect(ws.getCell('A2').numFmt).toBe('@');
    expect(ws.getCell('E2').value).toBe('2025-12-31');
    expect(ws.getCell('E3').value).toBe('20251231');
    expect(ws.getCell('B2').value).toBe('PT "Maju", Tbk');
  });

  test('header look, zebra rows, frozen pane at A2, grid lines, widths', async () => {
    const long = 'x'.repeat(60);
    const rows: Record<string, unknown>[] = Array.from({ length: 150 }, (_, i) => ({ abc: i === 149 ? long : 'k', nama: i === 0 ? 'Nama Yang Cukup Panjang' : 'n' }));
    await exportExcel({ fileName: 'look.xlsx', columns: [{ key: 'abc', label: 'ABC' }, { key: 'nama', label: 'Nama' }], rows });
    expect(saved[0].name).toBe('look.xlsx');
    const ws = (await readBack()).worksheets[0];
    expect(ws.name).toBe('Data');
    const head = ws.getRow(1);
    expect(head.height).toBe(26);
    for (const col of [1, 2]) {
      const c = head.getCell(col);
      expect(argb(c.fill)).toBe('FF1E3A8A');
      expect(c.font).toMatchObject({ name: 'Calibri', bold: true, size: 10, color: { argb: 'FFFFFFFF' } });
      expect(c.alignment).toMatchObject({ horizontal: 'center', vertical: 'middle' });
      expect(c.border?.bottom).toMatchObject({ style: 'medium', color: { argb: 'FF1D4ED8' } });
      expect(c.border?.top).toMatchObject({ style: 'thin', color: { argb: 'FF3B82F6' } });
    }
    expect(ws.getRow(2).height).toBe(20);
    expect(argb(ws.getCell('A2').fill)).toBe('FFF8FAFC');
    expect(argb(ws.getCell('B3').fill)).toBe('FFFFFFFF');
    expect(argb(ws.getCell('A4').fill)).toBe('FFF8FAFC');
    expect(ws.getCell('B3').font).toMatchObject({ name: 'Calibri', color: { argb: 'FF1E293B' } });
    // exceljs reads font sizes back as whole numbers: the half point is checked in the file itself
    const styles = await (await JSZip.loadAsync(await bytesOf(0))).file('xl/styles.xml')!.async('string');
    expect(styles).toContain('<font><color rgb="FF1E293B"/><sz val="9.5"/><name val="Calibri"/></font>');
    expect(ws.getCell('B3').border?.left).toMatchObject({ style: 'thin', color: { argb: 'FFE2E8F0' } });
    expect(ws.views[0]).toMatchObject({ state: 'frozen', ySplit: 1, topLeftCell: 'A2', showGridLines: true });
    // a 3-character label gives 12; a longest value beyond the first 100 rows does not widen
    expect(ws.getColumn(1).width).toBe(12);
    expect(ws.getColumn(2).width).toBe('Nama Yang Cukup Panjang'.length + 4);
  });

  test('sheet names and file names', async () => {
    expect(cleanSheetName('a:b/c', 'Data')).toBe('abc');
    expect(cleanSheetName('*?:/\\[]', 'Data')).toBe('Data');
    expect(cleanSheetName('x'.repeat(40), 'Data')).toHaveLength(31);
    expect(defaultExportFileName(new Date(2025, 0, 5, 23, 59))).toBe('Data_Export_20250105');
    expect(selectionExportFileName(3)).toBe('Data_Terpilih_3_Baris');

    await exportExcel({ sheetName: 'Terpilih', fileName: selectionExportFileName(1), headers: ['a'], rows: [{ a: 1 }] });
    await exportExcel({ sheetName: '[Q4]: 2025/12', headers: ['a'], rows: [] });
    expect(saved.map((s) => s.name)).toEqual(['Data_Terpilih_1_Baris.xlsx', `${defaultExportFileName()}.xlsx`]);
    expect((await readBack(0)).worksheets[0].name).toBe('Terpilih');
    const second = (await readBack(1)).worksheets[0];
    expect(second.name).toBe('Q4 202512');
    expect(second.rowCount).toBe(1);
  });

  test('no columns, no file', async () => {
    await exportExcel({ fileName: 'none', headers: [], rows: [{ a: 1 }] });
    await exportExcel({ fileName: 'none', columns: [], rows: [{ a: 1 }] });
    expect(saved).toHaveLength(0);
  });
});

describe('exportMultiSheetExcel', () => {
  test('one sheet per entry in order, unnamed ones by position, column-less ones empty, written once', async () => {
    await exportMultiSheetExcel({
      fileName: 'multi',
      sheets: [
        { sheetName: 'Data Baru', headers: ['no_rekening', 'baki_debet'], rows: [{ no_rekening: '001', baki_debet: '10,000.5' }], decimalPlaces: 0 },
        { headers: [], rows: [{ a: 1 }] },
        { sheetName: 'Data/Berubah', columns: [{ key: 'k', label: 'Kolom' }], rows: [{ k: 'plafon' }] },
      ],
    });
    expect(saved.map((s) => s.name)).toEqual(['multi.xlsx']);
    const wb = await readBack();
    expect(wb.worksheets.map((w) => w.name)).toEqual(['Data Baru', 'Sheet2', 'DataBerubah']);
    const first = wb.worksheets[0];
    expect(first.getCell('B2').value).toBe(10000.5);
    expect(first.getCell('B2').numFmt).toBe('#,##0;(#,##0);"-"');
    expect(first.getCell('A2').value).toBe('001');
    expect(argb(first.getCell('A1').fill)).toBe('FF1E3A8A');
    expect(wb.worksheets[1].rowCount).toBe(0);
    expect(wb.worksheets[2].getRow(1).values).toEqual([undefined, 'Kolom']);
  });
});
