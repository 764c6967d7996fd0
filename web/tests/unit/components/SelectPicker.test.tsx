import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { SelectPicker, type PickerOptionInput } from '@/components/SelectPicker';
import { SelectField } from '@/components/SelectField';
import { Modal } from '@/components/Modal';

const manyOptions = Array.from({ length: 5000 }, (_, i) => ({ value: `K${String(i).padStart(4, '0')}`, label: `Kode ${i}` }));

function open() {
  fireEvent.click(screen.getByRole('combobox'));
  return screen.getByRole('listbox');
}

const search = () => screen.getByPlaceholderText('Cari opsi... (↑↓ navigasi, Enter pilih)');

test('5,000 options show 100 entries; a search for one code shows it and the count', () => {
  render(<SelectPicker options={manyOptions} />);
  const list = open();
  expect(within(list).getAllByRole('option')).toHaveLength(100);
  expect(screen.getByText('Menampilkan 100 dari 5000 hasil')).toBeInTheDocument();
  fireEvent.change(search(), { target: { value: '  k4321 ' } });
  expect(within(list).getAllByRole('option').map((o) => o.textContent)).toEqual(['Kode 4321']);
  expect(screen.getByText('1 cocok')).toBeInTheDocument();
  expect(screen.getByText('1 total opsi')).toBeInTheDocument();
});

test('search covers label, value and description; nothing found says so', () => {
  const options = [
    { value: '01', label: 'Kantor Pusat', description: 'Jalan Merdeka' },
    { value: '02', label: 'Cabang Timur' },
  ];
  render(<SelectPicker options={options} />);
  const list = open();
  fireEvent.change(search(), { target: { value: 'MERDEKA' } });
  expect(within(list).getAllByRole('option')).toHaveLength(1);
  fireEvent.change(search(), { target: { value: '02' } });
  expect(within(list).getByRole('option')).toHaveTextContent('Cabang Timur');
  fireEvent.change(search(), { target: { value: 'zzz' } });
  expect(screen.getByText('Tidak ada opsi ditemukan')).toBeInTheDocument();
  expect(screen.getByText('Coba kata kunci lain')).toBeInTheDocument();
  // Two options: no counting footer.
  expect(screen.queryByText(/total opsi/)).toBeNull();
});

test.each<[unknown, string]>([
  [5, 'Lima(5)'],
  ['5', 'Lima(5)'],
  ['', '-- Pilih Opsi --'],
  [null, '-- Pilih Opsi --'],
  ['9', '-- Pilih Opsi --'],
])('value %j shows %j on the trigger', (value, shown) => {
  const options: PickerOptionInput[] = [{ value: 4, label: 'Empat' }, { value: '5', label: 'Lima' }, 'plain'];
  render(<SelectPicker value={value} options={options} />);
  expect(screen.getByRole('combobox')).toHaveTextContent(shown);
});

test('keys wrap around, Enter takes the highlighted option and reports it both ways', () => {
  const onValueChange = vi.fn();
  const onChange = vi.fn();
  render(<SelectPicker name="jenis" value="b" options={['a', 'b', 'c']} onValueChange={onValueChange} onChange={onChange} />);
  open();
  const field = search();
  // The highlight starts on the selected option "b".
  fireEvent.keyDown(field, { key: 'ArrowDown' });
  fireEvent.keyDown(field, { key: 'ArrowDown' });
  fireEvent.keyDown(field, { key: 'Enter' });
  expect(onValueChange).toHaveBeenCalledWith('a');
  const event = onChange.mock.calls[0][0];
  expect(event.target).toEqual({ name: 'jenis', value: 'a' });
  expect(event.currentTarget).toEqual({ name: 'jenis', value: 'a' });
  expect(event.value).toBe('a');
  expect(`${event}`).toBe('a');
  expect(() => (event.stopPropagation(), event.preventDefault())).not.toThrow();
  expect(screen.queryByRole('listbox')).toBeNull();
});

test('closing clears the search; Escape inside a modal closes only the list', () => {
  const onClose = vi.fn();
  render(
    <Modal onClose={onClose}>
      <SelectPicker options={['a', 'b']} />
    </Modal>,
  );
  open();
  fireEvent.change(search(), { target: { value: 'b' } });
  fireEvent.keyDown(search(), { key: 'Escape' });
  expect(screen.queryByRole('listbox')).toBeNull();
  expect(onClose).not.toHaveBeenCalled();
  open();
  expect(search()).toHaveValue('');
  expect(within(screen.getByRole('listbox')).getAllByRole('option')).toHaveLength(2);
});

test('the search field receives the focus shortly after opening', () => {
  vi.useFakeTimers();
  try {
    render(<SelectPicker options={['a']} />);
    open();
    act(() => vi.advanceTimersByTime(50));
    expect(search()).toHaveFocus();
  } finally {
    vi.useRealTimers();
  }
});

test('the clear button reports "" without opening; it is absent when nothing is selected or disabled', () => {
  function Host() {
    const [value, setValue] = useState('a');
    return <SelectPicker value={value} options={['a', 'b']} onValueChange={setValue} />;
  }
  render(<Host />);
  fireEvent.click(screen.getByTitle('Hapus pilihan'));
  expect(screen.queryByRole('listbox')).toBeNull();
  expect(screen.getByRole('combobox')).toHaveTextContent('-- Pilih Opsi --');
  expect(screen.queryByTitle('Hapus pilihan')).toBeNull();
});

test('a disabled picker does not open', () => {
  render(<SelectPicker value="a" options={['a']} disabled />);
  fireEvent.click(screen.getByRole('combobox'));
  expect(screen.queryByRole('listbox')).toBeNull();
  expect(screen.queryByTitle('Hapus pilihan')).toBeNull();
});

test('SelectField is the picker with the short placeholder', () => {
  render(<SelectField options={['a']} />);
  expect(screen.getByRole('combobox')).toHaveTextContent('- Pilih -');
});
