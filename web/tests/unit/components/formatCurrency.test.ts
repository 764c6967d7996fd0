import { formatCurrency } from '@/components/formatCurrency';

test.each([
  [1234567, '1.234.567'],
  [-1500.5, '-1.500,5'],
  [0, '0'],
  ['2500', '2.500'],
  [1.23456, '1,235'],
  [999999999999, '999.999.999.999'],
  ['', ''],
  [null, ''],
  [undefined, ''],
  ['bukan angka', ''],
])('formatCurrency(%j) gives %j', (value, expected) => {
  expect(formatCurrency(value)).toBe(expected);
});
