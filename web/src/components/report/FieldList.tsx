import { Eraser, Trash2 } from 'lucide-react';

/** A column the batch update may name: `value` is the column, `label` the name shown. */
export interface ColumnOption {
  value: string;
  label?: string;
}

/** "update": the SET list; "condition": the WHERE list. */
export type FieldListKind = 'update' | 'condition';

export interface FieldListProps {
  type: FieldListKind;
  /** The columns in the list, in the order they were added. */
  fields: readonly string[];
  values: Readonly<Record<string, string>>;
  /** For the labels; a column without an option shows its name. */
  allColumns: readonly ColumnOption[];
  onChange: (type: FieldListKind, column: string, value: string) => void;
  onRemove: (type: FieldListKind, column: string) => void;
}

/** The rows of one list of the batch update: label, value box, and for SET rows an "empty" button. */
export function FieldList({ type, fields, values, allColumns, onChange, onRemove }: FieldListProps) {
  if (fields.length === 0) return null;
  const labelOf = (column: string) => allColumns.find((o) => o.value === column)?.label || column;
  const accent =
    type === 'update'
      ? 'focus:border-blue-500 focus:ring-blue-500/30'
      : 'focus:border-amber-500 focus:ring-amber-500/30';
  return (
    <ul className="mt-3 space-y-2" data-list={type}>
      {fields.map((column) => (
        <li
          key={column}
          className="flex items-center gap-2 rounded-lg border border-slate-200 bg-white px-2.5 py-2 dark:border-slate-700 dark:bg-slate-800/60"
        >
          <span className="w-40 shrink-0 truncate text-xs font-semibold text-slate-700 dark:text-slate-200" title={column}>
            {labelOf(column)}
          </span>
          <input
            type="text"
            value={values[column] ?? ''}
            placeholder="Nilai..."
            aria-label={labelOf(column)}
            onChange={(e) => onChange(type, column, e.target.value)}
            className={`min-w-0 flex-1 rounded-md border border-slate-300 bg-white px-2 py-1.5 text-xs text-slate-800 outline-none focus:ring-2 dark:border-slate-600 dark:bg-slate-900 dark:text-slate-100 ${accent}`}
          />
          {type === 'update' && (
            <button
              type="button"
              title="Set kosongkan nilai (empty string)"
              onClick={() => onChange(type, column, '')}
              className="flex shrink-0 items-center gap-1 rounded-md border border-slate-200 px-2 py-1.5 text-[11px] font-medium text-slate-600 hover:bg-slate-100 dark:border-slate-600 dark:text-slate-300 dark:hover:bg-slate-700"
            >
              <Eraser size={12} />
              Kosongkan
            </button>
          )}
          <button
            type="button"
            title="Hapus kolom ini"
            aria-label="Hapus kolom ini"
            onClick={() => onRemove(type, column)}
            className="shrink-0 rounded-md p-1.5 text-slate-400 hover:bg-red-50 hover:text-red-600 dark:hover:bg-red-500/10 dark:hover:text-red-400"
          >
            <Trash2 size={14} />
          </button>
        </li>
      ))}
    </ul>
  );
}
