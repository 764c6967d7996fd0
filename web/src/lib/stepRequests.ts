// The three calculation endpoints of one step of a report: start (answered { message, success }),
// the step's progress entry, and stop. Each module has its own addresses and refusal words.
import { API_CONFIG } from './baseUrl';
import { authHeaders } from './reportRequests';
import { waitingUrl, type StepApi, type StopReply } from './stepRun';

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

/**
 * Stops one step. A reply with `success` false says the step was no longer running (it had
 * ended): the run then reads its state; any other reply counts as stopped.
 */
export async function stopStep(url: string, signal?: AbortSignal): Promise<StopReply | void> {
  const res = await fetch(url, { method: 'POST', headers: authHeaders({ 'Content-Type': 'application/json' }), signal });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  let body: unknown;
  try {
    body = JSON.parse(await res.text());
  } catch {
    return;
  }
  if (body && typeof body === 'object' && (body as { success?: unknown }).success === false) return { wasRunning: false };
}

/** What a report module's step is started for. */
export interface ReportStepParams {
  periode: string;
  prefixTable: string;
}

/**
 * The calls of a module whose steps live at `/api/<module>/hitung/<code>/{hitung,progress,stop}`,
 * the start carrying the period and prefix in its query; `refused` is its words for a refused start.
 */
export function reportStepApi(module: string, refused: string): StepApi<string, ReportStepParams, StepProgress> {
  const url = (key: string, action: string) => `${API_CONFIG.BASE_URL}/${module}/hitung/${encodeURIComponent(key)}/${action}`;
  return {
    start: (key, p, signal) => startStep(`${url(key, 'hitung')}?${new URLSearchParams({ periode: p.periode, prefixTable: p.prefixTable })}`, { signal, refused }),
    progress: (key, signal, waitMs) => readStepProgress(url(key, 'progress'), signal, waitMs),
    stop: (key, signal) => stopStep(url(key, 'stop'), signal),
  };
}

/** The pace of such a module's run: the pause after each form lets its worker release the report's tables before the next starts. */
export const REPORT_STEP_TIMINGS = { pollMs: 1500, betweenStepsMs: 300, betweenStopsMs: 120 } as const;
