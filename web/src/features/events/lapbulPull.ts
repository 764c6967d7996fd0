// Figures the event reports take from the monthly report: total assets for PKAP/EKAP and the
// green loans for LSF, read from the LAPBUL data service of the same server.
import { serverRoot } from './eventApi';

export interface LapbulReply<T> { ok: boolean; data: T | null; message: string }

type Envelope = Record<string, unknown>;

/** Success is an ok status with `success` true or code "00"; the data sits under one of three names. */
export function readLapbulReply<T>(httpOk: boolean, body: unknown, failure: string): LapbulReply<T> {
  const b = (body && typeof body === 'object' ? body : {}) as Envelope;
  const ok = httpOk && (b.success === true || b.responseCode === '00' || b.response_code === '00');
  const data = (b.data ?? b.responseData ?? b.response_data ?? null) as T | null;
  const words = [b.message, b.responseDesc, b.response_desc].find((w) => typeof w === 'string' && w !== '') as string | undefined;
  return { ok, data: ok ? data : null, message: ok ? '' : words || failure };
}

/** PKAP's month: the period without its dashes, first six characters. */
export const pkapLapbulPeriod = (periode: string): string => periode.replace(/-/g, '').slice(0, 6);

/** LSF's month from DD/MM/YYYY or YYYY-MM-DD (or DD-MM-YYYY), else the first six characters. */
export function lsfLapbulPeriod(periode: string): string {
  const s = periode.trim();
  if (s.includes('/')) {
    const p = s.split('/');
    if (p.length === 3) return p[2] + p[1].padStart(2, '0');
  }
  if (s.includes('-')) {
    const p = s.split('-');
    if (p[0].length === 4) return p[0] + (p[1] ?? '');
    if (p.length === 3) return p[2] + p[1];
  }
  return s.slice(0, 6);
}

/** Indonesian digit grouping of a whole amount. */
export const grouped = (n: unknown): string => Math.round(Number(n) || 0).toLocaleString('id-ID');

export async function pullLapbul<T>(name: 'keuangan' | 'kredit-hijau', periode: string, failure: string): Promise<LapbulReply<T>> {
  let res: Response;
  try {
    res = await fetch(`${serverRoot()}/api/v1/lapbul-sync/${name}?${new URLSearchParams({ periode })}`);
  } catch {
    return { ok: false, data: null, message: failure };
  }
  const body = await res.json().catch(() => null);
  return readLapbulReply<T>(res.ok, body, failure);
}
