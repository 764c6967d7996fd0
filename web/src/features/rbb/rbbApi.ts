// The register endpoints the report list calls. Calls made under the screen's own busy text
// carry X-Silent so the request interceptor keeps its words off the screen.
import { API_CONFIG } from '@/lib/baseUrl';
import { authHeaders, sendJson, type Envelope } from '@/lib/reportRequests';
import { currentToken } from '@/lib/session';
import type { RbbReportRow } from './rbbLogic';
import type { LongRefLists, RefOption } from './rbbRefs';

export const rbbUrl = (path: string) => `${API_CONFIG.BASE_URL}/rbb/${path}`;

const SILENT = { 'X-Silent': 'true' };

/** The list, or null when the reply is not a success with a list (the shown list is then kept). */
export async function loadReports(): Promise<RbbReportRow[] | null> {
  const res = await fetch(rbbUrl('list-laporan'), { headers: authHeaders() });
  const env = (await res.json().catch(() => null)) as Envelope | null;
  if (!env || env.success !== true || !Array.isArray(env.data)) return null;
  return env.data as RbbReportRow[];
}

export const postRegister = (path: 'create-laporan' | 'update-laporan' | 'delete-laporan', body: unknown): Promise<Envelope> =>
  sendJson('POST', rbbUrl(path), body, SILENT);

interface RefItem {
  code?: unknown;
  label?: unknown;
}

/** The server's long lists in the page's shape (`value` for the code); a missing list is empty. */
export function longRefsOf(data: unknown): LongRefLists {
  const d = (data && typeof data === 'object' ? data : {}) as Record<string, unknown>;
  const pick = (key: string): RefOption[] =>
    (Array.isArray(d[key]) ? (d[key] as RefItem[]) : []).map((e) => ({ value: String(e.code ?? ''), label: String(e.label ?? '') }));
  return { sektorEkonomi: pick('sektorEkonomi'), datiII: pick('datiII') };
}

// Nearly a thousand entries that never change while the server runs: asked once per session.
let cached: { token: string | undefined | null; lists: Promise<LongRefLists> } | null = null;

/** The long lists of this session; a failed answer is not kept, so the next call asks again. */
export function loadLongRefs(): Promise<LongRefLists> {
  const token = currentToken();
  if (cached && cached.token === token) return cached.lists;
  const lists = (async () => {
    const res = await fetch(rbbUrl('references'), { headers: authHeaders() });
    const env = (await res.json().catch(() => null)) as Envelope | null;
    if (!env || env.success !== true) throw new Error(env?.error || 'Gagal memuat daftar referensi RBB.');
    return longRefsOf(env.data);
  })();
  cached = { token, lists };
  lists.catch(() => {
    if (cached?.lists === lists) cached = null;
  });
  return lists;
}
