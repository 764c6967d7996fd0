import ExcelJS from 'exceljs';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { EditorView } from '@codemirror/view';
import { SqlAnalyzerPage } from '@/features/console/SqlAnalyzerPage';
import {
  cellDisplay,
  columnWidth,
  copyText,
  endpointFor,
  excelFileName,
  failureOf,
  filterRows,
  isAllowedQuery,
  nextSort,
  pageCount,
  sortRows,
} from '@/features/console/sqlAnalyzer';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, ok, stubNetwork } from '../fetchStub';

const saved: Array<{ blob: Blob; name: string }> = [];
vi.mock('@/lib/fileSave', () => ({
  downloadBlob: async (blob: Blob, name: string) => {
    saved.push({ blob, name });
    return true;
  },
}));

beforeEach(() => {
  saved.length = 0;
  useAlertStore.getState().clearAlert();
});

describe('the page check and the endpoint choice', () => {
  test.each([
    ['SELECT 1', true],
    ['  \n select * from x', true],
    ['Show tables', true],
    ['CALL p()', true],
    ['UPDATE nasabah SET x = 1', false],
    ['  ( insert into t values (1))', false],
    ['set global max_connections = 1', false],
    ['DROP TABLE t', false],
    ['DELETE FROM t; SELECT 1', false],
    // A typo or any read goes to the server, which names the fault itself.
    ['SELEC * FROM nope', true],
    ['selection', true],
    ['WITH x AS (SELECT 1) SELECT * FROM x', true],
    ['(SELECT 1)', true],
    ['DESCRIBE kredit', true],
    ['settings', true],
  ])('%j allowed: %s', (text, allowed) => {
    expect(isAllowedQuery(text)).toBe(allowed);
  });

  test.each([
    ['select * from SYS_MYSYSID', '/raw-query-sys'],
    ['SELECT * FROM sys_mysysid', '/raw-query-sys'],
    ['select *\n  from\t`sys_daftar_user` where 1', '/raw-query-sys'],
    ['select * from rovalt_sys.sys_role', '/raw-query'],
    ['select kode_perk, nama_perk from perkiraan', '/raw-query'],
    ['select * from perkiraan p join sys_role r', '/raw-query'],
    ['show tables', '/raw-query'],
  ])('%j goes to %s', (text, endpoint) => {
    expect(endpointFor(text)).toBe(endpoint);
  });
});

describe('result helpers', () => {
  test('cells: empty for null, missing and empty; "-" for zero dates', () => {
    expect([null, undefined, '', '0000-00-00', '0000-00-00 00:00:00', 0, 'x', '1500.00'].map(cellDisplay)).toEqual(['', '', '', '-', '-', '0', 'x', '1500.00']);
    expect([columnWidth('a'), columnWidth('abcdefghijklm'), columnWidth('x'.repeat(40))]).toEqual([130, 156, 300]);
    expect([pageCount(0), pageCount(100), pageCount(101)]).toEqual([1, 1, 2]);
  });

  const rows = [
    { a: '10', b: null, c: 'Budi' },
    { a: '9', b: 'x', c: 'andi' },
    { a: 'abc', b: 'y', c: null },
    { a: null, b: 'z', c: 'Citra' },
  ];

  test('search reads null as "null" and ignores case', () => {
    expect(filterRows(rows, 'BUD')).toEqual([rows[0]]);
    expect(filterRows(rows, 'null')).toEqual([rows[0], rows[2], rows[3]]);
    expect(filterRows(rows, '')).toEqual(rows);
  });

  test('sort: numbers as numbers, nulls last both ways, a second click descends', () => {
    const asc = nextSort(null, 'a');
    expect(sortRows(rows, asc).map((r) => r.a)).toEqual(['9', '10', 'abc', null]);
    const desc = nextSort(asc, 'a');
    expect(desc).toEqual({ column: 'a', direction: 'desc' });
    expect(sortRows(rows, desc).map((r) => r.a)).toEqual(['abc', '10', '9', null]);
    expect(nextSort(desc, 'c')).toEqual({ column: 'c', direction: 'asc' });
    expect(sortRows(rows, { column: 'c', direction: 'desc' }).map((r) => r.c).at(-1)).toBeNull();
  });

  test('clipboard text and file name', () => {
    expect(copyText(rows.slice(0, 2))).toBe('10\t\tBudi\n9\tx\tandi');
    expect(excelFileName(new Date(2025, 10, 5, 7, 8, 9))).toBe('SQL_Result_20251105_070809.xlsx');
  });
});

// ─── The screen ───

function setEditor(text: string) {
  const content = document.querySelector('.cm-content') as HTMLElement;
  const view = EditorView.findFromDOM(content);
  if (!view) throw new Error('no editor');
  act(() => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } }));
}

const ctrlEnter = () => act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true })));

function renderPage() {
  return render(
    <>
      <SqlAnalyzerPage />
      <GlobalAlertListener />
    </>,
  );
}

async function readBack(i = 0): Promise<ExcelJS.Workbook> {
  const bytes = await new Promise<ArrayBuffer>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.readAsArrayBuffer(saved[i].blob);
  });
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(bytes);
  return wb;
}

describe('SqlAnalyzerPage', () => {
  test('Ctrl+Enter sends a sys_ query to the system console and shows the total; Excel saves the reply order', async () => {
    const rows = [
      { mysysid: 'B', tgl: '0000-00-00', n: 2 },
      { mysysid: 'A', tgl: '2025-01-01T00:00:00+07:00', n: 1 },
    ];
    const net = stubNetwork([['/raw-query-sys', ok(rows)]]);
    renderPage();
    setEditor('  select * from SYS_MYSYSID  ');
    ctrlEnter();
    expect(await screen.findByText('Total Data: 2 baris')).toBeInTheDocument();
    const calls = net.calls('/raw-query');
    expect(calls).toHaveLength(1);
    expect(calls[0].url).toMatch(/\/raw-query-sys$/);
    expect(JSON.parse(calls[0].body ?? '')).toEqual({ query: '  select * from SYS_MYSYSID  ' });

    // Paged view: sort by a header, the footer names it; the export keeps the reply's order.
    fireEvent.click(screen.getByRole('button', { name: /Paginasi/ }));
    fireEvent.click(screen.getByRole('columnheader', { name: 'mysysid' }));
    expect(screen.getByText('(Diurutkan berdasarkan: mysysid)')).toBeInTheDocument();
    expect(screen.getAllByRole('cell').map((c) => c.textContent).slice(0, 3)).toEqual(['A', '2025-01-01T00:00:00+07:00', '1']);
    expect(screen.getByText('Mode: 📄 Paginasi (100 baris/hlm)')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Export Excel (2)' }));
    await screen.findByText('Berhasil Diekspor');
    expect(saved[0].name).toMatch(/^SQL_Result_\d{8}_\d{6}\.xlsx$/);
    const wb = await readBack();
    expect(wb.creator).toBe('KUVO Zuzov');
    const ws = wb.getWorksheet('SQL_Result');
    expect(ws).toBeDefined();
    const sheet = ws as ExcelJS.Worksheet;
    expect(sheet.getRow(1).values).toEqual([undefined, 'mysysid', 'tgl', 'n']);
    expect((sheet.getCell('A1').fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FF1E3A8A');
    expect(sheet.getCell('A1').font?.bold).toBe(true);
    expect(sheet.getRow(2).values).toEqual([undefined, 'B', '-', 2]);
    expect(sheet.getRow(3).values).toEqual([undefined, 'A', '2025-01-01T00:00:00+07:00', 1]);
    expect((sheet.getCell('A3').fill as ExcelJS.FillPattern | undefined)?.fgColor?.argb).toBe('FFF8FAFC');
    expect(sheet.views[0]).toMatchObject({ state: 'frozen', ySplit: 1 });
  });

  test('an UPDATE is refused by the page before anything is sent', async () => {
    const net = stubNetwork([['/raw-query', ok([])]]);
    renderPage();
    setEditor('UPDATE nasabah SET nama = 1');
    fireEvent.click(screen.getByRole('button', { name: /Jalankan Query/ }));
    expect(await screen.findByText('Query Tidak Diizinkan')).toBeInTheDocument();
    expect(screen.getByText('Hanya query SELECT, SHOW, atau CALL yang diizinkan.')).toBeInTheDocument();
    expect(net.calls('/raw-query')).toHaveLength(0);
  });

  test.each([
    ['Terjadi kesalahan: operasi SQL tidak diizinkan: komentar eksekusi', 'Query Tidak Diizinkan', 'operasi SQL tidak diizinkan: komentar eksekusi'],
    ['Terjadi kesalahan: Akses ke database lain tidak diizinkan', 'Query Tidak Diizinkan', 'Akses ke database lain tidak diizinkan'],
    ['Anda tidak memiliki hak akses untuk fitur ini.', 'Query Tidak Diizinkan', 'Anda tidak memiliki hak akses untuk fitur ini.'],
    ["Terjadi kesalahan: You have an error in your SQL syntax; near 'SELEC * FROM nope'", 'Gagal Eksekusi', "Error: Terjadi kesalahan: You have an error in your SQL syntax; near 'SELEC * FROM nope'"],
    ['Tidak dapat terhubung ke server ROVALT.', 'Gagal Eksekusi', 'Error: Tidak dapat terhubung ke server ROVALT.'],
    ['Terjadi kesalahan: Query lain masih berjalan', 'Query lain masih berjalan', 'Tunggu query sebelumnya selesai, lalu jalankan lagi.'],
  ])('a failure %j reads as %j', (message, title, text) => {
    expect(failureOf(message)).toMatchObject({ title, text });
  });

  test('the grid, the clipboard and the workbook follow the reply\'s column list', async () => {
    const rows = [{ baki_debet: '10.00', kualitas: '1', no_rekening: 'R1' }];
    stubNetwork([['/raw-query', json({ columns: ['no_rekening', 'baki_debet', 'kualitas'], responseCode: '00', responseData: rows, responseMessage: 'Query berhasil' })]]);
    renderPage();
    setEditor('SELECT no_rekening, baki_debet, kualitas FROM kredit LIMIT 5');
    ctrlEnter();
    expect(await screen.findByText('Total Data: 1 baris')).toBeInTheDocument();
    expect(screen.getAllByRole('columnheader').map((c) => c.textContent)).toEqual(['no_rekening', 'baki_debet', 'kualitas']);
    fireEvent.click(screen.getByRole('button', { name: /Paginasi/ }));
    expect(screen.getAllByRole('cell').map((c) => c.textContent)).toEqual(['R1', '10.00', '1']);
    expect(copyText(rows, ['no_rekening', 'baki_debet', 'kualitas'])).toBe('R1\t10.00\t1');
    fireEvent.click(screen.getByRole('button', { name: 'Export Excel (1)' }));
    await screen.findByText('Berhasil Diekspor');
    const sheet = (await readBack()).getWorksheet('SQL_Result') as ExcelJS.Worksheet;
    expect(sheet.getRow(1).values).toEqual([undefined, 'no_rekening', 'baki_debet', 'kualitas']);
    expect(sheet.getRow(2).values).toEqual([undefined, 'R1', '10.00', '1']);
  });

  test('the run button waits for text; a failed reply shows "Gagal Eksekusi" with the reply\'s message and no rows', async () => {
    stubNetwork([['/raw-query', json({ responseCode: '99', responseMessage: 'Terjadi kesalahan: tabel hilang', responseData: [] })]]);
    renderPage();
    const run = screen.getByRole('button', { name: /Jalankan Query/ });
    expect(run).toBeDisabled();
    setEditor('   ');
    expect(run).toBeDisabled();
    setEditor('select * from hilang');
    expect(run).toBeEnabled();
    ctrlEnter();
    expect(await screen.findByText('Gagal Eksekusi')).toBeInTheDocument();
    expect(screen.getByText('Error: Terjadi kesalahan: tabel hilang')).toBeInTheDocument();
    expect(screen.queryByTestId('sql-result')).toBeNull();
  });

  test('a new run clears the search; an empty reply shows no table; Excel without rows warns', async () => {
    let reply: unknown = [{ kode_perk: '101', nama_perk: 'Kas' }, { kode_perk: '102', nama_perk: 'Giro' }];
    const net = stubNetwork([['/raw-query', () => ok(reply)]]);
    renderPage();
    const settled = (n: number) =>
      waitFor(() => {
        expect(net.calls('/raw-query')).toHaveLength(n);
        expect(screen.getByRole('button', { name: /Jalankan Query/ })).toBeEnabled();
      });
    setEditor('SELECT kode_perk, nama_perk FROM perkiraan');
    ctrlEnter();
    await screen.findByText('Total Data: 2 baris');
    fireEvent.change(screen.getByPlaceholderText('Cari di hasil...'), { target: { value: 'giro' } });
    expect(screen.getByText('Total Data: 1 baris')).toBeInTheDocument();
    ctrlEnter();
    await settled(2);
    expect(screen.getByText('Total Data: 2 baris')).toBeInTheDocument();
    expect(screen.getByPlaceholderText('Cari di hasil...')).toHaveValue('');

    reply = [];
    ctrlEnter();
    await settled(3);
    await waitFor(() => expect(screen.queryByTestId('sql-result')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'Excel' }));
    expect(await screen.findByText('Data Kosong')).toBeInTheDocument();
    expect(saved).toHaveLength(0);
  });
});
