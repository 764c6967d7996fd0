// The LTBPR endpoints the report screens call. Bodies go as built, keys as written (the forms
// post `prefixTable` and column names the page's API client would lower-case), with the
// session's token.
import { API_CONFIG } from '@/lib/baseUrl';
import { authHeaders, envelopeOf, postForm, sendJson, type Envelope } from '@/lib/reportRequests';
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

/**
 * The rows of one form of the report. A JSON refusal holds no rows; a request that fails or a
 * reply that is not JSON throws, so the screen can say it could not read the form.
 */
export async function loadLtbprForm(form: string, prefixTable: string): Promise<Record<string, unknown>[]> {
  const res = await fetch(`${ltbprUrl(encodeURIComponent(form))}?${new URLSearchParams({ prefixTable })}`, { headers: authHeaders() });
  return lapbulRows(JSON.parse(await res.text()) as unknown);
}

/** Deletes the row `id` of one form of the report. */
export const deleteLtbprRow = (form: string, prefixTable: string, id: unknown): Promise<Envelope> =>
  sendJson('DELETE', ltbprUrl(encodeURIComponent(form)), { prefixTable, body: { id } });
// ── Single-record, fixed-row, narrative and PDF-chapter forms ──

/**
 * A form's rows for the report; null when the read cannot be made or answers no JSON. A JSON
 * refusal (A0301 answers one while it is empty) holds no rows.
 */
export const readFormRows = (form: string, prefixTable: string): Promise<Record<string, unknown>[] | null> => loadLtbprForm(form, prefixTable).catch(() => null);

/** The narrative generator's draft for the report's year; nothing is stored. */
export const requestNplNarrative = (prefixTable: string, targetNpl: number): Promise<Envelope> => postLtbpr('generate-npl-narrative', { prefixTable, targetNpl });

/** Stores a PDF in the upload folder; the reply's `path` addresses it under the API base. */
export async function uploadChapterPdf(file: File, prefixTable: string): Promise<Envelope> {
  const form = new FormData();
  form.append('file', file, file.name);
  form.append('prefixTable', prefixTable);
  return envelopeOf(await postForm(`${API_CONFIG.BASE_URL}/upload-pdf`, form));
}

/** A row of the month's LAPBUL form (the organisation chart keeps only the latest). */
export const postLapbulForm = (form: string, body: unknown): Promise<Envelope> => sendJson('POST', `${API_CONFIG.BASE_URL}/lapbul/${encodeURIComponent(form)}`, body);
