// The CRS calls. A reply counts only with a success status and responseCode "00"; otherwise the
// call fails with the reply's responseDesc (the CRS routes put their words there).

import { API_CONFIG } from '@/lib/baseUrl';
import { dispositionFilename } from '@/lib/fileTypes';
import { authHeaders } from '@/lib/reportRequests';
import type {
  CrsConfig,
  CrsControllingPerson,
  CrsDomestikItem,
  CrsInternasionalItem,
  CrsLaporan,
  CrsLookupRow,
  CrsNasabahExt,
  CrsSummary,
} from './crsTypes';

export const SERVER_FAILED = 'Terjadi kesalahan server';

interface CrsReply<T> {
  responseCode?: string;
  responseDesc?: string;
  responseData?: T;
}

export interface CrsResult<T> {
  desc: string;
  data: T;
}

function crsUrl(path: string, base = API_CONFIG.BASE_URL): string {
  return `${base.replace(/\/+$/, '')}/crs/${path}`;
}

/** The reply's data and words, or an Error with responseDesc (else SERVER_FAILED). */
export async function readCrsReply<T>(res: Response): Promise<CrsResult<T>> {
  let body: CrsReply<T> = {};
  try {
    const text = await res.text();
    body = text ? (JSON.parse(text) as CrsReply<T>) : {};
  } catch {
    body = {};
  }
  if (!res.ok || body.responseCode !== '00') throw new Error(body.responseDesc || SERVER_FAILED);
  return { desc: body.responseDesc ?? '', data: body.responseData as T };
}

async function call<T>(method: string, path: string, body?: unknown): Promise<CrsResult<T>> {
  let res: Response;
  try {
    res = await fetch(crsUrl(path), {
      method,
      headers: authHeaders(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch {
    throw new Error(SERVER_FAILED);
  }
  return readCrsReply<T>(res);
}

const q = encodeURIComponent;

export const crsApi = {
  listLaporan: () => call<CrsLaporan[]>('GET', 'laporan'),
  createLaporan: (l: { tahun_data: string; urutan: string; jenis_laporan: string; keterangan: string }) =>
    call<CrsLaporan>('POST', 'laporan', { ...l, status: 'DRAFT', is_nihil: false }),
  deleteLaporan: (id: string) => call<unknown>('DELETE', `laporan/${q(id)}`),
  getConfig: () => call<CrsConfig>('GET', 'config'),
  saveConfig: (c: CrsConfig) => call<unknown>('POST', 'config', c),
  summary: (tahun: string) => call<CrsSummary>('GET', `summary?tahun=${q(tahun)}`),
  hitungDomestik: (tahun: string, includeAll: boolean) =>
    call<unknown>('POST', 'domestik/hitung', { tahun, include_all: includeAll }),
  listDomestik: (tahun: string) => call<CrsDomestikItem[]>('GET', `domestik?tahun=${q(tahun)}`),
  updateDomestik: (row: CrsDomestikItem) => call<unknown>('PUT', 'domestik', row),
  hitungInternasional: (tahun: string) => call<unknown>('POST', 'internasional/hitung', { tahun }),
  listInternasional: (tahun: string) => call<CrsInternasionalItem[]>('GET', `internasional?tahun=${q(tahun)}`),
  updateInternasional: (row: CrsInternasionalItem) => call<unknown>('PUT', 'internasional', row),
  addPerson: (p: CrsControllingPerson) => call<unknown>('POST', 'controlling-person', p),
  deletePerson: (id: number) => call<unknown>('DELETE', `controlling-person/${id}`),
  listNasabahExt: () => call<CrsNasabahExt[]>('GET', 'nasabah-ext'),
  saveNasabahExt: (n: CrsNasabahExt) => call<unknown>('POST', 'nasabah-ext', n),
  deleteNasabahExt: (cif: string) => call<unknown>('DELETE', `nasabah-ext/${q(cif)}`),
  lookup: (text: string) => call<CrsLookupRow[]>('GET', `nasabah-lookup?q=${q(text)}`),
};

export type CrsExport = 'domestik/export-xml' | 'domestik/export-excel' | 'internasional/export-xml';

export function exportUrl(kind: CrsExport, tahun: string, urutan: string, base = API_CONFIG.BASE_URL): string {
  return crsUrl(`${kind}?tahun=${q(tahun)}&urutan=${q(urutan || '01')}`, base);
}

export interface FetchedFile {
  blob: Blob;
  /** From Content-Disposition, else the name the screen computed. */
  name: string;
}

/** The export's bytes; a refusal fails with its body text, else "Gagal mengunduh file (<status>)". */
export async function readExport(res: Response, computedName: string): Promise<FetchedFile> {
  if (!res.ok) {
    const text = (await res.text().catch(() => '')).trim();
    throw new Error(text || `Gagal mengunduh file (${res.status})`);
  }
  return { blob: await res.blob(), name: dispositionFilename(res.headers.get('Content-Disposition')) || computedName };
}

export async function fetchExport(kind: CrsExport, tahun: string, urutan: string, computedName: string): Promise<FetchedFile> {
  let res: Response;
  try {
    res = await fetch(exportUrl(kind, tahun, urutan), { headers: authHeaders() });
  } catch {
    throw new Error(SERVER_FAILED);
  }
  return readExport(res, computedName);
}
