// The three calculation endpoints of a LAPBUL key: start (answered { message, success }), the
// job's progress entry, and stop.
import { API_CONFIG } from '@/lib/baseUrl';
import { waitingUrl } from '@/lib/stepRun';
import { authHeaders as headers } from '@/lib/reportRequests';

export interface StartParams {
  periode: string;
  prefixTable: string;
}

export interface KeyProgress {
  status: string;
  progress: number;
  message: string;
}

const keyUrl = (key: string, action: string) => `${API_CONFIG.BASE_URL}/lapbul/hitung/${encodeURIComponent(key)}/${action}`;

export function startUrl(key: string, p: StartParams): string {
  return `${keyUrl(key, 'hitung')}?${new URLSearchParams({ periode: p.periode, prefixTable: p.prefixTable })}`;
}

/** The server answered the start with `success` false (a key already running, an unknown report). */
export class StartRefused extends Error {}

export interface StartOptions {
  signal?: AbortSignal;
  /** Silent starts raise no busy indicator; the direct "Update Data" start does. */
  silent?: boolean;
}

/**
 * Starts one key. Throws with the reason the dialog shows: "HTTP <status>" for a refused
 * status, the reply's message for `success` false. A reply that is not JSON counts as started:
 * the job's own progress then tells how it went.
 */
export async function startKey(key: string, p: StartParams, { signal, silent = true }: StartOptions = {}): Promise<void> {
  const extra: Record<string, string> = { 'Content-Type': 'application/json' };
  if (silent) extra['X-Silent'] = 'true';
  const res = await fetch(startUrl(key, p), { method: 'POST', headers: headers(extra), signal });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  let body: unknown;
  try {
    body = JSON.parse(await res.text());
  } catch {
    return;
  }
  const reply = body as { success?: unknown; message?: unknown } | null;
  if (reply && typeof reply === 'object' && reply.success === false) {
    throw new StartRefused(typeof reply.message === 'string' && reply.message ? reply.message : 'Gagal memulai proses kalkulasi');
  }
}

/** One read of the step's progress; `waitMs` lets the server hold it until the step ends. */
export async function readProgress(key: string, signal?: AbortSignal, waitMs = 0): Promise<KeyProgress> {
  const res = await fetch(waitingUrl(keyUrl(key, 'progress'), waitMs), { headers: headers({ 'X-Silent': 'true' }), signal });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  const body = (await res.json()) as Record<string, unknown> | null;
  const n = Number(body?.progress);
  return {
    status: typeof body?.status === 'string' ? body.status : '',
    progress: Number.isFinite(n) ? n : 0,
    message: typeof body?.message === 'string' ? body.message : '',
  };
}

/** The reply's content is not read: the dialog marks the key itself. */
export async function stopKey(key: string): Promise<void> {
  const res = await fetch(keyUrl(key, 'stop'), { method: 'POST', headers: headers({ 'Content-Type': 'application/json' }) });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
}
