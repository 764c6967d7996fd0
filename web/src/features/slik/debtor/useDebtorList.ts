// What the two debtor lists hold: the rows (kept when a load fails), the search, the page, the
// picker and the open editor.
import { useCallback, useEffect, useRef, useState } from 'react';
import { ask } from '../slikUi';
import { deleteRow, loadRows, type Kind } from './debtorApi';
import type { Customer } from './nasabahCache';

export type DebtorRow = Record<string, unknown>;

export function useDebtorList(kind: Kind, onFailedLoad?: () => void) {
  const [rows, setRows] = useState<DebtorRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [picking, setPicking] = useState(false);
  const [editor, setEditor] = useState<null | { row: DebtorRow | null; customer: Customer | null }>(null);

  const failed = useRef(onFailedLoad);
  failed.current = onFailedLoad;
  const reload = useCallback(async () => {
    setLoading(true);
    const list = await loadRows<DebtorRow>(kind);
    if (list) setRows(list);
    else failed.current?.();
    setLoading(false);
  }, [kind]);
  useEffect(() => {
    void reload();
  }, [reload]);

  /** The page shown of `matching`, `size` rows a page. */
  const paged = (matching: DebtorRow[], size: number) => {
    const pages = Math.max(1, Math.ceil(matching.length / size));
    const current = Math.min(page, pages);
    return { pages, current, shown: matching.slice((current - 1) * size, current * size) };
  };
  /** Asks `question`, deletes the row of `key` and reads the list again. */
  const remove = async (question: string, key: DebtorRow) => {
    if (!(await ask({ title: 'Konfirmasi Hapus', text: question, confirm: 'Ya, Hapus', icon: 'warning' }))) return;
    await deleteRow(kind, key);
    await reload();
  };
  const onSearch = (v: string) => {
    setSearch(v);
    setPage(1);
  };
  return { rows, loading, reload, search, onSearch, setPage, paged, remove, picking, setPicking, editor, setEditor };
}
