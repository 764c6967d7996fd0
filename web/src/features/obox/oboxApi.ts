// The OBOX endpoints the report screens call, and the bodies they send.
import { apiFetch } from '@/lib/api';
import { API_CONFIG } from '@/lib/baseUrl';
import { authHeaders, envelopeOf, fileOrFailure, firstText, postForm, sendJson, type Envelope, type FileReply } from '@/lib/reportRequests';
import type { OboxReportRow, OboxSelection } from './oboxLogic';

export const oboxUrl = (path: string) => `${API_CONFIG.BASE_URL}/obox/${path}`;

export interface UnsUploadReply {
  success?: boolean;
  error?: string;
  detail?: string;
  path?: string;
  ekstensi?: string;
  [key: string]: unknown;
}

/** The file's bytes as base64, without the data-URL prefix. */
export function fileBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const text = String(reader.result ?? '');
      const comma = text.indexOf(',');
      resolve(comma >= 0 ? text.slice(comma + 1) : text);
    };
    reader.onerror = () => reject(reader.error ?? new Error('Gagal membaca file'));
    reader.readAsDataURL(file);
  });
}

export interface UnsUploadInput {
  file: File;
  prefixTable: string;
  noReferensi: string;
  form: string;
  namaLampiran: string;
  rowId?: string | number | null;
  /** Content the desktop's file dialog already read as base64: sent as it is. */
  base64?: string;
}

export async function uploadUnsAttachment(i: UnsUploadInput): Promise<UnsUploadReply> {
  const content = i.base64 ?? (await fileBase64(i.file));
  const body: Record<string, string> = {
    prefixTable: i.prefixTable,
    no_referensi: i.noReferensi,
    form: i.form,
    nama_lampiran: i.namaLampiran,
    filename: i.file.name,
    content,
  };
  if (i.rowId !== undefined && i.rowId !== null && String(i.rowId) !== '') body.row_id = String(i.rowId);
  const res = await fetch(oboxUrl('uns/upload'), {
    method: 'POST',
    headers: authJson(),
    body: JSON.stringify(body),
  });
  let reply: UnsUploadReply;
  try {
    reply = (await res.json()) as UnsUploadReply;
  } catch {
    reply = { success: false, error: 'Upload gagal' };
  }
  if (reply.success === false && reply.detail && reply.detail !== reply.error) {
    reply = { ...reply, error: `${reply.error || 'Upload gagal'} (${reply.detail})` };
  }
  return reply;
}

// ─── Register ───

/** The register rows of OBOX, newest date first: one fixed statement, nothing from the user in it. */
export const REGISTER_QUERY =
  "SELECT id, kode_laporan, nama_laporan, periode, DATE_FORMAT(tanggal_dibuat, '%Y-%m-%d') AS dibuat, status_lapor, " +
  "dibuat_oleh, jenis_pelaporan, no_surat, prefix_table FROM status_pelaporan WHERE kode_laporan = 'OBOX' " +
  'ORDER BY periode DESC, kode_laporan';

export async function loadRegister(): Promise<OboxReportRow[]> {
  const env = await apiFetch<OboxReportRow[]>('/api/raw-query', { method: 'POST', body: { query: REGISTER_QUERY } });
  if (env.responseCode && env.responseCode !== '00') throw new Error(env.responseMessage || 'Gagal memuat daftar laporan');
  return Array.isArray(env.responseData) ? env.responseData.map((r) => ({ ...r, id: String(r.id) })) : [];
}

export const postRegister = (path: string, body: unknown): Promise<Envelope> => sendJson('POST', oboxUrl(path), body);

// ─── Whole-report files ───

export async function exportExcel(s: OboxSelection): Promise<FileReply> {
  const res = await fetch(oboxUrl('generate-excel-folder'), {
    method: 'POST',
    headers: authJson(),
    body: JSON.stringify({ periode: s.periode, prefixTable: s.prefixTable }),
  });
  return fileOrFailure(res, `LaporanOBOX_${s.periode}.xlsx`, (e) => firstText(e, ['message', 'error', 'responseMessage'], 'Gagal generate laporan Excel'));
}

/** Adds a workbook's rows to the report's tables; throws with the refusal's words. */
export async function importExcel(file: File, prefixTable: string): Promise<Envelope> {
  const form = new FormData();
  form.append('file', file, file.name);
  const res = await postForm(`${oboxUrl('import-excel-folder')}?prefixTable=${encodeURIComponent(prefixTable)}`, form);
  const env = await envelopeOf(res);
  if (!res.ok) throw new Error(firstText(env, ['error'], 'Gagal import data'));
  return env;
}

export function generateBody(s: OboxSelection) {
  return { periode: s.periode, prefixTable: s.prefixTable, jenisLaporan: s.jenisPelaporan, noSurat: s.noSurat, kodeSurat: s.noSurat };
}

export const generateZipName = (periode: string) => `OBOX_${periode}.zip`;

export function requestZip(s: OboxSelection, signal: AbortSignal): Promise<Response> {
  return fetch(oboxUrl('generate-txt-folder'), { method: 'POST', headers: authJson(), body: JSON.stringify(generateBody(s)), signal });
}

const authJson = () => authHeaders({ 'Content-Type': 'application/json' });
