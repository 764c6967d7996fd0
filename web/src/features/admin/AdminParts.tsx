import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { ChevronLeft, ChevronRight, ChevronsLeft, ChevronsRight, Inbox, Loader2, RefreshCw } from 'lucide-react';
import { SearchInput } from '@/components/FilterControls';
import { Modal } from '@/components/Modal';
import { SelectPicker, type PickerOptionInput } from '@/components/SelectPicker';
import { forbiddenText } from '@/lib/api';
import { useTabSheet, type TabSheetColumn } from '@/lib/tabSheets';
import { useAlertStore } from '@/stores/alertStore';
import { failureText, sendAdminWrite } from './adminApi';
import { pageWindow, parsePageEntry, type PageWindow } from './listing';

// The pieces the three administration screens share, in the sign-in screen's palette.

export const primaryButton =
  'inline-flex h-9 items-center gap-2 rounded-lg bg-gradient-to-r from-blue-600 to-sky-500 px-4 text-sm font-semibold text-white shadow-sm shadow-blue-500/20 transition hover:from-blue-700 hover:to-sky-600 disabled:cursor-not-allowed disabled:opacity-60';
export const secondaryButton =
  'inline-flex h-9 items-center gap-2 rounded-lg border border-slate-200 bg-white px-3 text-sm font-medium text-slate-600 shadow-sm transition hover:bg-slate-50 hover:text-blue-600 disabled:cursor-not-allowed disabled:opacity-60 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-300 dark:hover:bg-slate-700';
export const cardClass = 'rounded-2xl border border-slate-200 bg-white shadow-sm dark:border-slate-800 dark:bg-slate-900';
export const textInputClass =
  'h-9 w-full rounded-lg border border-slate-300 bg-white px-3 text-sm text-slate-900 outline-none transition placeholder:text-slate-400 focus:border-blue-500 focus:ring-2 focus:ring-blue-500/20 disabled:cursor-not-allowed disabled:bg-slate-100 disabled:text-slate-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100 dark:placeholder:text-slate-500 dark:focus:border-blue-400 dark:disabled:bg-slate-900';

export function PageHeader({ icon, title, subtitle, children }: { icon: ReactNode; title: string; subtitle: string; children?: ReactNode }) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-4">
      <div className="flex items-center gap-3">
        <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-gradient-to-br from-blue-500 to-sky-400 text-white shadow-lg shadow-blue-500/30">
          {icon}
        </div>
        <div>
          <h1 className="text-xl font-semibold text-slate-900 dark:text-white">{title}</h1>
          <p className="text-sm text-slate-500 dark:text-slate-400">{subtitle}</p>
        </div>
      </div>
      <div className="flex flex-wrap items-center gap-2">{children}</div>
    </div>
  );
}

export function RefreshButton({ title, loading, onClick }: { title: string; loading: boolean; onClick: () => void }) {
  return (
    <button type="button" title={title} onClick={onClick} className={secondaryButton}>
      <RefreshCw size={15} className={loading ? 'animate-spin' : ''} />
      Refresh
    </button>
  );
}

export function StatCard({ label, value, icon }: { label: string; value: number; icon: ReactNode }) {
  return (
    <div className={`${cardClass} flex items-center gap-3 p-4`}>
      <div className="flex h-10 w-10 items-center justify-center rounded-xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">{icon}</div>
      <div>
        <div className="text-xs font-medium text-slate-500 dark:text-slate-400">{label}</div>
        <div className="text-xl font-semibold text-slate-900 dark:text-white" data-testid={`stat-${label}`}>
          {value}
        </div>
      </div>
    </div>
  );
}

/** `className` sizes the box: by default it fills the rest of a toolbar row. */
export function SearchBox({ value, placeholder, onChange, className = 'min-w-[240px] flex-1' }: { value: string; placeholder: string; onChange: (v: string) => void; className?: string }) {
  return (
    <SearchInput
      value={value}
      placeholder={placeholder}
      onChange={onChange}
      className={className}
      iconSize={15}
      iconClassName="left-3 text-slate-400"
      inputClassName={`${textInputClass} pl-9 pr-8`}
      clear={{ size: 14, titled: true, className: 'right-2 rounded p-0.5 text-slate-400 hover:bg-slate-100 hover:text-red-500 dark:hover:bg-slate-700' }}
    />
  );
}

function LoadingBlock({ text }: { text: string }) {
  return (
    <div className="flex flex-col items-center justify-center gap-3 py-16 text-sm text-slate-500 dark:text-slate-400">
      <Loader2 className="h-7 w-7 animate-spin text-blue-600" />
      {text}
    </div>
  );
}

function EmptyBlock({ title, hint }: { title: string; hint: string }) {
  return (
    <div className="flex flex-col items-center justify-center gap-1 py-16 text-center">
      <Inbox className="mb-2 h-8 w-8 text-slate-300 dark:text-slate-600" />
      <div className="text-sm font-semibold text-slate-700 dark:text-slate-200">{title}</div>
      <div className="text-xs text-slate-500 dark:text-slate-400">{hint}</div>
    </div>
  );
}

interface PagerProps {
  view: PageWindow<unknown>;
  /** Rows that passed the filters, over all pages. */
  count: number;
  noun: string;
  size: number;
  sizes: readonly number[];
  onPage: (page: number) => void;
  onSize: (size: number) => void;
}

const pagerButton =
  'inline-flex h-8 items-center gap-1 rounded-lg border border-slate-200 px-2 text-xs font-medium text-slate-600 transition hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-40 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-slate-800';

function Pager({ view, count, noun, size, sizes, onPage, onSize }: PagerProps) {
  const { from, to, page, pageCount } = view;
  const [entry, setEntry] = useState(String(page));
  useEffect(() => setEntry(String(page)), [page]);
  const apply = () => {
    const next = parsePageEntry(entry, pageCount);
    setEntry(String(next));
    onPage(next);
  };
  const first = page <= 1;
  const last = page >= pageCount;
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 border-t border-slate-200 px-4 py-3 text-xs text-slate-600 dark:border-slate-800 dark:text-slate-400">
      <span>{`Menampilkan ${from} - ${to} dari ${count} ${noun}`}</span>
      <div className="flex flex-wrap items-center gap-2">
        <span>Per hal:</span>
        <SelectPicker
          value={String(size)}
          options={sizes.map(String)}
          isClearable={false}
          className="w-20"
          onValueChange={(v) => onSize(Number(v))}
        />
        <button type="button" className={pagerButton} title="Halaman pertama" disabled={first} onClick={() => onPage(1)}>
          <ChevronsLeft size={14} />
          Awal
        </button>
        <button type="button" className={pagerButton} title="Halaman sebelumnya" disabled={first} onClick={() => onPage(page - 1)}>
          <ChevronLeft size={14} />
          Prev
        </button>
        <span>Hal</span>
        <input
          aria-label="Hal"
          value={entry}
          onChange={(e) => setEntry(e.target.value)}
          onBlur={apply}
          onKeyDown={(e) => e.key === 'Enter' && apply()}
          className="h-8 w-12 rounded-lg border border-slate-300 bg-white text-center text-xs outline-none focus:border-blue-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100"
        />
        <span>{`/ ${pageCount}`}</span>
        <button type="button" className={pagerButton} title="Halaman berikutnya" disabled={last} onClick={() => onPage(page + 1)}>
          Next
          <ChevronRight size={14} />
        </button>
        <button type="button" className={pagerButton} title="Halaman terakhir" disabled={last} onClick={() => onPage(pageCount)}>
          Akhir
          <ChevronsRight size={14} />
        </button>
      </div>
    </div>
  );
}

/**
 * The page a list shows, ten rows to start with. `narrow` applies a change of filter or page size
 * and goes back to the first page, so the user never lands past the end of a shorter list.
 */
function usePaging<T>(rows: readonly T[]) {
  const [page, setPage] = useState(1);
  const [size, setSize] = useState(10);
  const narrow = (apply: () => void) => {
    apply();
    setPage(1);
  };
  return { view: pageWindow(rows, page, size), size, setPage, setSize: (s: number) => narrow(() => setSize(s)), narrow };
}

const tableRow = 'hover:bg-slate-50/70 dark:hover:bg-slate-800/40';

export function FieldLabel({ children }: { children: ReactNode }) {
  return <span className="text-xs font-semibold text-slate-600 dark:text-slate-300">{children}</span>;
}

const tableHead = 'bg-slate-50 text-left text-[11px] font-semibold uppercase tracking-wide text-slate-500 dark:bg-slate-800/60 dark:text-slate-400';
export const tableCell = 'px-4 py-2.5 align-middle';

interface EditDialogProps {
  icon: ReactNode;
  title: string;
  subtitle: string;
  size: 'md' | 'lg';
  saving: boolean;
  saveText: string;
  onClose: () => void;
  onSave: () => void;
  children: ReactNode;
}

/** An edit form with Batal and a save button; while `saving` nothing closes it, so a write in flight is never hidden. */
export function EditDialog({ icon, title, subtitle, size, saving, saveText, onClose, onSave, children }: EditDialogProps) {
  return (
    <Modal
      size={size}
      icon={icon}
      title={title}
      subtitle={subtitle}
      onClose={() => !saving && onClose()}
      footer={
        <>
          <button type="button" className={secondaryButton} disabled={saving} onClick={onClose}>
            Batal
          </button>
          <button type="button" className={primaryButton} disabled={saving} onClick={onSave}>
            {saving ? 'Menyimpan...' : saveText}
          </button>
        </>
      }
    >
      {children}
    </Modal>
  );
}

interface ListTableProps {
  /** Callers set it only while nothing has been loaded yet, so a reload keeps the old rows on screen. */
  loading: boolean;
  loadingText: string;
  empty: boolean;
  emptyTitle: string;
  headers: readonly string[];
  /** The list may not be read by this session: these words stand in its place, with no search hint. */
  denied?: string | null;
  /** The table rows. */
  children: ReactNode;
}

/** The filtered list of a screen, or what stands in for it while loading or when nothing matches. */
function ListTable({ loading, loadingText, empty, emptyTitle, headers, denied, children }: ListTableProps) {
  return (
    <div className="overflow-x-auto border-t border-slate-200 dark:border-slate-800">
      {denied ? (
        <div role="alert" data-testid="list-denied" className="px-6 py-12 text-center text-sm font-semibold text-red-600 dark:text-red-400">
          {denied}
        </div>
      ) : loading ? (
        <LoadingBlock text={loadingText} />
      ) : empty ? (
        <EmptyBlock title={emptyTitle} hint="Coba sesuaikan kata kunci pencarian atau reset filter." />
      ) : (
        <table className="w-full text-sm">
          <thead className={tableHead}>
            <tr>
              {headers.map((h) => (
                <th key={h} className={tableCell}>
                  {h}
                </th>
              ))}
            </tr>
          </thead>
          <tbody className="divide-y divide-slate-100 dark:divide-slate-800">{children}</tbody>
        </table>
      )}
    </div>
  );
}

/**
 * `run(work)` keeps `saving` true while `work` runs; a failure it throws is shown as an error
 * alert titled `failTitle`, with `fallback` when the server gave no message.
 */
export function useSaving(failTitle: string, fallback: string) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [saving, setSaving] = useState(false);
  const run = async (work: () => Promise<void>) => {
    setSaving(true);
    try {
      await work();
    } catch (err) {
      showAlert({ icon: 'error', title: failTitle, text: failureText(err, fallback) });
    } finally {
      setSaving(false);
    }
  };
  return { saving, run };
}

interface ListFilter {
  value: string;
  placeholder: string;
  options: PickerOptionInput[];
  onChange: (value: string) => void;
}

interface FilterBarProps {
  search: string;
  searchPlaceholder: string;
  onSearch: (value: string) => void;
  filters: ListFilter[];
  /** The width of each filter picker. */
  pickerClass: string;
  /** Clears the search and every filter; offered only while one of them is set. */
  onReset: () => void;
}

function FilterBar({ search, searchPlaceholder, onSearch, filters, pickerClass, onReset }: FilterBarProps) {
  const filtering = search !== '' || filters.some((f) => f.value !== '');
  return (
    <div className="flex flex-wrap items-center gap-2 p-4">
      <SearchBox value={search} placeholder={searchPlaceholder} onChange={onSearch} />
      {filters.map((f) => (
        <SelectPicker key={f.placeholder} className={pickerClass} size="md" value={f.value} placeholder={f.placeholder} options={f.options} onValueChange={f.onChange} />
      ))}
      {filtering && (
        <button type="button" className={secondaryButton} onClick={onReset}>
          Reset Filter
        </button>
      )}
    </div>
  );
}

/**
 * Loads a screen's lists now and on every `reload`. A list this session may not read leaves
 * `denied` set to the server's words; any other failure opens an error alert with `failText`.
 * `load` may change from render to render: the latest one is run.
 */
export function useListLoad(load: () => Promise<void>, failText: string) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [loading, setLoading] = useState(true);
  const [denied, setDenied] = useState<string | null>(null);
  const latest = useRef(load);
  useLayoutEffect(() => {
    latest.current = load;
  });

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      await latest.current();
      setDenied(null);
    } catch (err) {
      const no = forbiddenText(err);
      setDenied(no);
      if (!no) showAlert({ icon: 'error', title: 'Gagal Memuat Data', text: failText });
    } finally {
      setLoading(false);
    }
  }, [showAlert, failText]);

  useEffect(() => {
    void reload();
  }, [reload]);

  return { loading, denied, reload };
}

/**
 * The search text and the picker filters (named by `keys`, each '' for "all") over `rows`, and the
 * page shown of what passes `keep`. Every change of them goes back to the first page. `keep` must
 * be one function for the screen's life (a module-level one), as the filtered list is kept until
 * the rows, the search or a filter change.
 */
export function useListView<T, K extends string>(rows: readonly T[], keys: readonly K[], keep: (row: T, search: string, picked: Readonly<Record<K, string>>) => boolean) {
  const unpicked = () => Object.fromEntries(keys.map((k) => [k, ''])) as Record<K, string>;
  const [search, setSearch] = useState('');
  const [picked, setPicked] = useState(unpicked);
  const filtered = useMemo(() => rows.filter((r) => keep(r, search, picked)), [rows, search, picked, keep]);
  const paging = usePaging(filtered);
  return {
    rows,
    filtered,
    ...paging,
    search,
    picked,
    setSearch: (v: string) => paging.narrow(() => setSearch(v)),
    pick: (key: K) => (v: string) => paging.narrow(() => setPicked((p) => ({ ...p, [key]: v }))),
    reset: () =>
      paging.narrow(() => {
        setSearch('');
        setPicked(unpicked());
      }),
  };
}

export type ListView<T, K extends string> = ReturnType<typeof useListView<T, K>>;

interface ListCardProps<T, K extends string> {
  list: ListView<T, K>;
  /** The list as the tab export writes it: its data columns, and one row's cells by column key. */
  sheet: { columns: TabSheetColumn[]; row: (item: T) => Record<string, unknown> };
  searchPlaceholder: string;
  filters: ReadonlyArray<{ key: K; placeholder: string; options: PickerOptionInput[] }>;
  pickerClass: string;
  /** What `useListLoad` tells: a load running (the old rows stay on screen during a reload), a list denied. */
  load: { loading: boolean; denied: string | null };
  loadingText: string;
  emptyTitle: string;
  /** The headings, the row number's "#" first. */
  headers: readonly string[];
  /** What the pager counts ("menu", "pengguna"). */
  noun: string;
  sizes: readonly number[];
  rowKey: (item: T) => string | number;
  /** The cells of one row after its number, which counts from 1 over the whole filtered list. */
  cells: (item: T) => ReactNode;
}

/** A screen's list card: the filter bar, the table of the page shown and the pager. */
export function ListCard<T, K extends string>({ list, sheet, searchPlaceholder, filters, pickerClass, load, loadingText, emptyTitle, headers, noun, sizes, rowKey, cells }: ListCardProps<T, K>) {
  const box = useRef<HTMLDivElement>(null);
  useTabSheet(() => ({ columns: sheet.columns, rows: list.filtered.map(sheet.row) }), box);
  return (
    <div ref={box} className={cardClass}>
      <FilterBar
        search={list.search}
        searchPlaceholder={searchPlaceholder}
        onSearch={list.setSearch}
        pickerClass={pickerClass}
        filters={filters.map((f) => ({ value: list.picked[f.key], placeholder: f.placeholder, options: f.options, onChange: list.pick(f.key) }))}
        onReset={list.reset}
      />
      <ListTable loading={load.loading && list.rows.length === 0} loadingText={loadingText} empty={list.filtered.length === 0} emptyTitle={emptyTitle} denied={load.denied} headers={headers}>
        {list.view.rows.map((item, i) => (
          <tr key={rowKey(item)} className={tableRow}>
            <td className={`${tableCell} text-slate-400`}>{list.view.from + i}</td>
            {cells(item)}
          </tr>
        ))}
      </ListTable>
      <Pager view={list.view} count={list.filtered.length} noun={noun} size={list.size} sizes={sizes} onPage={list.setPage} onSize={list.setSize} />
    </div>
  );
}

export interface RecordWrite {
  /** Set when the form may not be sent: the warning that says why. */
  invalid?: string | null;
  method: 'POST' | 'PUT';
  path: string;
  body: unknown;
  /** The words of a failed write when the server gave none. */
  failText: string;
  savedText: string;
}

/**
 * A dialog's save: a form found invalid is only warned about; a written one is confirmed and
 * `onSaved` runs. A failure is shown by `useSaving` under `failTitle` (`fallback` when it has no words).
 */
export function useRecordSave(failTitle: string, fallback: string, onSaved: () => void) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const { saving, run } = useSaving(failTitle, fallback);
  const save = ({ invalid, method, path, body, failText, savedText }: RecordWrite) => {
    if (invalid) {
      showAlert({ icon: 'warning', title: 'Validasi Gagal', text: invalid });
      return;
    }
    void run(async () => {
      await sendAdminWrite(method, path, body, failText);
      showAlert({ icon: 'success', title: 'Berhasil', text: savedText });
      onSaved();
    });
  };
  return { saving, save };
}

/** Asks `question`; once confirmed deletes `path`, says `doneText` and runs `onDeleted`, or shows why it failed. */
export function useConfirmDelete() {
  const showAlert = useAlertStore((s) => s.showAlert);
  return (question: string, path: string, failText: string, doneText: string, onDeleted: () => void) =>
    showAlert({
      icon: 'warning',
      title: 'Konfirmasi Hapus',
      text: question,
      showCancelButton: true,
      confirmButtonText: 'Hapus',
      cancelButtonText: 'Batal',
      onResult: async ({ isConfirmed }) => {
        if (!isConfirmed) return;
        try {
          await sendAdminWrite('DELETE', path, undefined, failText);
          showAlert({ icon: 'success', title: 'Dihapus', text: doneText });
          onDeleted();
        } catch (err) {
          showAlert({ icon: 'error', title: 'Gagal Menghapus', text: failureText(err, failText) });
        }
      },
    });
}
