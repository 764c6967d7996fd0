import {
  CODE_KEYWORDS,
  CURRENCY_KEYWORDS,
  DATE_KEYWORDS,
  INT_KEYWORDS,
  RATE_KEYWORDS,
  classifyColumn,
  formatCellValue,
  numberFormatFor,
  type ColumnClass,
} from '@/components/datatable/columnFormat';

const WHOLE = '#,##0;(#,##0);"-"';
const TWO = '#,##0.00;(#,##0.00);"-"';

test('the keyword lists hold the counted entries', () => {
  expect([CODE_KEYWORDS, DATE_KEYWORDS, RATE_KEYWORDS, INT_KEYWORDS, CURRENCY_KEYWORDS].map((l) => l.length)).toEqual([28, 8, 13, 10, 43]);
});

describe('classifyColumn', () => {
  test.each<[string, string | undefined, ColumnClass]>([
    ['no_rekening', undefined, 'code'],
    ['kode_kantor_cabang', 'Kode Kantor', 'code'],
    ['status_kirim', undefined, 'code'],
    ['tanggal_mulai', undefined, 'date'],
    ['tgl_jatuh_tempo', undefined, 'date'],
    ['suku_bunga', undefined, 'decimal'],
    // integer keywords come before currency keywords
    ['jumlah_hari_tunggakan', undefined, 'integer'],
    ['jangka_waktu', undefined, 'integer'],
    ['baki_debet', undefined, 'currency'],
    ['plafon', 'Plafon', 'currency'],
    ['tunggakan_pokok', undefined, 'currency'],
    ['keterangan', 'Keterangan', 'text'],
    // the label counts too, lower-cased
    ['x1', 'Tanggal Cair', 'date'],
    ['x2', 'NOMINAL Setoran', 'currency'],
    // "akhir" is a date keyword and dates are tested first
    ['saldo_akhir', undefined, 'date'],
    ['x3', undefined, 'text'],
    // code comes first: a period is a code even though "akhir" is a date keyword
    ['periode_akhir', undefined, 'code'],
    ['BAKI_DEBET', undefined, 'currency'],
  ])('%s (%s) → %s', (key, label, cls) => {
    expect(classifyColumn(key, label)).toBe(cls);
  });
});

describe('formatCellValue', () => {
  test.each<[string, unknown, ColumnClass, number | undefined, string | undefined, unknown, string | undefined, string]>([
    ['absent', null, 'currency', 2, 'plafon', '', undefined, 'left'],
    ['empty', '', 'code', undefined, 'kode', '', undefined, 'left'],
    ['date with a time part', '2025-12-31T17:00:00.000Z', 'date', undefined, 'tgl', '2025-12-31', '@', 'center'],
    ['plain calendar date', ' 2025-12-31 ', 'date', undefined, 'tgl', '2025-12-31', '@', 'center'],
    ['eight-digit date', '20251231', 'date', undefined, 'tgl', '20251231', '@', 'center'],
    ['eight-digit date as a number', 20251231, 'date', undefined, 'tgl', '20251231', '@', 'center'],
    ['an amount in a date-named column stays a number', '1,500,000.50', 'date', 2, 'saldo_akhir', 1500000.5, TWO, 'right'],
    ['a number in a date-named column', 250000, 'date', undefined, 'saldo_akhir', 250000, WHOLE, 'right'],
    ['code of 5 characters', '01234', 'code', undefined, 'no_rekening', '01234', '@', 'center'],
    ['code of 7 characters', '0123456', 'code', undefined, 'no_rekening', '0123456', '@', 'left'],
    ['code of 7 under a short-code key', '0123456', 'code', undefined, 'kode_kantor', '0123456', '@', 'center'],
    ['currency text, no places: exact', '1,234,567.89', 'currency', undefined, 'plafon', 1234567.89, WHOLE, 'right'],
    ['currency text, 0 places: exact', '1,234,567.89', 'currency', 0, 'plafon', 1234567.89, WHOLE, 'right'],
    ['currency text, 2 places', '1,234,567.89', 'currency', 2, 'plafon', 1234567.89, TWO, 'right'],
    ['currency number, 3 places', 1000.1234, 'currency', 3, 'plafon', 1000.1234, '#,##0.000;(#,##0.000);"-"', 'right'],
    ['currency negative text', ' -500.5 ', 'currency', 0, 'plafon', -500.5, WHOLE, 'right'],
    ['currency not a number', ' n/a ', 'currency', 2, 'plafon', ' n/a ', undefined, 'left'],
    ['currency date-like text stays text', '2025-12-31', 'currency', 2, 'plafon', '2025-12-31', undefined, 'left'],
    ['decimal text', '6.5', 'decimal', 0, 'suku_bunga', 6.5, TWO, 'right'],
    ['decimal not a number', 'abc', 'decimal', 0, 'suku_bunga', 'abc', undefined, 'left'],
    ['integer number rounds', 12.6, 'integer', undefined, 'hari', 13, WHOLE, 'right'],
    ['integer text stops at a non-digit', '1,234.9 hari', 'integer', undefined, 'hari', 1234, WHOLE, 'right'],
    ['integer not a number', 'x12', 'integer', undefined, 'hari', 'x12', undefined, 'left'],
    ['text whole number', 42, 'text', undefined, 'ket', 42, WHOLE, 'right'],
    ['text fraction', 4.25, 'text', undefined, 'ket', 4.25, TWO, 'right'],
    ['text leading-zero digits', ' 00123 ', 'text', undefined, 'ket', '00123', '@', 'center'],
    ['text single zero', '0', 'text', undefined, 'ket', '0', undefined, 'left'],
    ['text other', '  Lancar ', 'text', undefined, 'ket', 'Lancar', undefined, 'left'],
  ])('%s', (_name, value, cls, places, key, want, fmt, horizontal) => {
    const got = formatCellValue(value, cls, places, key);
    expect(got.value).toStrictEqual(want);
    expect(got.numFmt).toBe(fmt);
    expect(got.alignment).toEqual({ horizontal, vertical: 'middle' });
  });

  test('amounts are never rounded, whatever the places', () => {
    for (const places of [undefined, 0, 1, 2, 4]) {
      expect(formatCellValue(123456789.987654, 'currency', places).value).toBe(123456789.987654);
    }
  });

  test('a calendar date keeps its day in any time zone', () => {
    // A date read as an instant lands on the previous day west of UTC; the text path never reads it.
    expect(formatCellValue('2025-01-01', 'date').value).toBe('2025-01-01');
    expect(formatCellValue(new Date(2025, 0, 1, 0, 30), 'date').value).toBe('2025-01-01');
  });

  test('number formats per places', () => {
    expect(numberFormatFor(undefined)).toBe(WHOLE);
    expect(numberFormatFor(0)).toBe(WHOLE);
    expect(numberFormatFor(1)).toBe('#,##0.0;(#,##0.0);"-"');
    expect(numberFormatFor(2)).toBe(TWO);
  });
});
