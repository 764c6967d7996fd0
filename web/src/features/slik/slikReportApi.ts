// The calls of the SLIK report lists and previews. Replies are handed back whole: these screens
// judge codes other than "00" themselves ("01" is the overlap question, "99" a message to show),
// which apiFetch would turn into a thrown error.
import { apiFetch } from '@/lib/api';
import { API_CONFIG } from '@/lib/baseUrl';
import { currentToken } from '@/lib/session';
import { registerListQuery, type ListKind, type SlikReportRow } from './slikReportLogic';

export interface Reply<T = Record<string, unknown>> {
  ok: boolean;
  status: number;
  /** The parsed JSON body, or null when the body was no JSON. */
  body: T | null;
}

export type Envelope = {
  responseCode?: string;
  responseMessage?: string;
  responseData?: unknown;
  message?: string;
  error?: string;
  success?: boolean;
  [key: string]: unknown;
};

export const apiUrl = (path: string) => `${API_CONFIG.BASE_URL}${path}`;

export function authHeaders(extra: Record<string, string> = {}): Record<string, string> {
  const token = currentToken();
  return token ? { ...extra, Authorization: `Bearer ${token}` } : extra;
}

/** Throws only when the server cannot be reached. */
export async function requestJson<T = Envelope>(path: string, init: RequestInit = {}): Promise<Reply<T>> {
  const res = await fetch(apiUrl(path), init);
  const raw = await res.text();
  let body: T | null = null;
  try {
    body = raw ? (JSON.parse(raw) as T) : null;
  } catch {
    body = null;
  }
  return { ok: res.ok, status: res.status, body };
}

export function postJson<T = Envelope>(path: string, payload: unknown, extraHeaders: Record<string, string> = {}): Promise<Reply<T>> {
  return requestJson<T>(path, {
    method: 'POST',
    headers: authHeaders({ 'Content-Type': 'application/json', ...extraHeaders }),
    body: JSON.stringify(payload),
  });
}

export function postFile<T = Envelope>(path: string, file: File): Promise<Reply<T>> {
  const form = new FormData();
  form.append('file', file, file.name);
  return requestJson<T>(path, { method: 'POST', headers: authHeaders(), body: form });
}

export function getJson<T = Envelope>(path: string, extraHeaders: Record<string, string> = {}): Promise<Reply<T>> {
  return requestJson<T>(path, { headers: authHeaders(extraHeaders) });
}

/** The register rows of one list; null when the reply is not accepted. Throws on a failed request. */
export async function loadRegister(kind: ListKind): Promise<SlikReportRow[] | null> {
  const reply = await postJson<Envelope>('/raw-query', { query: registerListQuery(kind) });
  if (reply.body?.responseCode === '00' && Array.isArray(reply.body.responseData)) return reply.body.responseData as SlikReportRow[];
  if (!reply.ok && reply.status >= 500) throw new Error(reply.body?.responseMessage ?? `HTTP ${reply.status}`);
  return null;
}

/** The console's first row of a SELECT, or null. */
export async function firstRow(query: string): Promise<Record<string, unknown> | null> {
  try {
    const reply = await apiFetch<Array<Record<string, unknown>>>('/raw-query', { method: 'POST', body: { query } });
    return Array.isArray(reply.responseData) && reply.responseData.length > 0 ? reply.responseData[0] : null;
  } catch {
    return null;
  }
}
