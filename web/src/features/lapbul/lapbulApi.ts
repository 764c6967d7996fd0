// The LAPBUL endpoints the report list and the report preview call, and the exact bodies and
// queries they send. Bodies go as built (not through the page's API client, which would turn
// the null letter number into "" and lower-case column names).
import { apiFetch } from '@/lib/api';
import { API_CONFIG } from '@/lib/baseUrl';
import { getDesktop } from '@/lib/desktop';
import {
  authHeaders as headers,
  envelopeOf,
  FAILED_REPLY,
  fileOrFailure,
  isSuccess,
  replyMessage,
  sendJson,
  postForm,
  type Envelope,
  type FileReply,
} from '@/lib/reportRequests';
import type { ReportInstance } from '@/components/report/ReportListCard';

export { FAILED_REPLY, fileOrFailure, isSuccess, replyMessage, sendJson };
export type { Envelope, FileReply } from '@/lib/reportRequests';

export const KODE_LAPORAN = 'LAPBUL';

/** The kinds a report is created in, with the names the register gives them. */
export const JENIS_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: '0', label: 'Pelaporan Rutin' },
  { value: '1', label: 'Koreksi atas Inisiatif BPR' },
  { value: '2', label: 'Koreksi atas Permintaan OJK' },
  { value: '3', label: 'Koreksi atas Permintaan KAP' },
];

/** The statuses the picker offers; a stored status outside them (the import's "Selesai") is shown as it is. */
export const STATUS_OPTIONS = ['Draft', 'Belum Lapor', 'Sudah Lapor'] as const;

/** The register rows of LAPBUL, newest period first. */
export const REGISTER_QUERY =
  "SELECT id, kode_laporan, nama_laporan, periode, DATE_FORMAT(tanggal_dibuat, '%Y-%m-%d') AS dibuat, status_lapor, " +
  "dibuat_oleh, jenis_pelaporan, no_surat, prefix_table FROM status_pelaporan WHERE kode_laporan = 'LAPBUL' " +
  'ORDER BY periode DESC, kode_laporan';

export interface LapbulReport extends ReportInstance {
  prefix_table?: string | null;
  kode_laporan?: string | null;
}

export const lapbulUrl = (path: string) => `${API_CONFIG.BASE_URL}/lapbul/${path}`;

export async function loadRegister(): Promise<LapbulReport[]> {
  const env = await apiFetch<LapbulReport[]>('/api/raw-query', { method: 'POST', body: { query: REGISTER_QUERY } });
  return Array.isArray(env.responseData) ? env.responseData.map((r) => ({ ...r, id: String(r.id) })) : [];
}

// ─── Register ───

export interface CreateInput {
  tahun: string;
  /** "1" to "12" or "01" to "12". */
  bulan: string;
  jenis: string;
  noSurat: string;
  duplikasi: boolean;
  creator: string;
}

export function createBody(i: CreateInput) {
  return {
    kode_laporan: KODE_LAPORAN,
    tahun: String(i.tahun).trim(),
    bulan: String(i.bulan).trim().padStart(2, '0'),
    jenis_pelaporan: i.jenis,
    nomor_surat: i.jenis === '2' ? i.noSurat.trim() : null,
    dibuat_oleh: i.creator.trim() || 'System',
    duplikasi_data: i.duplikasi ? 'ya' : 'tidak',
  };
}

/** Refuses in the page what the server would refuse anyway; null when the input may go. */
export function createRefusal(i: CreateInput): string | null {
  if (!/^\d{4}$/.test(i.tahun.trim()) || !/^\d{1,2}$/.test(i.bulan.trim())) return 'Tahun dan bulan wajib diisi';
  if (i.jenis === '2' && i.noSurat.trim() === '') return 'Nomor surat wajib diisi untuk koreksi OJK';
  return null;
}

export function duplicateBody(source: LapbulReport, targetJenis: string, noSurat: string, creator: string) {
  return {
    source_id: Number(source.id),
    target_jenis: targetJenis,
    nomor_surat: targetJenis === '2' ? noSurat.trim() : '',
    dibuat_oleh: creator.trim() || 'System',
  };
}

export function statusBody(report: LapbulReport, status: string) {
  return {
    id: Number(report.id),
    status_lapor: status,
    status,
    prefix_table: report.prefix_table ?? '',
    periode: report.periode ?? '',
  };
}

export const postRegister = (path: string, body: unknown) => sendJson('POST', lapbulUrl(path), body);

// ─── Files ───

const TXT_EXPORT_WAIT_MS = 30 * 60 * 1000;

export function txtExportBody(report: LapbulReport) {
  const surat = report.no_surat ?? '';
  return {
    periode: report.periode ?? '',
    prefixTable: report.prefix_table ?? '',
    jenisLaporan: report.jenis_pelaporan ?? '0',
    noSurat: surat,
    kodeSurat: surat,
  };
}

export async function exportTxt(report: LapbulReport): Promise<FileReply> {
  const res = await fetch(lapbulUrl('generate-txt-folder'), {
    method: 'POST',
    headers: headers({ 'Content-Type': 'application/json', 'X-Silent': 'true' }),
    body: JSON.stringify(txtExportBody(report)),
    signal: AbortSignal.timeout(TXT_EXPORT_WAIT_MS),
  });
  return fileOrFailure(res, `LAPBUL_${report.periode ?? ''}.zip`);
}

export async function exportWorkbook(report: LapbulReport): Promise<FileReply> {
  const res = await fetch(lapbulUrl('generate-excel-folder'), {
    method: 'POST',
    headers: headers({ 'Content-Type': 'application/json' }),
    body: JSON.stringify({ periode: report.periode ?? '', prefixTable: report.prefix_table ?? '' }),
  });
  return fileOrFailure(res, `Laporan_${report.periode ?? ''}.xlsx`);
}

export interface ImportSummary {
  totalFiles?: number;
  totalRows?: number;
  periodes?: string[];
  prefixTables?: string[];
  forms?: string[];
  messages?: string[];
}

export interface ImportOutcome {
  ok: boolean;
  /** One line per request: the summary's messages, or the refusal. */
  messages: string[];
  prefixTables: string[];
}

/**
 * Sends the regulator's files to the server's own reader. Inside the desktop window an upload
 * travels in the JSON form, which carries one file, so each file goes on its own request.
 */
export async function importTxt(files: readonly File[]): Promise<ImportOutcome> {
  const out: ImportOutcome = { ok: true, messages: [], prefixTables: [] };
  const send = async (form: FormData) => {
    const res = await postForm(lapbulUrl('import-txt-folder'), form);
    const env = await envelopeOf(res);
    if (!isSuccess(env)) {
      out.ok = false;
      out.messages.push(replyMessage(env));
      return;
    }
    const summary = (env.data ?? {}) as ImportSummary;
    out.messages.push(...(Array.isArray(summary.messages) && summary.messages.length > 0 ? summary.messages : [replyMessage(env)]));
    for (const p of summary.prefixTables ?? []) if (!out.prefixTables.includes(p)) out.prefixTables.push(p);
  };
  const groups = getDesktop() ? files.map((f) => [f]) : [files];
  for (const group of groups) {
    const form = new FormData();
    for (const f of group) form.append('files', f, f.name);
    await send(form);
    if (!out.ok) break;
  }
  return out;
}

// ─── Form tables ───

export interface FormColumn {
  key: string;
  name?: string;
  label?: string;
  type?: string;
}

export type FormRow = Record<string, unknown>;

export interface FormPage {
  rows: FormRow[];
  /** What drives the pager: the server's count, or more while full pages keep coming (a slow count reads 0). */
  total: number;
  /** The server's own count (0 when it took too long). */
  serverTotal: number;
  columns: FormColumn[];
}

export function formPageQuery(prefixTable: string, page: number, limit: number, filters: Record<string, string>): string {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(filters)) if (v !== '') q.set(k, v);
  q.set('prefixTable', prefixTable);
  q.set('page', String(page));
  q.set('limit', String(limit));
  q.set('withTotal', 'true');
  // The server keeps its own order; a sort request would only mislead.
  q.delete('sortBy');
  q.delete('sortDir');
  return q.toString();
}

export function pagerTotal(serverTotal: number, page: number, limit: number, count: number): number {
  const seen = (page - 1) * limit + count;
  if (serverTotal > 0) return serverTotal;
  return count === limit ? seen + 1 : seen;
}

type PageReply = { success?: boolean; rows?: FormRow[]; data?: FormRow[]; total?: number; columns?: FormColumn[]; namesPending?: unknown; responseMessage?: string; error?: string } | FormRow[];

function pageOf(body: PageReply, page: number, limit: number): FormPage {
  if (Array.isArray(body)) return { rows: body, total: body.length, serverTotal: body.length, columns: [] };
  if (body.success === false) throw new Error(body.responseMessage || body.error || FAILED_REPLY);
  const rows = body.rows ?? body.data ?? [];
  const serverTotal = Number(body.total ?? 0);
  return { rows, total: pagerTotal(serverTotal, page, limit, rows.length), serverTotal, columns: body.columns ?? [] };
}

const pageUrl = (code: string, prefixTable: string, page: number, limit: number, filters: Record<string, string>) =>
  `${lapbulUrl(encodeURIComponent(code))}?${formPageQuery(prefixTable, page, limit, filters)}`;

export async function loadFormPage(code: string, prefixTable: string, page: number, limit: number, filters: Record<string, string>, signal?: AbortSignal): Promise<FormPage> {
  const res = await fetch(pageUrl(code, prefixTable, page, limit, filters), { headers: headers(), signal });
  return pageOf((await res.json()) as PageReply, page, limit);
}

/** A reply's lines as they arrive (the last one may lack its line break); null past the end. */
export function replyLines(res: Response): () => Promise<string | null> {
  const reader = res.body?.getReader();
  const decoder = new TextDecoder();
  let text: Promise<string> | null = reader ? null : res.text();
  let buffered = '';
  let searched = 0;
  let ended = !reader;
  return async () => {
    if (text) {
      buffered += await text;
      text = null;
    }
    for (;;) {
      const at = buffered.indexOf('\n', searched);
      if (at >= 0) {
        const line = buffered.slice(0, at);
        buffered = buffered.slice(at + 1);
        searched = 0;
        return line;
      }
      if (ended) {
        const rest = buffered;
        buffered = '';
        return rest.trim() === '' ? null : rest;
      }
      searched = buffered.length;
      const chunk = await reader!.read();
      if (chunk.done) {
        ended = true;
        buffered += decoder.decode();
      } else buffered += decoder.decode(chunk.value, { stream: true });
    }
  };
}

export interface FormRowsPage extends FormPage {
  /**
   * When some names wait for the server's slower lookup: the page's rows again, with every
   * name, once they came (those rows meanwhile have no name).
   */
  later?: Promise<FormRow[]>;
}

/**
 * A page's rows alone, for a pager that has the filter's count already (or is fetching it). The
 * page is there as soon as the server has it; names that need the customer table's bureau
 * number follow on the reply's second line.
 */
export async function loadFormRows(code: string, prefixTable: string, page: number, limit: number, filters: Record<string, string>, signal?: AbortSignal): Promise<FormRowsPage> {
  const res = await fetch(pageUrl(code, prefixTable, page, limit, { ...filters, noCount: 'true', namesLater: 'true' }), { headers: headers(), signal });
  const next = replyLines(res);
  const body = JSON.parse((await next()) ?? 'null') as PageReply;
  const first = pageOf(body, page, limit);
  if (Array.isArray(body) || !Array.isArray(body.namesPending) || body.namesPending.length === 0) return first;
  const later = (async () => {
    const line = await next();
    const names = ((line ? (JSON.parse(line) as { names?: Record<string, unknown> }) : null)?.names ?? {}) as Record<string, unknown>;
    return first.rows.map((row, i) => (typeof names[String(i)] === 'string' ? { ...row, nama_nasabah: names[String(i)] } : row));
  })();
  return { ...first, later };
}

/** The server's count of the form's rows under the filters (0: the count took too long). */
export async function loadFormCount(code: string, prefixTable: string, filters: Record<string, string>, signal?: AbortSignal): Promise<number> {
  return (await loadFormPage(code, prefixTable, 1, 1, { ...filters, countOnly: 'true' }, signal)).serverTotal;
}

export const formQuery = (prefixTable: string) => `prefixTable=${encodeURIComponent(prefixTable)}`;

export function saveRow(code: string, prefixTable: string, row: FormRow): Promise<Envelope> {
  return sendJson('POST', `${lapbulUrl(encodeURIComponent(code))}?${formQuery(prefixTable)}`, row);
}

export function deleteRow(code: string, prefixTable: string, id: unknown): Promise<Envelope> {
  return sendJson('DELETE', `${lapbulUrl(encodeURIComponent(code))}?${formQuery(prefixTable)}`, { id: String(id ?? '') });
}

/** The columns a dialog edits: never the row id, nor the computed customer name. */
export function editableColumns(columns: readonly FormColumn[]): FormColumn[] {
  return columns.filter((c) => c.key !== 'id' && c.key !== 'nama_nasabah');
}

/**
 * The body of a save. An existing row sends its id and only what changed, so untouched columns
 * keep their stored values; a new row sends `id` "" and every filled field.
 */
export function saveBody(original: FormRow | null, edited: Record<string, string>): FormRow {
  if (original && original.id !== undefined && original.id !== null && String(original.id) !== '') {
    const body: FormRow = { id: String(original.id) };
    for (const [k, v] of Object.entries(edited)) {
      const before = original[k] === null || original[k] === undefined ? '' : String(original[k]);
      if (v !== before) body[k] = v;
    }
    return body;
  }
  const body: FormRow = { id: '' };
  for (const [k, v] of Object.entries(edited)) if (v !== '') body[k] = v;
  return body;
}

export async function uploadPdf(file: File): Promise<string> {
  const form = new FormData();
  form.append('file', file, file.name);
  const res = await postForm(`${API_CONFIG.BASE_URL}/upload-pdf`, form);
  const env = await envelopeOf(res);
  if (env.success !== true || typeof env.path !== 'string') throw new Error(replyMessage(env));
  return env.path;
}

/** Adds a workbook's rows to the report's tables (sheets named after the tables). */
export async function importWorkbook(file: File, prefixTable: string): Promise<Envelope> {
  const url = `${lapbulUrl('import-excel-folder')}?prefixTable=${encodeURIComponent(prefixTable)}`;
  const form = new FormData();
  form.append('file', file, file.name);
  return envelopeOf(await postForm(url, form));
}
