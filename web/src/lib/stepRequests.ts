// The three calculation endpoints of one step of a report: start (answered { message, success }),
// the step's progress entry, and stop. Each module has its own addresses and refusal words.
import { authHeaders } from './reportRequests';
import { waitingUrl } from './stepRun';

export interface StepProgress {
  status: string;
  progress: number;
  message: string;
}

/** The server answered the start with `success` false (a step already running, an unknown report). */
export class StartRefused extends Error {}

export interface StartOptions {
  signal?: AbortSignal;
  /** Silent starts raise no busy indicator and keep their refusals out of the console. */
  silent?: boolean;
  /** The refusal's words when the reply gives none. */
  refused?: string;
}

/**
 * Starts one step. Throws with the reason the dialog shows: "HTTP <status>" for a refused
 * status, the reply's message for `success` false. A reply that is not JSON counts as started:
 * the step's own progress then tells how it went.
 */
export async function startStep(url: string, { signal, silent = true, refused = 'Gagal memulai proses kalkulasi' }: StartOptions = {}): Promise<void> {
  const extra: Record<string, string> = { 'Content-Type': 'application/json' };
  if (silent) extra['X-Silent'] = 'true';
  const res = await fetch(url, { method: 'POST', headers: authHeaders(extra), signal });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  let body: unknown;
  try {
    body = JSON.parse(await res.text());
  } catch {
    return;
  }
  const reply = body as { success?: unknown; message?: unknown } | null;
  if (reply && typeof reply === 'object' && reply.success === false) {
    throw new StartRefused(typeof reply.message === 'string' && reply.message ? reply.message : refused);
  }
}

/** One read of the step's progress; `waitMs` lets a server that can hold the read until the step ends. */
export async function readStepProgress(url: string, signal?: AbortSignal, waitMs = 0): Promise<StepProgress> {
  const res = await fetch(waitingUrl(url, waitMs), { headers: authHeaders({ 'X-Silent': 'true' }), signal });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  const body = (await res.json()) as Record<string, unknown> | null;
  const n = Number(body?.progress);
  return {
    status: typeof body?.status === 'string' ? body.status : '',
    progress: Number.isFinite(n) ? n : 0,
    message: typeof body?.message === 'string' ? body.message : '',
  };
}

/** The reply's content is not read: the dialog marks the step itself. */
export async function stopStep(url: string): Promise<void> {
  const res = await fetch(url, { method: 'POST', headers: authHeaders({ 'Content-Type': 'application/json' }) });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
}
