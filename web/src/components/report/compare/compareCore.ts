// The comparison of a form's rows for two periods, pure and synchronous. The worker and the
// in-thread path both run `compareIndices`; results name rows by their index in the caller's
// lists so that a worker's answer is small and maps back onto the caller's own row objects.

export type CompareRow = Record<string, unknown>;

export interface ChangedEntry {
  /** The built key text (see makeKey). */
  key: string;
  /** The current row's columns whose normalised values differ from the previous row's. */
  diffCols: string[];
  before: CompareRow;
  after: CompareRow;
}

export interface CompareResult {
  added: CompareRow[];
  removed: CompareRow[];
  changed: ChangedEntry[];
}

/** Columns that carry bookkeeping, never data: never compared. */
export const SYSTEM_EXCLUDE_COLUMNS: readonly string[] = ['id', 'flag_detail', 'created_at', 'updated_at', 'inserted_at', 'timestamp'];

const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const DATE_PREFIX = /^(\d{4})-(\d{2})-(\d{2})(?!\d)/;

function isCalendarDate(year: number, month: number, day: number): boolean {
  if (month < 1 || month > 12 || day < 1) return false;
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const last = month === 2 && leap ? 29 : DAYS_IN_MONTH[month - 1];
  return day <= last;
}

/**
 * The text two values are compared by. A text that begins with a calendar date (YYYY-MM-DD, not
 * followed by another digit) is that date: the database sends the same date now as "2025-12-31",
 * now as "2025-12-31T00:00:00+07:00", and reading it as an instant would move it a day in
 * some time zones. Nothing is "", numbers their decimal text, booleans "1"/"0".
 */
export function normalizeValue(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number' || typeof value === 'bigint') return String(value);
  if (typeof value === 'boolean') return value ? '1' : '0';
  if (typeof value === 'string') {
    const text = value.trim();
    const m = DATE_PREFIX.exec(text);
    if (m && isCalendarDate(Number(m[1]), Number(m[2]), Number(m[3]))) return m[0];
    return text;
  }
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

/** A row's key: its key columns' normalised values joined by "||", lower-cased and trimmed. */
export function makeKey(row: CompareRow | null | undefined, keyColumns: readonly string[]): string {
  const source = row ?? {};
  return keyColumns
    .map((c) => normalizeValue(source[c]))
    .join('||')
    .toLowerCase()
    .trim();
}

/** One key column or several as a list; nothing gives an empty list. */
export function keyList(keyColumns: string | readonly string[] | null | undefined): string[] {
  if (keyColumns === null || keyColumns === undefined) return [];
  if (typeof keyColumns === 'string') return keyColumns === '' ? [] : [keyColumns];
  return Array.isArray(keyColumns) ? keyColumns.filter((c): c is string => typeof c === 'string' && c !== '') : [];
}

/** The excluded columns: the system's plus the caller's, trimmed and lower-cased. */
export function excludedSet(extra: readonly string[] | null | undefined): Set<string> {
  const out = new Set(SYSTEM_EXCLUDE_COLUMNS);
  for (const c of Array.isArray(extra) ? extra : []) if (typeof c === 'string') out.add(c.trim().toLowerCase());
  return out;
}

/** The rows of a set, a set that is not a list being empty; entries that are not objects count as empty rows. */
export function rowsOf(set: unknown): CompareRow[] {
  if (!Array.isArray(set)) return [];
  return set.map((r) => (r !== null && typeof r === 'object' ? (r as CompareRow) : {}));
}

/** The result by row index: `added` into current, `removed` into previous, changed as pairs. */
export interface IndexedResult {
  added: number[];
  removed: number[];
  changedKeys: string[];
  changedBefore: number[];
  changedAfter: number[];
  changedCols: string[][];
}

function indexByKey(rows: readonly CompareRow[], keys: readonly string[]): Map<string, number> {
  // A later row with a known key replaces the earlier one; a Map keeps the first position.
  const map = new Map<string, number>();
  rows.forEach((row, i) => map.set(makeKey(row, keys), i));
  return map;
}

export function compareIndices(
  previous: readonly CompareRow[],
  current: readonly CompareRow[],
  keyColumns: readonly string[],
  exclude: ReadonlySet<string>,
): IndexedResult {
  const out: IndexedResult = { added: [], removed: [], changedKeys: [], changedBefore: [], changedAfter: [], changedCols: [] };
  if (previous.length === 0 && current.length === 0) return out;
  if (previous.length === 0) {
    out.added = current.map((_, i) => i);
    return out;
  }
  if (current.length === 0) {
    out.removed = previous.map((_, i) => i);
    return out;
  }
  const prevIndex = indexByKey(previous, keyColumns);
  const currIndex = indexByKey(current, keyColumns);
  // Exclusion is decided once per column name, not once per cell.
  const compared = new Map<string, boolean>();
  const isCompared = (col: string) => {
    let yes = compared.get(col);
    if (yes === undefined) {
      yes = !exclude.has(col.trim().toLowerCase());
      compared.set(col, yes);
    }
    return yes;
  };
  for (const [key, ci] of currIndex) {
    const pi = prevIndex.get(key);
    if (pi === undefined) {
      out.added.push(ci);
      continue;
    }
    const after = current[ci];
    const before = previous[pi];
    const diff: string[] = [];
    for (const col of Object.keys(after)) {
      if (isCompared(col) && normalizeValue(before[col]) !== normalizeValue(after[col])) diff.push(col);
    }
    if (diff.length > 0) {
      out.changedKeys.push(key);
      out.changedBefore.push(pi);
      out.changedAfter.push(ci);
      out.changedCols.push(diff);
    }
  }
  for (const [key, pi] of prevIndex) if (!currIndex.has(key)) out.removed.push(pi);
  return out;
}

/** Turns an index result back into the caller's rows. */
export function resolveIndices(previous: readonly CompareRow[], current: readonly CompareRow[], r: IndexedResult): CompareResult {
  return {
    added: r.added.map((i) => current[i]),
    removed: r.removed.map((i) => previous[i]),
    changed: r.changedKeys.map((key, n) => ({
      key,
      diffCols: r.changedCols[n],
      before: previous[r.changedBefore[n]],
      after: current[r.changedAfter[n]],
    })),
  };
}

/** The whole comparison in the calling thread. */
export function compareTablesSync(
  previous: unknown,
  current: unknown,
  keyColumns: string | readonly string[] | null | undefined,
  excludeColumns?: readonly string[] | null,
): CompareResult {
  const prev = rowsOf(previous);
  const curr = rowsOf(current);
  return resolveIndices(prev, curr, compareIndices(prev, curr, keyList(keyColumns), excludedSet(excludeColumns)));
}
