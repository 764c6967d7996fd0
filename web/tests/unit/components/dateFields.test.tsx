import { act, fireEvent, render, screen } from '@testing-library/react';
import { isRealDate, toDateDigits } from '@/components/dateDigits';
import { InputField } from '@/components/InputField';
import { InputTextAreaField } from '@/components/InputTextAreaField';

test.each([
  ['2024-03-31T17:00:00.000Z', '20240331'],
  ['2024-03-31 08:15:00', '20240331'],
  ['20240331', '20240331'],
  ['31/03/2024', '20240331'],
  ['1-3-2024', '20240301'],
  ['31-02-2024', '31-02-2024'],
  [new Date(2024, 2, 31), '20240331'],
  [20240331, '20240331'],
  ['0001-01-01', ''],
  ['0001-01-01T00:00:00Z', ''],
  ['00000000', ''],
  ['0000-00-00', ''],
  ['null', ''],
  [null, ''],
  ['', ''],
  ['kemarin', 'kemarin'],
])('a date field given %j shows %j', (value, shown) => {
  expect(toDateDigits(value)).toBe(shown);
});

test.each([
  ['20240229', true],
  ['20230229', false],
  ['20240230', false],
  ['20241301', false],
  ['20240100', false],
  ['2024022', false],
  ['2024-02-29', false],
])('isRealDate(%j) is %j', (digits, real) => {
  expect(isRealDate(digits)).toBe(real);
});

describe('InputField of type date', () => {
  afterEach(() => vi.useRealTimers());

  function setup() {
    const onChange = vi.fn();
    render(<InputField type="date" name="tgl" value="2024-03-31T00:00:00" onChange={onChange} />);
    return { onChange, input: screen.getByPlaceholderText('YYYYMMDD') as HTMLInputElement };
  }

  test('shows the given date as eight digits', () => {
    expect(setup().input.value).toBe('20240331');
  });

  test('an impossible or partial date reports nothing and flags the field for one second', () => {
    vi.useFakeTimers();
    const { onChange, input } = setup();
    for (const typed of ['20240230', '2024']) {
      fireEvent.change(input, { target: { value: typed } });
      expect(input.value).toBe(typed);
      expect(input).toHaveAttribute('aria-invalid', 'true');
    }
    expect(onChange).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(999));
    expect(input).toHaveAttribute('aria-invalid', 'true');
    act(() => vi.advanceTimersByTime(1));
    expect(input).not.toHaveAttribute('aria-invalid');
  });

  test.each([
    ['20240229', '20240229'],
    ['2024-02-29', '20240229'],
    ['', ''],
  ])('typing %j reports %j', (typed, reported) => {
    const { onChange, input } = setup();
    fireEvent.change(input, { target: { value: typed } });
    expect(onChange).toHaveBeenCalledWith({ target: { name: 'tgl', value: reported }, currentTarget: { name: 'tgl', value: reported } });
    expect(input).not.toHaveAttribute('aria-invalid');
  });
});

test('a plain InputField passes the change event on and shows null as empty', () => {
  const onChange = vi.fn();
  render(<InputField name="nama" value={null} onChange={onChange} />);
  const input = screen.getByRole('textbox') as HTMLInputElement;
  expect(input.value).toBe('');
  fireEvent.change(input, { target: { value: 'Budi' } });
  expect(onChange.mock.calls[0][0].target).toBe(input);
});

test('InputTextAreaField counts characters against its limit', () => {
  render(<InputTextAreaField name="catatan" value="halo" />);
  expect(screen.getByText('4/2000 karakter')).toBeInTheDocument();
  const area = screen.getByPlaceholderText('Tulis di sini (max 2000 karakter)');
  expect(area).toHaveAttribute('maxLength', '2000');
  expect(area).toHaveAttribute('rows', '4');
});

test('InputTextAreaField of type date shows YYYYMMDD and reports typed digits unchecked', () => {
  const onChange = vi.fn();
  render(<InputTextAreaField type="date" name="tgl" value="31/03/2024" onChange={onChange} />);
  const area = screen.getByRole('textbox') as HTMLTextAreaElement;
  expect(area.value).toBe('20240331');
  fireEvent.change(area, { target: { value: '2024-02-3x' } });
  expect(onChange.mock.calls[0][0].target).toEqual({ name: 'tgl', value: '2024023' });
});
