// The server's column classifier as the page's tables read it: what a column holds (an amount,
// a count, a rate, a code, a date, a text), decided once on the server for the workbooks and the
// page alike. A table's TOTAL adds only amounts and counts.
import { useEffect, useState } from 'react';
import { apiFetch } from './api';

export type ColumnKind = 'date' | 'currency' | 'decimal' | 'integer' | 'code' | 'text';
export type ColumnKinds = Readonly<Record<string, ColumnKind>>;

/** The kinds a total adds up: amounts and counts; a rate, a code or a date has no sum. */
export const SUMMED_KINDS: ReadonlySet<string> = new Set<ColumnKind>(['currency', 'integer']);

const known = new Map<string, Promise<ColumnKinds | null>>();

/**
 * The classes of `columns` of `table` (a registry table, prefixed or not; "" when the screen
 * knows none and the names alone decide). One request per table and column list for the
 * page's life; null when the server could not be asked (asked again next time).
 */
export function columnKinds(table: string, columns: readonly string[]): Promise<ColumnKinds | null> {
  const names = columns.filter((c) => c !== '' && !c.includes(','));
  const key = `${table}\n${names.join(',')}`;
  let pending = known.get(key);
  if (!pending) {
    const q = new URLSearchParams({ table, columns: names.join(',') });
    pending = apiFetch<ColumnKinds>(`/column-kinds?${q}`)
      .then((r) => (r.responseData && typeof r.responseData === 'object' ? r.responseData : null))
      .catch(() => null);
    known.set(key, pending);
    void pending.then((k) => {
      if (k === null) known.delete(key);
    });
  }
  return pending;
}

/** The classes of the shown columns; null until the server has answered (or when it cannot). */
export function useColumnKinds(table: string, columns: readonly string[]): ColumnKinds | null {
  const key = `${table}\n${columns.join(',')}`;
  const [state, setState] = useState<{ key: string; kinds: ColumnKinds | null }>({ key: '', kinds: null });
  useEffect(() => {
    if (columns.length === 0) return;
    let alive = true;
    void columnKinds(table, columns).then((kinds) => {
      if (alive) setState({ key, kinds });
    });
    return () => {
      alive = false;
    };
    // The key names the table and the columns.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return state.key === key ? state.kinds : null;
}

/** The page's cache forgotten (tests, a new server). */
export function forgetColumnKinds(): void {
  known.clear();
}
