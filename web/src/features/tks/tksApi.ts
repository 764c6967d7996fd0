// The soundness-rating routes the page calls. Replies are { success, message, data }; a reply
// whose `success` is not true fails with its message, or the call's own fallback text.
// Bodies go as built: the shared client would lower-case the report's keys and blank its nulls.
import { API_CONFIG } from '@/lib/baseUrl';
import { SESSION_ENDED } from '@/lib/api';
import { currentToken, sessionExpired } from '@/lib/session';
import type { RasioWorkpaper, TksMappingPos } from './rasioLogic';
import type { GenerateVozavTxtResponse, TksFullData, TksLaporanHeader, TksMeta } from './tksTypes';

interface Reply<T> {
  success?: boolean;
  message?: string;
  data?: T;
}

const base = () => API_CONFIG.BASE_URL.replace(/\/api\/?$/, '');

async function call<T>(method: string, path: string, fallback: string, body?: unknown): Promise<Reply<T>> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  const token = currentToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(base() + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  if (res.status === 401) {
    sessionExpired();
    throw new Error(SESSION_ENDED);
  }
  const reply = JSON.parse(await res.text()) as Reply<T> | null;
  if (!reply || reply.success !== true) throw new Error((reply && typeof reply.message === 'string' && reply.message) || fallback);
  return reply;
}

const laporanPath = (periode: string) => `/api/tks/laporan/${encodeURIComponent(periode)}`;

export async function fetchTksMeta(): Promise<TksMeta> {
  return (await call<TksMeta>('GET', '/api/tks/meta', 'Gagal memuat meta TKS')).data as TksMeta;
}

export async function fetchTksLaporanList(): Promise<TksLaporanHeader[]> {
  const data = (await call<TksLaporanHeader[] | null>('GET', '/api/tks/laporan', 'Gagal memuat daftar laporan')).data;
  return Array.isArray(data) ? data : [];
}

export async function deleteTksLaporan(periode: string): Promise<void> {
  await call('DELETE', laporanPath(periode), 'Gagal menghapus laporan TKS');
}

export async function fetchTksLaporanByPeriode(periode: string): Promise<TksFullData> {
  return (await call<TksFullData>('GET', laporanPath(periode), 'Gagal memuat data laporan periode')).data as TksFullData;
}

export async function saveTksLaporan(report: TksFullData): Promise<TksFullData> {
  return (await call<TksFullData>('POST', '/api/tks/laporan', 'Gagal menyimpan laporan TKS', report)).data as TksFullData;
}

export async function simulateCalculateTks(report: TksFullData): Promise<TksFullData> {
  return (await call<TksFullData>('POST', '/api/tks/calculate', 'Gagal kalkulasi data TKS', report)).data as TksFullData;
}

export async function tarikDataLapbul(periode: string): Promise<{ message: string; fullData: TksFullData }> {
  const reply = await call<TksFullData>('POST', '/api/tks/tarik-lapbul', 'Gagal menarik data Lapbul', { periode });
  return { message: reply.message ?? '', fullData: reply.data as TksFullData };
}

export async function fetchRasioFormulaList(): Promise<unknown[]> {
  const data = (await call<unknown[] | null>('GET', '/api/tks/rasio-formula', 'Gagal memuat formula rasio keuangan')).data;
  return Array.isArray(data) ? data : [];
}

export async function generateVozavTxt(periode: string, targetModule: string): Promise<GenerateVozavTxtResponse> {
  const reply = await call<GenerateVozavTxtResponse>('POST', '/api/tks/generate-txt', 'Gagal membuat berkas TXT VOZAV', { periode, targetModule });
  return reply.data as GenerateVozavTxtResponse;
}

/** The archive's address; the screen builds it itself rather than trusting the reply's `downloadUrl`. */
export function getDownloadZipUrl(zipFilename: string): string {
  return `${base()}/api/tks/download-zip?file=${encodeURIComponent(zipFilename)}`;
}

// The ratio work paper: the first five answer the server's paper.
type Paper = RasioWorkpaper;
type MappingRow = TksMappingPos;

export async function fetchRasioWorkpaper(periode: string): Promise<Paper> {
  return (await call<Paper>('GET', `/api/tks/rasio-workpaper?periode=${encodeURIComponent(periode)}`, 'Gagal memuat kertas kerja rasio')).data as Paper;
}

export async function saveRasioWorkpaper(w: Paper): Promise<Paper> {
  return (await call<Paper>('POST', '/api/tks/rasio-workpaper/save', 'Gagal menyimpan kertas kerja rasio', w)).data as Paper;
}

export async function calculateRasioWorkpaper(w: Paper): Promise<Paper> {
  return (await call<Paper>('POST', '/api/tks/rasio-workpaper/calculate', 'Gagal menghitung kertas kerja rasio', w)).data as Paper;
}

export async function syncRasioWorkpaperFromCore(periode: string): Promise<Paper> {
  return (await call<Paper>('POST', '/api/tks/rasio-workpaper/sync-core', 'Gagal sinkronisasi dari data Core/RE', { periode })).data as Paper;
}

export async function syncRasioWorkpaperFromLapbul(periode: string): Promise<Paper> {
  return (await call<Paper>('POST', '/api/tks/rasio-workpaper/sync-lapbul', 'Gagal sinkronisasi dari data Lapbul', { periode })).data as Paper;
}

export async function syncRasioWorkpaperToLapbul(periode: string, workpaper: Paper): Promise<{ success?: boolean; message?: string; data?: unknown }> {
  return call('POST', '/api/tks/rasio-workpaper/sync-to-lapbul', 'Gagal menyambungkan rasio ke Pelaporan Lapbul Form 0008', { periode, workpaper });
}

export async function getTksMappingPos(): Promise<MappingRow[]> {
  const data = (await call<MappingRow[] | null>('GET', '/api/tks/rasio-workpaper/mapping', 'Gagal mengambil mapping pos TKS')).data;
  return Array.isArray(data) ? data : [];
}

export async function saveTksMappingPos(mappings: MappingRow[]): Promise<void> {
  await call('POST', '/api/tks/rasio-workpaper/mapping', 'Gagal menyimpan mapping pos TKS', { mappings });
}
