// One form's rows as a table: locked totals, in-place number fields moved through with Enter and
// the arrow keys, the row actions, and the live balance line of the balance sheet.
import { useRef, useState, type KeyboardEvent } from 'react';
import { Pencil, Trash2 } from 'lucide-react';
import {
  BALANCE_HEADING,
  balanceText,
  formatCellDisplay,
  formatGrouped,
  getRowKey,
  isAutoCalculatedCell,
  isAutoSummaryRow,
  isPercentCell,
  isProjection50MRestricted,
  INTEGER_COLS,
  NUMERIC_COLS,
  RESTRICTED_TEXT,
  renderGridCell,
  type Balance0310,
  type DraftEdits,
  type GridRow,
  type LiveTotals,
  type RbbFormMeta,
} from './rbbForms';
import { getColOptionsForForm, formatRefLabel, type LongRefLists } from './rbbRefs';

export interface RbbGridProps {
  form: RbbFormMeta;
  rows: readonly GridRow[];
  columns: { column: string; label: string }[];
  drafts: DraftEdits;
  modalInti: number;
  inline: boolean;
  fixedSandi: boolean;
  totals: LiveTotals | null;
  balance: Balance0310[];
  longRefs: LongRefLists | null;
  onCell: (rowKey: string, column: string, value: string) => void;
  onEditRow: (row: GridRow, rowKey: string) => void;
  onDeleteRow: (row: GridRow) => void;
}

const CELL = 'border-b border-slate-200 px-2 py-1 align-top dark:border-slate-700';

export function RbbGrid(p: RbbGridProps) {
  const { form, rows, columns, drafts, modalInti } = p;
  const [focus, setFocus] = useState<{ key: string; column: string } | null>(null);
  const tableRef = useRef<HTMLTableElement>(null);

  const move = (e: KeyboardEvent<HTMLInputElement>, index: number, column: string) => {
    if (e.key === 'Escape') {
      e.currentTarget.blur();
      return;
    }
    const step = e.key === 'Enter' || e.key === 'ArrowDown' ? 1 : e.key === 'ArrowUp' ? -1 : 0;
    if (step === 0) return;
    e.preventDefault();
    for (let i = index + step; i >= 0 && i < rows.length; i += step) {
      const next = tableRef.current?.querySelector<HTMLInputElement>(`input[data-cell="${i}:${column}"]`);
      if (next) {
        next.focus();
        return;
      }
    }
  };

  const staticText = (row: GridRow, column: string) => {
    if (isProjection50MRestricted(form.code, column, modalInti)) return RESTRICTED_TEXT;
    const options = getColOptionsForForm(form.code, column, p.longRefs);
    const value = drafts[getRowKey(row, rows.indexOf(row))]?.[column] ?? row[column];
    if (options) return formatRefLabel(options, value);
    if (NUMERIC_COLS.has(column)) {
      const live = isAutoCalculatedCell(form.code, column, row) ? p.totals?.[String(row.sandi ?? '').trim()]?.[column] : undefined;
      return formatCellDisplay(live ?? value, isPercentCell(form.code, column, row), INTEGER_COLS.has(column));
    }
    return value == null || String(value).trim() === '' ? '-' : String(value);
  };

  return (
    <div className="flex flex-col gap-2">
      {form.code === '0310' && p.balance.length > 0 && (
        <div className="flex flex-wrap items-center gap-2 rounded-lg bg-slate-50 px-3 py-2 text-xs dark:bg-slate-800" data-testid="rbb-balance-line">
          <span className="font-semibold">{BALANCE_HEADING}</span>
          {p.balance.map((b) => (
            <span
              key={b.column}
              data-testid={`rbb-balance-${b.column}`}
              title={`Aset: Rp ${formatGrouped(b.totalAset)} | Pasiva: Rp ${formatGrouped(b.totalPasiva)}`}
              className={`rounded px-1.5 py-0.5 ${b.balanced ? 'bg-emerald-100 text-emerald-800' : 'bg-rose-100 text-rose-800'}`}
            >
              {b.label}: {balanceText(b)}
            </span>
          ))}
        </div>
      )}
      <div className="overflow-auto rounded-lg border border-slate-200 dark:border-slate-700">
        <table ref={tableRef} className="min-w-full text-xs" data-testid="rbb-grid">
          <thead className="sticky top-0 bg-slate-100 dark:bg-slate-800">
            <tr>
              <th className={CELL}>No</th>
              {columns.map((c) => (
                <th key={c.column} className={`${CELL} text-left`}>
                  {c.label}
                </th>
              ))}
              <th className={CELL}>Aksi</th>
            </tr>
          </thead>
          <tbody>
            {rows.length === 0 && (
              <tr>
                <td colSpan={columns.length + 2} className="px-3 py-6 text-center text-slate-500">
                  Tidak ada data untuk formulir ini. Klik "Import Excel" atau {p.fixedSandi ? '"Tarik Realisasi Lapbul"' : '"Tambah Baris"'}.
                </td>
              </tr>
            )}
            {rows.map((row, index) => {
              const rowKey = getRowKey(row, index);
              const dirty = Boolean(drafts[rowKey] && Object.keys(drafts[rowKey]).length > 0);
              const bold = isAutoSummaryRow(form.code, row);
              return (
                <tr key={rowKey} data-testid="rbb-grid-row" data-sandi={String(row.sandi ?? '')} className={`${dirty ? 'bg-amber-50 dark:bg-amber-900/20' : ''} ${bold ? 'font-bold' : ''}`}>
                  <td className={CELL}>{index + 1}</td>
                  {columns.map(({ column }) => {
                    if (!p.inline) return <td key={column} className={CELL} data-col={column}>{staticText(row, column)}</td>;
                    const options = getColOptionsForForm(form.code, column, p.longRefs);
                    const focused = focus?.key === rowKey && focus.column === column;
                    const cell = renderGridCell({ formCode: form.code, column, row, rowKey, modalInti, drafts, options, totals: p.totals, focused });
                    return (
                      <td key={column} className={CELL} data-col={column}>
                        {cell.kind === 'text' && <span>{cell.text}</span>}
                        {cell.kind === 'locked' && (
                          <span title={cell.hint} className="inline-flex items-center gap-1">
                            {cell.text}
                            <span className="rounded bg-slate-200 px-1 text-[9px] font-bold text-slate-600 dark:bg-slate-700 dark:text-slate-200">{cell.badge}</span>
                          </span>
                        )}
                        {cell.kind === 'select' && (
                          <select
                            aria-label={column}
                            value={cell.selected}
                            onChange={(e) => p.onCell(rowKey, column, e.target.value)}
                            className="w-full rounded border border-slate-300 bg-white px-1 py-0.5 dark:border-slate-600 dark:bg-slate-900"
                          >
                            <option value="">-</option>
                            {cell.options.map((o) => (
                              <option key={o.value} value={o.value}>
                                {o.label}
                              </option>
                            ))}
                          </select>
                        )}
                        {cell.kind === 'input' && (
                          <input
                            aria-label={column}
                            value={cell.value}
                            placeholder={cell.placeholder}
                            onChange={(e) => p.onCell(rowKey, column, e.target.value)}
                            className="w-full rounded border border-slate-300 bg-white px-1 py-0.5 dark:border-slate-600 dark:bg-slate-900"
                          />
                        )}
                        {cell.kind === 'number' && (
                          <input
                            data-cell={`${index}:${column}`}
                            aria-label={`${String(row.sandi ?? index + 1)} ${column}`}
                            inputMode="decimal"
                            value={cell.value}
                            placeholder={cell.placeholder}
                            onFocus={(e) => {
                              setFocus({ key: rowKey, column });
                              const el = e.currentTarget;
                              requestAnimationFrame(() => el.select());
                            }}
                            onBlur={() => setFocus((f) => (f?.key === rowKey && f.column === column ? null : f))}
                            onKeyDown={(e) => move(e, index, column)}
                            onChange={(e) => p.onCell(rowKey, column, e.target.value)}
                            className="w-32 rounded border border-slate-300 bg-white px-1 py-0.5 text-right dark:border-slate-600 dark:bg-slate-900"
                          />
                        )}
                      </td>
                    );
                  })}
                  <td className={`${CELL} whitespace-nowrap`}>
                    <button type="button" title="Edit Detail Baris" aria-label="Edit Detail Baris" onClick={() => p.onEditRow(row, rowKey)} className="rounded p-1 hover:bg-slate-100 dark:hover:bg-slate-800">
                      <Pencil size={13} />
                    </button>
                    {!p.fixedSandi && (
                      <button type="button" title="Hapus Baris" aria-label="Hapus Baris" onClick={() => p.onDeleteRow(row)} className="rounded p-1 text-rose-600 hover:bg-rose-50">
                        <Trash2 size={13} />
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </div>
  );
}
