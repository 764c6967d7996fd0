// One client for the four event-report mounts, /api/v1/<module>/<name> at the server root. The
// interceptor adds the session's token to every request of the server, downloads included (a
// plain link could not carry it), so the archive is fetched and saved rather than linked.
import { API_CONFIG } from '@/lib/baseUrl';
import { downloadBlob } from '@/lib/fileSave';
import { dispositionFilename } from '@/lib/fileTypes';

export type EventModule = 'insidental' | 'saft' | 'pkap' | 'lsf';

/** The configured API address without its trailing "/api". */
export const serverRoot = (): string => API_CONFIG.BASE_URL.replace(/\/api\/?$/, '');

export function eventUrl(module: EventModule, name: string, query?: Record<string, string>): string {
  const q = query ? `?${new URLSearchParams(query)}` : '';
  return `${serverRoot()}/api/v1/${module}/${name}${q}`;
}

export interface EventCall {
  method?: 'GET' | 'POST' | 'DELETE';
  query?: Record<string, string>;
  /** Sent as JSON, keys as written. */
  body?: unknown;
  /** FormData sent as it is (a multipart upload). */
  form?: FormData;
  /** The words of a failure when the server gives none of its own. */
  failure: string;
}

interface EventReply {
  responseCode?: string;
  responseDesc?: string;
  responseData?: unknown;
}

async function replyOf(res: Response): Promise<EventReply | null> {
  try {
    const text = await res.text();
    return text ? (JSON.parse(text) as EventReply) : {};
  } catch {
    return null;
  }
}

/**
 * The `responseData` of a successful call. A failing status, a code other than "00" or an
 * unreadable reply throws the server's `responseDesc` (its refusal, as sent), else `failure`.
 */
export async function eventCall<T = unknown>(module: EventModule, name: string, call: EventCall): Promise<T> {
  const { method = call.body !== undefined || call.form ? 'POST' : 'GET', query, body, form, failure } = call;
  let res: Response;
  try {
    res = await fetch(eventUrl(module, name, query), {
      method,
      headers: body !== undefined ? { 'Content-Type': 'application/json' } : undefined,
      body: form ?? (body !== undefined ? JSON.stringify(body) : undefined),
    });
  } catch {
    throw new Error(failure);
  }
  const reply = await replyOf(res);
  const desc = typeof reply?.responseDesc === 'string' && reply.responseDesc !== '' ? reply.responseDesc : '';
  if (!res.ok || !reply || (reply.responseCode !== undefined && reply.responseCode !== '00')) throw new Error(desc || failure);
  return reply.responseData as T;
}

/**
 * Fetches a report's archive and saves it under the name the server gives (else `fallbackName`).
 * A refused download's plain text (or `responseDesc`) is thrown for the screen's failure alert.
 */
export async function downloadZip(url: string, fallbackName: string): Promise<boolean> {
  const res = await fetch(url);
  if (!res.ok) {
    const text = (await res.text().catch(() => '')).trim();
    let words = text;
    try {
      const parsed = JSON.parse(text) as EventReply;
      if (parsed && typeof parsed.responseDesc === 'string') words = parsed.responseDesc;
    } catch {
      // a plain-text refusal is shown as it is
    }
    throw new Error(words || `Gagal mengunduh berkas (HTTP ${res.status})`);
  }
  const name = dispositionFilename(res.headers.get('Content-Disposition')) || fallbackName;
  return downloadBlob(await res.blob(), name);
}
