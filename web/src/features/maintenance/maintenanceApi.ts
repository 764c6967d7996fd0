import { API_CONFIG } from '@/lib/baseUrl';
import { desktopMethod } from '@/lib/desktop';
import { downloadBlob } from '@/lib/fileSave';
import { dispositionFilename } from '@/lib/fileTypes';
import { currentToken } from '@/lib/session';

export interface PatchResult {
  query: string;
  success: boolean;
  error?: string;
  info?: string;
}

export interface PatchReply {
  success?: boolean;
  message?: string;
  results?: PatchResult[];
}

export interface PatchProgress {
  status: string;
  progress: number;
  message: string;
}

export interface BackupProgress {
  phase: string;
  table: string;
  percent: number;
  message: string;
}

export const FULL_BACKUP_DEFAULT_NAME = 'dbpelaporan-full-backup.zo4vezeve';
export const RESTORE_ACCEPT = '.zo4vezeve,.json,.txt';

const api = (path: string) => `${API_CONFIG.BASE_URL}${path}`;
export const backupProgressUrl = () => api('/backup/progress');
const fullBackupUrl = () => api('/backup/dbpelaporan-full-backup');
const fullRestoreUrl = () => api('/backup/dbpelaporan-full-restore');

function authorization(): string {
  const token = currentToken();
  return token ? `Bearer ${token}` : '';
}

function authHeaders(extra: Record<string, string> = {}): Record<string, string> {
  const auth = authorization();
  return auth ? { ...extra, Authorization: auth } : extra;
}

export async function runPatch(): Promise<PatchReply> {
  // Silent: the screen shows the run's progress itself, no busy overlay with a figure of its own.
  const res = await fetch(api('/patch-aplikasi'), { method: 'POST', headers: authHeaders({ 'Content-Type': 'application/json', 'X-Silent': 'true' }) });
  const text = await res.text();
  let reply: PatchReply = {};
  try {
    reply = text ? (JSON.parse(text) as PatchReply) : {};
  } catch {
    reply = {};
  }
  if (!res.ok) throw new Error(reply.message || `Gagal menghubungi server aplikasi backend (HTTP ${res.status}).`);
  return reply;
}

/** The patch run's progress, or null when the reply holds no numeric `progress`. */
export async function readPatchProgress(): Promise<PatchProgress | null> {
  const res = await fetch(api('/patch-aplikasi/progress'), { headers: authHeaders({ 'X-Silent': 'true' }) });
  const data = (await res.json()) as Partial<PatchProgress>;
  if (typeof data?.progress !== 'number') return null;
  return { status: String(data.status ?? ''), progress: data.progress, message: String(data.message ?? '') };
}

/** The `message` of a JSON failure reply, else `fallback` with the status text. */
async function failureText(res: Response, fallback: string): Promise<string> {
  try {
    const body = (await res.clone().json()) as { message?: unknown };
    if (typeof body?.message === 'string' && body.message) return body.message;
  } catch {
    /* not JSON */
  }
  return `${fallback}${res.statusText || `HTTP ${res.status}`}`;
}

const baseName = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

/**
 * Downloads a full backup and saves it; answers the saved file's name. Inside the window the
 * file streams straight into Downloads (a backup can be several GB); elsewhere it is saved
 * through downloadBlob. Rejects with the server's message, or "Gagal backup: <status>".
 */
export async function downloadFullBackup(): Promise<string> {
  const toDownloads = desktopMethod('DownloadToDownloads');
  if (toDownloads) {
    const path = await toDownloads(fullBackupUrl(), FULL_BACKUP_DEFAULT_NAME, authorization());
    return baseName(path);
  }
  const res = await fetch(fullBackupUrl(), { headers: authHeaders() });
  if (!res.ok) throw new Error(await failureText(res, 'Gagal backup: '));
  const name = dispositionFilename(res.headers.get('Content-Disposition')) || FULL_BACKUP_DEFAULT_NAME;
  await downloadBlob(await res.blob(), name);
  return name;
}

export interface RestoreOutcome {
  ok: boolean;
  message: string;
}

function outcomeOf(status: number, body: string): RestoreOutcome {
  let parsed: { success?: unknown; message?: unknown } = {};
  try {
    parsed = JSON.parse(body) as typeof parsed;
  } catch {
    parsed = {};
  }
  const message = typeof parsed.message === 'string' ? parsed.message : '';
  return { ok: status >= 200 && status < 300 && parsed.success === true, message };
}

/** Posts a browser-chosen file as the multipart field "file". */
export async function restoreFromFile(file: File): Promise<RestoreOutcome> {
  const form = new FormData();
  form.append('file', file);
  const res = await fetch(fullRestoreUrl(), { method: 'POST', headers: authHeaders(), body: form });
  return outcomeOf(res.status, await res.text());
}

/** Inside the window: whether the screen picks and uploads natively (no size limit). */
export function nativeUploadAvailable(): boolean {
  return desktopMethod('UploadPickedFile') !== undefined;
}

/** Inside the window: the native pick; the file stays on the native side. Null when cancelled. */
export async function pickNativeBackup(): Promise<{ name: string } | null> {
  const upload = desktopMethod('UploadPickedFile');
  if (!upload) return null;
  const picked = (await upload('', RESTORE_ACCEPT, '')) as { name?: string } | null;
  return picked && picked.name ? { name: picked.name } : null;
}

/** Inside the window: streams the picked file to the full restore. */
export async function restoreNativePick(): Promise<RestoreOutcome> {
  const upload = desktopMethod('UploadPickedFile');
  if (!upload) return { ok: false, message: '' };
  const reply = (await upload(fullRestoreUrl(), RESTORE_ACCEPT, authorization())) as { status?: number; body?: string } | null;
  if (!reply) return { ok: false, message: '' };
  return outcomeOf(Number(reply.status ?? 0), String(reply.body ?? ''));
}

/** The status box colour: green for success words, red for failures, blue otherwise. */
export function statusTone(text: string): 'green' | 'red' | 'blue' {
  if (text.includes('berhasil') || text.includes('selesai')) return 'green';
  if (text.includes('Gagal') || text.includes('gagal')) return 'red';
  return 'blue';
}

export type PatchFilter = 'all' | 'success' | 'failed';

/** The results the filter buttons and the search field keep. */
export function filterPatchResults(results: PatchResult[], filter: PatchFilter, search: string): PatchResult[] {
  const needle = search.trim().toLowerCase();
  return results.filter((r) => {
    if (filter === 'success' && !r.success) return false;
    if (filter === 'failed' && r.success) return false;
    if (!needle) return true;
    return [r.query, r.error, r.info].some((t) => typeof t === 'string' && t.toLowerCase().includes(needle));
  });
}
