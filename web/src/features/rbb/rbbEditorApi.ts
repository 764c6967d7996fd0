// The editor's calls to the form endpoints. Those made under the screen's own busy text carry
// X-Silent so the request interceptor keeps its words off the screen.
import { authHeaders, envelopeOf, postForm, sendJson, type Envelope } from '@/lib/reportRequests';
import { rbbUrl } from './rbbApi';
import type { GridRow } from './rbbForms';

export const SILENT = { 'X-Silent': 'true' };

const query = (params: Record<string, string>) => new URLSearchParams(params).toString();

export interface ReportKey {
  prefixTable: string;
  kodeLaporan: string;
}

export async function getJson(path: string, params: Record<string, string>): Promise<Envelope> {
  const res = await fetch(`${rbbUrl(path)}?${query(params)}`, { headers: authHeaders() });
  return envelopeOf(res);
}

export async function loadRows(key: ReportKey, formCode: string): Promise<GridRow[] | null> {
  const env = await getJson(encodeURIComponent(formCode), { prefixTable: key.prefixTable, kodeLaporan: key.kodeLaporan });
  if (env.success !== true) return null;
  return Array.isArray(env.data) ? (env.data as GridRow[]) : [];
}

export async function loadFooter(prefixTable: string, formCode: string): Promise<{ alasan: string; strategi: string }> {
  const env = await getJson('footer', { prefixTable, formCode });
  if (env.success !== true) return { alasan: '', strategi: '' };
  const d = (env.data && typeof env.data === 'object' ? env.data : env) as Record<string, unknown>;
  return { alasan: String(d.alasan ?? ''), strategi: String(d.strategi ?? '') };
}

export const postRbb = (path: string, body: unknown, silent = false): Promise<Envelope> => sendJson('POST', rbbUrl(path), body, silent ? SILENT : {});

export async function deleteRow(key: ReportKey, formCode: string, id: unknown): Promise<Envelope> {
  const res = await fetch(`${rbbUrl(encodeURIComponent(formCode))}?${query({ prefixTable: key.prefixTable, kodeLaporan: key.kodeLaporan, id: String(id) })}`, {
    method: 'DELETE',
    headers: authHeaders(),
  });
  return envelopeOf(res);
}

export async function postMultipart(path: string, form: FormData, silent = true): Promise<Envelope> {
  const res = await postForm(rbbUrl(path), form, silent ? SILENT : {});
  return envelopeOf(res);
}

/** The reply's own words: `data.message`, else `message`, else the screen's text. */
export function successText(env: Envelope, fallback: string): string {
  const d = env.data as Record<string, unknown> | undefined;
  if (d && typeof d === 'object' && typeof d.message === 'string' && d.message !== '') return d.message;
  return typeof env.message === 'string' && env.message !== '' ? env.message : fallback;
}

export const errorText = (env: Envelope, fallback: string) => (typeof env.error === 'string' && env.error !== '' ? env.error : fallback);
