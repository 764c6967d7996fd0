import { exportExcel } from '@/lib/export/exportExcel';

const saved: string[] = [];
vi.mock('@/lib/fileSave', () => ({
  downloadBlob: async (_blob: Blob, name: string) => {
    saved.push(name);
    return true;
  },
}));
vi.mock('exceljs', () => {
  throw new Error('chunk hilang');
});

test('a workbook library that cannot load rejects with the XLSX message and saves nothing', async () => {
  await expect(exportExcel({ fileName: 'x', headers: ['a'], rows: [{ a: 1 }] })).rejects.toThrow(/^Modul XLSX tidak dapat dimuat: ./);
  expect(saved).toEqual([]);
});
