// The parts the register lists share over the list state of useReportList: the creation of a
// report with its alerts, the confirmed deletion of one report with its tables, the card grid
// with its loading and empty texts and its pages, the page under its toolbar, and the buttons
// of its dialogs.
import type { ReactNode } from 'react';
import { ReportListPagination } from '@/components/report/ReportListPagination';
import { ReportListToolbar, type ReportListToolbarProps, type ReportStatusFilter } from '@/components/report/ReportListToolbar';
import { REPORT_LIST_PAGE_SIZE, useReportList, type ReportListOptions } from '@/components/report/useReportList';
import { ask, notify, withLoader } from '@/lib/alertDialogs';

export const REGISTER_LOAD_FAILURE = { title: 'Gagal Memuat', text: 'Terjadi kesalahan saat memuat daftar laporan.' };

interface ModuleReply {
  responseCode?: string;
  responseMessage?: string;
}

/** What a creation's reply says of the report made. */
export const createdOf = (reply: { responseData?: unknown }) => (reply.responseData ?? {}) as { id?: unknown; periode?: unknown };

/** Tells a refusal of the dialog's choices as a warning; true when there was one. */
export function toldRefusal(refusal: { title: string; text: string } | null): boolean {
  if (refusal) notify('warning', refusal.title, refusal.text);
  return refusal !== null;
}

interface CreateSteps<R extends ModuleReply> {
  loader: string;
  post: () => Promise<R>;
  failText: (reply: R) => string;
  okText: (reply: R) => string;
}

/** The reply of a "00" creation (told as a success), else null (the refusal or the error told). */
export async function createRegisterReport<R extends ModuleReply>({ loader, post, failText, okText }: CreateSteps<R>): Promise<R | null> {
  try {
    const reply = await withLoader(loader, post);
    if (reply.responseCode !== '00') {
      notify('error', '❌ Gagal Membuat Laporan', failText(reply));
      return null;
    }
    notify('success', '✅ Berhasil!', okText(reply));
    return reply;
  } catch {
    notify('error', 'Kesalahan Sistem', 'Terjadi error saat menambah laporan baru.');
    return null;
  }
}

/** Asks first; on "00" tells so and reloads, else shows the server's own words. */
export async function deleteRegisterReport(module: string, post: () => Promise<ModuleReply>, reload: () => Promise<void>) {
  const yes = await ask({ title: 'Konfirmasi Hapus', text: 'Yakin ingin menghapus laporan ini?', confirm: 'Ya, Hapus', icon: 'warning' });
  if (!yes) return;
  try {
    const reply = await withLoader(`Sedang menghapus laporan ${module} & tabel...`, post);
    if (reply.responseCode === '00') {
      notify('success', '🗑️ Dihapus!', reply.responseMessage || 'Laporan berhasil dihapus.');
      await reload();
    } else {
      notify('error', 'Gagal Menghapus', reply.responseMessage || 'Tidak dapat menghapus laporan.');
    }
  } catch {
    notify('error', 'Kesalahan', 'Terjadi error saat menghapus laporan.');
  }
}

/** The list state of useReportList that the grid shows. */
export interface RegisterListView<Row> {
  rows: readonly Row[];
  loading: boolean;
  filtered: readonly Row[];
  /** The filtered rows of the page shown. */
  shown: readonly Row[];
  current: number;
  pages: number;
  setPage: (page: number) => void;
}

interface CardGridProps<Row> {
  module: string;
  testId: string;
  list: RegisterListView<Row>;
  card: (row: Row) => ReactNode;
  /** What stands while the first load runs, and when no report passes the filters. */
  loadingText?: ReactNode;
  empty?: ReactNode;
}

export function RegisterCardGrid<Row>({ module, testId, list, card, loadingText, empty }: CardGridProps<Row>) {
  const { rows, loading, filtered, shown, current, pages, setPage } = list;
  return (
    <>
      {loading && rows.length === 0 ? (
        <p className="py-10 text-center text-sm text-slate-500">{loadingText ?? `⏳ Memuat data laporan ${module}...`}</p>
      ) : filtered.length === 0 ? (
        (empty ?? <p className="py-10 text-center text-sm text-slate-500">Tidak ada laporan {module} yang sesuai dengan filter.</p>)
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3" data-testid={testId}>
          {shown.map(card)}
        </div>
      )}
      <ReportListPagination currentPage={current} totalPages={pages} totalFiltered={filtered.length} pageSize={REPORT_LIST_PAGE_SIZE} onPageChange={setPage} />
    </>
  );
}

interface RegisterFilter {
  search: string;
  status: string;
}

interface RegisterListOptions<Row, Filter> extends Omit<ReportListOptions<Row, Filter>, 'failure'> {
  module: string;
  /** The module's register call ("delete-laporan"). */
  post: (path: string, body: unknown) => Promise<ModuleReply>;
}

/** The list state, and the deletion of one report (by its id) that reloads it. */
export function useRegisterList<Row extends { id: unknown }, Filter>({ module, post, ...options }: RegisterListOptions<Row, Filter>) {
  const list = useReportList({ ...options, failure: REGISTER_LOAD_FAILURE });
  const remove = (row: Row) => deleteRegisterReport(module, () => post('delete-laporan', { id: Number(row.id) }), list.reload);
  return { ...list, remove };
}

/** The toolbar's year filter over a list whose filter has a year, choosing among `years`. */
export function yearFilter<Filter extends { year: string }>(list: { filter: Filter; change: (patch: Partial<Filter>) => void }, years: Array<string | number>) {
  return { selectedYear: list.filter.year, onYearChange: (year: string) => list.change({ year } as Partial<Filter>), availableYears: years };
}

type ToolbarOwn = 'totalItems' | 'searchTerm' | 'onSearchChange' | 'statusFilter' | 'onStatusFilterChange' | 'onCreateNew';

interface RegisterPageProps<Row, Filter extends RegisterFilter> {
  module: string;
  /** The test ids' stem: "<stem>-daftar" for the page, "<stem>-report-list" for the grid. */
  stem: string;
  list: RegisterListView<Row> & { filter: Filter; change: (patch: Partial<Filter>) => void };
  /** The toolbar's own words and filters beyond the text and the status. */
  toolbar: Omit<ReportListToolbarProps, ToolbarOwn>;
  onCreateNew: () => void;
  card: (row: Row) => ReactNode;
  /** The page's dialogs. */
  children?: ReactNode;
}

/** A register under its toolbar, with the text and status filters wired to the list. */
export function RegisterPage<Row, Filter extends RegisterFilter>({ module, stem, list, toolbar, onCreateNew, card, children }: RegisterPageProps<Row, Filter>) {
  const { filter, change } = list;
  return (
    <div className="flex flex-col gap-4" data-testid={`${stem}-daftar`}>
      <ReportListToolbar
        {...toolbar}
        totalItems={list.filtered.length}
        searchTerm={filter.search}
        onSearchChange={(search) => change({ search } as Partial<Filter>)}
        statusFilter={filter.status}
        onStatusFilterChange={(status: ReportStatusFilter) => change({ status } as Partial<Filter>)}
        onCreateNew={onCreateNew}
      />
      <RegisterCardGrid module={module} testId={`${stem}-report-list`} list={list} card={card} />
      {children}
    </div>
  );
}

export const dialogCancelButton = 'rounded-lg border border-slate-300 px-4 py-2 text-sm font-semibold hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-800';

// Tailwind keeps only classes it sees written out, so each theme spells its own.
export const DIALOG_CONFIRM = {
  blue: 'rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700',
  emerald: 'rounded-lg bg-emerald-600 px-4 py-2 text-sm font-semibold text-white hover:bg-emerald-700',
  purple: 'rounded-lg bg-purple-600 px-4 py-2 text-sm font-semibold text-white hover:bg-purple-700',
} as const;

/** A register dialog's "Batal" and its confirming button. */
export function RegisterDialogActions({ onCancel, onConfirm, confirmLabel, confirmClass }: { onCancel: () => void; onConfirm: () => void; confirmLabel: ReactNode; confirmClass: string }) {
  return (
    <>
      <button type="button" className={dialogCancelButton} onClick={onCancel}>
        Batal
      </button>
      <button type="button" className={confirmClass} onClick={onConfirm}>
        {confirmLabel}
      </button>
    </>
  );
}
