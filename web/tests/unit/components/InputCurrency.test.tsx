import { fireEvent, render, screen } from '@testing-library/react';
import { InputCurrency } from '@/components/InputCurrency';

function setup(props: Partial<Parameters<typeof InputCurrency>[0]> = {}) {
  const onChange = vi.fn();
  const view = render(<InputCurrency name="nominal" onChange={onChange} {...props} />);
  return { onChange, input: screen.getByRole('textbox') as HTMLInputElement, ...view };
}

test.each([
  ['1.234.567,89', 1234567, '1.234.567'],
  ['1000000000000', 999999999999, '999.999.999.999'],
  ['-5000000000000', -999999999999, '-999.999.999.999'],
  ['-0', 0, '0'],
  ['Rp 12a3', 123, '123'],
  ['12-3', 123, '123'],
  ['-7.500', -7500, '-7.500'],
])('typing %j reports %j and shows %j', (typed, reported, shown) => {
  const { onChange, input } = setup();
  fireEvent.change(input, { target: { value: typed } });
  expect(onChange).toHaveBeenCalledTimes(1);
  const event = onChange.mock.calls[0][0];
  expect(event.target).toEqual({ name: 'nominal', value: reported });
  expect(Object.is(event.target.value, -0)).toBe(false);
  expect(input.value).toBe(shown);
});

test('a lone minus is shown and reports nothing; a negative amount is red', () => {
  const { onChange, input } = setup();
  fireEvent.change(input, { target: { value: '-' } });
  expect(input.value).toBe('-');
  expect(onChange).not.toHaveBeenCalled();
  expect(input.className).toContain('text-red-600');
});

test('a smaller ceiling limits both directions', () => {
  const { onChange, input } = setup({ max: 1000 });
  fireEvent.change(input, { target: { value: '-25000' } });
  expect(onChange.mock.calls[0][0].target.value).toBe(-1000);
});

test('the reset button empties the field and reports 0; it is absent when disabled', () => {
  const { onChange, input, rerender } = setup({ value: 1500 });
  expect(input.value).toBe('1.500');
  fireEvent.click(screen.getByTitle('Reset ke 0'));
  expect(input.value).toBe('');
  expect(onChange.mock.calls[0][0].target).toEqual({ name: 'nominal', value: 0 });
  rerender(<InputCurrency name="nominal" value={1500} disabled onChange={onChange} />);
  expect(screen.queryByTitle('Reset ke 0')).toBeNull();
});

test('a new value from the caller replaces the shown text', () => {
  const { input, rerender } = setup({ value: 10 });
  rerender(<InputCurrency name="nominal" value={-2500.25} />);
  expect(input.value).toBe('-2.500,25');
  rerender(<InputCurrency name="nominal" value={null} />);
  expect(input.value).toBe('');
});
