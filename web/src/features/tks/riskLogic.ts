// The risk tab's pure rules: level texts and tones, the automatic scoring of the eight
// quantitative inherent indicators from the ratio work paper, and the pillar edits.
import type { RiskPillarResult, ScoreMap, TksIndicatorScore } from './tksTypes';

export const LEVELS = [1, 2, 3, 4, 5] as const;

const INHEREN_LEVEL = ['', 'Low (1)', 'Low to Mod (2)', 'Moderate (3)', 'Mod to High (4)'];
const KPMR_LEVEL = ['', 'Strong (1)', 'Satisfactory (2)', 'Fair (3)', 'Marginal (4)'];

/** Inherent and net levels; anything outside 1–4 reads as the worst level. */
export const levelText = (v: unknown) => (typeof v === 'number' && INHEREN_LEVEL[v]) || 'High (5)';
export const kpmrLevelText = (v: unknown) => (typeof v === 'number' && KPMR_LEVEL[v]) || 'Unsatisfactory (5)';

const TONES = ['', 'bg-emerald-100 text-emerald-800', 'bg-teal-100 text-teal-800', 'bg-amber-100 text-amber-800', 'bg-orange-100 text-orange-800'];
export const levelTone = (v: unknown) => (typeof v === 'number' && TONES[v]) || 'bg-red-100 text-red-800';

type Workpaper = Record<string, unknown>;

const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : Number(v);
  return Number.isFinite(n) ? n : 0;
};
const field = (wp: Workpaper, tab: string, key: string) => num((wp[tab] as Record<string, unknown> | undefined)?.[key]);

/** Half away from zero to two places, as the server rounds its ratios. */
export const round2 = (v: number) => (Math.sign(v) * Math.round(Math.abs(v) * 100)) / 100;

// Each band list is tried from score 1 down; the first that holds wins, else score 5.
type Band = (r: number) => boolean;
const between = (lo: number, hi: number): Band => (r) => r >= lo && r <= hi;
const above = (lo: number): Band => (r) => r > lo;
const atMost = (hi: number): Band => (r) => r <= hi;
const atLeast = (lo: number): Band => (r) => r >= lo;
const either = (a: Band, b: Band): Band => (r) => a(r) || b(r);
const aboveTo = (lo: number, hi: number): Band => (r) => r > lo && r <= hi;
const fromBelow = (lo: number, hi: number): Band => (r) => r >= lo && r < hi;

export interface AutoIndicator {
  code: string;
  pillar: 1 | 4;
  name: string;
  ratio: (wp: Workpaper) => number;
  bands: [Band, Band, Band, Band];
}

const quotient = (num_: number, den: number, whenZero: number) => (den === 0 ? whenZero : (num_ / den) * 100);

export const AUTO_INDICATORS: readonly AutoIndicator[] = [
  { code: '1211', pillar: 1, name: 'Aset Produktif / Total Aset', ratio: (w) => quotient(field(w, 'kap', 'totalAsetProduktif'), field(w, 'rentabilitas', 'rataRataTotalAset'), 92.5), bands: [above(90), above(80), above(70), above(60)] },
  {
    code: '1212',
    pillar: 1,
    name: 'Kredit / Aset Produktif',
    ratio: (w) => quotient(field(w, 'npl', 'totalKredit'), field(w, 'kap', 'totalAsetProduktif'), 80),
    bands: [between(70, 85), either(fromBelow(60, 70), aboveTo(85, 90)), either(fromBelow(50, 60), aboveTo(90, 95)), either(fromBelow(40, 50), above(95))],
  },
  { code: '1221', pillar: 1, name: 'KAP Bermasalah', ratio: (w) => field(w, 'kap', 'rasioKap'), bands: [atMost(5), atMost(8), atMost(12), atMost(15)] },
  { code: '1222', pillar: 1, name: 'NPL Net', ratio: (w) => field(w, 'npl', 'rasioNplNet'), bands: [atMost(2), atMost(3.5), atMost(5), atMost(7.5)] },
  {
    code: '1223',
    pillar: 1,
    name: 'Kredit Kualitas Rendah',
    ratio: (w) => quotient(['kreditDpk', 'kreditKurangLancar', 'kreditDiragukan', 'kreditMacet'].reduce((s, k) => s + field(w, 'npl', k), 0), field(w, 'npl', 'totalKredit'), 0),
    bands: [atMost(10), atMost(15), atMost(20), atMost(25)],
  },
  { code: '4211', pillar: 4, name: 'Alat Likuid / Total Aset', ratio: (w) => quotient(field(w, 'cashRatio', 'totalAlatLikuid'), field(w, 'rentabilitas', 'rataRataTotalAset'), 15), bands: [atLeast(15), atLeast(12), atLeast(8), atLeast(5)] },
  { code: '4212', pillar: 4, name: 'Cash Ratio', ratio: (w) => field(w, 'cashRatio', 'cashRatio'), bands: [atLeast(15), atLeast(10), atLeast(6), atLeast(4)] },
  { code: '4213', pillar: 4, name: 'LDR', ratio: (w) => field(w, 'ldr', 'ldr'), bands: [between(75, 85), aboveTo(85, 94.75), aboveTo(94.75, 100), aboveTo(100, 110)] },
];

export function scoreOf(ind: AutoIndicator, ratio: number): number {
  const i = ind.bands.findIndex((b) => b(ratio));
  return i < 0 ? 5 : i + 1;
}

export function autoScore(ind: AutoIndicator, wp: Workpaper): TksIndicatorScore {
  const ratio = ind.ratio(wp);
  const skor = scoreOf(ind, ratio);
  return { code: ind.code, skor, rasio: round2(ratio), keterangan: `Kalkulasi Lapbul: ${ind.name} ${ratio.toFixed(2)}% (P${skor})` };
}

/** Pillars 1 and 4 with their quantitative inherent entries replaced; levels stay. */
export function applyAutoScores(pillars: RiskPillarResult[], wp: Workpaper): RiskPillarResult[] {
  return pillars.map((p) => {
    const own = AUTO_INDICATORS.filter((ind) => ind.pillar === p.pillarNum);
    if (own.length === 0) return p;
    const inherenScores: ScoreMap = { ...(p.inherenScores ?? {}) };
    for (const ind of own) inherenScores[ind.code] = autoScore(ind, wp);
    return { ...p, inherenScores };
  });
}

export type ScoreKind = 'inherenScores' | 'kpmrScores';

/** One indicator's entry edited: created as code, score 1 and an empty note when missing. */
export function withIndicator(pillars: RiskPillarResult[], pillarNum: number, kind: ScoreKind, code: string, change: Partial<TksIndicatorScore>): RiskPillarResult[] {
  return pillars.map((p) => {
    if (p.pillarNum !== pillarNum) return p;
    const scores = p[kind] ?? {};
    const entry = scores[code] ?? { code, skor: 1, keterangan: '' };
    return { ...p, [kind]: { ...scores, [code]: { ...entry, ...change } } };
  });
}

export function withPillar(pillars: RiskPillarResult[], pillarNum: number, change: Partial<RiskPillarResult>): RiskPillarResult[] {
  return pillars.map((p) => (p.pillarNum === pillarNum ? { ...p, ...change } : p));
}
