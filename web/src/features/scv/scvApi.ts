// The SCV endpoints the report screens call, and the bodies they send.
import { apiFetch } from '@/lib/api';
import { API_CONFIG } from '@/lib/baseUrl';
import { authHeaders, envelopeOf, fileOrFailure, firstText, postForm, sendJson, type Envelope, type FileReply } from '@/lib/reportRequests';
import type { ScvReportRow, ScvSelection } from './scvLogic';

export const scvUrl = (path: string) => `${API_CONFIG.BASE_URL}/scv/${path}`;

const authJson = () => authHeaders({ 'Content-Type': 'application/json' });

/** The register rows of SCV, newest period first: one fixed statement, nothing from the user in it. */
export const REGISTER_QUERY =
  "SELECT id, kode_laporan, nama_laporan, periode, DATE_FORMAT(tanggal_dibuat, '%Y-%m-%d') AS dibuat, status_lapor, " +
  'dibuat_oleh, jenis_pelaporan, periode_pengiriman, no_surat, prefix_table FROM status_pelaporan ' +
  "WHERE kode_laporan = 'SCV' ORDER BY periode DESC, kode_laporan";

/** The list; null when the reply is not a list (the shown list is then kept). */
export async function loadRegister(): Promise<ScvReportRow[] | null> {
  const env = await apiFetch<ScvReportRow[]>('/api/raw-query', { method: 'POST', body: { query: REGISTER_QUERY } });
  if (env.responseCode !== '00' || !Array.isArray(env.responseData)) return null;
  return env.responseData.map((r) => ({ ...r, id: String(r.id) }));
}

export const postRegister = (path: string, body: unknown): Promise<Envelope> => sendJson('POST', scvUrl(path), body);

export async function exportExcel(s: ScvSelection): Promise<FileReply> {
  const res = await fetch(scvUrl('generate-excel-folder'), { method: 'POST', headers: authJson(), body: JSON.stringify({ periode: s.periode, prefixTable: s.prefixTable }) });
  return fileOrFailure(res, `LaporanSCV_${s.periode}.xlsx`, (e) => firstText(e, ['message', 'error', 'responseMessage'], 'Gagal generate laporan Excel'));
}

/** Replaces the report's tables by a workbook's sheets; throws with the refusal's words. */
export async function importExcel(file: File, prefixTable: string): Promise<Envelope> {
  const form = new FormData();
  form.append('file', file, file.name);
  const res = await postForm(`${scvUrl('import-excel-folder')}?prefixTable=${encodeURIComponent(prefixTable)}`, form);
  const env = await envelopeOf(res);
  if (!res.ok) throw new Error(firstText(env, ['error'], 'Gagal import data'));
  return env;
}

export const generateZipName = (periode: string) => `SCV_${periode}.zip`;

/** The kind and sending period are the register's: the server reads them for the prefix. */
export function requestZip(s: ScvSelection, signal: AbortSignal): Promise<Response> {
  return fetch(scvUrl('generate-txt-folder'), { method: 'POST', headers: authJson(), body: JSON.stringify({ periode: s.periode, prefixTable: s.prefixTable }), signal });
}
