// The files a report screen moves as a whole: its backup out and back in, and the shown
// progress while the server packs the regulator's archive.
import { API_CONFIG } from './baseUrl';
import { authHeaders, envelopeOf, postForm, type Envelope } from './reportRequests';

const two = (n: number) => String(n).padStart(2, '0');

/** yyyy-mm-dd-hh-mm-ss in UTC: a backup's name sorts by when it was taken, on any machine. */
export function backupStamp(now: Date = new Date()): string {
  return [now.getUTCFullYear(), two(now.getUTCMonth() + 1), two(now.getUTCDate()), two(now.getUTCHours()), two(now.getUTCMinutes()), two(now.getUTCSeconds())].join('-');
}

/** A module's backup file name, e.g. obox-backup-2025-12-15-03-04-05.zo4vezeve. */
export const backupFileName = (type: string, now: Date = new Date()) => `${type}-backup-${backupStamp(now)}.zo4vezeve`;

/** The backup of one report's tables; the caller reads the status. */
export function fetchBackup(type: string, prefixTable: string): Promise<Response> {
  return fetch(`${API_CONFIG.BASE_URL}/backup/${type}-backup-file?prefixTable=${encodeURIComponent(prefixTable)}`, { headers: authHeaders() });
}

/** Puts a backup file back over one report's tables; the reply's `success` tells. */
export async function restoreBackup(type: string, prefixTable: string, file: File): Promise<Envelope> {
  const form = new FormData();
  form.append('file', file, file.name);
  return envelopeOf(await postForm(`${API_CONFIG.BASE_URL}/backup/${type}-restore-file?prefixTable=${encodeURIComponent(prefixTable)}`, form));
}

/**
 * The next shown percentage while the server packs an archive (one tick every 350 ms from 5):
 * quick at first, slower past a third, creeping past two thirds, never above 95 before the
 * reply. `random` is in [0, 1).
 */
export function progressTick(current: number, random: number): number {
  let next = current;
  if (current < 35) next = current + 4 + Math.floor(random * 9);
  else if (current < 70) next = current + 1 + Math.floor(random * 4);
  else if (current < 94) next = current + 0.5;
  return Math.min(95, next);
}
