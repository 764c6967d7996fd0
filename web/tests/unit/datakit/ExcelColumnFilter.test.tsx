import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import {
  buildFilterSetting,
  ExcelColumnFilter,
  exceedsServerBudget,
  mergeDistinctEntries,
  placeFilterPopover,
  TOO_MANY_SERVER_VALUES,
  type DistinctValueEntry,
  type ExcelColumnFilterProps,
} from '@/components/datatable/ExcelColumnFilter';

// jsdom lays nothing out; the virtual list reads its viewport from clientHeight.
const sizes = {
  clientHeight: Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientHeight'),
  clientWidth: Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientWidth'),
};
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 180 });
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => 280 });
});
afterAll(() => {
  if (sizes.clientHeight) Object.defineProperty(HTMLElement.prototype, 'clientHeight', sizes.clientHeight);
  if (sizes.clientWidth) Object.defineProperty(HTMLElement.prototype, 'clientWidth', sizes.clientWidth);
});

const entry = (value: string, count = 1): DistinctValueEntry => ({ value, label: value === '' ? '(Blanks)' : value, count });
const LOCAL = [entry('001', 3), entry('002', 2), entry('101', 1), entry('', 4)];

function setup(over: Partial<ExcelColumnFilterProps> = {}) {
  const props: ExcelColumnFilterProps = {
    columnKey: 'kode_kantor',
    columnLabel: 'Kode Kantor',
    isNumeric: false,
    uniqueValues: LOCAL,
    onApplyFilter: vi.fn(),
    onSort: vi.fn(),
    onClose: vi.fn(),
    ...over,
  };
  const view = render(<ExcelColumnFilter {...props} />);
  return { props, view, apply: props.onApplyFilter as ReturnType<typeof vi.fn>, close: props.onClose as ReturnType<typeof vi.fn> };
}

const rowOf = (label: string) => screen.getByText(label, { selector: 'span' }).closest('label')!.parentElement!;
const boxOf = (label: string) => within(rowOf(label)).getByRole('checkbox') as HTMLInputElement;
const selectAll = () => screen.getByText('(Pilih Semua)').querySelector('input') as HTMLInputElement;
const tickedLabels = () =>
  LOCAL.map((e) => e.label).filter((l) => screen.queryByText(l, { selector: 'span' }) && boxOf(l).checked);
const clickApply = () => fireEvent.click(screen.getByRole('button', { name: 'Terapkan' }));
const search = (text: string) => fireEvent.change(screen.getByPlaceholderText('Cari dalam daftar...'), { target: { value: text } });

describe('buildFilterSetting', () => {
  const values = ['a', 'b', ''];
  test.each([
    ['no condition, all ticked', '', '', '', ['a', 'b', ''], null],
    ['no condition, two ticked', '', '', '', ['a', ''], { selectedValues: ['a', ''] }],
    ['condition without value, all ticked', 'gt', '', '', ['a', 'b', ''], { operator: 'gt', value: '' }],
    ['between with a lower bound only', 'between', '3', '', ['a', 'b', ''], { operator: 'between', value: '3', valueTo: '' }],
    ['between with an upper bound only', 'between', '', '9', ['a', 'b', ''], { operator: 'between', value: '', valueTo: '9' }],
    ['empty carries no value', 'empty', 'x', 'y', ['a', 'b', ''], { operator: 'empty' }],
    ['condition and a narrowed list', 'contains', 'x', '', ['b'], { operator: 'contains', value: 'x', selectedValues: ['b'] }],
    ['a typed value outside the list', '', '', '', ['zz'], { selectedValues: ['zz'] }],
  ] as const)('%s', (_, operator, value, valueTo, ticked, expected) => {
    expect(buildFilterSetting({ operator, value, valueTo, ticked: new Set(ticked), values })).toEqual(expected);
  });

  test('a typed value on a column without local values still narrows it', () => {
    expect(buildFilterSetting({ operator: '', value: '', valueTo: '', ticked: new Set(['x']), values: [] })).toEqual({
      selectedValues: ['x'],
    });
  });
});

describe('placeFilterPopover', () => {
  const view = { width: 1366, height: 868 };
  const rect = (left: number, top: number) => ({ left, top, bottom: top + 20, right: left + 16 });
  test.each([
    ['below the button at its left edge', rect(300, 100), { top: 124, left: 300 }],
    ['moved left at the right edge', rect(1300, 100), { top: 124, left: 1366 - 12 - 280 }],
    ['moved right at the left edge', rect(2, 100), { top: 124, left: 12 }],
    ['above the button near the bottom', rect(300, 800), { top: 800 - 4 - 440, left: 300 }],
    ['as low as fits when neither fits', rect(300, 300), { top: 600 - 12 - 440, left: 300 }, { width: 1366, height: 600 }],
    ['without a rectangle', null, { top: 100, left: 100 }],
  ])('%s', (_, r, expected, win = view) => {
    expect(placeFilterPopover(r, win)).toEqual({ ...expected, maxHeight: 440 });
  });

  test('a low window limits the height to 88 %', () => {
    expect(placeFilterPopover(null, { width: 800, height: 400 }).maxHeight).toBe(352);
  });
});

test('the server list merges its two blank groups into one "(Blanks)", last', () => {
  expect(mergeDistinctEntries([entry('', 2), entry('', 3), entry('A', 1)])).toEqual([entry('A', 1), entry('', 5)]);
});

test('a ticked list too long for a request line is over the server budget; blanks count as [empty]', () => {
  const many = Array.from({ length: 700 }, (_, i) => `nilai ${i}`);
  expect(exceedsServerBudget('kode', many)).toBe(true);
  expect(exceedsServerBudget('kode', ['', 'a'])).toBe(false);
  expect(exceedsServerBudget('kode', undefined)).toBe(false);
});

describe('ExcelColumnFilter', () => {
  test('settings that tick two values show exactly those two, also after the server list arrives', async () => {
    let answer!: (v: DistinctValueEntry[]) => void;
    const fetchDistinctValues = vi.fn(() => new Promise<DistinctValueEntry[]>((r) => (answer = r)));
    setup({ currentFilter: { selectedValues: ['001', ''] }, fetchDistinctValues });
    expect(fetchDistinctValues).toHaveBeenCalledWith('kode_kantor');
    expect(screen.getByText('Memuat semua nilai dari server...')).toBeInTheDocument();

    await act(async () => answer([entry('', 1), entry('', 3), entry('001', 3), entry('002', 2), entry('101', 1), entry('900', 7)]));
    expect(screen.queryByText('Memuat semua nilai dari server...')).not.toBeInTheDocument();
    expect(screen.getByText('900', { selector: 'span' })).toBeInTheDocument();
    expect(tickedLabels()).toEqual(['001', '(Blanks)']);
    expect(boxOf('900').checked).toBe(false);
    expect(screen.getByText('Pilih Nilai (2/5)')).toBeInTheDocument();
    expect(screen.getByText('Difilter')).toBeInTheDocument();
  });

  test('a server list ticks all when the settings ticked none; applying unchanged removes the filter', async () => {
    const { apply, close } = setup({ fetchDistinctValues: async () => [entry('001'), entry('777')] });
    await screen.findByText('777', { selector: 'span' });
    expect(boxOf('001').checked && boxOf('777').checked).toBe(true);
    expect(screen.getByText('Pilih Nilai (2/2)')).toBeInTheDocument();
    expect(screen.queryByText('Difilter')).not.toBeInTheDocument();
    clickApply();
    expect(apply).toHaveBeenCalledWith(null);
    expect(close).toHaveBeenCalledTimes(1);
  });

  test('a failed or empty answer keeps the local list usable', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    setup({ fetchDistinctValues: async () => Promise.reject(new Error('putus')) });
    await screen.findByText('002', { selector: 'span' });
    expect(error).toHaveBeenCalledWith('Gagal mengambil distinct values:', expect.any(Error));
    expect(tickedLabels()).toEqual(['001', '002', '101', '(Blanks)']);
    error.mockRestore();
  });

  test('an answer after the popover closed is ignored', async () => {
    let answer!: (v: DistinctValueEntry[]) => void;
    const error = vi.spyOn(console, 'error');
    const { view } = setup({ fetchDistinctValues: () => new Promise((r) => (answer = r)) });
    view.unmount();
    await act(async () => answer([entry('x')]));
    expect(error).not.toHaveBeenCalled();
    error.mockRestore();
  });

  test('searching, then unticking "(Pilih Semua)" unticks only the listed entries', () => {
    const { apply } = setup();
    search(' 00 ');
    expect(screen.queryByText('101', { selector: 'span' })).toBeNull();
    expect(selectAll().checked).toBe(true);
    fireEvent.click(selectAll());
    expect(boxOf('001').checked || boxOf('002').checked).toBe(false);
    fireEvent.click(screen.getByLabelText('Hapus pencarian'));
    expect(tickedLabels()).toEqual(['101', '(Blanks)']);
    expect(selectAll().checked).toBe(false);
    clickApply();
    expect(apply).toHaveBeenCalledWith({ selectedValues: ['101', ''] });
  });

  test('"(Pilih Semua)" ticks only the listed entries and is never ticked over an empty list', () => {
    setup({ currentFilter: { selectedValues: ['101'] } });
    search('00');
    expect(selectAll().checked).toBe(false);
    fireEvent.click(selectAll());
    fireEvent.click(screen.getByLabelText('Hapus pencarian'));
    expect(tickedLabels()).toEqual(['001', '002', '101']);
    search('tidak ada');
    expect(screen.getByText('Tidak ada nilai yang cocok')).toBeInTheDocument();
    expect(selectAll().checked).toBe(false);
    expect(selectAll().disabled).toBe(true);
  });

  test('all values ticked and no condition removes a filter the column had', () => {
    const { apply } = setup({ currentFilter: { selectedValues: ['002'] } });
    expect(screen.getByText('Difilter')).toBeInTheDocument();
    fireEvent.click(selectAll());
    clickApply();
    expect(apply).toHaveBeenCalledWith(null);
  });

  test('"Hanya" ticks one value alone', () => {
    const { apply } = setup();
    fireEvent.click(within(rowOf('002')).getByTitle('Hanya tampilkan nilai ini'));
    expect(tickedLabels()).toEqual(['002']);
    clickApply();
    expect(apply).toHaveBeenCalledWith({ selectedValues: ['002'] });
  });

  test('a typed value not in the list is ticked alone through "+ Filter persis: "', () => {
    const { apply } = setup();
    search('  9Z9 ');
    fireEvent.click(screen.getByRole('button', { name: '+ Filter persis: "9Z9"' }));
    clickApply();
    expect(apply).toHaveBeenCalledWith({ selectedValues: ['9Z9'] });
  });

  test('with a server list, "+ Filter persis: " puts the value at the top with count 1', async () => {
    setup({ fetchDistinctValues: async () => [entry('001'), entry('002')] });
    await screen.findByText('002', { selector: 'span' });
    search('ABC');
    fireEvent.click(screen.getByRole('button', { name: '+ Filter persis: "ABC"' }));
    search('');
    const labels = screen.getAllByRole('checkbox').slice(1).map((b) => b.closest('label')!.textContent);
    expect(labels).toEqual(['ABC(1)', '001(1)', '002(1)']);
    expect(screen.getByText('Pilih Nilai (1/3)')).toBeInTheDocument();
  });

  test('a condition without a value, all ticked, is applied with an empty value', () => {
    const { apply } = setup({ isNumeric: true, uniqueValues: [entry('5'), entry('10')] });
    fireEvent.change(screen.getByLabelText('Syarat / Kondisi'), { target: { value: 'gt' } });
    expect(screen.getByPlaceholderText('Nilai acuan...')).toHaveAttribute('type', 'number');
    clickApply();
    expect(apply).toHaveBeenCalledWith({ operator: 'gt', value: '' });
  });

  test('between keeps a half-filled range as typed, and the conditions follow the column kind', () => {
    const { apply } = setup({ isNumeric: true, uniqueValues: [entry('5'), entry('10')] });
    const options = within(screen.getByLabelText('Syarat / Kondisi')).getAllByRole('option').map((o) => o.textContent);
    expect(options).toEqual([
      '(Semua / Tanpa Syarat)',
      'Sama dengan (=)',
      'Lebih besar dari (>)',
      'Lebih besar atau sama (>=)',
      'Lebih kecil dari (<)',
      'Lebih kecil atau sama (<=)',
      'Tidak sama dengan (<>)',
      'Antara (Min - Max)',
    ]);
    expect(screen.getByText('Urutkan Terkecil ke Terbesar')).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText('Syarat / Kondisi'), { target: { value: 'between' } });
    fireEvent.change(screen.getByPlaceholderText('Min...'), { target: { value: '3' } });
    expect(screen.getByPlaceholderText('Max...')).toHaveValue(null);
    clickApply();
    expect(apply).toHaveBeenCalledWith({ operator: 'between', value: '3', valueTo: '' });
  });

  test('text columns offer the text conditions; empty needs no value box', () => {
    const { apply } = setup({ currentFilter: { operator: 'contains', value: 'ab' } });
    const options = within(screen.getByLabelText('Syarat / Kondisi')).getAllByRole('option').map((o) => o.textContent);
    expect(options.slice(1)).toEqual([
      'Mengandung (Like / Contains)',
      'Sama dengan (=)',
      'Tidak mengandung',
      'Diawali dengan',
      'Diakhiri dengan',
      'Kosong (Blanks)',
      'Tidak kosong',
    ]);
    expect(screen.getByPlaceholderText('Nilai acuan...')).toHaveValue('ab');
    fireEvent.change(screen.getByLabelText('Syarat / Kondisi'), { target: { value: 'empty' } });
    expect(screen.queryByPlaceholderText('Nilai acuan...')).toBeNull();
    clickApply();
    expect(apply).toHaveBeenCalledWith({ operator: 'empty' });
  });

  test('sorting calls onSort, then onClose; the current direction is marked', () => {
    const { props, close } = setup({ currentSort: 'asc' });
    expect(screen.getByText('Urutkan A ke Z (Menaik)')).toHaveAttribute('aria-pressed', 'true');
    fireEvent.click(screen.getByText('Urutkan Z ke A (Menurun)'));
    expect(props.onSort).toHaveBeenCalledWith('desc');
    expect(close).toHaveBeenCalledTimes(1);
    expect(props.onApplyFilter).not.toHaveBeenCalled();
  });

  test('Reset hands none and closes', () => {
    const { apply, close } = setup({ currentFilter: { operator: 'contains', value: 'x', selectedValues: ['001'] } });
    fireEvent.click(screen.getByTitle('Reset filter untuk kolom ini'));
    expect(apply).toHaveBeenCalledExactlyOnceWith(null);
    expect(close).toHaveBeenCalledTimes(1);
  });

  test.each([
    ['Batal', () => fireEvent.click(screen.getByRole('button', { name: 'Batal' }))],
    ['the close button', () => fireEvent.click(screen.getByLabelText('Tutup'))],
    ['Escape', () => fireEvent.keyDown(document.body, { key: 'Escape' })],
    ['a press outside', () => fireEvent.mouseDown(document.body, { clientX: 900, clientY: 700 })],
  ])('%s closes without applying', (_, act) => {
    const { apply, close } = setup();
    fireEvent.click(within(rowOf('002')).getByTitle('Hanya tampilkan nilai ini'));
    act();
    expect(close).toHaveBeenCalledTimes(1);
    expect(apply).not.toHaveBeenCalled();
  });

  test('a press on the header button it hangs from or inside leaves the closing to the button', () => {
    const { close } = setup({ anchorRect: { left: 100, top: 50, right: 116, bottom: 66 } });
    fireEvent.mouseDown(document.body, { clientX: 108, clientY: 58 });
    fireEvent.mouseDown(screen.getByText('Pilih Nilai (4/4)'));
    expect(close).not.toHaveBeenCalled();
  });

  test('with nothing ticked "Terapkan" is unavailable', () => {
    setup();
    fireEvent.click(selectAll());
    expect(screen.getByRole('button', { name: 'Terapkan' })).toBeDisabled();
  });

  test('in server mode a ticked list too long for the request is refused with the notice', () => {
    const many = Array.from({ length: 900 }, (_, i) => entry(`KODE-${String(i).padStart(5, '0')}`));
    const { apply, close } = setup({ serverSide: true, uniqueValues: many });
    fireEvent.click(within(rowOf('KODE-00000')).getByRole('checkbox'));
    clickApply();
    expect(screen.getByRole('alert')).toHaveTextContent(TOO_MANY_SERVER_VALUES);
    expect(apply).not.toHaveBeenCalled();
    expect(close).not.toHaveBeenCalled();
  });

  test('the table may refuse an apply with its own text', () => {
    const refuseApply = vi.fn(() => 'Terlalu panjang');
    const { apply } = setup({ refuseApply });
    fireEvent.click(within(rowOf('002')).getByTitle('Hanya tampilkan nilai ini'));
    clickApply();
    expect(refuseApply).toHaveBeenCalledWith({ selectedValues: ['002'] });
    expect(screen.getByRole('alert')).toHaveTextContent('Terlalu panjang');
    expect(apply).not.toHaveBeenCalled();
  });

  test('when the table judges the request, its "fits" stands over the popover\'s own check', () => {
    const many = Array.from({ length: 900 }, (_, i) => entry(`KODE-${String(i).padStart(5, '0')}`));
    const { apply } = setup({ serverSide: true, uniqueValues: many, refuseApply: () => null });
    fireEvent.click(within(rowOf('KODE-00000')).getByRole('checkbox'));
    clickApply();
    expect(apply).toHaveBeenCalledTimes(1);
  });

  test('200,000 values draw only the entries in view and tick by the listed entries', async () => {
    const many = Array.from({ length: 200_000 }, (_, i) => entry(String(i).padStart(6, '0')));
    const { apply } = setup({ uniqueValues: many });
    expect(screen.getByText('Pilih Nilai (200000/200000)')).toBeInTheDocument();
    expect(screen.getAllByRole('checkbox').length).toBeLessThan(40);
    search('19999');
    await waitFor(() => expect(screen.getByText('019999', { selector: 'span' })).toBeInTheDocument());
    fireEvent.click(selectAll());
    expect(screen.getByText('Pilih Nilai (199988/200000)')).toBeInTheDocument();
    search('');
    await waitFor(() => expect(screen.getByText('000000', { selector: 'span' })).toBeInTheDocument());
    fireEvent.click(within(rowOf('000000')).getByTitle('Hanya tampilkan nilai ini'));
    clickApply();
    expect(apply).toHaveBeenCalledWith({ selectedValues: ['000000'] });
  });
});
