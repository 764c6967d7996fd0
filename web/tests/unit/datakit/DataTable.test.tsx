import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { json, stubNetwork } from '../fetchStub';
import { DataTable, type DataTableProps } from '@/components/datatable/DataTable';
import { TabPathContext, tabSheetOf } from '@/lib/tabSheets';
import { exportExcel } from '@/lib/export/exportExcel';

vi.mock('@/lib/export/exportExcel', async (orig) => ({
  ...(await orig<typeof import('@/lib/export/exportExcel')>()),
  exportExcel: vi.fn(async () => {}),
}));

// jsdom lays nothing out: give the scroll area and the rows the sizes a browser would.
const sizes = { clientHeight: 340, clientWidth: 1200, offsetHeight: 34, offsetWidth: 1200 };
const saved: [string, PropertyDescriptor | undefined][] = [];
beforeAll(() => {
  for (const [k, v] of Object.entries(sizes)) {
    saved.push([k, Object.getOwnPropertyDescriptor(HTMLElement.prototype, k)]);
    Object.defineProperty(HTMLElement.prototype, k, { configurable: true, get: () => v });
  }
});
afterAll(() => {
  for (const [k, d] of saved) if (d) Object.defineProperty(HTMLElement.prototype, k, d);
});

const writeText = vi.fn(async () => {});
beforeEach(() => {
  vi.mocked(exportExcel).mockClear();
  writeText.mockClear();
  Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText } });
});
afterEach(() => vi.useRealTimers());

const columns = ['no_rekening', 'nama_nasabah', 'kode_kantor', { key: 'plafon', type: 'decimal' }, 'baki_debet', 'kolektibilitas'];
const rows = [
  { no_rekening: 'R1', nama_nasabah: 'Budi', kode_kantor: '001', plafon: 1000, baki_debet: 1500, kolektibilitas: '1' }, // rule 1
  { no_rekening: 'R2', nama_nasabah: 'Siti', kode_kantor: '002', plafon: 200000000, baki_debet: 100, kolektibilitas: '3' },
  { no_rekening: 'R3', nama_nasabah: 'Andi', kode_kantor: '001', plafon: 500, baki_debet: 100, kolektibilitas: '5' },
];

function table(props: Partial<DataTableProps> = {}) {
  return <DataTable columns={columns} data={rows} {...props} />;
}

function bodyRows(root: HTMLElement = document.body): HTMLElement[] {
  return within(root).queryAllByRole('row').filter((r) => r.hasAttribute('data-row-id'));
}

describe('DataTable', () => {
  it('TOTAL and JUMLAH add a numeric column only where the server\'s classifier calls it an amount or a count', async () => {
    // What the classifier answers for these columns of obx_cr_006; the table asks it.
    const kinds: Record<string, string> = { baki_debet: 'currency', persen_suku_bunga: 'decimal', jumlah_atm: 'integer', kode_pos: 'code' };
    const net = stubNetwork([
      [
        '/column-kinds',
        (r) => {
          const asked = new URL(r.url).searchParams.get('columns')!.split(',');
          return json({ responseCode: '00', responseMessage: 'OK', responseData: Object.fromEntries(asked.map((c) => [c, kinds[c] ?? 'text'])) });
        },
      ],
    ]);
    const cols = [
      { key: 'nama_debitur', label: 'NAMA', type: 'string' },
      { key: 'baki_debet', label: 'BAKI DEBET', type: 'decimal' },
      { key: 'persen_suku_bunga', label: 'PERSEN SUKU BUNGA', type: 'decimal' },
      { key: 'jumlah_atm', label: 'JUMLAH ATM', type: 'number' },
      { key: 'kode_pos', label: 'KODE POS', type: 'decimal' },
    ];
    const data = [
      { nama_debitur: 'A', baki_debet: '1500.00', persen_suku_bunga: '12.00', jumlah_atm: 2, kode_pos: '40121' },
      { nama_debitur: 'B', baki_debet: '500.00', persen_suku_bunga: '9.50', jumlah_atm: 3, kode_pos: '40122' },
    ];
    render(<DataTable columns={cols} data={data} kindTable="obx_cr_006" />);
    const cells = (id: string) => within(screen.getByTestId(id)).getAllByRole('cell').slice(1).map((c) => c.textContent);
    // Until the classifier has answered, nothing is added.
    expect(cells('totals-top')).toEqual(['TOTAL', '-', '-', '-', '-']);
    await waitFor(() => expect(cells('totals-top')).toEqual(['TOTAL', '2.000,00', '-', '5,00', '-']));
    expect(cells('totals-bottom')).toEqual(['JUMLAH', '2.000,00', '-', '5,00', '-']);
    const asked = new URL(net.calls('/column-kinds')[0].url).searchParams;
    expect(asked.get('table')).toBe('obx_cr_006');
  });

  it('a column flagged fullTextTitle gives each cell its whole value as tooltip; other cells carry none', () => {
    const long = 'Jl. Raya Pemuda No. 12 RT 003 RW 004, Kel. Sukamaju, Kec. Cibeunying Kidul, Kota Bandung 40121';
    const cols = [
      { key: 'nama_nasabah', label: 'Nama' },
      { key: 'alamat', label: 'Alamat', fullTextTitle: true },
      { key: 'kota', label: 'Kota', fullTextTitle: false },
    ];
    // value in the flagged column → its cell's title (none when the value is empty)
    const cases: [unknown, string | null][] = [
      [long, long],
      ['-', '-'],
      [12, '12'],
      ['', null],
      [null, null],
      [undefined, null],
    ];
    const data = cases.map(([alamat], i) => ({ nama_nasabah: `N${i}`, alamat, kota: long }));
    render(<DataTable columns={cols} data={data} exportable={false} />);
    const drawn = bodyRows();
    expect(drawn).toHaveLength(cases.length);
    drawn.forEach((row, i) => {
      const cells = within(row).getAllByRole('cell').slice(1);
      expect(cells.map((c) => c.getAttribute('title'))).toEqual([null, cases[i][1], null]);
      expect(cells[2].textContent).toBe(long);
    });
    // The tooltip leaves the cell's own text as it was.
    expect(within(drawn[0]).getAllByRole('cell')[2].textContent).toBe(long);
  });

  it('shows rows, totals, anomalies and filters locally', async () => {
    stubNetwork([['/column-kinds', json({ responseCode: '00', responseMessage: 'OK', responseData: { plafon: 'currency', baki_debet: 'currency' } })]]);
    render(table());
    expect(bodyRows()).toHaveLength(3);
    expect(screen.getByTestId('table-status')).toHaveTextContent('Total 3 baris');
    const top = screen.getByTestId('totals-top');
    expect(top).toHaveTextContent('TOTAL');
    await waitFor(() => expect(top).toHaveTextContent('200.001.500,00'));
    expect(screen.getByTestId('totals-bottom')).toHaveTextContent('JUMLAH');
    expect(screen.getByText('1 Anomali')).toBeInTheDocument();
    const flagged = bodyRows()[0].querySelectorAll('[data-anomaly="true"]');
    expect(flagged).toHaveLength(2);
    expect(flagged[0].querySelector('[title="Anomali terdeteksi pada nilai ini"]')).not.toBeNull();

    fireEvent.click(screen.getByText('⚠️ NPL (Kol 3-5)'));
    expect(bodyRows().map((r) => r.getAttribute('data-row-id'))).toEqual(['no_rekening:R2', 'no_rekening:R3']);
    expect(screen.getByTestId('table-status')).toHaveTextContent('Menampilkan 2 dari 3 baris (Tersaring)');
    fireEvent.change(screen.getByLabelText('Filter kode kantor'), { target: { value: '=001' } });
    expect(bodyRows()).toHaveLength(1);
    fireEvent.click(screen.getByText('Reset Filter (2)'));
    expect(bodyRows()).toHaveLength(3);
  });

  it('client mode passes filters up 400 ms after the last box change and once after first showing', () => {
    vi.useFakeTimers();
    const onFilterChange = vi.fn();
    render(table({ onFilterChange, defaultSort: { key: 'plafon' } }));
    act(() => vi.advanceTimersByTime(399));
    expect(onFilterChange).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onFilterChange).toHaveBeenLastCalledWith({ sortBy: 'plafon', sortDir: 'asc' });
    // A header sort acts locally and travels with the next box change.
    fireEvent.click(screen.getByTitle('Klik untuk urutkan kolom nama nasabah'));
    expect(bodyRows()[0]).toHaveAttribute('data-row-id', 'no_rekening:R3');
    const box = screen.getByLabelText('Filter plafon');
    fireEvent.change(box, { target: { value: '>=' } });
    act(() => vi.advanceTimersByTime(200));
    fireEvent.change(box, { target: { value: '>=600' } });
    act(() => vi.advanceTimersByTime(399));
    expect(onFilterChange).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(1));
    expect(onFilterChange).toHaveBeenCalledTimes(2);
    expect(onFilterChange).toHaveBeenLastCalledWith({ plafon: '>=600', sortBy: 'nama_nasabah', sortDir: 'asc' });
    expect(bodyRows()).toHaveLength(2);
  });

  it('server mode leaves the rows alone and sends boxes after the delay, sorts at once', () => {
    vi.useFakeTimers();
    const onFilterChange = vi.fn();
    const onPageChange = vi.fn();
    render(table({ serverSide: true, onFilterChange, onPageChange, total: 3 }));
    act(() => vi.advanceTimersByTime(1000));
    expect(onFilterChange).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText('Filter plafon'), { target: { value: '>=100000000' } });
    expect(bodyRows()).toHaveLength(3); // the server filters
    act(() => vi.advanceTimersByTime(400));
    expect(onFilterChange).toHaveBeenCalledTimes(1);
    expect(onFilterChange).toHaveBeenLastCalledWith({ plafon: '>=100000000' });
    expect(onPageChange).toHaveBeenLastCalledWith(1);
    fireEvent.click(screen.getByTitle('Klik untuk urutkan kolom plafon'));
    expect(onFilterChange).toHaveBeenCalledTimes(2);
    expect(onFilterChange).toHaveBeenLastCalledWith({ plafon: '>=100000000', sortBy: 'plafon', sortDir: 'asc' });
    expect(bodyRows()[0]).toHaveAttribute('data-row-id', 'no_rekening:R1'); // order as given
    // "Hanya Selisih" travels among the quick entries but is never counted as a box.
    fireEvent.click(screen.getByText('Hanya Selisih'));
    expect(onFilterChange).toHaveBeenLastCalledWith({ plafon: '>=100000000', onlySelisih: 'true', sortBy: 'plafon', sortDir: 'asc' });
    fireEvent.click(screen.getByText('Reset Filter (2)'));
    expect(onFilterChange).toHaveBeenLastCalledWith({ sortBy: 'plafon', sortDir: 'asc' });
  });

  it('server mode offers "All Data" only with something that gives all rows', () => {
    const { rerender } = render(table({ serverSide: true, onFilterChange: () => {} }));
    expect(screen.queryByText('Export Excel (All Data)')).toBeNull();
    fireEvent.keyDown(window, { key: 'e', code: 'KeyE', altKey: true });
    expect(exportExcel).not.toHaveBeenCalled();
    rerender(table({ serverSide: true, onFilterChange: () => {}, allData: [...rows, { no_rekening: 'R4' }] }));
    expect(screen.getByText('Export Excel (All Data)')).toBeInTheDocument();
  });

  it('exports the shown rows under the visible keys, and the selection as "Terpilih"', async () => {
    render(table({ defaultHiddenColumns: ['kolektibilitas'], decimalPlaces: 0, exportFileName: 'F01' }));
    await act(async () => {
      fireEvent.click(screen.getByText('Export Excel (All Data)'));
    });
    expect(exportExcel).toHaveBeenCalledWith({
      sheetName: 'Laporan',
      fileName: 'F01',
      headers: ['no_rekening', 'nama_nasabah', 'kode_kantor', 'plafon', 'baki_debet'],
      rows: rows,
      decimalPlaces: 0,
    });
    const boxes = screen.getAllByLabelText('Pilih baris');
    fireEvent.click(boxes[0]);
    fireEvent.click(boxes[2]);
    expect(screen.getByText('baris dipilih')).toBeInTheDocument();
    await act(async () => {
      fireEvent.click(screen.getByText('Ekspor Terpilih'));
    });
    expect(exportExcel).toHaveBeenLastCalledWith(expect.objectContaining({ sheetName: 'Terpilih', fileName: 'Data_Terpilih_2_Baris', rows: [rows[0], rows[2]] }));
    await act(async () => {
      fireEvent.click(screen.getByText('Salin ke Excel (TSV)'));
    });
    expect(writeText).toHaveBeenCalledWith('no rekening\tnama nasabah\tkode kantor\tplafon\tbaki debet\nR1\tBudi\t001\t1000\t1500\nR3\tAndi\t001\t500\t100');
    expect(screen.getByText('Tersalin ke Clipboard!')).toBeInTheDocument();
  });

  it('draws only the rows in view plus the overscan', () => {
    const many = Array.from({ length: 1000 }, (_, i) => ({ id: i + 1, nama: `N${i}`, saldo: i }));
    render(<DataTable columns={['id', 'nama', 'saldo']} data={many} />);
    const drawn = bodyRows().length;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(40);
    expect(screen.getByTestId('table-status')).toHaveTextContent('Total 1000 baris');
  });

  it('a wide table of many rows draws the columns in view and spacers for the rest, following the sideways scroll', () => {
    const keys = Array.from({ length: 40 }, (_, k) => `kolom_${k}`);
    const wide = (n: number) => Array.from({ length: n }, (_, i) => Object.fromEntries(keys.map((k, j) => [k, `v${i}_${j}`])));
    const spans = (tr: HTMLElement) => [...tr.children].reduce((n, td) => n + (td as HTMLTableCellElement).colSpan, 0);
    const { unmount } = render(<DataTable columns={keys} data={wide(200)} />);
    const first = () => bodyRows()[0];
    expect(first()).toHaveTextContent('v0_0');
    expect(first()).not.toHaveTextContent('v0_39');
    expect(first().children.length).toBeLessThan(20);
    expect(spans(first())).toBe(41);
    // Every header keeps its filter box.
    expect(screen.getByLabelText('Filter kolom 39')).toBeInTheDocument();

    const scroller = first().closest('table')!.parentElement!;
    Object.defineProperty(scroller, 'scrollLeft', { configurable: true, value: 160 * 36 });
    act(() => {
      fireEvent.scroll(scroller);
    });
    expect(first()).toHaveTextContent('v0_39');
    expect(first()).not.toHaveTextContent('v0_0');
    expect(spans(first())).toBe(41);
    unmount();

    // A hundred rows are drawn whole.
    render(<DataTable columns={keys} data={wide(100)} />);
    expect(first().children).toHaveLength(41);
    expect(first()).toHaveTextContent('v0_39');
  });

  it('registers its sheet for the tab it is drawn in', () => {
    const { unmount } = render(<TabPathContext.Provider value="/app/t1">{table({ decimalPlaces: 3, defaultHiddenColumns: ['kolektibilitas'] })}</TabPathContext.Provider>);
    expect(tabSheetOf('/app/t1')).toEqual({ headers: ['no_rekening', 'nama_nasabah', 'kode_kantor', 'plafon', 'baki_debet'], rows, decimalPlaces: 3 });
    unmount();
    expect(tabSheetOf('/app/t1')).toBeNull();
  });

  it('asks for page 1 when the page lies beyond the total', () => {
    const onPageChange = vi.fn();
    render(table({ page: 3, pageSize: 50, total: 60, serverSide: true, onFilterChange: () => {}, onPageChange }));
    expect(onPageChange).toHaveBeenCalledWith(1);
  });

  it('server mode: the funnel loads the server list and applies a ticked value at once', async () => {
    const net = stubNetwork([
      ['/kit/t/distinct', json({ success: true, column: 'kode_kantor', values: [{ value: '001', label: '001', count: 7 }, { value: '009', label: '009', count: 2 }] })],
    ]);
    const onFilterChange = vi.fn();
    const onPageChange = vi.fn();
    render(table({ serverSide: true, onFilterChange, onPageChange, distinctUrl: '/kit/t/distinct?periode=202512' }));
    fireEvent.click(screen.getByTitle('Buka Filter Excel untuk kode kantor'));
    const pop = await screen.findByRole('dialog', { name: 'Filter: kode kantor' });
    await within(pop).findByText('009');
    expect(net.calls('/kit/t/distinct')[0].url).toContain('/kit/t/distinct?periode=202512&column=kode_kantor');
    const entry = within(pop).getByText('009').closest('div') as HTMLElement;
    fireEvent.click(within(entry).getByText('Hanya'));
    fireEvent.click(within(pop).getByText('Terapkan'));
    expect(onFilterChange).toHaveBeenLastCalledWith({ kode_kantor: '=009' });
    expect(onPageChange).toHaveBeenLastCalledWith(1);
    expect(screen.getByTitle('Buka Filter Excel untuk kode kantor')).toHaveAttribute('aria-pressed', 'true');
  });

  it('a failed distinct answer falls back to the local list', async () => {
    stubNetwork([['/kit/t/distinct', json({ success: false, error: 'x' }, 500)]]);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(table({ distinctUrl: '/kit/t/distinct' }));
    fireEvent.click(screen.getByTitle('Buka Filter Excel untuk kode kantor'));
    const pop = await screen.findByRole('dialog', { name: 'Filter: kode kantor' });
    await waitFor(() => expect(log).toHaveBeenCalledWith('Gagal mengambil distinct values dari distinctUrl:', expect.anything()));
    await within(pop).findByText('002');
    expect(within(pop).getByText('001')).toBeInTheDocument();
    log.mockRestore();
    // Client mode: a ticked value filters locally.
    const entry = within(pop).getByText('002').closest('div') as HTMLElement;
    fireEvent.click(within(entry).getByText('Hanya'));
    fireEvent.click(within(pop).getByText('Terapkan'));
    expect(bodyRows().map((r) => r.getAttribute('data-row-id'))).toEqual(['no_rekening:R2']);
  });

  it('difference rows: red, the chip keeps them, Escape leaves full screen', () => {
    const data = [
      { id: 1, uraian: 'a', selisih: '0' },
      { id: 2, uraian: 'b', selisih: '-1.500' },
      { id: 3, uraian: 'c', selisih: null },
    ];
    render(<DataTable columns={['id', 'uraian', 'selisih']} data={data} />);
    expect(bodyRows()[1].className).toContain('text-red-600');
    expect(bodyRows()[0].className).not.toContain('text-red-600');
    fireEvent.click(screen.getByText('🔴 Selisih (1)'));
    expect(bodyRows().map((r) => r.getAttribute('data-row-id'))).toEqual(['id:2']);
    expect(screen.getByText('Reset Filter (1)')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'f', code: 'KeyF', altKey: true });
    expect(screen.getByText('Keluar Fokus')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.getByText('Fokus')).toBeInTheDocument();
  });

  describe('keys', () => {
    function twoTablesAndAHiddenOne() {
      return render(
        <>
          <div data-testid="a">{table()}</div>
          <div data-testid="b">{table()}</div>
          <div data-testid="h" style={{ display: 'none' }}>
            {table()}
          </div>
        </>,
      );
    }

    it('only the last clicked displayed table acts, and the key goes no further', () => {
      twoTablesAndAHiddenOne();
      const a = screen.getByTestId('a');
      const b = screen.getByTestId('b');
      const h = screen.getByTestId('h');
      for (const box of [a, b, h]) fireEvent.change(within(box).getByLabelText('Filter kode kantor'), { target: { value: '002' } });
      fireEvent.pointerDown(within(b).getByTestId('table-status'));
      const header = vi.fn();
      window.addEventListener('keydown', header);
      fireEvent.keyDown(window, { key: 'r', code: 'KeyR', altKey: true });
      window.removeEventListener('keydown', header);
      expect(header).not.toHaveBeenCalled();
      expect(bodyRows(b)).toHaveLength(3);
      expect(bodyRows(a)).toHaveLength(1);
      expect(within(h).getByLabelText('Filter kode kantor')).toHaveValue('002');
    });

    it('without a click the first displayed table acts; "?" opens the shortcut panel unless typing', () => {
      twoTablesAndAHiddenOne();
      const a = screen.getByTestId('a');
      fireEvent.change(within(a).getByLabelText('Filter kode kantor'), { target: { value: '002' } });
      // Alt combinations act also inside a filter box (layouts type "®" for Alt+R).
      fireEvent.keyDown(within(a).getByLabelText('Filter kode kantor'), { key: '®', altKey: true });
      expect(bodyRows(a)).toHaveLength(3);
      fireEvent.keyDown(within(a).getByLabelText('Filter kode kantor'), { key: '?' });
      expect(screen.queryByText('Pintasan Keyboard (Lapbul, SLIK, OBOX, SCV)')).toBeNull();
      fireEvent.keyDown(document.body, { key: '?' });
      expect(screen.getByText('Pintasan Keyboard (Lapbul, SLIK, OBOX, SCV)')).toBeInTheDocument();
    });

    it('cycles pins and density, toggles compact columns', () => {
      render(table({ columns: [...columns, 'alamat'] }));
      expect(screen.getByText('Freeze OFF')).toBeInTheDocument();
      fireEvent.keyDown(window, { key: 'p', code: 'KeyP', altKey: true });
      expect(screen.getByText('Freeze (2)')).toBeInTheDocument();
      fireEvent.keyDown(window, { key: 'π', altKey: true });
      expect(screen.getByText('Freeze (1)')).toBeInTheDocument();
      fireEvent.keyDown(window, { key: 'p', code: 'KeyP', metaKey: true, shiftKey: true });
      expect(screen.getByText('Freeze OFF')).toBeInTheDocument();
      fireEvent.keyDown(window, { key: 'd', code: 'KeyD', altKey: true });
      expect(screen.getByText('Lega')).toBeInTheDocument();
      fireEvent.keyDown(window, { key: 'm', code: 'KeyM', altKey: true });
      expect(screen.getByText('Semua Kolom')).toBeInTheDocument();
      expect(screen.getAllByText('Kolom (6/7)')).toHaveLength(1);
      fireEvent.keyDown(window, { key: 'µ', altKey: true });
      expect(screen.getByText('Mode Ringkas')).toBeInTheDocument();
      expect(screen.getAllByText('Kolom (7/7)')).toHaveLength(1);
    });
  });
});
