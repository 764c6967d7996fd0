// The check and summary panels' endpoints: resume beside core resume, the cross-validation and
// the comparison with last month's report.
import { API_CONFIG } from '@/lib/baseUrl';
import { currentToken } from '@/lib/session';
import type { LapbulReport } from './lapbulApi';

const url = (path: string, q: Record<string, string>) => `${API_CONFIG.BASE_URL}/lapbul/${path}?${new URLSearchParams(q).toString()}`;

async function getJson(u: string): Promise<unknown> {
  const token = currentToken();
  const res = await fetch(u, { headers: token ? { Authorization: `Bearer ${token}` } : undefined });
  const text = await res.text();
  if (!res.ok) throw new Error(text.trim() || `HTTP ${res.status}`);
  return JSON.parse(text) as unknown;
}

export type Figures = Record<string, number>;

/** `kodeKantor` "" is the whole bank. */
export async function loadResume(report: LapbulReport, kodeKantor: string): Promise<{ report: Figures; core: Figures }> {
  const [r, c] = await Promise.all([
    getJson(url('resume', { prefixTable: report.prefix_table ?? '', kodeKantor })),
    getJson(url('resume-core', { periode: report.periode ?? '', kodeKantor })),
  ]);
  return { report: r as Figures, core: c as Figures };
}

/** The resume's figures in display order, with the core resume's key beside each when it has one. */
export const RESUME_ROWS: ReadonlyArray<[string, string]> = [
  ['total_aset', 'Total Aset'],
  ['total_liabilitas', 'Total Liabilitas'],
  ['total_ekuitas', 'Total Ekuitas'],
  ['laba_rugi', 'Laba / Rugi'],
  ['total_pendapatan', 'Total Pendapatan'],
  ['kredit', 'Kredit'],
  ['ckpn', 'CKPN'],
  ['pyad', 'PYAD'],
  ['tabungan', 'Tabungan'],
  ['deposito', 'Deposito'],
];

export interface ValidasiItem {
  id: string;
  kategori: string;
  form_induk: string;
  form_rincian: string;
  nilai_induk: number;
  nilai_rincian: number;
  selisih: number;
  is_match: boolean;
  keterangan: string;
  saran: string;
}

export interface ValidasiResult {
  total_aturan: number;
  total_lolos: number;
  total_selisih: number;
  status_keseluruhan: string;
  items: ValidasiItem[];
}

export interface Metric {
  label: string;
  nilai_lalu: number;
  nilai_ini: number;
  delta: number;
  pct_change: number;
  is_percentage: boolean;
  status: string;
  warning: boolean;
}

export interface KomparasiResult {
  periode_ini: string;
  periode_lalu: string;
  ringkasan: Metric[] | null;
}

async function enveloped<T>(u: string): Promise<T> {
  const body = (await getJson(u)) as { success?: boolean; data?: T; error?: string };
  if (body.success !== true || body.data === undefined) throw new Error(body.error || 'Server tidak memberi hasil.');
  return body.data;
}

/** `sandiKantor` "000" is the whole bank for both checks. */
export const loadValidasi = (report: LapbulReport, sandiKantor: string) =>
  enveloped<ValidasiResult>(url('validasi-silang', { prefixTable: report.prefix_table ?? '', sandiKantor: sandiKantor || '000' }));

export const loadKomparasi = (current: LapbulReport, previous: LapbulReport, sandiKantor: string) =>
  enveloped<KomparasiResult>(
    url('komparasi', {
      prefix_ini: current.prefix_table ?? '',
      prefix_lalu: previous.prefix_table ?? '',
      periode_ini: current.periode ?? '',
      periode_lalu: previous.periode ?? '',
      sandiKantor: sandiKantor || '000',
    }),
  );

export function previousPeriode(periode: string): string {
  if (!/^\d{6}$/.test(periode)) return '';
  const y = Number(periode.slice(0, 4));
  const m = Number(periode.slice(4));
  return m === 1 ? `${y - 1}12` : `${y}${String(m - 1).padStart(2, '0')}`;
}

/** Last month's report of the same kind, else last month's routine report, else none. */
export function previousReport(reports: readonly LapbulReport[], current: LapbulReport): LapbulReport | undefined {
  const p = previousPeriode(String(current.periode ?? ''));
  if (!p) return undefined;
  const kind = current.jenis_pelaporan || '0';
  const same = reports.find((r) => r.periode === p && (r.jenis_pelaporan || '0') === kind);
  return same ?? reports.find((r) => r.periode === p && (r.jenis_pelaporan || '0') === '0');
}
