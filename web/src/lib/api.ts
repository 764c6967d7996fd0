import { LOCAL_API, cleanApiUrl, API_CONFIG } from './baseUrl';
import { isDesktopOrigin, isLocalOrInternal } from './desktop';
import { runtimeConfigForRequests } from './runtimeConfig';
import { currentToken, sessionExpired } from './session';

export interface ApiEnvelope<T = unknown> {
  responseCode?: string;
  responseMessage?: string;
  responseData?: T;
  [key: string]: unknown;
}

export const SESSION_ENDED = 'Sesi Anda telah berakhir. Silakan login kembali.';
const UNREACHABLE = 'Tidak dapat terhubung ke server. Periksa jaringan atau konfigurasi API URL.';

// Keys lower-cased and null/undefined turned into "" all the way down, as the server's
// handlers read their bodies. Screens that must send null do not go through apiFetch.
export function sanitizeBody(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sanitizeBody);
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value as Record<string, unknown>)) out[k.toLowerCase()] = sanitizeBody(v);
    return out;
  }
  return value;
}

export function joinApiUrl(base: string, path: string): string {
  if (path.includes('://')) return path;
  let p = path.startsWith('/') ? path : `/${path}`;
  if (base.endsWith('/api') && p.startsWith('/api/')) p = p.slice(4);
  return base + p;
}

async function requestBase(): Promise<string> {
  const config = await runtimeConfigForRequests();
  let base = typeof config.PAGE_API_URL === 'string' && config.PAGE_API_URL ? config.PAGE_API_URL : LOCAL_API;
  // Inside the window a stored address of this machine would bypass the port the window names.
  if (isDesktopOrigin() && isLocalOrInternal(base)) base = API_CONFIG.BASE_URL;
  return cleanApiUrl(base);
}

function headerRecord(headers: HeadersInit | undefined): Record<string, string> {
  return headers ? Object.fromEntries(new Headers(headers).entries()) : {};
}

function prepareBody(body: BodyInit | null | undefined, contentType: string): BodyInit | null | undefined {
  if (!body || !contentType.toLowerCase().includes('application/json')) return body;
  try {
    let parsed: unknown;
    if (typeof body === 'string') {
      try {
        parsed = JSON.parse(body);
      } catch {
        return body;
      }
    } else if (body instanceof URLSearchParams || body instanceof FormData || body instanceof Blob || body instanceof ArrayBuffer) {
      return body;
    } else {
      parsed = body;
    }
    return JSON.stringify(sanitizeBody(parsed));
  } catch {
    console.warn('apiFetch: sanitize body failed');
    return body;
  }
}

export type ApiFetchOptions = Omit<RequestInit, 'body'> & { body?: BodyInit | object | null };

/** A refused request: the server's words, and the HTTP status they came with. */
export class ApiError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

export const NO_ACCESS = 'Anda tidak memiliki hak akses untuk fitur ini.';

/** The words to show for a request the session may not make; null for any other failure. */
export function forbiddenText(err: unknown): string | null {
  if (!(err instanceof ApiError) || err.status !== 403) return null;
  return err.message || NO_ACCESS;
}

export async function apiFetch<T = unknown>(path: string, options: ApiFetchOptions = {}): Promise<ApiEnvelope<T>> {
  const token = currentToken();
  const url = joinApiUrl(await requestBase(), path);
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  for (const [k, v] of Object.entries(headerRecord(options.headers))) {
    // Headers lower-case their names; the caller's value replaces ours whatever its case.
    const own = Object.keys(headers).find((h) => h.toLowerCase() === k);
    if (own) delete headers[own];
    headers[k] = v;
  }
  const contentType = Object.entries(headers).find(([k]) => k.toLowerCase() === 'content-type')?.[1] ?? '';
  const body = prepareBody(options.body as BodyInit | null | undefined, contentType);

  let res: Response;
  try {
    res = await fetch(url, { ...options, headers, body });
  } catch {
    throw new Error(UNREACHABLE);
  }
  if (res.status === 401) {
    sessionExpired();
    throw new Error(SESSION_ENDED);
  }
  let text: string;
  try {
    text = await res.text();
  } catch {
    throw new Error('Gagal membaca respons dari server.');
  }
  let envelope: ApiEnvelope<T>;
  if (text === '') {
    envelope = {};
  } else {
    try {
      envelope = JSON.parse(text) as ApiEnvelope<T>;
    } catch {
      envelope = { responseCode: res.ok ? '00' : '99', responseMessage: text };
    }
  }
  if (!res.ok || envelope.responseCode !== '00') {
    throw new ApiError(envelope.responseMessage || (typeof envelope.responseDesc === 'string' ? envelope.responseDesc : '') || (res.status === 403 ? NO_ACCESS : `Terjadi kesalahan pada API (${res.status} ${res.statusText})`), res.status);
  }
  return envelope;
}

// The raw variant: the reply's JSON as it is, no status or code check.
export async function apiFetchSimple<T = unknown>(path: string, options: RequestInit = {}): Promise<T> {
  const url = path.includes('://') ? path : `${API_CONFIG.BASE_URL}${path.startsWith('/') ? path : `/${path}`}`;
  const res = await fetch(url, options);
  return (await res.json()) as T;
}
