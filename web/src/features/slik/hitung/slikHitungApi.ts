// The step endpoints of the SLIK runner, answered as { success, message } or a progress state,
// and the register lookup of a paid-off report's range.
import { apiFetch } from '@/lib/api';
import { API_CONFIG } from '@/lib/baseUrl';
import { waitingUrl, type StopReply } from '@/lib/stepRun';
import { authHeaders as headers } from '@/lib/reportRequests';
import { startStep as startShared, stopStep as stopShared } from '@/lib/stepRequests';
import { registerLookupQuery, type StepKey } from './slikHitungLogic';

export interface StartParams {
  periode: string;
  prefixTable: string;
  /** Sent only when both are known (a paid-off report). */
  tglLunasMulai?: string;
  tglLunasSelesai?: string;
}

export interface StepProgress {
  status: string;
  message: string;
  logs: string[];
}

const stepUrl = (key: StepKey, action: string) => `${API_CONFIG.BASE_URL}/slik/hitung/${encodeURIComponent(key)}/${action}`;

export function startQuery(p: StartParams): string {
  const q = new URLSearchParams({ periode: p.periode, prefixTable: p.prefixTable, hitungDebius: 'YA' });
  if (p.tglLunasMulai && p.tglLunasSelesai) {
    q.set('tglLunasMulai', p.tglLunasMulai);
    q.set('tglLunasSelesai', p.tglLunasSelesai);
  }
  return q.toString();
}

/**
 * Starts one step. Throws with the reason the dialog shows: "HTTP <status>" for a refused
 * status, the reply's message for `success` false; a reply that is not JSON counts as started.
 */
export function startStep(key: StepKey, p: StartParams, signal?: AbortSignal): Promise<void> {
  return startShared(`${stepUrl(key, 'hitung')}?${startQuery(p)}`, { signal, refused: 'Gagal memulai proses kalkulasi SLIK' });
}

/** One read of the step's progress; `waitMs` lets the server hold it until the step ends. */
export async function readProgress(key: StepKey, signal?: AbortSignal, waitMs = 0): Promise<StepProgress> {
  const res = await fetch(waitingUrl(stepUrl(key, 'progress'), waitMs), { headers: headers({ 'X-Silent': 'true' }), signal });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  const body = (await res.json()) as Partial<Record<keyof StepProgress, unknown>>;
  return {
    status: typeof body.status === 'string' ? body.status : '',
    message: typeof body.message === 'string' ? body.message : '',
    logs: Array.isArray(body.logs) ? body.logs.map(String) : [],
  };
}

/** The reply's content is not read: the dialog marks the step itself. */
export const stopStep = (key: StepKey, signal?: AbortSignal): Promise<StopReply | void> => stopShared(stepUrl(key, 'stop'), signal);

/** The register's range of a paid-off report; empty texts when the lookup fails. */
export async function lookupLunasRange(prefix: string): Promise<{ mulai: string; selesai: string }> {
  try {
    const reply = await apiFetch<Array<Record<string, unknown>>>('/raw-query', {
      method: 'POST',
      body: { query: registerLookupQuery(prefix) },
    });
    const row = Array.isArray(reply.responseData) ? reply.responseData[0] : undefined;
    const text = (v: unknown) => (typeof v === 'string' ? v : '');
    return { mulai: text(row?.tgl_mulai), selesai: text(row?.tgl_akhir) };
  } catch {
    return { mulai: '', selesai: '' };
  }
}
