import { type KeyboardEvent, useDeferredValue, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useVirtualizer } from '@tanstack/react-virtual';
import { ArrowDown01, ArrowDown10, ArrowDownAZ, ArrowUpZA, Funnel, LoaderCircle, Search, X } from 'lucide-react';
import { useEscapeLayer } from '../escapeLayers';

/** Conditions of numeric columns. */
export type NumericFilterOperator = 'equals' | 'gt' | 'gte' | 'lt' | 'lte' | 'neq' | 'between';
/** Conditions of the other columns. */
export type TextFilterOperator =
  | 'contains'
  | 'equals'
  | 'not_contains'
  | 'starts_with'
  | 'ends_with'
  | 'empty'
  | 'not_empty';
export type ColumnFilterOperator = NumericFilterOperator | TextFilterOperator;

/**
 * What the popover hands the table for one column: the table evaluates it locally and encodes it
 * into the server's filter language. `selectedValues` is present only when fewer than all values
 * are ticked; the empty text stands for blanks.
 */
export interface ColumnFilterSetting {
  operator?: ColumnFilterOperator;
  value?: string;
  valueTo?: string;
  selectedValues?: string[];
}

/** One group of equal values, as the distinct-value route sends it and the row model counts it. */
export interface DistinctValueEntry {
  value: string;
  label: string;
  count: number;
}

export type ColumnSortDirection = 'asc' | 'desc';

/** The header button's rectangle; a DOMRect fits. */
export interface FilterAnchorRect {
  top: number;
  left: number;
  bottom: number;
  right?: number;
  width?: number;
  height?: number;
}

export interface ExcelColumnFilterProps {
  columnKey: string;
  columnLabel: string;
  isNumeric: boolean;
  /** The local distinct list (all given rows), used until a server list arrives. */
  uniqueValues: DistinctValueEntry[];
  currentFilter?: ColumnFilterSetting | null;
  currentSort?: ColumnSortDirection | null;
  anchorRect?: FilterAnchorRect | null;
  /** Called once per apply or reset (null removes the column's settings), then `onClose`. */
  onApplyFilter: (setting: ColumnFilterSetting | null) => void;
  /** Absent, the popover offers no sorting (a paged table whose server keeps its own order). */
  onSort?: (direction: ColumnSortDirection) => void;
  onClose: () => void;
  /** The column's values from the server; a failure or an empty answer keeps the local list. */
  fetchDistinctValues?: (columnKey: string) => Promise<DistinctValueEntry[]>;
  /**
   * Server mode: a checklist whose values would not fit into the request line is refused with
   * TOO_MANY_SERVER_VALUES instead of applied (client mode keeps such a list local).
   */
  serverSide?: boolean;
  /**
   * Optional finer check by the table, which knows the other columns' filters too: a text
   * returned refuses the apply and is shown in the popover. When given, it replaces the
   * popover's own check of `serverSide`.
   */
  refuseApply?: (setting: ColumnFilterSetting | null) => string | null | undefined;
}

export const TOO_MANY_SERVER_VALUES =
  'Terlalu banyak nilai dipilih untuk disaring di server. Gunakan Syarat / Kondisi atau pilih lebih sedikit nilai.';

/** Encoded characters a column's ticked list may take in server mode (request lines end at 8 KiB). */
export const SERVER_LIST_BUDGET = 6000;

export const POPOVER_WIDTH = 280;
const POPOVER_MAX_HEIGHT = 440;
const EDGE = 12;
const GAP = 4;
const ENTRY_HEIGHT = 28;

export interface PopoverPlacement {
  top: number;
  left: number;
  maxHeight: number;
}

/**
 * Where the popover stands for a button rectangle in a window of the given size: below the
 * button at its left edge, kept 12 pixels inside the window, flipped above the button when it
 * would pass the bottom and fits there.
 */
export function placeFilterPopover(
  rect: FilterAnchorRect | null | undefined,
  view: { width: number; height: number },
): PopoverPlacement {
  const maxHeight = Math.min(POPOVER_MAX_HEIGHT, Math.floor(view.height * 0.88));
  if (!rect) return { top: 100, left: 100, maxHeight };
  let left = rect.left;
  if (left + POPOVER_WIDTH > view.width - EDGE) left = view.width - EDGE - POPOVER_WIDTH;
  if (left < EDGE) left = EDGE;
  let top = rect.bottom + GAP;
  if (top + maxHeight > view.height - EDGE) {
    const above = rect.top - GAP - maxHeight;
    top = above >= EDGE ? above : Math.max(EDGE, view.height - EDGE - maxHeight);
  }
  return { top, left, maxHeight };
}

/**
 * The server groups NULL and the empty text apart, so blanks may come twice; the checklist shows
 * one "(Blanks)", last, as the local list does.
 */
export function mergeDistinctEntries(entries: DistinctValueEntry[]): DistinctValueEntry[] {
  const byValue = new Map<string, DistinctValueEntry>();
  for (const e of entries) {
    const value = e.value ?? '';
    const seen = byValue.get(value);
    if (seen) seen.count += Number(e.count) || 0;
    else byValue.set(value, { value, label: value === '' ? '(Blanks)' : (e.label ?? value), count: Number(e.count) || 0 });
  }
  const blank = byValue.get('');
  if (!blank) return [...byValue.values()];
  byValue.delete('');
  return [...byValue.values(), blank];
}

/**
 * The record an apply yields, or null when nothing restricts: no condition with every value in
 * use ticked. `selectedValues` is only sent when fewer than all are ticked.
 */
export function buildFilterSetting(input: {
  operator: ColumnFilterOperator | '';
  value: string;
  valueTo: string;
  ticked: ReadonlySet<string>;
  values: readonly string[];
}): ColumnFilterSetting | null {
  const inList = new Set(input.values);
  // "All" means the ticked set is the list: a value ticked through "+ Filter persis" that the
  // list lacks still narrows the column.
  const allTicked =
    input.values.every((v) => input.ticked.has(v)) && [...input.ticked].every((v) => inList.has(v));
  if (!input.operator && allTicked) return null;
  const setting: ColumnFilterSetting = {};
  if (input.operator) {
    setting.operator = input.operator;
    if (input.operator !== 'empty' && input.operator !== 'not_empty') setting.value = input.value;
    if (input.operator === 'between') setting.valueTo = input.valueTo;
  }
  if (!allTicked) setting.selectedValues = [...input.ticked];
  return setting;
}

/** Whether a ticked list is too long for a server request line. */
export function exceedsServerBudget(columnKey: string, selected: readonly string[] | undefined): boolean {
  if (!selected || selected.length === 0) return false;
  let size = encodeURIComponent(columnKey).length + 1;
  for (const v of selected) {
    size += encodeURIComponent(v === '' ? '[empty]' : v).length + 3; // "," encodes to three
    if (size > SERVER_LIST_BUDGET) return true;
  }
  return false;
}

const NUMERIC_OPERATORS: [NumericFilterOperator, string][] = [
  ['equals', 'Sama dengan (=)'],
  ['gt', 'Lebih besar dari (>)'],
  ['gte', 'Lebih besar atau sama (>=)'],
  ['lt', 'Lebih kecil dari (<)'],
  ['lte', 'Lebih kecil atau sama (<=)'],
  ['neq', 'Tidak sama dengan (<>)'],
  ['between', 'Antara (Min - Max)'],
];

const TEXT_OPERATORS: [TextFilterOperator, string][] = [
  ['contains', 'Mengandung (Like / Contains)'],
  ['equals', 'Sama dengan (=)'],
  ['not_contains', 'Tidak mengandung'],
  ['starts_with', 'Diawali dengan'],
  ['ends_with', 'Diakhiri dengan'],
  ['empty', 'Kosong (Blanks)'],
  ['not_empty', 'Tidak kosong'],
];

/**
 * The Excel-like filter of one column. Each opening (and each column) starts again from the
 * column's stored settings, so the body is keyed by the column.
 */
export function ExcelColumnFilter(props: ExcelColumnFilterProps) {
  return <FilterPopover key={props.columnKey} {...props} />;
}

function FilterPopover({
  columnKey,
  columnLabel,
  isNumeric,
  uniqueValues,
  currentFilter,
  currentSort,
  anchorRect,
  onApplyFilter,
  onSort,
  onClose,
  fetchDistinctValues,
  serverSide = false,
  refuseApply,
}: ExcelColumnFilterProps) {
  const [operator, setOperator] = useState<ColumnFilterOperator | ''>(currentFilter?.operator ?? '');
  const [value, setValue] = useState(currentFilter?.value ?? '');
  const [valueTo, setValueTo] = useState(currentFilter?.valueTo ?? '');
  const [serverList, setServerList] = useState<DistinctValueEntry[] | null>(null);
  const [loading, setLoading] = useState(Boolean(fetchDistinctValues));
  const [search, setSearch] = useState('');
  const [refusal, setRefusal] = useState<string | null>(null);
  const deferredSearch = useDeferredValue(search);

  // Up to 200,000 values: the ticked set is changed in place and a version number re-renders,
  // so one tick does not copy the whole set.
  const ticked = useRef<Set<string> | null>(null);
  if (ticked.current === null) {
    const chosen = currentFilter?.selectedValues;
    ticked.current = new Set(chosen && chosen.length > 0 ? chosen : uniqueValues.map((e) => e.value));
  }
  const [version, bump] = useReducer((n: number) => n + 1, 0);

  const list = serverList ?? uniqueValues;

  const fetchRef = useRef(fetchDistinctValues);
  useLayoutEffect(() => {
    fetchRef.current = fetchDistinctValues;
  });
  const hadSelection = Boolean(currentFilter?.selectedValues && currentFilter.selectedValues.length > 0);
  useEffect(() => {
    const fetcher = fetchRef.current;
    if (!fetcher) return;
    let live = true;
    setLoading(true);
    fetcher(columnKey)
      .then((entries) => {
        if (!live || !Array.isArray(entries) || entries.length === 0) return;
        const merged = mergeDistinctEntries(entries);
        if (!hadSelection) ticked.current = new Set(merged.map((e) => e.value));
        setServerList(merged);
        bump();
      })
      .catch((err: unknown) => {
        if (live) console.error('Gagal mengambil distinct values:', err);
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
    // The fetcher may be a new function on every render of the table; the column decides.
  }, [columnKey, hadSelection]);

  const needle = deferredSearch.trim().toLowerCase();
  const haystacks = useMemo(() => list.map((e) => `${e.label}\u0000${e.value}`.toLowerCase()), [list]);
  const listed = useMemo(
    () => (needle ? list.filter((_, i) => haystacks[i].includes(needle)) : list),
    [list, haystacks, needle],
  );

  const set = ticked.current;
  const { tickedInList, listedAllTicked } = useMemo(() => {
    let inList = 0;
    for (const e of list) if (set.has(e.value)) inList++;
    let all = listed.length > 0;
    for (const e of listed) {
      if (!set.has(e.value)) {
        all = false;
        break;
      }
    }
    return { tickedInList: inList, listedAllTicked: all };
  }, [list, listed, set, version]); // version stands for changes of the ticked set
  // With nothing ticked the table would keep no row locally but send no list to the server.
  const nothingTicked = list.length > 0 && set.size === 0;
  const narrowed = tickedInList < list.length || set.size > tickedInList;

  const toggle = (v: string) => {
    if (set.has(v)) set.delete(v);
    else set.add(v);
    setRefusal(null);
    bump();
  };
  const only = (v: string) => {
    set.clear();
    set.add(v);
    setRefusal(null);
    bump();
  };
  const toggleListed = () => {
    if (listedAllTicked) for (const e of listed) set.delete(e.value);
    else for (const e of listed) set.add(e.value);
    setRefusal(null);
    bump();
  };
  const filterExact = () => {
    const text = search.trim();
    if (!text) return;
    if (serverList) setServerList([{ value: text, label: text, count: 1 }, ...serverList]);
    only(text);
  };

  const apply = () => {
    const setting = buildFilterSetting({ operator, value, valueTo, ticked: set, values: list.map((e) => e.value) });
    // The table's own check sees every column's filters and, when given, has the last word.
    const refused = refuseApply
      ? refuseApply(setting)
      : serverSide && exceedsServerBudget(columnKey, setting?.selectedValues)
        ? TOO_MANY_SERVER_VALUES
        : null;
    if (refused) {
      setRefusal(refused);
      return;
    }
    onApplyFilter(setting);
    onClose();
  };
  const applyOnEnter = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      apply();
    }
  };
  const reset = () => {
    setOperator('');
    setValue('');
    setValueTo('');
    ticked.current = new Set(list.map((e) => e.value));
    bump();
    onApplyFilter(null);
    onClose();
  };
  const sort = (direction: ColumnSortDirection) => {
    onSort?.(direction);
    onClose();
  };

  useEscapeLayer(() => onClose(), true);

  // A press outside closes the popover, except on the header button it hangs from: that button
  // toggles the popover itself, and closing here first would make its click reopen it.
  const box = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  const anchorRef = useRef(anchorRect);
  useLayoutEffect(() => {
    closeRef.current = onClose;
    anchorRef.current = anchorRect;
  });
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (box.current?.contains(e.target as Node)) return;
      const r = anchorRef.current;
      if (r && r.right !== undefined && e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top && e.clientY <= r.bottom) {
        return;
      }
      closeRef.current();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, []);

  const [view, setView] = useState(() => ({ width: window.innerWidth, height: window.innerHeight }));
  useEffect(() => {
    const onResize = () => setView({ width: window.innerWidth, height: window.innerHeight });
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  const place = placeFilterPopover(anchorRect, view);

  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: listed.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ENTRY_HEIGHT,
    overscan: 8,
  });

  // A new search starts at the top of its matches.
  useEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 0;
  }, [needle]);

  const operators = isNumeric ? NUMERIC_OPERATORS : TEXT_OPERATORS;
  const needsValue = operator !== '' && operator !== 'empty' && operator !== 'not_empty';
  const ascLabel = isNumeric ? 'Terkecil ke Terbesar' : 'A ke Z (Menaik)';
  const descLabel = isNumeric ? 'Terbesar ke Terkecil' : 'Z ke A (Menurun)';
  const inputClass =
    'w-full min-w-0 rounded-md border border-slate-300 bg-white px-2 py-1 text-xs text-slate-800 outline-none focus:border-blue-500 focus:ring-1 focus:ring-blue-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100';
  const sortClass = (active: boolean) =>
    `flex w-full items-center gap-2 rounded-md px-2 py-1 text-left text-xs transition ${
      active
        ? 'bg-blue-50 font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300'
        : 'text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800'
    }`;

  return createPortal(
    <div
      ref={box}
      role="dialog"
      aria-label={`Filter: ${columnLabel}`}
      data-filter-column={columnKey}
      style={{ position: 'fixed', top: place.top, left: place.left, width: POPOVER_WIDTH, maxHeight: place.maxHeight }}
      className="z-[1100] flex flex-col overflow-hidden rounded-xl border border-slate-200 bg-white text-slate-800 shadow-2xl dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100"
    >
      <header className="flex items-center gap-2 border-b border-slate-200 px-3 py-2 dark:border-slate-700">
        <Funnel size={14} className="shrink-0 text-blue-600 dark:text-blue-400" />
        <h3 className="min-w-0 flex-1 truncate text-xs font-semibold" title={columnLabel}>
          Filter: {columnLabel}
        </h3>
        <button
          type="button"
          aria-label="Tutup"
          title="Tutup"
          onClick={onClose}
          className="rounded p-0.5 text-slate-400 hover:bg-slate-100 hover:text-slate-700 dark:hover:bg-slate-800 dark:hover:text-slate-200"
        >
          <X size={14} />
        </button>
      </header>

      <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-hidden px-3 py-2">
        {onSort && (
          <div className="flex flex-col gap-0.5">
          <button type="button" aria-pressed={currentSort === 'asc'} className={sortClass(currentSort === 'asc')} onClick={() => sort('asc')}>
            {isNumeric ? <ArrowDown01 size={14} /> : <ArrowDownAZ size={14} />}
            Urutkan {ascLabel}
          </button>
          <button type="button" aria-pressed={currentSort === 'desc'} className={sortClass(currentSort === 'desc')} onClick={() => sort('desc')}>
            {isNumeric ? <ArrowDown10 size={14} /> : <ArrowUpZA size={14} />}
            Urutkan {descLabel}
          </button>
          </div>
        )}

        <div className="flex flex-col gap-1 border-t border-slate-100 pt-2 dark:border-slate-800">
          <label className="text-[11px] font-semibold text-slate-500 dark:text-slate-400" htmlFor={`ecf-op-${columnKey}`}>
            Syarat / Kondisi
          </label>
          <select
            id={`ecf-op-${columnKey}`}
            value={operator}
            onChange={(e) => {
              setOperator(e.target.value as ColumnFilterOperator | '');
              setRefusal(null);
            }}
            className={inputClass}
          >
            <option value="">(Semua / Tanpa Syarat)</option>
            {operators.map(([op, label]) => (
              <option key={op} value={op}>
                {label}
              </option>
            ))}
          </select>
          {needsValue && (
            <div className="flex items-center gap-1">
              <input
                type={isNumeric ? 'number' : 'text'}
                aria-label={operator === 'between' ? 'Min' : 'Nilai acuan'}
                placeholder={operator === 'between' ? 'Min...' : 'Nilai acuan...'}
                value={value}
                onChange={(e) => setValue(e.target.value)}
                onKeyDown={applyOnEnter}
                className={inputClass}
                autoFocus
              />
              {operator === 'between' && (
                <>
                  <span className="text-xs text-slate-400">-</span>
                  <input
                    type="number"
                    aria-label="Max"
                    placeholder="Max..."
                    value={valueTo}
                    onChange={(e) => setValueTo(e.target.value)}
                    onKeyDown={applyOnEnter}
                    className={inputClass}
                  />
                </>
              )}
            </div>
          )}
        </div>

        <div className="flex min-h-0 flex-1 flex-col gap-1 border-t border-slate-100 pt-2 dark:border-slate-800">
          <div className="flex items-center gap-2">
            <span className="text-[11px] font-semibold text-slate-500 dark:text-slate-400">
              Pilih Nilai ({set.size}/{list.length})
            </span>
            {narrowed && (
              <span className="rounded-full bg-amber-100 px-1.5 py-px text-[10px] font-semibold text-amber-700 dark:bg-amber-500/15 dark:text-amber-300">
                Difilter
              </span>
            )}
          </div>
          <div className="relative">
            <Search size={12} className="pointer-events-none absolute left-2 top-1/2 -translate-y-1/2 text-slate-400" />
            <input
              type="text"
              aria-label="Cari dalam daftar"
              placeholder="Cari dalam daftar..."
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              className={`${inputClass} pl-6 pr-6`}
              autoFocus={!currentFilter?.operator}
            />
            {search && (
              <button
                type="button"
                aria-label="Hapus pencarian"
                title="Hapus pencarian"
                onClick={() => setSearch('')}
                className="absolute right-1.5 top-1/2 -translate-y-1/2 rounded p-0.5 text-slate-400 hover:text-slate-700 dark:hover:text-slate-200"
              >
                <X size={12} />
              </button>
            )}
          </div>

          {loading ? (
            <div className="flex items-center justify-center gap-2 py-6 text-xs text-slate-500 dark:text-slate-400" role="status">
              <LoaderCircle size={14} className="animate-spin" />
              Memuat semua nilai dari server...
            </div>
          ) : (
            <div className="flex min-h-0 flex-1 flex-col rounded-md border border-slate-200 dark:border-slate-700">
              <label className="flex cursor-pointer items-center gap-2 border-b border-slate-100 px-2 py-1 text-xs font-semibold dark:border-slate-800">
                <input
                  type="checkbox"
                  checked={listedAllTicked}
                  disabled={listed.length === 0}
                  onChange={toggleListed}
                  className="h-3.5 w-3.5 accent-blue-600"
                />
                (Pilih Semua)
              </label>
              {listed.length === 0 ? (
                <div className="flex flex-col items-center gap-1.5 px-2 py-4 text-center text-xs text-slate-500 dark:text-slate-400">
                  <span>Tidak ada nilai yang cocok</span>
                  {search.trim() && (
                    <button
                      type="button"
                      onClick={filterExact}
                      className="max-w-full truncate rounded-md border border-blue-200 bg-blue-50 px-2 py-1 font-medium text-blue-700 hover:bg-blue-100 dark:border-blue-500/30 dark:bg-blue-500/10 dark:text-blue-300"
                    >
                      + Filter persis: "{search.trim()}"
                    </button>
                  )}
                </div>
              ) : (
                <div ref={scroller} className="min-h-[84px] flex-1 overflow-y-auto" style={{ maxHeight: 6 * ENTRY_HEIGHT + 12 }}>
                  <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
                    {virtualizer.getVirtualItems().map((item) => {
                      const entry = listed[item.index];
                      return (
                        <div
                          key={item.key}
                          className="group absolute left-0 right-0 flex items-center gap-2 px-2 text-xs hover:bg-slate-50 dark:hover:bg-slate-800/60"
                          style={{ top: 0, height: ENTRY_HEIGHT, transform: `translateY(${item.start}px)` }}
                        >
                          <label className="flex min-w-0 flex-1 cursor-pointer items-center gap-2">
                            <input
                              type="checkbox"
                              checked={set.has(entry.value)}
                              onChange={() => toggle(entry.value)}
                              className="h-3.5 w-3.5 shrink-0 accent-blue-600"
                            />
                            <span className={`truncate ${entry.label === '' || entry.value === '' ? 'italic text-slate-500 dark:text-slate-400' : ''}`}>
                              {entry.label === '' ? '(Blanks)' : entry.label}
                            </span>
                            <span className="shrink-0 tabular-nums text-[10px] text-slate-400">({entry.count})</span>
                          </label>
                          <button
                            type="button"
                            title="Hanya tampilkan nilai ini"
                            onClick={() => only(entry.value)}
                            className="shrink-0 rounded px-1.5 py-px text-[10px] font-medium text-blue-600 opacity-70 hover:bg-blue-50 hover:opacity-100 group-hover:opacity-100 dark:text-blue-400 dark:hover:bg-blue-500/10"
                          >
                            Hanya
                          </button>
                        </div>
                      );
                    })}
                  </div>
                </div>
              )}
            </div>
          )}
          {refusal && (
            <p role="alert" className="rounded-md bg-red-50 px-2 py-1.5 text-[11px] text-red-700 dark:bg-red-500/10 dark:text-red-300">
              {refusal}
            </p>
          )}
        </div>
      </div>

      <footer className="flex items-center gap-2 border-t border-slate-200 bg-slate-50 px-3 py-2 dark:border-slate-700 dark:bg-slate-900/60">
        <button
          type="button"
          title="Reset filter untuk kolom ini"
          onClick={reset}
          className="rounded-md px-2 py-1 text-xs font-medium text-red-600 hover:bg-red-50 dark:text-red-400 dark:hover:bg-red-500/10"
        >
          Reset
        </button>
        <span className="flex-1" />
        <button
          type="button"
          onClick={onClose}
          className="rounded-md border border-slate-300 px-2.5 py-1 text-xs font-medium text-slate-700 hover:bg-slate-100 dark:border-slate-600 dark:text-slate-200 dark:hover:bg-slate-800"
        >
          Batal
        </button>
        <button
          type="button"
          onClick={apply}
          disabled={nothingTicked}
          title={nothingTicked ? 'Centang minimal satu nilai' : undefined}
          className="rounded-md bg-blue-600 px-3 py-1 text-xs font-semibold text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
        >
          Terapkan
        </button>
      </footer>
    </div>,
    document.body,
  );
}
