// The event reports' dates: today is the bank's (Jakarta) date, inputs show ISO dates, and the
// items and documents store the compact YYYYMMDD form.
import { todayJakarta } from '@/lib/wibTime';

export { todayJakarta };

/** Today in Jakarta as YYYYMMDD. */
export const todayCompact = (now: Date = new Date()): string => todayJakarta(now).replace(/-/g, '');

function realDate(y: string, m: string, d: string): boolean {
  const dt = new Date(Date.UTC(Number(y), Number(m) - 1, Number(d)));
  return dt.getUTCFullYear() === Number(y) && dt.getUTCMonth() === Number(m) - 1 && dt.getUTCDate() === Number(d);
}

/**
 * A stored date as the ISO date an input shows: YYYYMMDD, YYYY-MM-DD, YYYY/MM/DD and
 * DD/MM/YYYY are read; anything else (an empty or unreadable value) gives "".
 */
export function toIsoDate(stored: unknown): string {
  const s = String(stored ?? '').trim();
  let m = /^(\d{4})(\d{2})(\d{2})$/.exec(s) ?? /^(\d{4})[-/](\d{2})[-/](\d{2})$/.exec(s);
  if (m) return realDate(m[1], m[2], m[3]) ? `${m[1]}-${m[2]}-${m[3]}` : '';
  m = /^(\d{2})[/-](\d{2})[/-](\d{4})$/.exec(s);
  if (m) return realDate(m[3], m[2], m[1]) ? `${m[3]}-${m[2]}-${m[1]}` : '';
  return '';
}

/** An input's ISO date (or any accepted stored form) as YYYYMMDD; "" when unreadable. */
export const toCompactDate = (value: unknown): string => toIsoDate(value).replace(/-/g, '');

/** 8 random hex digits, for draft ids no stored report can hold. */
export function randomHex8(): string {
  const b = new Uint8Array(4);
  crypto.getRandomValues(b);
  return Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
}

/** A new report's draft id: `<prefix>_<YYYYMMDD in Jakarta>_<8 hex>` ("LINS", or a SAFT kind). */
export const draftId = (prefix: string, now: Date = new Date()): string => `${prefix}_${todayCompact(now)}_${randomHex8()}`;
