// The LTBPR endpoints the report screens call. Bodies go as built, keys as written (the forms
// post `prefixTable` and column names the page's API client would lower-case), with the
// session's token.
import { API_CONFIG } from '@/lib/baseUrl';
import { authHeaders, envelopeOf, sendJson, type Envelope } from '@/lib/reportRequests';
import type { LtbprReportRow, LtbprSelection } from './ltbprLogic';
import { lapbulRows } from './lapbulViews';

export { lapbulRows };

export const ltbprUrl = (path: string) => `${API_CONFIG.BASE_URL}/ltbpr/${path}`;

/** The list; null when the reply is not a list (the shown list is then kept). */
export async function loadReports(): Promise<LtbprReportRow[] | null> {
  const res = await fetch(ltbprUrl('list-laporan'), { headers: authHeaders() });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  const env = await envelopeOf(res);
  if (env.responseCode !== '00' || !Array.isArray(env.responseData)) return null;
  return (env.responseData as LtbprReportRow[]).map((r) => ({ ...r, id: String(r.id) }));
}

export const postLtbpr = (path: string, body: unknown): Promise<Envelope> => sendJson('POST', ltbprUrl(path), body);

/** The month's LAPBUL form rows; throws when the request fails. */
export async function loadLapbulForm(form: string, prefixTable: string): Promise<Record<string, unknown>[]> {
  const res = await fetch(`${API_CONFIG.BASE_URL}/lapbul/${encodeURIComponent(form)}?${new URLSearchParams({ prefixTable })}`, { headers: authHeaders() });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  return lapbulRows(await res.json());
}

/** The upload archive of the report; `signal` ends the request when the dialog goes. */
export function requestArchive(s: LtbprSelection, signal: AbortSignal): Promise<Response> {
  return fetch(ltbprUrl('generate-txt-folder'), {
    method: 'POST',
    headers: authHeaders({ 'Content-Type': 'application/json' }),
    body: JSON.stringify({ periode: s.periode, prefixTable: s.prefixTable, jenisLaporan: s.jenisPelaporan, noSurat: s.noSurat, kodeSurat: s.noSurat }),
    signal,
  });
}
