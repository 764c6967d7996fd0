// A report list screen's state: the register rows loaded once and again on demand, the filters
// applied together, and the page shown, back to the first whenever a filter changes.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { notify } from '@/lib/alertDialogs';

export const REPORT_LIST_PAGE_SIZE = 9;

export const reportPageCount = (filtered: number, size = REPORT_LIST_PAGE_SIZE) => Math.max(1, Math.ceil(filtered / size));
export const reportPageRows = <T,>(rows: readonly T[], page: number, size = REPORT_LIST_PAGE_SIZE): T[] => rows.slice((page - 1) * size, page * size);

export interface ReportListOptions<Row, Filter> {
  /** The rows, or null to keep those shown (a reply that is not a list). Throws when unreachable. */
  load: () => Promise<Row[] | null>;
  apply: (rows: readonly Row[], filter: Filter) => Row[];
  initial: Filter;
  /** The error shown when the server cannot be reached. */
  failure: { title: string; text: string };
}

export function useReportList<Row, Filter>({ load, apply, initial, failure }: ReportListOptions<Row, Filter>) {
  const [rows, setRows] = useState<Row[]>([]);
  const [loading, setLoading] = useState(true);
  const [filter, setFilter] = useState<Filter>(initial);
  const [page, setPage] = useState(1);
  const { title, text } = failure;

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const list = await load();
      if (list) setRows(list);
    } catch {
      notify('error', title, text);
    } finally {
      setLoading(false);
    }
  }, [load, title, text]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const filtered = useMemo(() => apply(rows, filter), [apply, rows, filter]);
  const pages = reportPageCount(filtered.length);
  const current = Math.min(page, pages);
  const change = (patch: Partial<Filter>) => {
    setFilter((f) => ({ ...f, ...patch }));
    setPage(1);
  };
  return { rows, loading, filter, change, filtered, pages, current, setPage, shown: reportPageRows(filtered, current), reload };
}
