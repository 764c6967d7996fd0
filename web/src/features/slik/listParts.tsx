// The search box, the pager and the row buttons of the SLIK screens' plain lists.
import type { ReactNode } from 'react';
import { Pencil, Search, Trash2 } from 'lucide-react';

export const listBtn =
  'inline-flex items-center gap-1 rounded-md border border-slate-300 bg-white px-2 py-1 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200';

export function searchBox(placeholder: string, value: string, onChange: (v: string) => void) {
  return (
    <div className="relative">
      <Search size={12} className="absolute left-2 top-2 text-slate-400" />
      <input
        className="w-72 rounded-md border border-slate-300 bg-white py-1 pl-6 pr-2 text-xs dark:border-slate-700 dark:bg-slate-800"
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </div>
  );
}

export { Pager } from '@/components/Pager';

export function RowActions({ onEdit, onDelete }: { onEdit: () => void; onDelete: () => void }) {
  return (
    <span className="flex gap-1">
      <button type="button" className={listBtn} onClick={onEdit}>
        <Pencil size={11} /> Edit
      </button>
      <button type="button" className={listBtn} onClick={onDelete}>
        <Trash2 size={11} /> Hapus
      </button>
    </span>
  );
}

export interface PlainTableProps {
  headers: readonly string[];
  /** Headers whose column is right-aligned. */
  right?: readonly string[];
  /** Shown in place of the rows: while the first load runs, or when no row matches. */
  placeholder: ReactNode | null;
  children: ReactNode;
}

export function PlainTable({ headers, right = [], placeholder, children }: PlainTableProps) {
  return (
    <div className="overflow-x-auto rounded-xl border border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900">
      <table className="w-full text-xs">
        <thead>
          <tr className="border-b border-slate-200 bg-slate-50 text-left text-slate-500 dark:border-slate-700 dark:bg-slate-800">
            {headers.map((h) => (
              <th key={h} className={`px-3 py-2 ${right.includes(h) ? 'text-right' : ''}`}>
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {placeholder !== null ? (
            <tr>
              <td colSpan={headers.length} className="py-6 text-center text-slate-500">
                {placeholder}
              </td>
            </tr>
          ) : (
            children
          )}
        </tbody>
      </table>
    </div>
  );
}
