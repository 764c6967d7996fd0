import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { Check, ChevronLeft, ChevronRight, Copy, FileJson, Printer, Search, X } from 'lucide-react';
import { useEscapeLayer } from '@/components/escapeLayers';
import { playSuccess, playTick } from '@/lib/sounds';

/** A column as the drawer needs it; the table's normalised columns fit (hidden ones included). */
export interface RowDetailColumn {
  key: string;
  label?: string;
  type?: string;
}

export interface RowDetailDrawerProps {
  /** Shown while true and `row` is not null. */
  isOpen: boolean;
  row: Record<string, unknown> | null;
  columns: readonly RowDetailColumn[];
  onClose: () => void;
  /** The row's position among the table's shown rows, from 0. */
  rowIndex?: number;
  /** The number of shown rows. */
  totalRows?: number;
  /** Step buttons and arrow keys appear only when the table gives these. */
  onPrev?: () => void;
  onNext?: () => void;
}

const TITLE_KEYS = ['no_rekening', 'nomor_rekening', 'cif', 'nomor_cif', 'nama_nasabah', 'nama_debitur', 'nama'] as const;
const NAME_KEYS = ['nama_nasabah', 'nama_debitur', 'nama'] as const;
const ACCOUNT_KEYS = ['no_rekening', 'nomor_rekening'] as const;

function present(v: unknown): boolean {
  return v !== null && v !== undefined && v !== '';
}

function firstOf(row: Record<string, unknown>, keys: readonly string[]): string | null {
  for (const k of keys) if (present(row[k])) return String(row[k]);
  return null;
}

/** The drawer's heading: account, customer number or name, else "#<id>", else a generic title. */
export function rowDrawerTitle(row: Record<string, unknown>): { title: string; subtitle: string | null } {
  const named = firstOf(row, TITLE_KEYS);
  const title = named ?? (present(row.id) ? `#${String(row.id)}` : 'Detail Baris Data');
  const name = firstOf(row, NAME_KEYS);
  const account = firstOf(row, ACCOUNT_KEYS);
  let subtitle: string | null = null;
  if (account !== null && account === title && name !== null) subtitle = name;
  else if (account !== null && account !== title) subtitle = `Rekening: ${account}`;
  return { title, subtitle };
}

/** The value as the drawer shows it: "-" for absent or empty, objects as JSON. */
export function fieldText(v: unknown): string {
  if (!present(v)) return '-';
  return typeof v === 'object' ? JSON.stringify(v) : String(v);
}

function copyText(text: string): void {
  void navigator.clipboard?.writeText(text).catch(() => {});
}

function typingInField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable;
}

/** One row field by field at the window's right edge, with search, copying, printing and stepping. */
export function RowDetailDrawer(props: RowDetailDrawerProps) {
  if (!props.isOpen || props.row === null) return null;
  return <OpenDrawer {...props} row={props.row} />;
}

function OpenDrawer({ row, columns, onClose, rowIndex, totalRows, onPrev, onNext }: RowDetailDrawerProps & { row: Record<string, unknown> }) {
  const [search, setSearch] = useState('');
  const [copiedAll, setCopiedAll] = useState(false);
  const [copiedKey, setCopiedKey] = useState<string | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);

  useEffect(() => setSearch(''), [row]);
  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  const isFirst = rowIndex === undefined || rowIndex <= 0;
  const isLast = rowIndex === undefined || totalRows === undefined || rowIndex >= totalRows - 1;
  const canPrev = onPrev !== undefined && !isFirst;
  const canNext = onNext !== undefined && !isLast;

  // Read through refs so the key listener is added once per opening, not per row.
  const keys = useRef({ canPrev, canNext, onPrev, onNext });
  useLayoutEffect(() => {
    keys.current = { canPrev, canNext, onPrev, onNext };
  });

  useEscapeLayer((event) => {
    if (typingInField(event.target)) return;
    event.preventDefault();
    onClose();
  }, true);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
      if (event.altKey || event.ctrlKey || event.metaKey || typingInField(event.target)) return;
      event.preventDefault();
      const k = keys.current;
      if (event.key === 'ArrowLeft' && k.canPrev) k.onPrev?.();
      if (event.key === 'ArrowRight' && k.canNext) k.onNext?.();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const later = (fn: () => void, ms: number) => {
    timers.current.push(setTimeout(fn, ms));
  };

  const { title, subtitle } = rowDrawerTitle(row);
  const needle = search.trim().toLowerCase();
  const fields = useMemo(
    () =>
      columns.filter((c) => {
        if (needle === '') return true;
        const label = (c.label || c.key).toLowerCase();
        return label.includes(needle) || c.key.toLowerCase().includes(needle) || fieldText(row[c.key]).toLowerCase().includes(needle);
      }),
    [columns, row, needle],
  );

  const copyAll = () => {
    playSuccess();
    copyText(JSON.stringify(row, null, 2));
    setCopiedAll(true);
    later(() => setCopiedAll(false), 2000);
  };

  const copyField = (key: string) => {
    playSuccess();
    const v = row[key];
    copyText(v === '' ? '' : fieldText(v));
    setCopiedKey(key);
    later(() => setCopiedKey((k) => (k === key ? null : k)), 1800);
  };

  const iconButton =
    'flex h-8 w-8 items-center justify-center rounded-lg border border-slate-200 text-slate-600 transition hover:bg-slate-100 disabled:cursor-not-allowed disabled:opacity-40 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-slate-800';

  return createPortal(
    <div className="fixed inset-0 z-[1100] flex justify-end" data-testid="row-detail-drawer">
      <div
        className="absolute inset-0 bg-slate-950/40 backdrop-blur-[1px]"
        data-testid="row-detail-backdrop"
        onClick={onClose}
      />
      <aside
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className="relative flex h-full w-full max-w-[480px] flex-col border-l border-slate-200 bg-white text-slate-900 shadow-2xl dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100"
      >
        <header className="border-b border-slate-200 px-5 py-4 dark:border-slate-700">
          <div className="flex items-start gap-3">
            <div className="min-w-0 flex-1">
              <p className="text-[10px] font-bold uppercase tracking-[0.18em] text-blue-600 dark:text-blue-400">
                ROW INSPECTOR
                {rowIndex !== undefined && totalRows !== undefined && (
                  <span className="ml-2 font-mono tracking-normal text-slate-500 dark:text-slate-400">
                    {rowIndex + 1} / {totalRows}
                  </span>
                )}
              </p>
              <h2 className="mt-1 truncate text-lg font-semibold leading-tight" title={title}>
                {title}
              </h2>
              {subtitle !== null && <p className="mt-0.5 truncate text-xs text-slate-500 dark:text-slate-400">{subtitle}</p>}
            </div>
            <div className="flex shrink-0 items-center gap-1.5">
              {onPrev && (
                <button type="button" className={iconButton} title="Baris sebelumnya (←)" aria-label="Baris sebelumnya (←)" disabled={!canPrev} onClick={onPrev}>
                  <ChevronLeft size={16} />
                </button>
              )}
              {onNext && (
                <button type="button" className={iconButton} title="Baris berikutnya (→)" aria-label="Baris berikutnya (→)" disabled={!canNext} onClick={onNext}>
                  <ChevronRight size={16} />
                </button>
              )}
              <button
                type="button"
                className={iconButton}
                title="Cetak lembar rincian rekening"
                aria-label="Cetak lembar rincian rekening"
                onClick={() => {
                  playTick();
                  window.print();
                }}
              >
                <Printer size={15} />
              </button>
              <button type="button" className={iconButton} title="Salin seluruh data baris (JSON)" aria-label="Salin seluruh data baris (JSON)" onClick={copyAll}>
                {copiedAll ? <Check size={15} className="text-emerald-600" /> : <FileJson size={15} />}
              </button>
              <button
                type="button"
                className={`${iconButton} hover:border-red-200 hover:bg-red-50 hover:text-red-600 dark:hover:bg-red-500/10 dark:hover:text-red-400`}
                title="Tutup (Esc)"
                aria-label="Tutup (Esc)"
                onClick={onClose}
              >
                <X size={16} />
              </button>
            </div>
          </div>
          {copiedAll && <p className="mt-2 text-xs font-medium text-emerald-600 dark:text-emerald-400">Tersalin sebagai JSON!</p>}
          <div className="relative mt-3">
            <Search size={14} className="pointer-events-none absolute left-2.5 top-1/2 -translate-y-1/2 text-slate-400" />
            <input
              type="text"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              placeholder="Cari nama kolom atau nilai..."
              className="w-full rounded-lg border border-slate-200 bg-slate-50 py-1.5 pl-8 pr-3 text-sm outline-none focus:border-blue-400 focus:ring-2 focus:ring-blue-500/20 dark:border-slate-700 dark:bg-slate-800"
            />
          </div>
          <div className="mt-2 flex items-center justify-between text-[11px] text-slate-500 dark:text-slate-400">
            <span>
              {fields.length} kolom ditampilkan
            </span>
            <span>Pintasan: ← / → untuk navigasi</span>
          </div>
        </header>
        <div className="flex-1 overflow-y-auto px-3 py-2">
          {fields.length === 0 ? (
            <p className="px-2 py-8 text-center text-sm text-slate-500 dark:text-slate-400">Tidak ada kolom yang cocok dengan pencarian.</p>
          ) : (
            <dl className="divide-y divide-slate-100 dark:divide-slate-800">
              {fields.map((c) => {
                const text = fieldText(row[c.key]);
                return (
                  <div key={c.key} className="group flex items-start gap-3 px-2 py-2" data-field={c.key}>
                    <dt className="w-2/5 shrink-0 text-xs font-medium text-slate-500 dark:text-slate-400" title={c.key}>
                      {c.label || c.key}
                    </dt>
                    <dd className={`min-w-0 flex-1 break-words text-sm ${text === '-' ? 'text-slate-400' : ''}`}>{text}</dd>
                    <button
                      type="button"
                      title="Salin nilai"
                      aria-label="Salin nilai"
                      onClick={() => copyField(c.key)}
                      className="shrink-0 rounded p-1 text-slate-400 opacity-60 transition hover:bg-slate-100 hover:text-blue-600 group-hover:opacity-100 dark:hover:bg-slate-800"
                    >
                      {copiedKey === c.key ? (
                        <span className="flex items-center gap-1 text-[10px] font-semibold text-emerald-600 dark:text-emerald-400">
                          <Check size={12} />
                          Tersalin!
                        </span>
                      ) : (
                        <Copy size={13} />
                      )}
                    </button>
                  </div>
                );
              })}
            </dl>
          )}
        </div>
        <footer className="flex items-center justify-between gap-3 border-t border-slate-200 px-5 py-3 dark:border-slate-700">
          <span className="text-[11px] text-slate-500 dark:text-slate-400">Klik tombol salin di samping nilai untuk menyalin instan</span>
          <button
            type="button"
            onClick={onClose}
            className="rounded-lg bg-slate-800 px-4 py-1.5 text-sm font-medium text-white transition hover:bg-slate-700 dark:bg-slate-700 dark:hover:bg-slate-600"
          >
            Tutup
          </button>
        </footer>
      </aside>
    </div>,
    document.body,
  );
}
