// The form screens' calls: a form's rows, one row saved or deleted, a row's attachments listed,
// deleted and opened. Every request carries the session; a stored file is fetched with it and
// shown through a blob address, never loaded by the browser on its own.
import { API_CONFIG } from '@/lib/baseUrl';
import { fetchBlobUrl } from '@/lib/authorizedResources';
import { currentToken } from '@/lib/session';
import { oboxUrl } from './oboxApi';

export type OboxRecord = Record<string, unknown>;

export interface OboxReply {
  success?: boolean;
  error?: string;
  [key: string]: unknown;
}

export interface UnsAttachment {
  id: unknown;
  nama_lampiran: string;
  filename: string;
  path: string;
}

function headers(json: boolean): Record<string, string> {
  const token = currentToken();
  return { ...(json ? { 'Content-Type': 'application/json' } : {}), ...(token ? { Authorization: `Bearer ${token}` } : {}) };
}

const query = (params: Record<string, string>) => new URLSearchParams(params).toString();

/** The distinct-values address of a form's column filters (the table adds `column`). */
export const distinctUrl = (segment: string, prefixTable: string) => `${oboxUrl(`${segment}/distinct`)}?${query({ prefixTable })}`;

/** The column names a reply lists, as names or as records with `name` or `key`; `id` left out. */
export function replyColumns(columns: unknown): string[] {
  if (!Array.isArray(columns)) return [];
  return columns
    .map((c) => (typeof c === 'string' ? c : c && typeof c === 'object' ? String((c as OboxRecord).name ?? (c as OboxRecord).key ?? '') : ''))
    .filter((c) => c !== '' && c !== 'id');
}

/**
 * A form's rows; a reply that is a record brings its `rows` and maybe its `columns`. `strict`:
 * an HTTP failure fails the load (else its body is read like any other reply).
 */
export async function loadFormRows(segment: string, prefixTable: string, strict = false): Promise<{ rows: OboxRecord[]; columns: string[] }> {
  const res = await fetch(`${oboxUrl(segment)}?${query({ prefixTable })}`, { headers: headers(false) });
  if (strict && !res.ok) throw new Error(`HTTP ${res.status}`);
  const body: unknown = await res.json();
  if (Array.isArray(body)) return { rows: body as OboxRecord[], columns: [] };
  const o = (body && typeof body === 'object' ? body : {}) as OboxRecord;
  return { rows: Array.isArray(o.rows) ? (o.rows as OboxRecord[]) : [], columns: replyColumns(o.columns) };
}

async function send(method: 'POST' | 'DELETE', url: string, body: OboxRecord): Promise<OboxReply> {
  const res = await fetch(url, { method, headers: headers(true), body: JSON.stringify(body) });
  try {
    const reply: unknown = await res.json();
    return reply && typeof reply === 'object' ? (reply as OboxReply) : { success: false };
  } catch {
    return { success: false };
  }
}

export const saveFormRow = (segment: string, prefixTable: string, record: OboxRecord) => send('POST', oboxUrl(segment), { ...record, prefixTable });

export const deleteFormRow = (segment: string, prefixTable: string, id: unknown) => send('DELETE', oboxUrl(segment), { id, prefixTable });

export interface UnsKey {
  prefixTable: string;
  noReferensi: string;
  form: string;
}

/** A row's attachments; anything but a list counts as none. */
export async function listUns(k: UnsKey): Promise<UnsAttachment[]> {
  const res = await fetch(`${oboxUrl('uns/list')}?${query({ prefixTable: k.prefixTable, no_referensi: k.noReferensi, form: k.form })}`, { headers: headers(false) });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  const body: unknown = await res.json();
  if (!Array.isArray(body)) return [];
  return body.map((a: OboxRecord) => ({ id: a.id, nama_lampiran: String(a.nama_lampiran ?? ''), filename: String(a.filename ?? ''), path: String(a.path ?? '') }));
}

export const deleteUns = (k: UnsKey, filename: string) =>
  send('POST', oboxUrl('uns/delete'), { prefixTable: k.prefixTable, no_referensi: k.noReferensi, form: k.form, filename });

const storedPath = (filename: string) => `${API_CONFIG.BASE_URL}/uploads/unstructured/${encodeURIComponent(filename)}`;

/** The stored file, fetched on the session, as a blob address for a new window. */
export const storedFileUrl = (filename: string) => fetchBlobUrl(storedPath(filename), { headers: headers(false) });

/** The stored file's bytes, fetched on the session, for saving. */
export async function storedFile(filename: string): Promise<Blob> {
  const res = await fetch(storedPath(filename), { headers: headers(false) });
  if (!res.ok) throw new Error(`Gagal mengambil berkas (HTTP ${res.status})`);
  return res.blob();
}

/** Whether a stored file opens for viewing ("Preview") rather than for saving. */
export const previewable = (filename: string) => /\.(pdf|jpe?g|png)$/i.test(filename);
