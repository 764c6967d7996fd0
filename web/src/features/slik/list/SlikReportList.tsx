// The grid both SLIK report lists share: the register read, the filters in their fixed order,
// nine cards a page and the delete. Each list brings its own texts and create dialog.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { ReportListCard, type ReportInstance } from '@/components/report/ReportListCard';
import { ReportListPagination } from '@/components/report/ReportListPagination';
import { ReportListToolbar } from '@/components/report/ReportListToolbar';
import type { ReportListTheme } from '@/components/report/reportListTheme';
import { formatNamaLaporan } from '@/components/report/reportNames';
import { loadRegister, postJson, type Envelope } from '../slikReportApi';
import {
  NO_FILTERS,
  PAGE_SIZE,
  availableYears,
  filterReports,
  pageCount,
  pageRows,
  type ListFilters,
  type ListKind,
  type SlikReportRow,
} from '../slikReportLogic';
import { SILENT, ask, notify, withLoader } from '../slikUi';

export interface ListTexts {
  heading: string;
  title: string;
  subtitle: string;
  loading: string;
  loadFailed: string;
  empty: string;
  askDelete: string;
  deleting: string;
  deleted: string;
  deleteRefused: string;
  deleteFailed: string;
}

export const MONTHLY_TEXTS: ListTexts = {
  heading: 'Pelaporan SLIK',
  title: 'Daftar Pelaporan SLIK',
  subtitle: 'Sistem Layanan Informasi Keuangan bulanan debitur & fasilitas kredit',
  loading: '⏳ Memuat data laporan SLIK...',
  loadFailed: 'Terjadi kesalahan saat memuat daftar laporan.',
  empty: 'Tidak ada laporan SLIK yang sesuai dengan filter.',
  askDelete: 'Yakin ingin menghapus laporan ini?',
  deleting: 'Sedang menghapus laporan & tabel...',
  deleted: 'Laporan berhasil dihapus.',
  deleteRefused: 'Tidak dapat menghapus laporan.',
  deleteFailed: 'Terjadi error saat menghapus laporan.',
};

export const LUNAS_TEXTS: ListTexts = {
  heading: 'Pelaporan Lunas',
  title: 'Daftar Pelaporan SLIK Lunas',
  subtitle: 'Kelola pelaporan pemutakhiran kredit/fasilitas debitur yang telah lunas',
  loading: '⏳ Memuat data pelaporan lunas...',
  loadFailed: 'Terjadi kesalahan saat memuat daftar pelaporan lunas.',
  empty: 'Tidak ada pelaporan lunas yang sesuai dengan filter.',
  askDelete: 'Yakin ingin menghapus pelaporan lunas ini?',
  deleting: 'Sedang menghapus pelaporan lunas & tabel...',
  deleted: 'Pelaporan lunas berhasil dihapus.',
  deleteRefused: 'Tidak dapat menghapus pelaporan lunas.',
  deleteFailed: 'Terjadi error saat menghapus pelaporan lunas.',
};

/** The list's rows and their reload, for the list and its create dialog. */
export function useRegister(kind: ListKind, texts: ListTexts) {
  const [rows, setRows] = useState<SlikReportRow[]>([]);
  const [loading, setLoading] = useState(true);
  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const list = await loadRegister(kind);
      // A reply that is not accepted leaves the list as it was.
      if (list) setRows(list);
    } catch {
      notify('error', 'Gagal Memuat', texts.loadFailed);
    } finally {
      setLoading(false);
    }
  }, [kind, texts]);
  useEffect(() => {
    void reload();
  }, [reload]);
  return { rows, loading, reload };
}

export interface SlikReportListProps {
  kind: ListKind;
  texts: ListTexts;
  theme: ReportListTheme;
  rows: SlikReportRow[];
  loading: boolean;
  reload: () => Promise<void>;
  onOpen: (row: SlikReportRow) => void;
  onCreate: () => void;
  dialog?: ReactNode;
}

export function SlikReportList({ kind, texts, theme, rows, loading, reload, onOpen, onCreate, dialog }: SlikReportListProps) {
  const [filters, setFilters] = useState<ListFilters>(NO_FILTERS);
  const [page, setPage] = useState(1);

  const years = useMemo(() => availableYears(rows), [rows]);
  const filtered = useMemo(() => filterReports(rows, filters, kind, (r) => formatNamaLaporan(r.nama_laporan, r.periode)), [rows, filters, kind]);
  const pages = pageCount(filtered.length);
  const current = Math.min(page, pages);
  const shown = pageRows(filtered, current);

  const setFilter = (patch: Partial<ListFilters>) => {
    setFilters((f) => ({ ...f, ...patch }));
    setPage(1);
  };

  const remove = async (row: SlikReportRow) => {
    const yes = await ask({ title: 'Konfirmasi Hapus', text: texts.askDelete, confirm: 'Ya, Hapus', icon: 'warning' });
    if (!yes) return;
    let reply;
    try {
      reply = await withLoader(texts.deleting, () => postJson<Envelope>('/slik/delete-laporan', { id: row.id }, SILENT));
    } catch {
      notify('error', 'Kesalahan', texts.deleteFailed);
      return;
    }
    if (reply.body?.responseCode === '00') {
      notify('success', '🗑️ Dihapus!', reply.body.responseMessage || texts.deleted);
      await reload();
    } else {
      notify('error', 'Gagal Menghapus', reply.body?.responseMessage || texts.deleteRefused);
    }
  };

  return (
    <div className="flex flex-col gap-4 p-4" data-testid={`slik-list-${kind}`}>
      <h1 className="sr-only">{texts.heading}</h1>
      <ReportListToolbar
        title={texts.title}
        subtitle={texts.subtitle}
        totalItems={filtered.length}
        theme={theme}
        searchTerm={filters.search}
        onSearchChange={(search) => setFilter({ search })}
        selectedYear={filters.year}
        onYearChange={(year) => setFilter({ year })}
        availableYears={years}
        selectedMonth={filters.month}
        onMonthChange={(month) => setFilter({ month })}
        statusFilter={filters.status}
        onStatusFilterChange={(status) => setFilter({ status })}
        onCreateNew={onCreate}
      />
      {loading ? (
        <div className="rounded-2xl border border-slate-200 bg-white p-10 text-center text-sm text-slate-500 dark:border-slate-800 dark:bg-slate-900">
          {texts.loading}
        </div>
      ) : shown.length === 0 ? (
        <div className="rounded-2xl border border-dashed border-slate-300 bg-white p-10 text-center text-sm text-slate-500 dark:border-slate-700 dark:bg-slate-900">
          {texts.empty}
        </div>
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
          {shown.map((row) => (
            <ReportListCard
              key={String(row.id)}
              report={row as ReportInstance}
              theme={theme}
              onOpen={() => onOpen(row)}
              onDelete={() => void remove(row)}
            />
          ))}
        </div>
      )}
      <ReportListPagination currentPage={current} totalPages={pages} totalFiltered={filtered.length} pageSize={PAGE_SIZE} onPageChange={setPage} />
      {dialog}
    </div>
  );
}
