import { describe, expect, it } from 'vitest';
import { applyAutoScores, AUTO_INDICATORS, kpmrLevelText, levelText, scoreOf, withIndicator } from '@/features/tks/riskLogic';
import { DEFAULT_INHEREN_RUBRIC, DEFAULT_KPMR_RUBRIC, SPECIFIC_RUBRICS } from '@/features/tks/riskRubrics';
import { filterFormulas } from '@/features/tks/TksRasioModal';
import { effectiveBank } from '@/features/tks/tksLogic';
import type { RiskPillarResult } from '@/features/tks/tksTypes';

const ind = (code: string) => AUTO_INDICATORS.find((i) => i.code === code)!;

describe('automatic risk scoring', () => {
  it.each([
    ['1211', 90.01, 1],
    ['1211', 90, 2],
    ['1211', 60, 5],
    ['1212', 70, 1],
    ['1212', 85, 1],
    ['1212', 69.99, 2],
    ['1212', 90, 2],
    ['1212', 95.01, 4],
    ['1212', 39.99, 5],
    ['1221', 5, 1],
    ['1221', 15.01, 5],
    ['1222', 3.5, 2],
    ['1222', 7.5, 4],
    ['1223', 25, 4],
    ['4211', 15, 1],
    ['4211', 4.99, 5],
    ['4212', 4, 4],
    ['4212', 3.99, 5],
    ['4213', 60, 5],
    ['4213', 75, 1],
    ['4213', 85, 1],
    ['4213', 94.75, 2],
    ['4213', 100, 3],
    ['4213', 110, 4],
    ['4213', 110.01, 5],
  ])('%s at %f scores %i', (code, ratio, score) => {
    expect(scoreOf(ind(code), ratio)).toBe(score);
  });

  it('uses the fallback ratios when a divisor is 0 and leaves 1213, other pillars and levels alone', () => {
    const pillars: RiskPillarResult[] = [
      { pillarNum: 1, tingkatRisikoInheren: 3, inherenScores: { '1213': { code: '1213', skor: 4, keterangan: 'manual' }, '1211': { code: '1211', skor: 5, keterangan: 'typed' } } },
      { pillarNum: 2, inherenScores: null },
    ];
    const wp = { rentabilitas: { rataRataTotalAset: 0 }, kap: { totalAsetProduktif: 0, rasioKap: 6.789 }, npl: { totalKredit: 0, rasioNplNet: '3.5' } };
    const out = applyAutoScores(pillars, wp);
    const s = out[0].inherenScores!;
    expect(s['1211']).toEqual({ code: '1211', skor: 1, rasio: 92.5, keterangan: 'Kalkulasi Lapbul: Aset Produktif / Total Aset 92.50% (P1)' });
    expect(s['1212']).toMatchObject({ skor: 1, rasio: 80 });
    expect(s['1221']).toEqual({ code: '1221', skor: 2, rasio: 6.79, keterangan: 'Kalkulasi Lapbul: KAP Bermasalah 6.79% (P2)' });
    expect(s['1222']).toMatchObject({ skor: 2, rasio: 3.5 });
    expect(s['1223']).toMatchObject({ skor: 1, rasio: 0 });
    expect(s['1213']).toEqual({ code: '1213', skor: 4, keterangan: 'manual' });
    expect(out[0].tingkatRisikoInheren).toBe(3);
    expect(out[1]).toBe(pillars[1]);
    expect(out).toHaveLength(2); // no pillar 4 in the record: the liquidity indicators go nowhere
  });

  it('scores the ratios of a filled paper', () => {
    const wp = {
      rentabilitas: { rataRataTotalAset: 1000 },
      kap: { totalAsetProduktif: 850, rasioKap: 0 },
      npl: { totalKredit: 500, kreditDpk: 40, kreditKurangLancar: 10, kreditDiragukan: 5, kreditMacet: 20, rasioNplNet: 0 },
      cashRatio: { totalAlatLikuid: 100, cashRatio: 12 },
      ldr: { ldr: 94.75 },
    };
    const out = applyAutoScores([{ pillarNum: 1 }, { pillarNum: 4 }], wp);
    expect(out[0].inherenScores!['1211']).toMatchObject({ skor: 2, rasio: 85 });
    expect(out[0].inherenScores!['1212']).toMatchObject({ skor: 3, rasio: 58.82 }); // 500 / 850: 50 to below 60
    expect(out[0].inherenScores!['1223']).toMatchObject({ skor: 2, rasio: 15 });
    expect(out[1].inherenScores!['4211']).toEqual({ code: '4211', skor: 3, rasio: 10, keterangan: 'Kalkulasi Lapbul: Alat Likuid / Total Aset 10.00% (P3)' });
    expect(out[1].inherenScores!['4212']).toMatchObject({ skor: 2 });
    expect(out[1].inherenScores!['4213']).toMatchObject({ skor: 2, keterangan: 'Kalkulasi Lapbul: LDR 94.75% (P2)' });
  });
});

describe('risk tab edits and texts', () => {
  it('creates a missing entry with score 1 and keeps the rest of an existing one', () => {
    const pillars: RiskPillarResult[] = [{ pillarNum: 2, kpmrScores: { K1: { code: 'K1', skor: 3, keterangan: 'ada' } } }];
    expect(withIndicator(pillars, 2, 'inherenScores', '2111', { keterangan: 'baru' })[0].inherenScores).toEqual({ '2111': { code: '2111', skor: 1, keterangan: 'baru' } });
    expect(withIndicator(pillars, 2, 'kpmrScores', 'K1', { skor: 5 })[0].kpmrScores).toEqual({ K1: { code: 'K1', skor: 5, keterangan: 'ada' } });
    expect(withIndicator(pillars, 3, 'kpmrScores', 'K1', { skor: 5 })).toEqual(pillars);
  });

  it.each([
    [1, 'Low (1)', 'Strong (1)'],
    [4, 'Mod to High (4)', 'Marginal (4)'],
    [5, 'High (5)', 'Unsatisfactory (5)'],
    [0, 'High (5)', 'Unsatisfactory (5)'],
    [undefined, 'High (5)', 'Unsatisfactory (5)'],
  ])('level %s reads %s / %s', (level, inh, kpmr) => {
    expect(levelText(level)).toBe(inh);
    expect(kpmrLevelText(level)).toBe(kpmr);
  });

  it('holds five rows a rubric and nine specific rubrics', () => {
    expect(Object.keys(SPECIFIC_RUBRICS).sort()).toEqual(['1211', '1212', '1213', '1221', '1222', '1223', '4211', '4212', '4213']);
    for (const rows of [DEFAULT_INHEREN_RUBRIC, DEFAULT_KPMR_RUBRIC, ...Object.values(SPECIFIC_RUBRICS).map((r) => r.rows)]) expect(rows.map((r) => r.score)).toEqual([1, 2, 3, 4, 5]);
  });
});

describe('formula dialog filter', () => {
  const items = [
    { kodeRasio: 'NPL_NET', namaRasio: 'Non Performing Loan Net', kategori: 'Kualitas Aset', formulaTeks: '(NPL - CKPN) / Kredit' },
    { kodeRasio: 'CR', namaRasio: 'Cash Ratio', kategori: 'Likuiditas', formulaTeks: 'Alat Likuid / Kewajiban Lancar (npl-free)' },
    { kodeRasio: 'KPMM', namaRasio: 'Kecukupan Modal', kategori: 'Permodalan', formulaTeks: 'Modal / ATMR' },
  ];
  it.each([
    ['npl', 'ALL', ['NPL_NET', 'CR']],
    ['', 'Permodalan', ['KPMM']],
    ['kpmm', 'Kepatuhan', []],
    ['', 'ALL', ['NPL_NET', 'CR', 'KPMM']],
  ])('"%s" in %s', (search, category, codes) => {
    expect(filterFormulas(items, search, category).map((i) => i.kodeRasio)).toEqual(codes);
  });
});

describe('effective bank name', () => {
  it('takes the office name first, then the settings in their order', () => {
    const settings: Record<string, string> = { LBI_NAMA_BPR: 'D', NAMA_BANK: 'C', APP_NAMA_LEMBAGA: ' A ' };
    expect(effectiveBank((k) => settings[k], 'KANTOR PUSAT').nama).toBe('KANTOR PUSAT');
    expect(effectiveBank((k) => settings[k], ' ').nama).toBe('A');
    expect(effectiveBank((k) => ({ LBI_NAMA_BPR: 'D', NAMA_BPR: 'X' })[k]).nama).toBe('D');
    expect(effectiveBank((k) => ({ NAMA_BPR: 'X' })[k]).nama).toBe('PT BPR');
  });
});
