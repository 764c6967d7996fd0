// The projection dashboard's texts: money, short forms, percent, growth and ratio health.
import {
  balanceCell,
  formatPercent,
  formatRupiah,
  formatRupiahShort,
  growthPercent,
  growthText,
  kpmmStatus,
  nplStatus,
  periodBadge,
  referencePeriods,
  tooltipValue,
} from '@/features/rbb/rbbDashboardFormat';

// Intl puts a no-break space after the currency sign.
const plain = (s: string) => s.replace(/\u00a0/g, ' ');

describe('dashboard formats', () => {
  it.each([
    [1_234_567_890, '1.23 M'],
    [-2_500_000, '-2.5 Jt'],
    [999_999, '999.999'],
    [2_345_000_000_000, '2.35 T'],
    [1_000_000, '1.0 Jt'],
    [0, '0'],
    [undefined, '0'],
    [Number.NaN, '0'],
  ])('short form of %j is %j', (v, s) => expect(formatRupiahShort(v)).toBe(s));

  it.each([
    [1234567, 'Rp 1.234.567'],
    [-5000.6, '-Rp 5.001'],
    [undefined, 'Rp 0'],
    ['12', 'Rp 0'],
  ])('rupiah of %j is %j', (v, s) => expect(plain(formatRupiah(v))).toBe(s));

  it.each([
    [12, '12.00%'],
    [3.456, '3.46%'],
    [null, '0.00%'],
  ])('percent of %j is %j', (v, s) => expect(formatPercent(v)).toBe(s));

  it.each([
    ['KPMM / CAR (%)', '12.50%'],
    ['Rasio Kas', '12.50%'],
    ['Cash Ratio (%)', '12.50%'],
    ['Total Aset', 'Rp 13'],
    ['Kredit Diberikan', 'Rp 13'],
    ['npl kecil', 'Rp 13'],
  ])('tooltip of series %j shows %j', (name, s) => expect(plain(tooltipValue(name, 12.5))).toBe(s));
});

describe('dashboard reference periods and labels', () => {
  const p = (periodKey: string, totalAset?: number) => ({ periodKey, periodLabel: periodKey, totalAset });
  it('takes Des X and Des X-1 by key, else the last and the first period', () => {
    expect(referencePeriods([p('saldo_nov'), p('proyeksi_des_prev'), p('proyeksi_des'), p('proyeksi_des_next1')])).toMatchObject({
      desX: { periodKey: 'proyeksi_des' },
      desPrev: { periodKey: 'proyeksi_des_prev' },
    });
    expect(referencePeriods([p('a'), p('b'), p('c')])).toMatchObject({ desX: { periodKey: 'c' }, desPrev: { periodKey: 'a' } });
    expect(referencePeriods([])).toEqual({ desX: undefined, desPrev: undefined });
  });

  it('grows against Des X-1, and shows +0.0% when that is 0', () => {
    expect(growthText(growthPercent(110, 100))).toEqual({ up: true, text: '↑ +10.0% YoY' });
    expect(growthText(growthPercent(90, 100))).toEqual({ up: false, text: '↓ -10.0% YoY' });
    expect(growthText(growthPercent(90, 0))).toEqual({ up: true, text: '↑ +0.0% YoY' });
  });

  it('labels the ratio limits inclusively and the period span by the core capital', () => {
    expect([kpmmStatus(12).text, kpmmStatus(11.99).text, nplStatus(5).text, nplStatus(5.01).text]).toEqual(['Aman (≥ 12%)', 'Di Bawah Batas', 'Sehat (≤ 5%)', 'Perhatian Khusus']);
    expect(periodBadge(false)).toBe('Periode 1 Tahun (Modal Inti < 50M)');
    expect(periodBadge(true)).toBe('Periode Lengkap 3 Tahun (Modal Inti ≥ 50M)');
    expect(plain(balanceCell({ periodKey: 'x', periodLabel: 'x', isBalanced: false, selisihNeraca: 1500 }))).toBe('Δ Rp 1.500');
    expect(balanceCell({ periodKey: 'x', periodLabel: 'x', isBalanced: true })).toBe('✓ Seimbang');
  });
});
