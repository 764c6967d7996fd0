// The register endpoints the report list calls. Calls made under the screen's own busy text
// carry X-Silent so the request interceptor keeps its words off the screen.
import { API_CONFIG } from '@/lib/baseUrl';
import { authHeaders, sendJson, type Envelope } from '@/lib/reportRequests';
import type { RbbReportRow } from './rbbLogic';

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
