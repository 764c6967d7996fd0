// The page's pure rules: the default report, the list's titles and filters, and the effective
// bank a loaded report falls back to.
import type { ScoreMap, TksFullData, TksLaporanHeader } from './tksTypes';

export const TKS_TABS = ['kertas_kerja', 'gcg', 'risk', 'transparansi', 'generate'] as const;
export type TksTab = (typeof TKS_TABS)[number];
export const DEFAULT_PERIODE = '20260930';

export const isTksTab = (v: string | null | undefined): v is TksTab => !!v && (TKS_TABS as readonly string[]).includes(v);

export interface EffectiveBank {
  nama: string;
  sandi: string;
}

const PLACEHOLDER_NAME = 'PT BPR';
const PLACEHOLDER_CODE = '600000';

/** The bank the settings name: the first set of each key list, else the placeholders. The
 * signed-in user's office name, when there is one, goes before the settings' bank names. */
export function effectiveBank(setting: (key: string) => string | undefined, officeName?: string | null): EffectiveBank {
  const first = (keys: string[], fallback: string) => {
    for (const k of keys) {
      const v = setting(k)?.trim();
      if (v) return v;
    }
    return fallback;
  };
  return {
    nama: officeName?.trim() || first(['APP_NAMA_LEMBAGA', 'LBI_NAMA_BANK', 'APP_NAMA_BANK', 'NAMA_BANK', 'LBI_NAMA_BPR'], PLACEHOLDER_NAME),
    sandi: first(['LBI_SANDI_BANK', 'APP_SANDI_BANK', 'SANDI_BANK', 'SLIK_SANDI_BANK'], PLACEHOLDER_CODE),
  };
}

export function buildDefaultFullData(periode: string, bank: EffectiveBank): TksFullData {
  const year = Number.parseInt(periode.slice(0, 4), 10);
  return {
    header: {
      id: 0,
      periode,
      tahun: /^\d{4}/.test(periode) && Number.isFinite(year) ? year : 2026,
      semester: 2,
      sandiBank: bank.sandi || PLACEHOLDER_CODE,
      namaBank: bank.nama || PLACEHOLDER_NAME,
      alamatBank: '',
      noTelpBank: '',
      modalInti: 0,
      totalAset: 0,
      bobotBpr: 'B',
      jenisLaporan: '0',
      noSurat: '',
      statusAuditEkstern: 1,
      nilaiKompositGcg: 0,
      peringkatKompositGcg: 1,
      predikatGcg: 'Sangat Baik',
      peringkatKompositRisiko: 1,
      predikatRisiko: 'Low',
      analisisUmumGcg: '',
      analisisUmumRisiko: '',
      statusLapor: 'Draft',
    },
    gcgFactors: [],
    riskPillars: [],
    transparansi: {},
  };
}

/** Some indicator of the map carries a score. */
const scored = (m: ScoreMap | null | undefined) => Object.values(m ?? {}).some((s) => Number(s?.skor ?? 0) > 0);

/**
 * Which composites of a report have been assessed: one whose indicators carry a score. A fresh
 * report's ratings (and the composite the server works out from no scores) are no assessment.
 */
export function assessedParts(data: TksFullData): { gcg: boolean; risk: boolean } {
  return {
    gcg: (data.gcgFactors ?? []).some((f) => scored(f.scores)),
    risk: (data.riskPillars ?? []).some((p) => scored(p.inherenScores) || scored(p.kpmrScores)),
  };
}

/** A loaded report keeps its own bank unless it holds only the placeholders. */
export function adjustLoaded(data: TksFullData, bank: EffectiveBank): TksFullData {
  const h = { ...data.header };
  if ((!h.namaBank || h.namaBank === PLACEHOLDER_NAME) && bank.nama !== PLACEHOLDER_NAME) h.namaBank = bank.nama;
  if ((!h.sandiBank || h.sandiBank === PLACEHOLDER_CODE) && bank.sandi !== PLACEHOLDER_CODE) h.sandiBank = bank.sandi;
  return { ...data, header: h };
}

export const plainPeriode = (p: string) => p.replace(/-/g, '').trim();

export function periodTitle(periode: string): string {
  const p = plainPeriode(periode);
  if (p.length < 6) return p;
  const year = p.slice(0, 4);
  const month = p.slice(4, 6);
  if (['04', '05', '06'].includes(month)) return `${year} Semester 1 (Posisi Juni)`;
  if (['10', '11', '12'].includes(month)) return `${year} Semester 2 (Posisi Desember)`;
  if (month === '09') return `${year} Triwulan 3 (Posisi September)`;
  if (month === '03') return `${year} Triwulan 1 (Posisi Maret)`;
  return `${year} - Bulan ${month}`;
}

export const statusOf = (h: Pick<TksLaporanHeader, 'statusLapor'>) => h.statusLapor || 'Draft';

export function yearsOf(list: TksLaporanHeader[], now = new Date()): string[] {
  const y = now.getFullYear();
  const all = new Set<string>([String(y), String(y - 1)]);
  for (const r of list) all.add(plainPeriode(r.periode ?? '').slice(0, 4));
  return [...all].filter((v) => v !== '').sort((a, b) => b.localeCompare(a));
}

export type StatusFilter = 'all' | 'draft' | 'final';

export interface ListFilter {
  search: string;
  year: string; // 'all' or four digits
  status: StatusFilter;
}

export function filterLaporan(list: TksLaporanHeader[], f: ListFilter): TksLaporanHeader[] {
  const needle = f.search.toLowerCase();
  return list.filter((r) => {
    const periode = r.periode ?? '';
    if (f.year !== 'all' && plainPeriode(periode).slice(0, 4) !== f.year) return false;
    const status = statusOf(r).toLowerCase();
    if (f.status === 'draft' && status !== 'draft') return false;
    if (f.status === 'final' && status !== 'selesai' && status !== 'final') return false;
    if (f.search.trim() === '') return true;
    return [periode, r.namaBank ?? '', r.sandiBank ?? '', periodTitle(periode)].some((v) => v.toLowerCase().includes(needle));
  });
}

/** The creation dialog's years: next year, this year and the three before it. */
export function creationYears(now = new Date()): number[] {
  const y = now.getFullYear();
  return [y + 1, y, y - 1, y - 2, y - 3];
}

export const SEMESTERS = [
  { label: 'Semester 1', posisi: 'Posisi 30 Juni', code: '0630' },
  { label: 'Semester 2', posisi: 'Posisi 31 Desember', code: '1231' },
] as const;

export function formatTanggal(iso: string | undefined, now = new Date()): string {
  const d = iso && !iso.startsWith('0001-') ? new Date(iso) : now;
  return (Number.isNaN(d.getTime()) ? now : d).toLocaleDateString('id-ID', { day: 'numeric', month: 'long', year: 'numeric' });
}
