// What the single-record, fixed-row, narrative and PDF-chapter screens share: the heading with
// its action, the failed-read notice and the first read of a form.
import { useEffect, useState, type ReactNode } from 'react';
import { readFormRows } from '../ltbprApi';
import type { FormRow } from './recordLogic';

export const primaryButton =
  'inline-flex items-center gap-1.5 rounded-lg bg-purple-600 px-3 py-2 text-xs font-semibold text-white hover:bg-purple-700 disabled:opacity-50';

export function FormHeading({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-2">
      <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">{title}</h3>
      {children && <div className="flex flex-wrap items-center gap-2">{children}</div>}
    </div>
  );
}

export const ReadFailure = ({ code }: { code: string }) => <p className="py-10 text-center text-sm text-red-600">Gagal mengambil data Form {code}</p>;

export type FirstRead = { state: 'loading' } | { state: 'failed' } | { state: 'read'; rows: FormRow[] };

/** The form's rows as the tab opens; edits live in the screen until the tab is left. */
export function useFirstRead(read: () => Promise<FormRow[] | null>, key: string): FirstRead {
  const [got, setGot] = useState<FirstRead>({ state: 'loading' });
  useEffect(() => {
    let live = true;
    setGot({ state: 'loading' });
    void read().then((rows) => {
      if (live) setGot(rows ? { state: 'read', rows } : { state: 'failed' });
    });
    return () => {
      live = false;
    };
    // `key` names what `read` reads; a new closure over the same form is the same read.
  }, [key]);
  return got;
}

export const useFormRows = (form: string, prefixTable: string) => useFirstRead(() => readFormRows(form, prefixTable), `${form}|${prefixTable}`);
