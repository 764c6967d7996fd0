import { describe, expect, it } from 'vitest';
import { adjustLoaded, assessedParts, buildDefaultFullData, creationYears, effectiveBank, filterLaporan, isTksTab, periodTitle, yearsOf } from '@/features/tks/tksLogic';
import { withScore, scoreCaption } from '@/features/tks/TksGcgAssessment';
import { gcgTone, rupiah } from '@/features/tks/TksHeaderCard';
import type { TksLaporanHeader } from '@/features/tks/tksTypes';

const bank = { nama: 'PT BPR DEMO SEJAHTERA', sandi: '600123' };
const placeholders = { nama: 'PT BPR', sandi: '600000' };

describe('buildDefaultFullData', () => {
  it.each([
    ['20251231', 2025],
    ['2024-06-30', 2024],
    ['abcd1231', 2026],
    ['', 2026],
  ])('%s gives the year %i', (periode, tahun) => {
    const d = buildDefaultFullData(periode, bank);
    expect(d.header).toMatchObject({
      id: 0,
      periode,
      tahun,
      semester: 2,
      sandiBank: '600123',
      namaBank: 'PT BPR DEMO SEJAHTERA',
      modalInti: 0,
      totalAset: 0,
      bobotBpr: 'B',
      jenisLaporan: '0',
      statusAuditEkstern: 1,
      nilaiKompositGcg: 0,
      peringkatKompositGcg: 1,
      predikatGcg: 'Sangat Baik',
      peringkatKompositRisiko: 1,
      predikatRisiko: 'Low',
      statusLapor: 'Draft',
    });
    expect(d.gcgFactors).toEqual([]);
    expect(d.riskPillars).toEqual([]);
    expect(d.transparansi).toEqual({});
  });

  it('falls back to the placeholders without settings', () => {
    expect(effectiveBank(() => undefined)).toEqual(placeholders);
    expect(effectiveBank((k) => ({ APP_SANDI_BANK: ' 600777 ', SANDI_BANK: '1', NAMA_BANK: 'PT BPR X' })[k])).toEqual({ nama: 'PT BPR X', sandi: '600777' });
  });
});

describe('adjustLoaded', () => {
  it.each([
    ['PT BPR', '600000', bank, 'PT BPR DEMO SEJAHTERA', '600123'],
    ['', '', bank, 'PT BPR DEMO SEJAHTERA', '600123'],
    ['PT BPR Lain', '600999', bank, 'PT BPR Lain', '600999'],
    ['PT BPR', '600000', placeholders, 'PT BPR', '600000'],
  ])('%s / %s', (namaBank, sandiBank, b, nama, sandi) => {
    const d = buildDefaultFullData('20251231', placeholders);
    d.header.namaBank = namaBank;
    d.header.sandiBank = sandiBank;
    expect(adjustLoaded(d, b).header).toMatchObject({ namaBank: nama, sandiBank: sandi });
  });
});

describe('periodTitle', () => {
  it.each([
    ['20250630', '2025 Semester 1 (Posisi Juni)'],
    ['2025-12-31', '2025 Semester 2 (Posisi Desember)'],
    [' 20251031 ', '2025 Semester 2 (Posisi Desember)'],
    ['20250930', '2025 Triwulan 3 (Posisi September)'],
    ['20250331', '2025 Triwulan 1 (Posisi Maret)'],
    ['20250131', '2025 - Bulan 01'],
    ['2025', '2025'],
  ])('%s', (p, title) => expect(periodTitle(p)).toBe(title));
});

const row = (periode: string, extra: Partial<TksLaporanHeader> = {}) => ({ ...buildDefaultFullData(periode, bank).header, statusLapor: undefined, ...extra });

describe('filterLaporan', () => {
  const list = [row('20251231'), row('2024-06-30', { statusLapor: 'FINAL', namaBank: 'PT BPR Makmur' }), row('20241231', { statusLapor: 'Selesai' }), row('20231031', { statusLapor: 'draft' })];
  it.each([
    [{ search: '', year: 'all', status: 'all' }, ['20251231', '2024-06-30', '20241231', '20231031']],
    [{ search: '', year: '2024', status: 'all' }, ['2024-06-30', '20241231']],
    [{ search: '', year: 'all', status: 'draft' }, ['20251231', '20231031']],
    [{ search: '', year: 'all', status: 'final' }, ['2024-06-30', '20241231']],
    [{ search: 'sEMESTER 2', year: 'all', status: 'all' }, ['20251231', '20241231', '20231031']],
    [{ search: 'makmur', year: 'all', status: 'all' }, ['2024-06-30']],
    [{ search: '   ', year: 'all', status: 'all' }, ['20251231', '2024-06-30', '20241231', '20231031']],
    [{ search: ' 2025', year: 'all', status: 'all' }, []],
  ] as const)('%j', (f, want) => expect(filterLaporan(list, f).map((r) => r.periode)).toEqual(want));

  it('offers the listed years with this and last year, newest first', () => {
    expect(yearsOf(list, new Date(2026, 0, 5))).toEqual(['2026', '2025', '2024', '2023']);
    expect(creationYears(new Date(2026, 0, 5))).toEqual([2027, 2026, 2025, 2024, 2023]);
  });
});

describe('screens', () => {
  it('accepts only the five tabs', () => {
    expect(['kertas_kerja', 'gcg', 'risk', 'transparansi', 'generate', 'x', null].map(isTksTab)).toEqual([true, true, true, true, true, false, false]);
  });

  it('changes one score of one factor and creates a missing entry with score 1', () => {
    const list = [
      { factorNum: 1, scores: { S0101: { code: 'S0101', skor: 4, rasio: 2, keterangan: 'ada' } } },
      { factorNum: 2, scores: null },
    ];
    const a = withScore(list, 1, 'S0101', { skor: 2 });
    expect(a[0].scores?.S0101).toEqual({ code: 'S0101', skor: 2, rasio: 2, keterangan: 'ada' });
    expect(a[1]).toBe(list[1]);
    const b = withScore(list, 2, 'S0201', { keterangan: 'catatan' });
    expect(b[1].scores?.S0201).toEqual({ code: 'S0201', skor: 1, keterangan: 'catatan' });
    expect(withScore(list, 9, 'S0901', { skor: 5 })).toEqual(list);
    expect(list[0].scores?.S0101.skor).toBe(4);
  });

  it.each([
    [1, 'Peringkat 1 (Sangat Baik)'],
    [3, 'Peringkat 3 (Cukup Baik)'],
    [5, 'Peringkat 5 (Tidak Baik)'],
    [0, 'Peringkat 5 (Tidak Baik)'],
  ])('caption of %i', (s, c) => expect(scoreCaption(s)).toBe(c));

  it('groups amounts the Indonesian way and colours ratings', () => {
    expect([rupiah(120000000000), rupiah(0), rupiah(undefined), rupiah('x')]).toEqual(['120.000.000.000', '0', '0', '0']);
    expect([gcgTone(1), gcgTone(0)]).toEqual(['bg-emerald-100 text-emerald-800', 'bg-red-100 text-red-800']);
  });
});

describe('what has been assessed', () => {
  it('a fresh report has neither composite, whatever its ratings and composite value; a scored indicator counts', () => {
    const fresh = buildDefaultFullData('20251231', { nama: 'PT BPR X', sandi: '600001' } as never);
    const computed = { ...fresh, header: { ...fresh.header, nilaiKompositGcg: 1 }, gcgFactors: [{ factorNum: 1, scores: { P0101: { code: 'P0101', skor: 0 } } }] };
    expect(assessedParts(fresh)).toEqual({ gcg: false, risk: false });
    expect(assessedParts(computed)).toEqual({ gcg: false, risk: false });
    const scored = {
      ...fresh,
      gcgFactors: [{ factorNum: 1, scores: { P0101: { code: 'P0101', skor: 3 } } }],
      riskPillars: [{ pillarNum: 1, inherenScores: null, kpmrScores: { K1: { code: 'K1', skor: 2 } } }],
    };
    expect(assessedParts(scored)).toEqual({ gcg: true, risk: true });
  });
});
