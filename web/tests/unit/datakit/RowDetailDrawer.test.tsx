import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { RowDetailDrawer, rowDrawerTitle, type RowDetailColumn } from '@/components/datatable/RowDetailDrawer';

vi.mock('@/lib/sounds', () => ({ playSuccess: vi.fn(), playTick: vi.fn(), playClick: vi.fn(), playWarning: vi.fn() }));

const writeText = vi.fn(async (_: string) => {});
beforeEach(() => {
  writeText.mockClear();
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
});

const COLUMNS: RowDetailColumn[] = [
  { key: 'no_rekening', label: 'No Rekening' },
  { key: 'nama_nasabah', label: 'Nama Nasabah' },
  { key: 'plafon', label: 'Plafon' },
  { key: 'keterangan' },
];

const ROWS: Record<string, unknown>[] = [
  { no_rekening: '001-01', nama_nasabah: 'Budi', plafon: 5000000, keterangan: '' },
  { no_rekening: '001-02', nama_nasabah: 'Siti', plafon: null, keterangan: 'DIPERIKSA' },
  { no_rekening: '001-03', nama_nasabah: 'Ani', plafon: 750000, keterangan: 'Lancar' },
];

function Harness({ start = 0, onClose = () => {} }: { start?: number; onClose?: () => void }) {
  const [index, setIndex] = useState(start);
  return (
    <RowDetailDrawer
      isOpen
      row={ROWS[index]}
      columns={COLUMNS}
      rowIndex={index}
      totalRows={ROWS.length}
      onClose={onClose}
      onPrev={() => setIndex((i) => i - 1)}
      onNext={() => setIndex((i) => i + 1)}
    />
  );
}

const heading = () => screen.getByRole('heading').textContent;
const key = (k: string, target: Element | Window = window) => fireEvent.keyDown(target, { key: k });

describe('rowDrawerTitle', () => {
  test.each<[string, Record<string, unknown>, string, string | null]>([
    ['account with name', { no_rekening: '123', nama_nasabah: 'Budi' }, '123', 'Budi'],
    ['empty keys skipped', { cif: '', nomor_cif: 'C9', nama: '' }, 'C9', null],
    ['name only', { nama_debitur: 'PT Maju' }, 'PT Maju', null],
    ['second account key with a name', { nomor_rekening: '77', no_rekening: null, nama: 'x' }, '77', 'x'],
    ['id only', { id: 17, plafon: 3 }, '#17', null],
    ['nothing known', { plafon: 3 }, 'Detail Baris Data', null],
  ])('%s', (_n, row, title, subtitle) => {
    expect(rowDrawerTitle(row)).toEqual({ title, subtitle });
  });
});

describe('RowDetailDrawer', () => {
  test('closed or without a row it draws nothing', () => {
    const { rerender } = render(<RowDetailDrawer isOpen={false} row={ROWS[0]} columns={COLUMNS} onClose={() => {}} />);
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<RowDetailDrawer isOpen row={null} columns={COLUMNS} onClose={() => {}} />);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('fields in column order with labels, keys as hints and "-" for absent or empty values', () => {
    render(<Harness start={0} />);
    expect(screen.getByText('ROW INSPECTOR')).toBeInTheDocument();
    expect(screen.getByText('1 / 3')).toBeInTheDocument();
    expect(heading()).toBe('001-01');
    expect(screen.getByText('Budi', { selector: 'p' })).toBeInTheDocument();
    const fields = [...document.querySelectorAll('[data-field]')].map((f) => [f.querySelector('dt')!.textContent, f.querySelector('dt')!.getAttribute('title'), f.querySelector('dd')!.textContent]);
    expect(fields).toEqual([
      ['No Rekening', 'no_rekening', '001-01'],
      ['Nama Nasabah', 'nama_nasabah', 'Budi'],
      ['Plafon', 'plafon', '5000000'],
      ['keterangan', 'keterangan', '-'],
    ]);
    expect(screen.getByText('4 kolom ditampilkan')).toBeInTheDocument();
    expect(screen.getByText('Pintasan: ← / → untuk navigasi')).toBeInTheDocument();
  });

  test('arrows step through rows, stop at both ends, and leave the search box alone', () => {
    render(<Harness start={0} />);
    expect(screen.getByTitle('Baris sebelumnya (←)')).toBeDisabled();
    key('ArrowLeft');
    expect(heading()).toBe('001-01');
    key('ArrowRight');
    expect(heading()).toBe('001-02');
    key('ArrowRight');
    expect(heading()).toBe('001-03');
    expect(screen.getByTitle('Baris berikutnya (→)')).toBeDisabled();
    key('ArrowRight');
    expect(heading()).toBe('001-03');

    const search = screen.getByPlaceholderText('Cari nama kolom atau nilai...');
    const event = new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true, cancelable: true });
    act(() => {
      search.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(false);
    expect(heading()).toBe('001-03');
    fireEvent.click(screen.getByTitle('Baris sebelumnya (←)'));
    expect(heading()).toBe('001-02');
  });

  test('search matches label, key or value in any case; it empties when the row changes', () => {
    render(<Harness start={1} />);
    const search = screen.getByPlaceholderText('Cari nama kolom atau nilai...') as HTMLInputElement;
    fireEvent.change(search, { target: { value: '  diperiksa ' } });
    expect([...document.querySelectorAll('[data-field]')].map((f) => f.getAttribute('data-field'))).toEqual(['keterangan']);
    fireEvent.change(search, { target: { value: 'NAMA_' } });
    expect([...document.querySelectorAll('[data-field]')].map((f) => f.getAttribute('data-field'))).toEqual(['nama_nasabah']);
    expect(screen.getByText('1 kolom ditampilkan')).toBeInTheDocument();
    fireEvent.change(search, { target: { value: 'zzz' } });
    expect(screen.getByText('Tidak ada kolom yang cocok dengan pencarian.')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Baris berikutnya (→)'));
    expect(search.value).toBe('');
    expect(screen.getByText('4 kolom ditampilkan')).toBeInTheDocument();
  });

  test('copying: a value, "-" for an absent one, nothing for an empty one, the whole row as JSON', () => {
    render(<Harness start={1} />);
    const copyOf = (field: string) => within(document.querySelector(`[data-field="${field}"]`) as HTMLElement).getByTitle('Salin nilai');
    fireEvent.click(copyOf('nama_nasabah'));
    expect(screen.getByText('Tersalin!')).toBeInTheDocument();
    fireEvent.click(copyOf('plafon'));
    fireEvent.click(screen.getByTitle('Baris sebelumnya (←)'));
    fireEvent.click(copyOf('keterangan'));
    fireEvent.click(screen.getByTitle('Salin seluruh data baris (JSON)'));
    expect(writeText.mock.calls.map((c) => c[0])).toEqual(['Siti', '-', '', JSON.stringify(ROWS[0], null, 2)]);
    expect(screen.getByText('Tersalin sebagai JSON!')).toBeInTheDocument();
  });

  test('Escape, the close buttons and the dimmed area close it; Escape in the search box does not', () => {
    const onClose = vi.fn();
    render(<Harness onClose={onClose} />);
    key('Escape', screen.getByPlaceholderText('Cari nama kolom atau nilai...'));
    expect(onClose).not.toHaveBeenCalled();
    key('Escape', document.body);
    fireEvent.click(screen.getByTitle('Tutup (Esc)'));
    fireEvent.click(screen.getByText('Tutup'));
    fireEvent.click(screen.getByTestId('row-detail-backdrop'));
    expect(onClose).toHaveBeenCalledTimes(4);
  });

  test('without step functions there are no step buttons; print calls the window print', () => {
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    render(<RowDetailDrawer isOpen row={{ plafon: 1 }} columns={[{ key: 'plafon' }]} onClose={() => {}} />);
    expect(heading()).toBe('Detail Baris Data');
    expect(screen.queryByTitle('Baris sebelumnya (←)')).toBeNull();
    expect(screen.queryByTitle('Baris berikutnya (→)')).toBeNull();
    fireEvent.click(screen.getByTitle('Cetak lembar rincian rekening'));
    expect(print).toHaveBeenCalledTimes(1);
    print.mockRestore();
  });
});
