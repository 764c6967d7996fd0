import { useEffect, useMemo, useState, type ReactNode } from 'react';
import {
  ChevronLeft,
  ChevronRight,
  ChevronsLeft,
  ChevronsRight,
  FileSpreadsheet,
  GitCompare,
  Loader2,
  Minus,
  Pencil,
  Plus,
  RefreshCw,
  Search,
} from 'lucide-react';
import { Modal } from '@/components/Modal';
import { keyList, normalizeValue, type ChangedEntry, type CompareResult, type CompareRow } from './compareCore';
import { compareTables } from './compareTables';
import { cellText, exportCompareList, type CompareKind } from './compareExport';

export interface CompareSummarySectionProps {
  /** The previous period's rows. */
  dataA?: readonly CompareRow[] | null;
  /** The current period's rows. */
  dataB?: readonly CompareRow[] | null;
  /** One key column or several; default "id". */
  keyColumn?: string | readonly string[];
  /** Left out of the comparison besides the system columns; default "id" and "flag_detail". */
  excludeColumns?: readonly string[];
  /** Reloads both sets; awaited by the re-compare button. */
  onRefresh?: () => unknown;
}

const DEBOUNCE_MS = 250;
const PAGE_SIZES = [20, 50, 100, 200] as const;
const DEFAULT_EXCLUDE: readonly string[] = ['id', 'flag_detail'];
const TITLES: Record<CompareKind, string> = { added: 'Data Baru', removed: 'Data Dihapus', changed: 'Data Berubah' };

const numberFormat = new Intl.NumberFormat('id-ID');
export const formatCount = (n: number) => numberFormat.format(n);

/** Case-blind contains over what a list entry shows. */
export function matchesSearch(kind: CompareKind, item: CompareRow | ChangedEntry, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (q === '') return true;
  let haystack: string;
  if (kind === 'changed') {
    const e = item as ChangedEntry;
    haystack = [e.key, ...e.diffCols, ...e.diffCols.map((c) => normalizeValue(e.before?.[c])), ...e.diffCols.map((c) => normalizeValue(e.after?.[c]))].join(' ');
  } else {
    haystack = Object.values(item as CompareRow).map(cellText).join(' ');
  }
  return haystack.toLowerCase().includes(q);
}

function listOf(result: CompareResult | null, kind: CompareKind): readonly CompareRow[] | readonly ChangedEntry[] {
  if (!result) return [];
  return kind === 'added' ? result.added : kind === 'removed' ? result.removed : result.changed;
}

/**
 * The comparison bar of a form screen: counts of the rows new, gone and changed since the
 * previous period, each opening its list. It computes a short while after its inputs settle,
 * so a screen loading both periods one after the other compares once.
 */
export function CompareSummarySection({ dataA, dataB, keyColumn = 'id', excludeColumns = DEFAULT_EXCLUDE, onRefresh }: CompareSummarySectionProps) {
  const [result, setResult] = useState<CompareResult | null>(null);
  const [computing, setComputing] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [round, setRound] = useState(0);
  const [open, setOpen] = useState<CompareKind | null>(null);

  // Callers write the lists inline; their contents, not their identity, decide a new comparison.
  const keySig = JSON.stringify(keyList(keyColumn));
  const excludeSig = JSON.stringify(Array.isArray(excludeColumns) ? excludeColumns : []);

  useEffect(() => {
    const a = Array.isArray(dataA) ? dataA : [];
    const b = Array.isArray(dataB) ? dataB : [];
    if (a.length === 0 && b.length === 0) {
      setResult(null);
      setComputing(false);
      return;
    }
    setComputing(true);
    const abort = new AbortController();
    const timer = setTimeout(() => {
      compareTables(a, b, JSON.parse(keySig) as string[], JSON.parse(excludeSig) as string[], { signal: abort.signal })
        .then((r) => {
          if (abort.signal.aborted) return;
          setResult(r);
          setComputing(false);
        })
        .catch((err: unknown) => {
          if (abort.signal.aborted) return;
          console.error('[CompareSummarySection] perbandingan gagal', err);
          setComputing(false);
        });
    }, DEBOUNCE_MS);
    return () => {
      clearTimeout(timer);
      abort.abort();
    };
  }, [dataA, dataB, keySig, excludeSig, round]);

  const recompare = async () => {
    if (onRefresh) {
      setRefreshing(true);
      try {
        await onRefresh();
      } catch (err) {
        console.error('[CompareSummarySection] gagal memuat ulang data', err);
      } finally {
        setRefreshing(false);
      }
    }
    setRound((n) => n + 1);
  };

  const busy = computing || refreshing;
  const count = (kind: CompareKind) => listOf(result, kind).length;
  const chip = 'flex items-center gap-1.5 rounded-lg border px-2 py-0.5 text-xs font-semibold transition disabled:cursor-default';

  return (
    <div className="flex flex-wrap items-center gap-1.5 rounded-xl border border-slate-200 bg-white px-2 py-0.5 text-slate-700 shadow-sm dark:border-slate-700 dark:bg-slate-900 dark:text-slate-200">
      <span className="flex items-center gap-1.5 text-xs font-semibold text-slate-600 dark:text-slate-300">
        <GitCompare size={14} className="text-indigo-500" />
        Bandingkan:
      </span>
      <button
        type="button"
        title="Bandingkan ulang data periode bulan lalu"
        aria-label="Bandingkan ulang data periode bulan lalu"
        onClick={() => void recompare()}
        disabled={refreshing}
        className="rounded-lg border border-slate-200 p-1 text-slate-500 hover:bg-slate-100 hover:text-indigo-600 dark:border-slate-700 dark:text-slate-400 dark:hover:bg-slate-800"
      >
        {busy ? <Loader2 size={14} className="animate-spin" data-testid="compare-spinner" /> : <RefreshCw size={14} />}
      </button>
      <button
        type="button"
        title="Klik untuk melihat data baru dibanding bulan lalu"
        onClick={() => setOpen('added')}
        className={`${chip} border-emerald-200 bg-emerald-50 text-emerald-700 hover:bg-emerald-100 dark:border-emerald-500/30 dark:bg-emerald-500/10 dark:text-emerald-300`}
      >
        <span>+{formatCount(count('added'))}</span>
        <span className="font-medium">Baru</span>
      </button>
      <button
        type="button"
        title="Klik untuk melihat data yang terhapus dibanding bulan lalu"
        onClick={() => setOpen('removed')}
        className={`${chip} border-rose-200 bg-rose-50 text-rose-700 hover:bg-rose-100 dark:border-rose-500/30 dark:bg-rose-500/10 dark:text-rose-300`}
      >
        <span>-{formatCount(count('removed'))}</span>
        <span className="font-medium">Dihapus</span>
      </button>
      <button
        type="button"
        title="Klik untuk melihat data yang berubah nilainya dibanding bulan lalu"
        onClick={() => setOpen('changed')}
        className={`${chip} border-amber-200 bg-amber-50 text-amber-700 hover:bg-amber-100 dark:border-amber-500/30 dark:bg-amber-500/10 dark:text-amber-300`}
      >
        <span>{formatCount(count('changed'))}</span>
        <span className="font-medium">Berubah</span>
      </button>
      {open && <CompareListDialog kind={open} list={listOf(result, open)} keyColumn={keyColumn} onClose={() => setOpen(null)} />}
    </div>
  );
}

interface CompareListDialogProps {
  kind: CompareKind;
  list: readonly CompareRow[] | readonly ChangedEntry[];
  keyColumn: string | readonly string[];
  onClose: () => void;
}

const KIND_ICON: Record<CompareKind, ReactNode> = {
  added: <Plus size={18} />,
  removed: <Minus size={18} />,
  changed: <Pencil size={16} />,
};

function CompareListDialog({ kind, list, keyColumn, onClose }: CompareListDialogProps) {
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState<number>(20);

  // The window behind stays put while the list scrolls.
  useEffect(() => {
    const body = document.body;
    const before = body.style.overflow;
    body.style.overflow = 'hidden';
    return () => {
      body.style.overflow = before;
    };
  }, []);

  const filtered = useMemo(
    () => (list as ReadonlyArray<CompareRow | ChangedEntry>).filter((item) => matchesSearch(kind, item, search)),
    [list, kind, search],
  );
  const total = filtered.length;
  const pages = Math.max(1, Math.ceil(total / pageSize));
  const current = Math.min(page, pages);
  const from = total === 0 ? 0 : (current - 1) * pageSize + 1;
  const to = Math.min(total, current * pageSize);
  const shown = filtered.slice(from === 0 ? 0 : from - 1, to);

  const navButton =
    'rounded-md border border-slate-200 p-1.5 text-slate-600 hover:bg-slate-100 disabled:cursor-not-allowed disabled:opacity-40 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-slate-800';

  const footer = (
    <div className="flex w-full items-center justify-between gap-3 text-xs text-slate-600 dark:text-slate-300">
      <span>
        Menampilkan {formatCount(from)} - {formatCount(to)} dari {formatCount(total)} baris
      </span>
      <div className="flex items-center gap-1.5">
        <button type="button" title="Halaman pertama" aria-label="Halaman pertama" disabled={current <= 1} onClick={() => setPage(1)} className={navButton}>
          <ChevronsLeft size={14} />
        </button>
        <button type="button" title="Sebelumnya" aria-label="Sebelumnya" disabled={current <= 1} onClick={() => setPage(current - 1)} className={navButton}>
          <ChevronLeft size={14} />
        </button>
        <span className="px-2 font-medium">
          Hal {current} / {pages}
        </span>
        <button type="button" title="Berikutnya" aria-label="Berikutnya" disabled={current >= pages} onClick={() => setPage(current + 1)} className={navButton}>
          <ChevronRight size={14} />
        </button>
        <button type="button" title="Halaman terakhir" aria-label="Halaman terakhir" disabled={current >= pages} onClick={() => setPage(pages)} className={navButton}>
          <ChevronsRight size={14} />
        </button>
      </div>
    </div>
  );

  return (
    <Modal onClose={onClose} size="2xl" icon={KIND_ICON[kind]} title={TITLES[kind]} subtitle={`Total: ${formatCount(total)} baris`} footer={footer}>
      <div className="mb-3 flex flex-wrap items-center gap-2">
        <label className="relative min-w-[14rem] flex-1">
          <Search size={14} className="pointer-events-none absolute left-2.5 top-1/2 -translate-y-1/2 text-slate-400" />
          <input
            type="search"
            value={search}
            placeholder="Cari data..."
            onChange={(e) => {
              setSearch(e.target.value);
              setPage(1);
            }}
            className="w-full rounded-lg border border-slate-300 bg-white py-1.5 pl-8 pr-3 text-xs text-slate-800 outline-none focus:border-blue-500 focus:ring-2 focus:ring-blue-500/30 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100"
          />
        </label>
        <button
          type="button"
          onClick={() => void exportCompareList(kind, filtered as readonly CompareRow[] | readonly ChangedEntry[], keyColumn)}
          className="flex items-center gap-1.5 rounded-lg bg-emerald-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-emerald-700"
        >
          <FileSpreadsheet size={14} />
          Export Excel
        </button>
        <select
          aria-label="Baris per halaman"
          value={pageSize}
          onChange={(e) => {
            setPageSize(Number(e.target.value));
            setPage(1);
          }}
          className="rounded-lg border border-slate-300 bg-white px-2 py-1.5 text-xs text-slate-700 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200"
        >
          {PAGE_SIZES.map((n) => (
            <option key={n} value={n}>
              {n}
            </option>
          ))}
        </select>
      </div>
      {kind === 'changed' ? (
        <ChangedCards entries={shown as ChangedEntry[]} keyColumn={keyColumn} />
      ) : (
        <RowTable rows={shown as CompareRow[]} />
      )}
    </Modal>
  );
}

function longText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') {
    try {
      return JSON.stringify(value, null, 2);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

function keyLabel(entry: ChangedEntry, keyColumn: string | readonly string[]): string {
  const keys = keyList(keyColumn);
  if (keys.length === 0) return entry.key;
  return keys
    .map((c) => {
      const v = cellText(entry.before?.[c]);
      return `${c}: ${v === '' ? '-' : v}`;
    })
    .join(', ');
}

function ChangedCards({ entries, keyColumn }: { entries: ChangedEntry[]; keyColumn: string | readonly string[] }) {
  if (entries.length === 0) return <p className="py-10 text-center text-sm text-slate-500 dark:text-slate-400">Tidak ada data berubah.</p>;
  return (
    <div className="space-y-3">
      {entries.map((e, i) => (
        <article key={`${e.key}-${i}`} className="rounded-xl border border-slate-200 bg-slate-50/60 p-3 dark:border-slate-700 dark:bg-slate-800/40">
          <header className="mb-2 flex items-center justify-between gap-2">
            <span className="font-mono text-xs font-semibold text-slate-800 dark:text-slate-100">{keyLabel(e, keyColumn)}</span>
            <span className="rounded-full bg-amber-100 px-2 py-0.5 text-[11px] font-semibold text-amber-700 dark:bg-amber-500/15 dark:text-amber-300">
              {e.diffCols.length} kolom berubah
            </span>
          </header>
          <div className="grid gap-2 md:grid-cols-2">
            {(
              [
                ['Sebelum (Bulan Lalu)', e.before, 'text-rose-700 dark:text-rose-300'],
                ['Sesudah (Bulan Ini)', e.after, 'text-emerald-700 dark:text-emerald-300'],
              ] as const
            ).map(([title, row, tint]) => (
              <div key={title} className="rounded-lg border border-slate-200 bg-white p-2 dark:border-slate-700 dark:bg-slate-900">
                <h4 className={`mb-1 text-[11px] font-semibold uppercase tracking-wide ${tint}`}>{title}</h4>
                <dl className="space-y-1">
                  {e.diffCols.map((c) => (
                    <div key={c} className="flex gap-2 text-xs">
                      <dt className="w-36 shrink-0 truncate text-slate-500 dark:text-slate-400" title={c}>
                        {c}
                      </dt>
                      <dd className="min-w-0 flex-1 whitespace-pre-wrap break-words font-mono text-slate-800 dark:text-slate-100">{longText(row?.[c])}</dd>
                    </div>
                  ))}
                </dl>
              </div>
            ))}
          </div>
        </article>
      ))}
    </div>
  );
}

function RowTable({ rows }: { rows: CompareRow[] }) {
  if (rows.length === 0) return <p className="py-10 text-center text-sm text-slate-500 dark:text-slate-400">Tidak ada data.</p>;
  const columns = Object.keys(rows[0]);
  return (
    <div className="overflow-auto rounded-lg border border-slate-200 dark:border-slate-700">
      <table className="min-w-full text-xs">
        <thead className="sticky top-0 bg-slate-100 dark:bg-slate-800">
          <tr>
            {columns.map((c) => (
              <th key={c} className="whitespace-nowrap px-2.5 py-2 text-left font-semibold text-slate-700 dark:text-slate-200">
                {c}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((r, i) => (
            <tr key={i} className="border-t border-slate-100 odd:bg-white even:bg-slate-50/60 dark:border-slate-800 dark:odd:bg-slate-900 dark:even:bg-slate-800/40">
              {columns.map((c) => (
                <td key={c} className="whitespace-nowrap px-2.5 py-1.5 text-slate-700 dark:text-slate-200">
                  {cellText(r[c])}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
