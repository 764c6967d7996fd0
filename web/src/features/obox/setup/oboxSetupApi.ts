// The OBOX set-up and book-entry screens' server calls.
import { API_CONFIG } from '@/lib/baseUrl';
import { jsonCall } from '@/lib/jsonCall';
import { currentToken } from '@/lib/session';

const call = jsonCall;

export interface SuccessReply {
  success?: boolean;
  error?: string;
  [key: string]: unknown;
}

export const readMapping = () => call<unknown>('/obox/mapping');
export const saveMapping = (tab: string, rows: unknown[]) => call<SuccessReply>('/obox/mapping', 'POST', { tab, rows });
export const readAba = () => call<unknown>('/aba');

export async function readEntryBuku(): Promise<unknown> {
  const token = currentToken();
  const res = await fetch(`${API_CONFIG.BASE_URL}/obox/entry-buku`, { headers: token ? { Authorization: `Bearer ${token}` } : {} });
  if (!res.ok) throw new Error('Gagal mengambil data');
  return res.json();
}

export const saveEntryBuku = (entry: Record<string, unknown>) => call<SuccessReply>('/obox/entry-buku', 'POST', entry);
export const deleteEntryBuku = (id: unknown) => call<SuccessReply>('/obox/entry-buku', 'DELETE', { id });
