// Search, paging and labels shared by the user and menu lists.

/** True when the trimmed, lower-cased query is a substring of any field (no query: true). */
export function matchesSearch(query: string, fields: ReadonlyArray<string | number | null | undefined>): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  return fields.some((f) => f !== null && f !== undefined && String(f).toLowerCase().includes(q));
}

export interface PageWindow<T> {
  rows: T[];
  /** First row number shown (1-based), 0 when nothing passes. */
  from: number;
  to: number;
  pageCount: number;
  /** The page actually shown: the asked one held within 1 and the page count. */
  page: number;
}

export function pageWindow<T>(rows: readonly T[], page: number, size: number): PageWindow<T> {
  const pageCount = Math.max(1, Math.ceil(rows.length / size));
  const current = Math.min(Math.max(1, page), pageCount);
  const start = (current - 1) * size;
  const shown = rows.slice(start, start + size);
  return { rows: shown, from: shown.length ? start + 1 : 0, to: start + shown.length, pageCount, page: current };
}

/** A typed page number held within 1 and the page count; empty or invalid text means 1. */
export function parsePageEntry(text: string, pageCount: number): number {
  const n = Number.parseInt(text.trim(), 10);
  if (!Number.isFinite(n)) return 1;
  return Math.min(Math.max(1, n), Math.max(1, pageCount));
}

/** Two letters for a user's badge: from the full name's first two words, else the user name. */
export function initials(fullName: string | null | undefined, userName: string | null | undefined): string {
  const source = (fullName ?? '').trim() || (userName ?? '').trim();
  const words = source.split(/\s+/).filter(Boolean);
  if (words.length === 0) return '?';
  if (words.length === 1) return words[0].slice(0, 2).toUpperCase();
  return (words[0][0] + words[1][0]).toUpperCase();
}

/** "<code> - <office name>", the code alone when no name is known, "" without a code. */
export function officeLabel(code: string | null | undefined, name: string | null | undefined): string {
  const c = (code ?? '').trim();
  if (!c) return '';
  const n = (name ?? '').trim();
  return n ? `${c} - ${n}` : c;
}
