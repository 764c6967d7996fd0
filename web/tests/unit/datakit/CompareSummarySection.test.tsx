import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import ExcelJS from 'exceljs';
import { buildCompareWorkbook, compareTablesSync, CompareSummarySection } from '@/components/report/compare';
import { columnLetter, keyHeader, keyValue } from '@/components/report/compare/compareExport';
import { formatCount } from '@/components/report/compare/CompareSummarySection';

const saved = vi.hoisted(() => ({ files: [] as Array<{ blob: Blob; name: string }> }));
vi.mock('@/lib/fileSave', () => ({
  downloadBlob: async (blob: Blob, name: string) => {
    saved.files.push({ blob, name });
    return true;
  },
}));

beforeEach(() => {
  saved.files = [];
});

const WAIT = { timeout: 10000 };

const before = [
  { id: 1, no_rekening: 'A001', nama: 'Ani', plafon: 100, tgl_mulai: '2025-11-01' },
  { id: 2, no_rekening: 'B002', nama: 'Budi', plafon: 200, tgl_mulai: '2025-11-01' },
  { id: 3, no_rekening: 'C003', nama: 'Cici', plafon: 300, tgl_mulai: '2025-11-01' },
];
const after = [
  { id: 7, no_rekening: 'a001', nama: 'Ani', plafon: '100', tgl_mulai: '2025-11-01T00:00:00+07:00' },
  { id: 8, no_rekening: 'B002', nama: 'Budi Santoso', plafon: 250, tgl_mulai: '2025-11-01', meta: null },
  { id: 9, no_rekening: 'D004', nama: 'Dodi', plafon: 400, tgl_mulai: '2025-12-01' },
];

async function readBack(blob: Blob) {
  const wb = new ExcelJS.Workbook();
  // jsdom's Blob has no arrayBuffer().
  const bytes = await new Promise<ArrayBuffer>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
  await wb.xlsx.load(bytes);
  return wb;
}

function values(ws: ExcelJS.Worksheet) {
  const out: unknown[][] = [];
  ws.eachRow((row) => out.push((row.values as unknown[]).slice(1)));
  return out;
}

test('counts in the bar, then the "Berubah" list: cards, search, scroll lock and its workbook read back', async () => {
  render(<CompareSummarySection dataA={before} dataB={after} keyColumn="no_rekening" excludeColumns={['id']} />);
  expect(screen.getByText('Bandingkan:')).toBeInTheDocument();
  await waitFor(() => expect(screen.getByTitle('Klik untuk melihat data baru dibanding bulan lalu')).toHaveTextContent('+1Baru'), WAIT);
  expect(screen.getByTitle('Klik untuk melihat data yang terhapus dibanding bulan lalu')).toHaveTextContent('-1Dihapus');
  // A001 pairs with a001 but its stored key differs in case; B002 changed its name and limit.
  expect(screen.getByTitle('Klik untuk melihat data yang berubah nilainya dibanding bulan lalu')).toHaveTextContent('2Berubah');

  fireEvent.click(screen.getByTitle('Klik untuk melihat data yang berubah nilainya dibanding bulan lalu'));
  const dialog = screen.getByRole('dialog');
  expect(within(dialog).getByText('Data Berubah')).toBeInTheDocument();
  expect(within(dialog).getByText('Total: 2 baris')).toBeInTheDocument();
  expect(document.body.style.overflow).toBe('hidden');
  expect(within(dialog).getByText('no_rekening: B002')).toBeInTheDocument();
  expect(within(dialog).getByText('2 kolom berubah')).toBeInTheDocument();
  expect(within(dialog).getAllByText('Sebelum (Bulan Lalu)')).toHaveLength(2);
  expect(within(dialog).getAllByText('Sesudah (Bulan Ini)')).toHaveLength(2);
  expect(within(dialog).getByText('Budi Santoso')).toBeInTheDocument();
  expect(within(dialog).getByText('Menampilkan 1 - 2 dari 2 baris')).toBeInTheDocument();
  expect(within(dialog).getByText('Hal 1 / 1')).toBeInTheDocument();

  fireEvent.click(within(dialog).getByText('Export Excel'));
  await waitFor(() => expect(saved.files).toHaveLength(1), WAIT);
  expect(saved.files[0].name).toMatch(/^compare_changed_\d{13}\.xlsx$/);
  const wb = await readBack(saved.files[0].blob);
  const ws = wb.getWorksheet('Data Berubah')!;
  expect(wb.worksheets).toHaveLength(1);
  expect(values(ws)).toEqual([
    ['no_rekening', 'Kolom', 'Nilai Sebelum', 'Nilai Sesudah'],
    ['A001', 'no_rekening', 'A001', 'a001'],
    ['B002', 'nama', 'Budi', 'Budi Santoso'],
    ['B002', 'plafon', 200, 250],
  ]);
  expect(ws.views[0]).toMatchObject({ state: 'frozen', ySplit: 1 });
  expect(ws.getColumn(1).width).toBe(16);
  expect(ws.getColumn(3).width).toBe(18);

  fireEvent.change(within(dialog).getByPlaceholderText('Cari data...'), { target: { value: 'santoso' } });
  expect(within(dialog).getByText('Total: 1 baris')).toBeInTheDocument();
  expect(within(dialog).queryByText('no_rekening: A001')).toBeNull();
  fireEvent.change(within(dialog).getByPlaceholderText('Cari data...'), { target: { value: 'zzz' } });
  expect(within(dialog).getByText('Tidak ada data berubah.')).toBeInTheDocument();
  expect(within(dialog).getByText('Menampilkan 0 - 0 dari 0 baris')).toBeInTheDocument();
  fireEvent.click(within(dialog).getByText('Export Excel')); // an empty list writes nothing
  fireEvent.click(within(dialog).getByLabelText('Tutup (Esc)'));
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(document.body.style.overflow).toBe('');
  expect(saved.files).toHaveLength(1);
});

test('new rows page by 20, 50…; the table takes the first row\'s columns; the "Data" sheet puts the key first', async () => {
  const many = Array.from({ length: 25 }, (_, i) => ({ no_rekening: `N${String(i).padStart(2, '0')}`, saldo: i, info: i === 0 ? { a: 1 } : null }));
  render(<CompareSummarySection dataA={[]} dataB={many} keyColumn="no_rekening" />);
  await waitFor(() => expect(screen.getByTitle('Klik untuk melihat data baru dibanding bulan lalu')).toHaveTextContent('+25Baru'), WAIT);
  fireEvent.click(screen.getByTitle('Klik untuk melihat data baru dibanding bulan lalu'));
  const dialog = screen.getByRole('dialog');
  expect(within(dialog).getByText('Data Baru')).toBeInTheDocument();
  expect(within(dialog).getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['no_rekening', 'saldo', 'info']);
  expect(within(dialog).getAllByRole('row')).toHaveLength(21);
  expect(within(dialog).getByText('{"a":1}')).toBeInTheDocument();
  expect(within(dialog).getByText('Menampilkan 1 - 20 dari 25 baris')).toBeInTheDocument();
  fireEvent.click(within(dialog).getByTitle('Berikutnya'));
  expect(within(dialog).getByText('Menampilkan 21 - 25 dari 25 baris')).toBeInTheDocument();
  expect(within(dialog).getByText('Hal 2 / 2')).toBeInTheDocument();
  expect(within(dialog).getByTitle('Halaman terakhir')).toBeDisabled();
  fireEvent.click(within(dialog).getByTitle('Halaman pertama'));
  fireEvent.change(within(dialog).getByLabelText('Baris per halaman'), { target: { value: '50' } });
  expect(within(dialog).getByText('Menampilkan 1 - 25 dari 25 baris')).toBeInTheDocument();
  fireEvent.change(within(dialog).getByPlaceholderText('Cari data...'), { target: { value: 'n2' } });
  expect(within(dialog).getByText('Total: 5 baris')).toBeInTheDocument();

  fireEvent.click(within(dialog).getByText('Export Excel'));
  await waitFor(() => expect(saved.files).toHaveLength(1), WAIT);
  expect(saved.files[0].name).toMatch(/^compare_added_\d+\.xlsx$/);
  const ws = (await readBack(saved.files[0].blob)).getWorksheet('Data')!;
  expect(values(ws).slice(0, 2)).toEqual([
    ['no_rekening', 'no_rekening', 'saldo', 'info'],
    ['N20', 'N20', 20, ''],
  ]);
  expect(ws.rowCount).toBe(6);
});

test('with both sets empty nothing is computed and the counts read 0; re-compare awaits onRefresh, a failure only logs', async () => {
  const error = vi.spyOn(console, 'error').mockImplementation(() => {});
  const onRefresh = vi.fn().mockRejectedValue(new Error('offline'));
  render(<CompareSummarySection dataA={[]} dataB={null} onRefresh={onRefresh} />);
  expect(screen.queryByTestId('compare-spinner')).toBeNull();
  expect(screen.getByTitle('Klik untuk melihat data baru dibanding bulan lalu')).toHaveTextContent('+0Baru');
  expect(screen.getByTitle('Klik untuk melihat data yang berubah nilainya dibanding bulan lalu')).toHaveTextContent('0Berubah');
  fireEvent.click(screen.getByTitle('Bandingkan ulang data periode bulan lalu'));
  await waitFor(() => expect(error).toHaveBeenCalled(), WAIT);
  expect(onRefresh).toHaveBeenCalledTimes(1);
  fireEvent.click(screen.getByTitle('Klik untuk melihat data yang terhapus dibanding bulan lalu'));
  expect(within(screen.getByRole('dialog')).getByText('Tidak ada data.')).toBeInTheDocument();
});

test('counts use dots between thousands', () => {
  expect(formatCount(1234567)).toBe('1.234.567');
});

test('key header and value; 27 columns end the autofilter at AA; widths follow the headers', async () => {
  expect(keyHeader('no_rekening')).toBe('no_rekening');
  expect(keyHeader(['sandi_bank', 'sandi_kantor'])).toBe('Composite Key');
  expect(keyHeader([])).toBe('Key');
  expect(keyValue(['a', 'b'], { a: 'x' }, { b: 'prev' }, { b: 'curr' })).toBe('x | prev');
  expect([1, 26, 27, 52, 53, 702, 703].map(columnLetter)).toEqual(['A', 'Z', 'AA', 'AZ', 'BA', 'ZZ', 'AAA']);

  const row = Object.fromEntries(Array.from({ length: 26 }, (_, i) => [`kolom_${i + 1}`, i]));
  const wb = buildCompareWorkbook(ExcelJS, 'removed', [row], ['kolom_1', 'kolom_2']);
  const buffer = await wb.xlsx.writeBuffer();
  const back = new ExcelJS.Workbook();
  await back.xlsx.load(buffer as ArrayBuffer);
  const ws = back.getWorksheet('Data')!;
  expect(ws.autoFilter).toBe('A1:AA1');
  expect(ws.getRow(1).cellCount).toBe(27);
  expect(ws.getCell('A2').value).toBe('0 | 1');
  expect(ws.getColumn(1).width).toBe(18); // "Composite Key" + 5
  expect(ws.getColumn(2).width).toBe(15);
  expect(wb.getWorksheet('Data')!.autoFilter).toEqual({ from: 'A1', to: 'AA1' });
  expect(compareTablesSync([row], [], 'kolom_1').removed).toEqual([row]);
});
