// What a working-table screen shows of its latest read: the rows, the server's columns when it
// sends some, the count of all rows, and whether the read is running or failed.
import { useCallback, useRef, useState } from 'react';
import type { ColumnInput, Row } from '@/components/datatable';

export interface FormTable {
  rows: Row[];
  setRows: (rows: Row[]) => void;
  columns: ColumnInput[];
  total: number;
  loading: boolean;
  failure: string;
  setFailure: (text: string) => void;
  /** Shows what `reading` answers (a bare row list or `{ rows | data, total, columns }`); a failed read puts its words in place of the table. */
  show: (reading: Promise<unknown>) => Promise<void>;
}

/** `setData` hears every row list a read shows. */
export function useFormTable(initialColumns: readonly ColumnInput[], rowsOf: (body: unknown) => Row[], setData?: (rows: Row[]) => void): FormTable {
  const [rows, setRows] = useState<Row[]>([]);
  const [columns, setColumns] = useState<ColumnInput[]>(() => [...initialColumns]);
  const [total, setTotal] = useState(0);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState('');
  const heard = useRef({ rowsOf, setData });
  heard.current = { rowsOf, setData };

  const show = useCallback(async (reading: Promise<unknown>) => {
    setLoading(true);
    try {
      const body = await reading;
      const list = heard.current.rowsOf(body);
      const b = body as { columns?: unknown; total?: unknown };
      if (!Array.isArray(body) && Array.isArray(b.columns) && b.columns.length > 0) setColumns(b.columns as ColumnInput[]);
      setRows(list);
      setTotal(Array.isArray(body) ? list.length : Number(b.total ?? list.length));
      heard.current.setData?.(list);
    } catch {
      setFailure('Gagal mengambil data');
    } finally {
      setLoading(false);
    }
  }, []);

  return { rows, setRows, columns, total, loading, failure, setFailure, show };
}
