// The report screens' grid. Rows are virtualised (TanStack Virtual, measured heights); TanStack
// Table only lays out the columns: filtering and sorting follow the row model's own rules
// (rowModel.ts), locally in client mode and on the server in server mode.
import { type CSSProperties, type Key, type ReactNode, type RefObject, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, memo } from 'react';
import { type ColumnDef, getCoreRowModel, useReactTable } from '@tanstack/react-table';
import { useVirtualizer } from '@tanstack/react-virtual';
import {
  ArrowDown,
  ArrowUp,
  Columns3,
  Copy,
  Download,
  Eye,
  Funnel,
  Keyboard,
  Lock,
  Maximize2,
  Minimize2,
  RefreshCw,
  Rows3,
  X,
} from 'lucide-react';
import { playSuccess, playWarning } from '@/lib/sounds';
import { useTabSheet } from '@/lib/tabSheets';
import { SUMMED_KINDS, useColumnKinds } from '@/lib/columnKinds';
import { useGridFill } from '@/lib/useFillViewport';
import { useEscapeLayer } from '../escapeLayers';
import { useOutsidePress } from '../outsidePress';
import { exportExcel } from '@/lib/export/exportExcel';
import { ExcelColumnFilter, type ColumnFilterSetting, type DistinctValueEntry, type FilterAnchorRect } from './ExcelColumnFilter';
import { KeyboardShortcutsModal } from './KeyboardShortcutsModal';
import { RowDetailDrawer } from './RowDetailDrawer';
import { ColumnVisibilityModal, type ColumnPresetId } from './ColumnVisibilityModal';
import { registerKeyOwner, tableKeyAction, type TableKeyAction } from './DataTableKeys';
import {
  COLLECTIBILITY_KEYS,
  COPYABLE_KEYS,
  MAX_PINS,
  ONLY_SELISIH_KEY,
  SERVER_FILTER_TOO_LONG,
  activeFilterCount,
  barPercent,
  buildCombinedParams,
  buildFittingParams,
  cellTitle,
  compactHiddenKeys,
  computeAnomalies,
  computeMaxima,
  computeShownRows,
  computeSummary,
  computeTotals,
  correctedPage,
  countDifferenceRows,
  defaultExportName,
  fitsRequest,
  formatDateCell,
  formatNumber,
  hasSelisihColumn,
  isDateColumn,
  isDifferenceRow,
  isLongTextColumn,
  isSelisihTotalAlarming,
  columnWidth,
  localDistinctValues,
  normalizeColumns,
  numericKeySet,
  columnTypeMap,
  parseToNumeric,
  pinnedOffsets,
  pinnedWidth,
  rowIdentity,
  rowsToTsv,
  smartPins,
  visibleColumns as computeVisibleColumns,
  withQuery,
  type ColumnInput,
  type FilterParams,
  type NormalizedColumn,
  type PopoverFilters,
  type QuickFilters,
  type Row,
  type SortDirection,
  type SortState,
} from './rowModel';

export type Density = 'compact' | 'normal' | 'spacious';

export interface DataTableProps {
  columns: readonly ColumnInput[];
  data: readonly Row[];
  loading?: boolean;
  page?: number;
  pageSize?: number;
  total?: number;
  onPageChange?: (page: number) => void;
  serverSide?: boolean;
  onFilterChange?: (params: FilterParams) => void;
  filterDebounceMs?: number;
  onSortChange?: (key: string, direction: SortDirection) => void;
  defaultSort?: { key: string; direction?: SortDirection };
  distinctUrl?: string;
  onFetchDistinctValues?: (columnKey: string) => Promise<DistinctValueEntry[]> | DistinctValueEntry[];
  exportable?: boolean;
  exportFileName?: string;
  exportUrl?: string;
  /** The table's export command done by the caller (a server file fetched on the session). */
  onExport?: () => Promise<unknown>;
  onExportAll?: () => Promise<Row[] | null | undefined> | Row[] | null | undefined;
  allData?: readonly Row[];
  onSelectRow?: (row: Row) => void;
  /** The row's editor: a double click opens it (without one, the row inspector). */
  onRowDoubleClick?: (row: Row) => void;
  actions?: (row: Row) => ReactNode;
  renderBatchActions?: (selectedRows: Row[], clearSelection: () => void) => ReactNode;
  onRefresh?: () => void;
  numberFormat?: string;
  decimalPlaces?: number;
  /**
   * The grid's height limit where the table is not on a workspace view (a dialog) or the screen
   * leaves it too little; on a report screen the grid takes the height the view leaves it
   * (useGridFill).
   */
  maxHeight?: string | number;
  /** The table takes the height its parent (a flex column of a fixed height) leaves it. */
  fill?: boolean;
  /**
   * The registry table the rows come from (prefixed or not), for the server's column classifier:
   * the TOTAL and JUMLAH rows add a numeric column only where the classifier calls it an amount
   * or a count. Without it the column names alone decide.
   */
  kindTable?: string;
  defaultHiddenColumns?: readonly string[];
  /** False: no header or popover sorting (a server that keeps its own row order). Default true. */
  sortable?: boolean;
  /**
   * Rows per page when the rows are all loaded: the filtered and sorted rows are drawn a page
   * at a time (`page`, `onPageChange`) under a pager. Without it every row is drawn.
   */
  localPageSize?: number;
  /** The "Aksi" column right after the row's checkbox, in place of after the last column. */
  actionsFirst?: boolean;
  /**
   * The screen's own controls that belong with the rows (a server's pager), put on the toolbar's
   * line before the refresh, keys and export buttons, so they take no line of their own.
   */
  toolbarEnd?: ReactNode;
}

const DENSITY_NEXT: Record<Density, Density> = { compact: 'normal', normal: 'spacious', spacious: 'compact' };
const DENSITY_HEIGHT: Record<Density, number> = { compact: 28, normal: 34, spacious: 44 };
const DENSITY_LABEL: Record<Density, string> = { compact: 'Kompak', normal: 'Normal', spacious: 'Lega' };
const DENSITY_PAD: Record<Density, string> = { compact: 'py-0.5', normal: 'py-1.5', spacious: 'py-3' };

const KOL_LABEL: Record<string, string> = { '1': '1 (Lancar)', '2': '2 (DPK)', '3': '3 (KL)', '4': '4 (Diragukan)', '5': '5 (Macet)' };
const KOL_STYLE: Record<string, string> = {
  '1': 'bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-300',
  '2': 'bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-300',
  '3': 'bg-orange-100 text-orange-800 dark:bg-orange-900/40 dark:text-orange-300',
  '4': 'bg-rose-100 text-rose-800 dark:bg-rose-900/40 dark:text-rose-300',
  '5': 'bg-red-200 text-red-900 dark:bg-red-900/60 dark:text-red-200',
};

function isEmptyValue(v: unknown): boolean {
  return v === undefined || v === null || v === '';
}

function highlight(text: string, needle: string): ReactNode {
  const n = needle.trim();
  if (n === '') return text;
  const at = text.toLowerCase().indexOf(n.toLowerCase());
  if (at < 0) return text;
  return (
    <>
      {text.slice(0, at)}
      <mark className="rounded-sm bg-yellow-200 px-0 text-inherit dark:bg-yellow-600/60">{text.slice(at, at + n.length)}</mark>
      {text.slice(at + n.length)}
    </>
  );
}

interface ChipDef {
  id: string;
  icon: string;
  label: string;
  column: string;
  text?: string;
  active: boolean;
  onClick: () => void;
}

// The header table never holds rows (see the body below).
const NO_ROWS: Row[] = [];
const NO_STYLE: CSSProperties = {};
const SELECT_WIDTH = 36;
const ACTIONS_WIDTH = 120;
const WINDOW_ROWS_FROM = 100;
const WINDOW_COLUMNS_FROM = 16;

export function DataTable(props: DataTableProps) {
  const {
    columns: columnInput,
    data,
    loading = false,
    page = 1,
    pageSize = 50,
    total = 0,
    onPageChange,
    serverSide = false,
    onFilterChange,
    filterDebounceMs = 400,
    onSortChange,
    defaultSort,
    distinctUrl,
    onFetchDistinctValues,
    exportable = true,
    exportFileName,
    exportUrl,
    onExport,
    onExportAll,
    allData,
    onSelectRow,
    onRowDoubleClick,
    actions,
    renderBatchActions,
    onRefresh,
    numberFormat = 'id-ID',
    decimalPlaces = 2,
    maxHeight = '68vh',
    fill = false,
    localPageSize,
    actionsFirst = false,
    toolbarEnd,
    kindTable = '',
    defaultHiddenColumns,
    sortable = true,
  } = props;
  const server = serverSide && onFilterChange !== undefined;

  // ─── State ───
  const [hidden, setHidden] = useState<Set<string>>(() => new Set(defaultHiddenColumns ?? []));
  const [pinned, setPinned] = useState<string[]>([]);
  const [density, setDensity] = useState<Density>('normal');
  const [fullScreen, setFullScreen] = useState(false);
  const [compact, setCompact] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const [sort, setSort] = useState<SortState>(() => ({ key: defaultSort?.key ?? null, direction: defaultSort?.direction ?? 'asc' }));
  const [quick, setQuick] = useState<QuickFilters>({});
  const [popovers, setPopovers] = useState<PopoverFilters>({});
  const [openFilter, setOpenFilter] = useState<{ key: string; rect: FilterAnchorRect } | null>(null);
  const [onlyDiff, setOnlyDiff] = useState(false);
  const [anomalyOnly, setAnomalyOnly] = useState(false);
  const [drawerIndex, setDrawerIndex] = useState<number | null>(null);
  const [columnPanel, setColumnPanel] = useState(false);
  const [columnMenu, setColumnMenu] = useState(false);
  const [columnSearch, setColumnSearch] = useState('');
  const [freezeMenu, setFreezeMenu] = useState(false);
  const [shortcuts, setShortcuts] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [quickVersion, setQuickVersion] = useState(0);

  const rootRef = useRef<HTMLDivElement>(null);
  const scrollRef = useRef<HTMLDivElement>(null);
  // On a report screen the grid is the one scroll area: it takes what the view leaves it.
  const fitted = useGridFill(scrollRef, !fill);
  const topBarRef = useRef<HTMLDivElement>(null);
  const exportBusy = useRef(false);

  // ─── Derived (each recomputed only when its inputs change) ───
  const columns = useMemo(() => normalizeColumns(columnInput), [columnInput]);
  const types = useMemo(() => columnTypeMap(columns), [columns]);
  const numericKeys = useMemo(() => numericKeySet(columns), [columns]);
  const shownColumns = useMemo(() => computeVisibleColumns(columns, hidden, pinned), [columns, hidden, pinned]);
  const anomalies = useMemo(() => computeAnomalies(data), [data]);
  const maxima = useMemo(() => computeMaxima(data, columns), [data, columns]);
  const selisih = useMemo(() => hasSelisihColumn(columns), [columns]);
  const diffCount = useMemo(() => (selisih ? countDifferenceRows(data) : 0), [data, selisih]);
  const localQuick = useMemo(() => {
    const q = { ...quick };
    delete q[ONLY_SELISIH_KEY];
    return q;
  }, [quick]);
  const shownRows = useMemo(
    () =>
      computeShownRows({
        rows: data,
        columns,
        numericKeys,
        quickFilters: localQuick,
        columnFilters: popovers,
        sort,
        serverSide: server,
        onlyDifferences: onlyDiff,
        anomalyOnly,
        anomalies,
        locale: numberFormat,
      }),
    [data, columns, numericKeys, localQuick, popovers, sort, server, onlyDiff, anomalyOnly, anomalies, numberFormat],
  );
  // A total over a rate, a code or a date is no figure: a numeric column adds up only where the
  // server's classifier calls it an amount or a count; until it has answered, none does.
  const numericList = useMemo(() => columns.filter((c) => numericKeys.has(c.key)).map((c) => c.key), [columns, numericKeys]);
  const kinds = useColumnKinds(kindTable, numericList);
  // A column its screen declares a currency is an amount by that declaration (lists the server
  // builds, not a registry table the classifier knows).
  const declaredAmounts = useMemo(() => new Set(columns.filter((c) => c.type === 'currency').map((c) => c.key)), [columns]);
  const amountKeys = useMemo(
    () => new Set(numericList.filter((k) => declaredAmounts.has(k) || SUMMED_KINDS.has(kinds?.[k] ?? ''))),
    [numericList, kinds, declaredAmounts],
  );
  const shownNumeric = useMemo(() => shownColumns.filter((c) => amountKeys.has(c.key)).map((c) => c.key), [shownColumns, amountKeys]);
  const totals = useMemo(() => computeTotals(shownRows, shownNumeric), [shownRows, shownNumeric]);
  const summary = useMemo(() => computeSummary(shownRows), [shownRows]);
  const ids = useMemo(() => shownRows.map((r, i) => rowIdentity(r, i)), [shownRows]);
  const selectedRows = useMemo(() => shownRows.filter((_, i) => selected.has(ids[i])), [shownRows, ids, selected]);
  const filterCount = activeFilterCount(quick, popovers, onlyDiff);
  const filtered = filterCount > 0 || anomalyOnly;
  const offsets = useMemo(() => pinnedOffsets(pinned.filter((k) => shownColumns.some((c) => c.key === k))), [pinned, shownColumns]);

  // The latest state, for timers and the window key handler.
  const latest = useRef({ quick, popovers, sort, onFilterChange, onPageChange, server });
  useLayoutEffect(() => {
    latest.current = { quick, popovers, sort, onFilterChange, onPageChange, server };
  });

  const askPage1 = useCallback(() => latest.current.onPageChange?.(1), []);

  /** Passes the current (or given) filters up; server mode asks for page 1 with them. */
  const passUp = useCallback((over?: { quick?: QuickFilters; popovers?: PopoverFilters; sort?: SortState; withSort?: boolean }) => {
    const l = latest.current;
    if (!l.onFilterChange) return;
    const q = over?.quick ?? l.quick;
    const p = over?.popovers ?? l.popovers;
    const s = over?.withSort === false ? null : (over?.sort ?? l.sort);
    l.onFilterChange(l.server ? buildCombinedParams(q, p, s) : buildFittingParams(q, p, s));
  }, []);

  // ─── Timing: the filter boxes travel 400 ms after the last change (and once after first showing in client mode) ───
  useEffect(() => {
    if (!onFilterChange) return;
    if (quickVersion === 0 && server) return;
    const t = setTimeout(() => {
      passUp();
      if (latest.current.server && quickVersion > 0) askPage1();
    }, filterDebounceMs);
    return () => clearTimeout(t);
    // Only a box change (or the first showing) schedules a send.
  }, [quickVersion]);

  const setQuickText = (key: string, text: string) => {
    setQuick((q) => {
      const next = { ...q };
      if (text === '') delete next[key];
      else next[key] = text;
      return next;
    });
    setQuickVersion((v) => v + 1);
    if (!onFilterChange) askPage1();
  };

  // ─── Page correction ───
  useEffect(() => {
    if (loading) return;
    const t = server && total > 0 ? total : shownRows.length;
    if (correctedPage(page, pageSize, t) !== null) onPageChange?.(1);
  }, [loading, server, total, shownRows.length, page, pageSize, onPageChange]);

  // Positions shift when the shown rows change: a selection by position follows the position.
  useEffect(() => {
    setDrawerIndex((i) => (i !== null && i >= shownRows.length ? (shownRows.length > 0 ? shownRows.length - 1 : null) : i));
  }, [shownRows.length]);

  const flash = (text: string, ms: number) => {
    setNotice(text);
    setTimeout(() => setNotice((n) => (n === text ? null : n)), ms);
  };

  // ─── Sorting ───
  const applySort = (key: string, direction: SortDirection) => {
    const next: SortState = { key, direction };
    setSort(next);
    if (onSortChange) onSortChange(key, direction);
    if (server) {
      if (!onSortChange) passUp({ sort: next });
      askPage1();
    }
  };
  const headerSort = (key: string) => applySort(key, sort.key === key && sort.direction === 'asc' ? 'desc' : 'asc');

  // ─── Popover ───
  const applyPopover = (key: string, setting: ColumnFilterSetting | null) => {
    const next = { ...popovers };
    if (setting) next[key] = setting;
    else delete next[key];
    setPopovers(next);
    if (server) passUp({ popovers: next });
    askPage1();
  };
  const refuseApply = (key: string) => (setting: ColumnFilterSetting | null) => {
    if (!server || !setting) return null;
    const next = { ...popovers, [key]: setting };
    return fitsRequest(buildCombinedParams(quick, next, sort)) ? null : SERVER_FILTER_TOO_LONG;
  };
  const openColumn = openFilter ? columns.find((c) => c.key === openFilter.key) : undefined;
  const openDistinct = useMemo(
    () => (openColumn ? localDistinctValues(data, openColumn.key, numericKeys.has(openColumn.key), numberFormat) : []),
    [openColumn, data, numericKeys, numberFormat],
  );
  const fetchDistinct = useMemo(() => {
    if (onFetchDistinctValues) return async (key: string) => onFetchDistinctValues(key);
    if (!distinctUrl) return undefined;
    return async (key: string): Promise<DistinctValueEntry[]> => {
      try {
        const res = await fetch(withQuery(distinctUrl, { column: key }));
        const body = (await res.json()) as { success?: boolean; values?: unknown };
        if (body && body.success === true && Array.isArray(body.values)) return body.values as DistinctValueEntry[];
        throw new Error(`jawaban tidak dapat dipakai (HTTP ${res.status})`);
      } catch (err) {
        console.error('Gagal mengambil distinct values dari distinctUrl:', err);
        return localDistinctValues(data, key, numericKeys.has(key), numberFormat);
      }
    };
  }, [onFetchDistinctValues, distinctUrl, data, numericKeys, numberFormat]);

  // ─── Switches ───
  const toggleDifferences = () => {
    const on = !onlyDiff;
    setOnlyDiff(on);
    if (server) {
      const q = { ...quick };
      if (on) q[ONLY_SELISIH_KEY] = 'true';
      else delete q[ONLY_SELISIH_KEY];
      setQuick(q);
      passUp({ quick: q });
    }
    askPage1();
  };

  const resetFilters = () => {
    setQuick({});
    setPopovers({});
    setOnlyDiff(false);
    if (server) {
      passUp({ quick: {}, popovers: {} });
    }
    askPage1();
  };

  const toggleCompact = () => {
    if (compact) {
      setCompact(false);
      setHidden(new Set());
      return;
    }
    const hide = compactHiddenKeys(columns);
    if (!hide) return;
    setCompact(true);
    setHidden(hide);
  };

  const cyclePins = () => {
    setPinned((p) => {
      if (p.length === 0) return smartPins(shownColumns);
      if (p.length > 1) return shownColumns.length > 0 ? [shownColumns[0].key] : [];
      return [];
    });
  };

  const toggleColumn = (key: string) => {
    setHidden((h) => {
      const next = new Set(h);
      if (next.has(key)) next.delete(key);
      else {
        const visibleLeft = columns.filter((c) => !next.has(c.key) && c.key !== key).length;
        if (visibleLeft === 0) return h;
        next.add(key);
      }
      return next;
    });
  };
  const togglePin = (key: string) => {
    setPinned((p) => (p.includes(key) ? p.filter((k) => k !== key) : p.length >= MAX_PINS ? p : [...p, key]));
  };

  // ─── Export ───
  const canExportAll = !server || onExport !== undefined || onExportAll !== undefined || exportUrl !== undefined || (allData?.length ?? 0) > 0;
  const showExport = exportable && (shownRows.length > 0 || (allData?.length ?? 0) > 0) && canExportAll;
  const headersNow = shownColumns.map((c) => c.key);

  const runExport = async () => {
    if (exportBusy.current || !showExport) return;
    exportBusy.current = true;
    setExporting(true);
    const fileName = exportFileName ?? defaultExportName();
    try {
      if (onExport) {
        await onExport();
        return;
      }
      if (onExportAll) {
        const rows = await onExportAll();
        if (rows && rows.length > 0) {
          await exportExcel({ sheetName: 'Laporan', fileName, headers: headersNow, rows, decimalPlaces });
          return;
        }
      }
      if (exportUrl) {
        window.open(exportUrl, '_blank');
        return;
      }
      const rows = allData && allData.length > 0 ? allData : shownRows;
      if (rows.length === 0) return;
      await exportExcel({ sheetName: 'Laporan', fileName, headers: headersNow, rows: rows.slice(), decimalPlaces });
    } catch (err) {
      console.error('Gagal export excel:', err);
    } finally {
      exportBusy.current = false;
      setExporting(false);
    }
  };

  const exportSelected = async () => {
    try {
      await exportExcel({ sheetName: 'Terpilih', fileName: `Data_Terpilih_${selectedRows.length}_Baris`, headers: headersNow, rows: selectedRows, decimalPlaces });
    } catch (err) {
      console.error('Gagal export excel:', err);
    }
  };

  const copyTsv = async () => {
    try {
      await navigator.clipboard.writeText(rowsToTsv(shownColumns, selectedRows));
    } catch {
      // The notice is the only confirmation either way.
    }
    playSuccess();
    flash('Tersalin ke Clipboard!', 2000);
  };

  const copyValue = async (value: unknown) => {
    try {
      await navigator.clipboard.writeText(String(value));
    } catch {
      // see copyTsv
    }
    playSuccess();
    flash('Disalin ke Clipboard!', 1500);
  };

  // ─── Tab export: this table's sheet while mounted ───
  useTabSheet(() => ({ headers: shownColumns.map((c) => c.key), rows: shownRows.slice(), decimalPlaces }), rootRef);

  // ─── Keyboard ───
  const keyActions = useRef<(a: TableKeyAction) => boolean>(() => false);
  useLayoutEffect(() => {
    keyActions.current = (a) => {
      switch (a) {
        case 'export':
          if (!showExport) return false;
          void runExport();
          return true;
        case 'differences':
          if (!selisih) return false;
          toggleDifferences();
          return true;
        case 'compact':
          toggleCompact();
          return true;
        case 'pins':
          cyclePins();
          return true;
        case 'fullscreen':
          setFullScreen((f) => !f);
          return true;
        case 'density':
          setDensity((d) => DENSITY_NEXT[d]);
          return true;
        case 'reset':
          resetFilters();
          return true;
        case 'virtual':
          return true; // rows are always virtualised; the key only must not reach the browser
        case 'shortcuts':
          setShortcuts(true);
          return true;
      }
    };
  });
  useEffect(() => {
    const owner = registerKeyOwner(() => rootRef.current);
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const action = tableKeyAction(e);
      if (!action || !owner.owns()) return;
      if (keyActions.current(action)) {
        e.preventDefault();
        e.stopPropagation();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      owner.release();
    };
  }, []);

  // Overlays of the table close on Escape like the shell's.
  useEscapeLayer(() => setFullScreen(false), fullScreen && !columnPanel && !shortcuts && drawerIndex === null && openFilter === null);
  useEscapeLayer(() => setColumnMenu(false), columnMenu);
  useEscapeLayer(() => setFreezeMenu(false), freezeMenu);
  const columnMenuRef = useOutsidePress<HTMLDivElement>(columnMenu, () => setColumnMenu(false));
  const freezeMenuRef = useOutsidePress<HTMLDivElement>(freezeMenu, () => setFreezeMenu(false));

  // ─── TanStack Table (columns) and Virtual (rows) ───
  const tableColumns = useMemo<ColumnDef<Row>[]>(
    () => shownColumns.map((c) => ({ id: c.key, accessorFn: (r: Row) => r[c.key], header: c.label, meta: c })),
    [shownColumns],
  );
  // Headers only: the body draws its rows itself (below), so the table holds no row objects.
  const table = useReactTable<Row>({
    data: NO_ROWS,
    columns: tableColumns,
    getCoreRowModel: getCoreRowModel(),
    manualFiltering: true,
    manualSorting: true,
    manualPagination: true,
  });

  // The thin bar above mirrors the sideways scroll both ways.
  const [scrollWidth, setScrollWidth] = useState(0);
  useEffect(() => {
    const el = scrollRef.current;
    if (!el) return;
    const update = () => setScrollWidth(el.scrollWidth);
    update();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(update);
    ro.observe(el);
    return () => ro.disconnect();
  }, [shownColumns.length]);
  const syncing = useRef(false);
  const mirror = (from: HTMLDivElement | null, to: HTMLDivElement | null) => {
    if (!from || !to || syncing.current || to.scrollLeft === from.scrollLeft) return;
    syncing.current = true;
    to.scrollLeft = from.scrollLeft;
    requestAnimationFrame(() => (syncing.current = false));
  };

  // ─── Rendering helpers ───
  const fmt = (n: number) => formatNumber(n, numberFormat, decimalPlaces);
  // The total rows stand for every numeric column, summed or "-".
  const hasNumeric = shownColumns.some((c) => numericKeys.has(c.key));
  const showsSelisih = hasSelisihColumn(shownColumns);
  // Widths come from the column, never from the cells: with content-sized columns every row
  // that scrolls in made the browser lay the whole table out again (and could make it jump).
  const colWidth = (c: NormalizedColumn) => (offsets[c.key] !== undefined ? pinnedWidth(c.key) : columnWidth(c.key));
  const tableWidth = SELECT_WIDTH + shownColumns.reduce((w, c) => w + colWidth(c), 0) + (actions ? ACTIONS_WIDTH : 0);
  // A wide table of many rows draws only the columns in view: a scroll step then adds a dozen
  // cells a row, not fifty. A short table stays whole (the browser's find reaches every cell).
  const pinnedCount = shownColumns.filter((c) => offsets[c.key] !== undefined).length;
  // Paged in the page: one page of the shown rows is drawn; selection and totals cover them all.
  const localPaging = !server && localPageSize !== undefined && localPageSize > 0;
  const localPages = localPaging ? Math.max(1, Math.ceil(shownRows.length / localPageSize)) : 1;
  const localPage = Math.min(Math.max(1, page), localPages);
  const offset = localPaging ? (localPage - 1) * localPageSize : 0;
  const drawnCount = localPaging ? Math.min(localPageSize, shownRows.length - offset) : shownRows.length;
  const manyRows = drawnCount > WINDOW_ROWS_FROM;
  const freeWidths = useMemo(
    () => (manyRows && shownColumns.length - pinnedCount > WINDOW_COLUMNS_FROM ? shownColumns.slice(pinnedCount).map((c) => columnWidth(c.key)) : null),
    [manyRows, shownColumns, pinnedCount],
  );
  const fixedWidth = SELECT_WIDTH + (actions && actionsFirst ? ACTIONS_WIDTH : 0) + shownColumns.slice(0, pinnedCount).reduce((w, c) => w + pinnedWidth(c.key), 0);
  const colStyle = (c: NormalizedColumn, header = false): CSSProperties => {
    if (offsets[c.key] === undefined) return NO_STYLE;
    return { position: 'sticky', left: offsets[c.key], zIndex: header ? 30 : 10 };
  };
  const alignOf = (c: NormalizedColumn) => {
    if (numericKeys.has(c.key)) return 'text-right tabular-nums';
    const k = c.key.toLowerCase();
    if (isDateColumn(c.key, types.get(k)) || k === 'status_uns' || k === 'status_kirim') return 'text-center';
    return 'text-left';
  };

  const renderCell = (c: NormalizedColumn, row: Row, marks: Set<string> | undefined): ReactNode => {
    const k = c.key.toLowerCase();
    const v = row[c.key];
    const q = localQuick[c.key] ?? '';
    if (k === 'status_uns') {
      const s = String(v ?? '').toLowerCase();
      return s === '1' || s === 'y' || s === 'true' ? '📎 1 - Ada UNS' : '0 - Tidak Ada';
    }
    if (k === 'status_kirim') {
      const s = v === undefined || v === null ? '1' : String(v).toLowerCase();
      return s !== '0' && s !== 'false' ? '1 - Kirim' : '0 - Lewati';
    }
    if (COLLECTIBILITY_KEYS.includes(k)) {
      const s = v === undefined || v === null ? '' : String(v).trim();
      if (s === '' || s === '-') return '-';
      const first = s[0];
      const label = KOL_LABEL[first];
      return <span className={`inline-block rounded px-1.5 py-0.5 text-[11px] font-semibold ${KOL_STYLE[first] ?? 'bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-300'}`}>{label ?? s}</span>;
    }
    let text: string;
    if (numericKeys.has(c.key) && !isEmptyValue(v)) text = fmt(parseToNumeric(v));
    else if (isDateColumn(c.key, types.get(k)) && !isEmptyValue(v)) text = formatDateCell(v);
    else text = isEmptyValue(v) ? (v === '' ? '' : '-') : String(v);
    const pct = maxima[c.key] !== undefined ? barPercent(v, maxima[c.key]) : 0;
    const copyable = COPYABLE_KEYS.includes(k) && !isEmptyValue(v) && String(v).trim() !== '-';
    const marked = marks?.has(c.key);
    // Most cells are only their text: the cell itself cuts it (TableRow), so scrolling adds one
    // element a cell instead of three.
    if (pct === 0 && !copyable && !marked) return highlight(text, q);
    return (
      <span className={`relative flex items-center gap-1 ${numericKeys.has(c.key) ? 'justify-end' : ''}`} title={marked ? 'Anomali terdeteksi pada nilai ini' : undefined}>
        {pct > 0 && <span aria-hidden className="absolute inset-y-0 left-0 rounded-sm bg-blue-500/10 dark:bg-blue-400/15" style={{ width: `${pct}%` }} data-bar={pct} />}
        <span className={`relative ${isLongTextColumn(c.key) ? 'whitespace-normal break-words' : 'truncate'}`}>{highlight(text, q)}</span>
        {copyable && (
          <button
            type="button"
            title="Salin nilai"
            onClick={(e) => {
              e.stopPropagation();
              void copyValue(v);
            }}
            className="relative shrink-0 rounded p-0.5 text-slate-400 opacity-0 hover:bg-slate-200 hover:text-blue-600 group-hover:opacity-100 dark:hover:bg-slate-700"
          >
            <Copy size={11} />
          </button>
        )}
      </span>
    );
  };

  // ─── Quick chips ───
  const chips: ChipDef[] = [];
  const keyOf = (pred: (k: string) => boolean) => columns.find((c) => pred(c.key.toLowerCase()))?.key;
  const chipFilter = (column: string, text: string) => () => setQuickText(column, (quick[column] ?? '').trim() === text ? '' : text);
  if (selisih) {
    chips.push({ id: 'selisih', icon: '🔴', label: diffCount > 0 ? `Selisih (${diffCount})` : 'Selisih', column: '', active: onlyDiff, onClick: () => {
        // The chip switches the shown rows only; the server hears of the switch through "Hanya Selisih".
        setOnlyDiff((v) => !v);
        askPage1();
      } });
  }
  const kolKey = keyOf((k) => k === 'kolektibilitas' || k === 'kol') ?? keyOf((k) => k.includes('kolektibilitas'));
  if (kolKey) chips.push({ id: 'npl', icon: '⚠️', label: 'NPL (Kol 3-5)', column: kolKey, text: '>=3', active: (quick[kolKey] ?? '').trim() === '>=3', onClick: chipFilter(kolKey, '>=3') });
  const balKey = ['baki_debet', 'nominal', 'saldo', 'jumlah'].map((w) => keyOf((k) => k === w)).find((k) => k !== undefined);
  if (balKey) chips.push({ id: 'baki', icon: '💰', label: 'Baki Debet > 0', column: balKey, text: '>0', active: (quick[balKey] ?? '').trim() === '>0', onClick: chipFilter(balKey, '>0') });
  const plafonKey = keyOf((k) => k === 'plafon' || k === 'plafond');
  if (plafonKey) chips.push({ id: 'plafon', icon: '🏦', label: 'Plafon ≥ 100 Jt', column: plafonKey, text: '>=100000000', active: (quick[plafonKey] ?? '').trim() === '>=100000000', onClick: chipFilter(plafonKey, '>=100000000') });
  const kirimKey = keyOf((k) => k === 'status_kirim');
  if (kirimKey) {
    const t = (quick[kirimKey] ?? '').trim();
    chips.push({ id: 'kirim1', icon: '✅', label: 'Status Kirim = 1', column: kirimKey, active: t === '=1' || t === '1', onClick: chipFilter(kirimKey, '=1') });
    chips.push({ id: 'kirim0', icon: '🚫', label: 'Status Kirim = 0', column: kirimKey, active: t === '=0' || t === '0', onClick: chipFilter(kirimKey, '=0') });
  }

  const allSelected = shownRows.length > 0 && selectedRows.length === shownRows.length;
  const someSelected = selectedRows.length > 0 && !allSelected;
  const toggleAll = () => setSelected(allSelected ? new Set() : new Set(ids));

  const toggleRow = (id: string) =>
    setSelected((s) => {
      const n = new Set(s);
      if (n.has(id)) n.delete(id);
      else n.add(id);
      return n;
    });
  const clearSelection = () => setSelected(new Set());

  const colSpan = shownColumns.length + 1 + (actions ? 1 : 0);
  const rowLook: RowLook = {
    columns: shownColumns,
    pinnedCount,
    density,
    offsets,
    showsSelisih,
    alignOf,
    colStyle,
    renderCell,
    actions,
    actionsFirst,
    onSelectRow,
    onRowDoubleClick,
    onInspect: setDrawerIndex,
    toggleRow,
  };
  const drawRow = (at: number, key: Key, measure: (el: Element | null) => void, span: ColumnSpan | null): ReactNode => {
    const index = offset + at;
    const row = shownRows[index];
    if (!row) return null;
    const id = ids[index];
    return <TableRow key={key} index={index} at={at} row={row} id={id} isSel={selected.has(id)} marks={anomalies.get(row)} look={rowLook} measure={measure} span={span} />;
  };

  const actionsHead = <th className="border-b border-slate-200 bg-slate-100 px-2 dark:border-slate-700 dark:bg-slate-800">Aksi</th>;
  const visibleCount = shownColumns.length;
  const btnBase = 'inline-flex items-center gap-1 rounded-md border px-2 py-1 text-xs font-medium disabled:opacity-50';
  const btn = `${btnBase} border-slate-200 bg-white text-slate-700 hover:bg-slate-50 dark:border-slate-700 dark:bg-slate-900 dark:text-slate-200 dark:hover:bg-slate-800`;
  const drawerRow = drawerIndex !== null ? shownRows[drawerIndex] ?? null : null;
  const heightLimit = fullScreen ? 'calc(100vh - 170px)' : typeof maxHeight === 'number' ? `${Math.max(200, maxHeight)}px` : `max(200px, ${maxHeight})`;
  const gridStyle: CSSProperties =
    fill && !fullScreen
      ? { flex: '1 1 0', minHeight: 160 }
      : fitted !== null && !fullScreen
        ? { maxHeight: fitted, minHeight: Math.min(200, fitted) }
        : { maxHeight: heightLimit, minHeight: 200 };
  const columnMenuList = columns.filter((c) => {
    const s = columnSearch.trim().toLowerCase();
    return s === '' || c.label.toLowerCase().includes(s) || c.key.toLowerCase().includes(s);
  });

  const skeletonCols = shownColumns.length > 0 ? shownColumns.map((c) => c.label) : [1, 2, 3, 4, 5, 6].map((n) => `Kolom ${n}`);

  return (
    <div
      ref={rootRef}
      data-testid="data-table"
      className={`flex flex-col gap-1.5 text-slate-800 dark:text-slate-100 ${fullScreen ? 'fixed inset-0 z-[60] overflow-auto bg-white p-4 dark:bg-slate-950' : `relative ${fill ? 'min-h-0 flex-1' : ''}`}`}
    >
      {/* Toolbar */}
      <div className="flex flex-wrap items-center gap-1.5">
        {/* One column button: quick toggles in its menu, the full panel from there. */}
        <div className="relative" ref={columnMenuRef}>
          <button type="button" className={btn} onClick={() => setColumnMenu((v) => !v)} aria-expanded={columnMenu}>
            <Columns3 size={13} /> {`Kolom (${visibleCount}/${columns.length})`}
          </button>
          {columnMenu && (
            <div className="absolute left-0 top-full z-40 mt-1 w-64 rounded-lg border border-slate-200 bg-white p-2 shadow-lg dark:border-slate-700 dark:bg-slate-900">
              <div className="mb-1 text-xs font-semibold">Tampilkan Kolom</div>
              <input
                value={columnSearch}
                onChange={(e) => setColumnSearch(e.target.value)}
                placeholder="Cari kolom..."
                className="mb-1 w-full rounded border border-slate-200 px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800"
              />
              <div className="max-h-64 overflow-auto">
                {columnMenuList.map((c) => {
                  const on = !hidden.has(c.key);
                  return (
                    <label key={c.key} className="flex items-center gap-2 px-1 py-0.5 text-xs">
                      <input type="checkbox" checked={on} disabled={on && visibleCount <= 1} onChange={() => toggleColumn(c.key)} />
                      <span className="truncate">{c.label}</span>
                    </label>
                  );
                })}
              </div>
              <div className="mt-1 flex gap-1">
                <button type="button" className={`${btn} flex-1 justify-center`} onClick={() => setHidden(new Set())}>
                  Tampilkan Semua
                </button>
                <button
                  type="button"
                  className={`${btn} flex-1 justify-center`}
                  onClick={() => {
                    setColumnMenu(false);
                    setColumnPanel(true);
                  }}
                >
                  <Eye size={13} /> Atur Kolom...
                </button>
              </div>
            </div>
          )}
        </div>
        <button type="button" className={btn} onClick={toggleCompact} title="Alt+M">
          <Rows3 size={13} /> {compact ? 'Semua Kolom' : 'Mode Ringkas'}
        </button>
        <div className="relative" ref={freezeMenuRef}>
          <button type="button" className={btn} onClick={() => setFreezeMenu((v) => !v)} title="Alt+P">
            <Lock size={13} /> {pinned.length === 0 ? 'Freeze OFF' : `Freeze (${pinned.length})`}
          </button>
          {freezeMenu && (
            <div className="absolute left-0 top-full z-40 mt-1 w-64 rounded-lg border border-slate-200 bg-white p-1 text-xs shadow-lg dark:border-slate-700 dark:bg-slate-900">
              <div className="px-2 py-1 font-semibold">Kunci Kolom (Sticky)</div>
              {(
                [
                  ['Nonaktif (Scroll Cepat)', () => []],
                  ['Rekening & Nama (Audit ⭐)', () => smartPins(shownColumns)],
                  ['1 Kolom Pertama', () => shownColumns.slice(0, 1).map((c) => c.key)],
                  ['2 Kolom Pertama', () => shownColumns.slice(0, 2).map((c) => c.key)],
                ] as [string, () => string[]][]
              ).map(([label, pins]) => (
                <button
                  key={label}
                  type="button"
                  className="block w-full rounded px-2 py-1 text-left hover:bg-slate-100 dark:hover:bg-slate-800"
                  onClick={() => {
                    setPinned(pins());
                    setFreezeMenu(false);
                  }}
                >
                  {label}
                </button>
              ))}
              <button
                type="button"
                className="block w-full rounded px-2 py-1 text-left hover:bg-slate-100 dark:hover:bg-slate-800"
                onClick={() => {
                  setFreezeMenu(false);
                  setColumnPanel(true);
                }}
              >
                Kustomisasi Pin di Atur Kolom...
              </button>
            </div>
          )}
        </div>
        <button type="button" className={btn} onClick={() => setDensity((d) => DENSITY_NEXT[d])} title="Alt+D">
          {DENSITY_LABEL[density]}
        </button>
        <button type="button" className={btn} onClick={() => setFullScreen((f) => !f)} title="Alt+F">
          {fullScreen ? <Minimize2 size={13} /> : <Maximize2 size={13} />} {fullScreen ? 'Keluar Fokus' : 'Fokus'}
        </button>
        <button
          type="button"
          className={`${btnBase} ${
            anomalies.size > 0
              ? anomalyOnly
                ? 'border-amber-500 bg-amber-100 text-amber-900 dark:bg-amber-900/40 dark:text-amber-200'
                : 'border-amber-300 bg-amber-50 text-amber-700 hover:bg-amber-100 dark:border-amber-700 dark:bg-amber-950/40 dark:text-amber-300'
              : 'border-emerald-300 bg-emerald-50 text-emerald-700 dark:border-emerald-800 dark:bg-emerald-950/40 dark:text-emerald-300'
          }`}
          onClick={() => {
            if (anomalies.size === 0) return;
            playWarning();
            setAnomalyOnly((v) => !v);
          }}
          aria-pressed={anomalyOnly}
        >
          {anomalies.size > 0 ? `${anomalies.size} Anomali` : 'Valid 100%'}
        </button>
        {(selisih && diffCount > 0) || server || onlyDiff ? (
          <button type="button" className={btn} onClick={toggleDifferences} title="Alt+S">
            {onlyDiff ? 'Tampilkan Semua' : diffCount > 0 ? `Hanya Selisih (${diffCount})` : 'Hanya Selisih'}
          </button>
        ) : null}
        {filtered && filterCount > 0 && (
          <button type="button" className={`${btnBase} border-rose-300 bg-rose-50 text-rose-700 hover:bg-rose-100 dark:border-rose-800 dark:bg-rose-950/40 dark:text-rose-300`} onClick={resetFilters}>
            {`Reset Filter (${filterCount})`}
          </button>
        )}
        {/* The quick chips and the status share the toolbar's lines: the rows keep the height. */}
        <div className="contents">
        {chips.length > 0 && (
          <div className="contents text-xs">
            <span className="text-xs font-semibold text-slate-500 dark:text-slate-400">Filter Cepat:</span>
            {chips.map((c) => (
              <button
                key={c.id}
                type="button"
                onClick={c.onClick}
                aria-pressed={c.active}
                className={`rounded-full border px-2 py-0.5 text-xs ${c.active ? 'border-blue-500 bg-blue-600 text-white' : 'border-slate-200 bg-white text-slate-700 hover:bg-slate-50 dark:border-slate-700 dark:bg-slate-900 dark:text-slate-200'}`}
              >
                {c.icon} {c.label}
              </button>
            ))}
          </div>
        )}

        {/* Status line */}
        <div className="contents text-xs text-slate-600 dark:text-slate-400">
          {filtered || onlyDiff ? (
            <span data-testid="table-status">
              {`Menampilkan ${shownRows.length} dari ${data.length} baris (Tersaring)`}
            </span>
          ) : (
            <span data-testid="table-status">{`Total ${shownRows.length} baris`}</span>
          )}
          <span className="rounded bg-emerald-50 px-1.5 py-0.5 text-[10px] font-semibold text-emerald-700 dark:bg-emerald-900/30 dark:text-emerald-300">Virtual Scrolling 60 FPS</span>
          {notice && <span className="rounded bg-slate-800 px-2 py-0.5 text-white dark:bg-slate-200 dark:text-slate-900">{notice}</span>}
          {localPaging && (
            <span className="ml-auto inline-flex items-center gap-2">
              <button type="button" className={btn} disabled={localPage <= 1} onClick={() => onPageChange?.(localPage - 1)}>
                Sebelumnya
              </button>
              <span data-testid="table-page">{`Halaman ${localPage} dari ${localPages}`}</span>
              <button type="button" className={btn} disabled={localPage >= localPages} onClick={() => onPageChange?.(localPage + 1)}>
                Berikutnya
              </button>
            </span>
          )}
        </div>
      </div>
        <div className="ml-auto flex items-center gap-1.5">
          {toolbarEnd}
          {onRefresh && (
            <button type="button" className={btn} onClick={onRefresh} title="Muat ulang tabel" aria-label="Muat ulang tabel">
              <RefreshCw size={13} />
            </button>
          )}
          <button type="button" className={btn} onClick={() => setShortcuts(true)} title="Lihat daftar pintasan keyboard [?]">
            <Keyboard size={13} /> ?
          </button>
          {showExport && (
            <button
              type="button"
              className="inline-flex items-center gap-1 rounded-md border border-emerald-600 bg-emerald-600 px-2 py-1 text-xs font-semibold text-white hover:bg-emerald-700 disabled:opacity-60 dark:border-emerald-500 dark:bg-emerald-700 dark:hover:bg-emerald-600"
              onClick={() => void runExport()}
              disabled={exporting}
              title="Alt+E"
            >
              <Download size={13} /> {exporting ? 'Mengekspor...' : 'Export Excel (All Data)'}
            </button>
          )}
        </div>
      </div>

      {/* Selection bar */}
      {selectedRows.length > 0 && (
        <div className="flex flex-wrap items-center gap-2 rounded-lg border border-blue-200 bg-blue-50 px-3 py-1.5 text-xs dark:border-blue-800 dark:bg-blue-950/40">
          <span className="font-semibold">{selectedRows.length}</span> baris dipilih
          <button type="button" className={btn} onClick={() => void copyTsv()}>
            Salin ke Excel (TSV)
          </button>
          <button type="button" className={btn} onClick={() => void exportSelected()}>
            Ekspor Terpilih
          </button>
          {renderBatchActions?.(selectedRows, clearSelection)}
          <button type="button" className={btn} onClick={() => setDrawerIndex(shownRows.indexOf(selectedRows[0]))}>
            Inspector
          </button>
          <button type="button" className="ml-auto rounded p-1 hover:bg-blue-100 dark:hover:bg-blue-900" onClick={clearSelection} aria-label="Tutup">
            <X size={14} />
          </button>
        </div>
      )}

      {/* Mirror scroll bar */}
      <div ref={topBarRef} className="h-2 overflow-x-auto overflow-y-hidden" onScroll={() => mirror(topBarRef.current, scrollRef.current)}>
        <div style={{ width: scrollWidth, height: 1 }} />
      </div>

      {/* Grid */}
      <div
        ref={scrollRef}
        data-testid="data-grid"
        data-fitted={fitted !== null && !fill && !fullScreen ? 'true' : undefined}
        className="relative overflow-auto rounded-lg border border-slate-200 dark:border-slate-700"
        style={gridStyle}
        onScroll={() => mirror(scrollRef.current, topBarRef.current)}
      >
        {loading && data.length === 0 ? (
          <div className="p-2">
            <table className="w-full text-xs">
              <thead>
                <tr>
                  {skeletonCols.map((l) => (
                    <th key={l} className="border-b border-slate-200 px-2 py-2 text-left dark:border-slate-700">
                      {l}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {Array.from({ length: 8 }, (_, i) => (
                  <tr key={i}>
                    {skeletonCols.map((l) => (
                      <td key={l} className="px-2 py-2">
                        <div className="h-3 animate-pulse rounded bg-slate-200 dark:bg-slate-800" />
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
            <div className="py-3 text-center text-sm text-slate-500">Memuat data tabel, mohon tunggu…</div>
          </div>
        ) : (
          <table className="min-w-full table-fixed border-separate border-spacing-0 text-xs" style={{ width: tableWidth }}>
            <colgroup>
              <col style={{ width: SELECT_WIDTH }} />
              {actions && actionsFirst && <col style={{ width: ACTIONS_WIDTH }} />}
              {shownColumns.map((c) => (
                <col key={c.key} style={{ width: colWidth(c) }} />
              ))}
              {actions && !actionsFirst && <col style={{ width: ACTIONS_WIDTH }} />}
            </colgroup>
            <thead className="sticky top-0 z-20 bg-slate-100 dark:bg-slate-800">
              {table.getHeaderGroups().map((hg) => (
                <tr key={hg.id}>
                  <th className="sticky left-0 z-30 w-9 min-w-9 border-b border-slate-200 bg-slate-100 px-1 dark:border-slate-700 dark:bg-slate-800" style={{ width: 36, minWidth: 36 }}>
                    <input
                      type="checkbox"
                      aria-label="Pilih semua baris"
                      checked={allSelected}
                      ref={(el) => {
                        if (el) el.indeterminate = someSelected;
                      }}
                      onChange={toggleAll}
                    />
                  </th>
                  {actions && actionsFirst && actionsHead}
                  {hg.headers.map((h) => {
                    const c = h.column.columnDef.meta as NormalizedColumn;
                    const numeric = numericKeys.has(c.key);
                    const text = quick[c.key] ?? '';
                    const marked = text.trim() !== '' || popovers[c.key] !== undefined;
                    return (
                      <th key={h.id} className="border-b border-slate-200 bg-slate-100 px-1.5 py-1 text-left align-top font-semibold dark:border-slate-700 dark:bg-slate-800" style={colStyle(c, true)}>
                        <div className="flex items-center gap-1">
                          {sortable ? (
                            <button type="button" className="flex min-w-0 flex-1 items-center gap-1 truncate text-left uppercase" title={`Klik untuk urutkan kolom ${c.label}`} onClick={() => headerSort(c.key)}>
                              <span className="truncate" title={c.label}>
                                {c.label}
                              </span>
                              {sort.key === c.key && (sort.direction === 'asc' ? <ArrowUp size={11} /> : <ArrowDown size={11} />)}
                            </button>
                          ) : (
                            <span className="min-w-0 flex-1 truncate text-left uppercase" title={c.label}>
                              {c.label}
                            </span>
                          )}
                          <button
                            type="button"
                            title={`Buka Filter Excel untuk ${c.label}`}
                            aria-pressed={marked}
                            className={`shrink-0 rounded p-0.5 ${marked ? 'bg-blue-600 text-white' : 'text-slate-400 hover:bg-slate-200 dark:hover:bg-slate-700'}`}
                            onClick={(e) => {
                              if (openFilter?.key === c.key) {
                                setOpenFilter(null);
                                return;
                              }
                              const r = e.currentTarget.getBoundingClientRect();
                              setOpenFilter({ key: c.key, rect: { top: r.top, left: r.left, bottom: r.bottom, right: r.right, width: r.width, height: r.height } });
                            }}
                          >
                            <Funnel size={11} />
                          </button>
                        </div>
                        <div className="relative mt-1">
                          <input
                            value={text}
                            onChange={(e) => setQuickText(c.key, e.target.value)}
                            placeholder={numeric ? '>1000...' : '...'}
                            aria-label={`Filter ${c.label}`}
                            className="w-full rounded border border-slate-200 bg-white px-1.5 py-0.5 pr-5 text-[11px] font-normal dark:border-slate-600 dark:bg-slate-900"
                          />
                          {text !== '' && (
                            <button type="button" title="Hapus pencarian teks" className="absolute right-1 top-1/2 -translate-y-1/2 text-slate-400 hover:text-slate-700" onClick={() => setQuickText(c.key, '')}>
                              <X size={10} />
                            </button>
                          )}
                        </div>
                      </th>
                    );
                  })}
                  {actions && !actionsFirst && actionsHead}
                </tr>
              ))}
              {hasNumeric && shownRows.length > 0 && (
                <tr data-testid="totals-top" className="font-semibold">
                  <td className="sticky left-0 z-30 border-b border-slate-200 bg-blue-50 dark:border-slate-700 dark:bg-[#101b36]" />
                  {actions && actionsFirst && <td className="border-b border-slate-200 dark:border-slate-700" />}
                  {shownColumns.map((c, i) => (
                    <td key={c.key} className={`border-b border-slate-200 bg-blue-50 px-1.5 py-1 dark:border-slate-700 dark:bg-[#101b36] ${alignOf(c)} ${isSelisihTotalAlarming(c.key, totals[c.key] ?? 0) ? 'text-red-600' : ''}`} style={colStyle(c)}>
                      {i === 0 ? 'TOTAL' : amountKeys.has(c.key) ? fmt(totals[c.key] ?? 0) : '-'}
                    </td>
                  ))}
                  {actions && !actionsFirst && <td className="border-b border-slate-200 dark:border-slate-700" />}
                </tr>
              )}
            </thead>
            <tbody>
              {shownRows.length === 0 ? (
                <tr>
                  <td colSpan={shownColumns.length + 1 + (actions ? 1 : 0)} className="px-4 py-10 text-center">
                    <div className="font-semibold">Tidak Ada Data yang Sesuai</div>
                    {filtered || onlyDiff ? (
                      <>
                        <div className="mt-1 text-slate-500">Tidak ditemukan data yang cocok dengan kriteria filter atau pencarian Anda.</div>
                        <button type="button" className={`${btn} mt-2`} onClick={resetFilters}>
                          Bersihkan Semua Filter
                        </button>
                      </>
                    ) : (
                      <div className="mt-1 text-slate-500">Belum ada rekaman data pada periode atau tabel ini.</div>
                    )}
                  </td>
                </tr>
              ) : (
                <VirtualRows scrollRef={scrollRef} count={drawnCount} rowHeight={DENSITY_HEIGHT[density]} colSpan={colSpan} drawRow={drawRow} freeWidths={freeWidths} fixedWidth={fixedWidth} />
              )}
            </tbody>
            {hasNumeric && shownRows.length > 0 && (
              <tfoot className="sticky bottom-0 z-20 bg-slate-100 font-semibold dark:bg-slate-800">
                <tr data-testid="totals-bottom">
                  <td className="sticky left-0 z-30 border-t border-slate-200 bg-slate-100 dark:border-slate-700 dark:bg-slate-800" />
                  {actions && actionsFirst && <td className="border-t border-slate-200 dark:border-slate-700" />}
                  {shownColumns.map((c, i) => (
                    <td key={c.key} className={`border-t border-slate-200 bg-slate-100 px-1.5 py-1 dark:border-slate-700 dark:bg-slate-800 ${alignOf(c)} ${isSelisihTotalAlarming(c.key, totals[c.key] ?? 0) ? 'text-red-600' : ''}`} style={colStyle(c)}>
                      {i === 0 ? 'JUMLAH' : amountKeys.has(c.key) ? fmt(totals[c.key] ?? 0) : '-'}
                    </td>
                  ))}
                  {actions && !actionsFirst && <td className="border-t border-slate-200 dark:border-slate-700" />}
                </tr>
              </tfoot>
            )}
          </table>
        )}
        {loading && data.length > 0 && (
          <div className="absolute inset-0 z-40 flex items-center justify-center bg-white/60 text-sm font-medium dark:bg-slate-950/60">Memperbarui data...</div>
        )}
      </div>

      {/* Summary */}
      {(summary.totalBalance !== null || summary.averageRate !== null) && (
        <div className="flex flex-wrap items-center gap-3 text-xs text-slate-600 dark:text-slate-300">
          <span className="font-semibold">Ringkasan:</span>
          {summary.totalBalance !== null && (
            <span>
              Total Baki Debet / Nominal: <b>Rp {formatNumber(summary.totalBalance, 'id-ID', 2)}</b>
            </span>
          )}
          {summary.averageRate !== null && (
            <span>
              Rata-rata Suku Bunga: <b>{formatNumber(summary.averageRate, 'id-ID', 2)}%</b>
            </span>
          )}
          <span>
            Ditampilkan: <b>{summary.shown}</b> baris
          </span>
        </div>
      )}

      {openFilter && openColumn && (
        <ExcelColumnFilter
          columnKey={openColumn.key}
          columnLabel={openColumn.label}
          isNumeric={numericKeys.has(openColumn.key)}
          uniqueValues={openDistinct}
          currentFilter={popovers[openColumn.key] ?? null}
          currentSort={sort.key === openColumn.key ? sort.direction : null}
          anchorRect={openFilter.rect}
          onApplyFilter={(s) => applyPopover(openColumn.key, s)}
          onSort={sortable ? (d) => applySort(openColumn.key, d) : undefined}
          onClose={() => setOpenFilter(null)}
          fetchDistinctValues={fetchDistinct}
          serverSide={server}
          refuseApply={refuseApply(openColumn.key)}
        />
      )}
      <KeyboardShortcutsModal isOpen={shortcuts} onClose={() => setShortcuts(false)} />
      <RowDetailDrawer
        isOpen={drawerRow !== null}
        row={drawerRow}
        columns={columns}
        rowIndex={drawerIndex ?? undefined}
        totalRows={shownRows.length}
        onClose={() => setDrawerIndex(null)}
        onPrev={() => setDrawerIndex((i) => (i !== null && i > 0 ? i - 1 : i))}
        onNext={() => setDrawerIndex((i) => (i !== null && i < shownRows.length - 1 ? i + 1 : i))}
      />
      <ColumnVisibilityModal
        isOpen={columnPanel}
        onClose={() => setColumnPanel(false)}
        columns={columns.map((c) => ({ id: c.key, name: c.label || c.key }))}
        hiddenColumns={hidden}
        pinnedColumns={pinned}
        onToggleColumn={toggleColumn}
        onTogglePin={togglePin}
        onClearPins={() => setPinned([])}
        onShowAll={() => setHidden(new Set())}
        onApplyPreset={(_preset: ColumnPresetId, hiddenIds: string[]) => {
          if (hiddenIds.length >= columns.length) return;
          setHidden(new Set(hiddenIds));
        }}
      />
    </div>
  );
}


/** What every row draws with; the table rebuilds it when it re-renders itself, never while it scrolls. */
interface RowLook {
  columns: NormalizedColumn[];
  /** The pinned columns lead `columns`; they are always drawn. */
  pinnedCount: number;
  density: Density;
  offsets: Record<string, number>;
  showsSelisih: boolean;
  alignOf: (c: NormalizedColumn) => string;
  colStyle: (c: NormalizedColumn) => CSSProperties;
  renderCell: (c: NormalizedColumn, row: Row, marks: Set<string> | undefined) => ReactNode;
  actions?: (row: Row) => ReactNode;
  actionsFirst: boolean;
  onSelectRow?: (row: Row) => void;
  onRowDoubleClick?: (row: Row) => void;
  onInspect: (index: number) => void;
  toggleRow: (id: string) => void;
}

// Every scroll step adds and drops rows at the ends and so moves the other rows in layout; without
// containment the browser then lays out and repaints every cell on screen, frame after frame.
// Contained cells are redone only when their own content changes. Size is not contained: a long
// text still makes its row taller. (The actions cell stays open: its menus may overflow.)
const CELL_CONTAIN = '[contain:content]';

/** The unpinned columns a row draws, by position among them (both ends included). */
interface ColumnSpan {
  from: number;
  to: number;
}

// Unpinned columns drawn beyond each side of the view, so a short sideways step shows no gap.
const COLUMN_OVERSCAN = 2;

/** One row; rows already on screen skip their render while the table scrolls. */
const TableRow = memo(function TableRow({
  index,
  at = index,
  row,
  id,
  isSel,
  marks,
  look,
  measure,
  span,
}: {
  index: number;
  /** The row's place among the drawn rows, when a page of the shown rows is drawn. */
  at?: number;
  row: Row;
  id: string;
  isSel: boolean;
  marks: Set<string> | undefined;
  look: RowLook;
  measure: (el: Element | null) => void;
  span: ColumnSpan | null;
}) {
  const diff = look.showsSelisih && isDifferenceRow(row);
  const actionsCell = look.actions ? <td className="border-b border-slate-100 px-1.5 dark:border-slate-800">{look.actions(row)}</td> : null;
  // Opaque shades: pinned cells slide over the others.
  const zebra = index % 2 === 0 ? 'bg-white dark:bg-slate-900' : 'bg-slate-50 dark:bg-[#172033]';
  const bg = isSel ? 'bg-blue-100 dark:bg-[#1e2f55]' : zebra;
  // The cells of these columns; the rest of the width is spacers (VirtualRows).
  const cells = (cols: NormalizedColumn[]) =>
    cols.map((c) => {
      const marked = marks?.has(c.key);
      return (
        <td
          key={c.key}
          data-anomaly={marked ? 'true' : undefined}
          className={`border-b border-slate-100 px-1.5 ${DENSITY_PAD[look.density]} ${CELL_CONTAIN} dark:border-slate-800 ${look.alignOf(c)} ${look.offsets[c.key] !== undefined ? bg : ''} ${marked ? '!bg-amber-100 ring-1 ring-inset ring-amber-400 dark:!bg-[#3b2c12]' : ''} ${isLongTextColumn(c.key) ? 'whitespace-normal break-words' : 'truncate'}`}
          style={look.colStyle(c)}
          title={cellTitle(c, row[c.key])}
        >
          {look.renderCell(c, row, marks)}
        </td>
      );
    });
  return (
    <tr
      data-index={at}
      ref={measure}
      data-row-id={id}
      className={`group ${bg} ${diff ? 'font-bold text-red-600 dark:text-red-400' : ''} hover:bg-blue-50 dark:hover:bg-slate-800`}
      onMouseDown={(e) => {
        // A double click opens the editor or the drawer; it must not also select the cell's text.
        if (e.detail > 1) e.preventDefault();
      }}
      onClick={() => look.onSelectRow?.(row)}
      onDoubleClick={() => {
        // A table with an editor opens it; the inspector stays on the row's eye icon.
        if (look.onRowDoubleClick) look.onRowDoubleClick(row);
        else look.onInspect(index);
      }}
    >
      <td className={`sticky left-0 z-10 border-b border-slate-100 px-1 dark:border-slate-800 ${CELL_CONTAIN} ${bg}`} style={{ width: 36, minWidth: 36 }}>
        <div className="flex items-center gap-0.5">
          <input type="checkbox" aria-label="Pilih baris" checked={isSel} onChange={() => look.toggleRow(id)} onClick={(e) => e.stopPropagation()} />
          <button
            type="button"
            title="Buka Row Inspector (Detail Baris)"
            className="rounded p-0.5 text-slate-400 hover:text-blue-600"
            onClick={(e) => {
              e.stopPropagation();
              look.onInspect(index);
            }}
          >
            <Eye size={11} />
          </button>
        </div>
      </td>
      {look.actions && look.actionsFirst && actionsCell}
      {cells(look.columns.slice(0, look.pinnedCount))}
      {span && span.from > 0 && <td aria-hidden colSpan={span.from} className="border-b border-slate-100 dark:border-slate-800" />}
      {cells(span ? look.columns.slice(look.pinnedCount + span.from, look.pinnedCount + span.to + 1) : look.columns.slice(look.pinnedCount))}
      {span && span.to + 1 < look.columns.length - look.pinnedCount && (
        <td aria-hidden colSpan={look.columns.length - look.pinnedCount - span.to - 1} className="border-b border-slate-100 dark:border-slate-800" />
      )}
      {look.actions && !look.actionsFirst && actionsCell}
    </tr>
  );
});

/**
 * The rows on screen. Scrolling re-renders only this part: the toolbar, the headers with their
 * filter boxes and the totals stay as they are while the rows slide.
 */
function VirtualRows({
  scrollRef,
  count,
  rowHeight,
  colSpan,
  drawRow,
  freeWidths,
  fixedWidth,
}: {
  scrollRef: RefObject<HTMLDivElement | null>;
  count: number;
  rowHeight: number;
  colSpan: number;
  drawRow: (index: number, key: Key, measure: (el: Element | null) => void, span: ColumnSpan | null) => ReactNode;
  /** The unpinned columns' widths when the rows draw only the columns in view; null: every column. */
  freeWidths: number[] | null;
  /** The width of the selection and pinned columns, which stay in view at the left. */
  fixedWidth: number;
}) {
  const span = useColumnSpan(scrollRef, freeWidths, fixedWidth);
  // Rows not yet drawn are guessed at the height the first drawn row turned out to have: a guess
  // off by a few pixels would make every row that scrolls in resize the list once more.
  const typical = useRef<number | null>(null);
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => typical.current ?? rowHeight,
    overscan: 6,
  });
  useEffect(() => {
    typical.current = null;
    virtualizer.measure();
  }, [rowHeight, virtualizer]);
  useLayoutEffect(() => {
    if (typical.current !== null) return;
    const first = scrollRef.current?.querySelector<HTMLElement>('tr[data-index]');
    const h = first?.offsetHeight ?? 0;
    if (h <= 0) return;
    typical.current = h;
    if (h !== rowHeight) virtualizer.measure();
  });
  const items = virtualizer.getVirtualItems();
  const padTop = items.length > 0 ? items[0].start : 0;
  const padBottom = items.length > 0 ? virtualizer.getTotalSize() - items[items.length - 1].end : 0;
  return (
    <>
      {padTop > 0 && (
        <tr aria-hidden>
          <td style={{ height: padTop, padding: 0 }} colSpan={colSpan} />
        </tr>
      )}
      {items.map((vi) => drawRow(vi.index, vi.key, virtualizer.measureElement, span))}
      {padBottom > 0 && (
        <tr aria-hidden>
          <td style={{ height: padBottom, padding: 0 }} colSpan={colSpan} />
        </tr>
      )}
    </>
  );
}

/** The unpinned columns in view (with a few beyond), following the sideways scroll; null when `widths` is. */
function useColumnSpan(scrollRef: RefObject<HTMLDivElement | null>, widths: number[] | null, fixedWidth: number): ColumnSpan | null {
  // Until the grid can be read, it is taken to start at the left and be as wide as the window.
  const [view, setView] = useState(() => ({ left: 0, width: typeof window === 'undefined' ? 0 : window.innerWidth }));
  useEffect(() => {
    const el = scrollRef.current;
    if (!el || !widths) return;
    const update = () => setView((v) => (v.left === el.scrollLeft && v.width === el.clientWidth ? v : { left: el.scrollLeft, width: el.clientWidth }));
    update();
    el.addEventListener('scroll', update, { passive: true });
    const ro = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(update);
    ro?.observe(el);
    return () => {
      el.removeEventListener('scroll', update);
      ro?.disconnect();
    };
  }, [scrollRef, widths]);
  // The same span keeps its identity, so the rows on screen skip their render.
  const last = useRef<ColumnSpan | null>(null);
  if (!widths || widths.length === 0) return (last.current = null);
  // The unpinned columns start after the fixed ones and slide under them.
  const right = view.left + Math.max(0, view.width - fixedWidth);
  let from = 0;
  let x = 0;
  while (from < widths.length - 1 && x + widths[from] <= view.left) x += widths[from++];
  let to = from;
  x += widths[to];
  while (to < widths.length - 1 && x < right) x += widths[++to];
  from = Math.max(0, from - COLUMN_OVERSCAN);
  to = Math.min(widths.length - 1, to + COLUMN_OVERSCAN);
  if (last.current?.from !== from || last.current.to !== to) last.current = { from, to };
  return last.current;
}
