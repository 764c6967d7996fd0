// The OBOX endpoints the report screens call, and the bodies they send.
import { API_CONFIG } from '@/lib/baseUrl';
import { currentToken } from '@/lib/session';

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
  const token = currentToken();
  const res = await fetch(oboxUrl('uns/upload'), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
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
