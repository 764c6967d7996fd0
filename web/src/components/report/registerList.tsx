// The parts every report module's register list shares: the rows loaded with their busy flag,
// the confirmed deletion of one report with its tables, and the card grid with its loading and
// empty texts and its pages.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { ReportListPagination } from '@/components/report/ReportListPagination';
import { ask, notify, withLoader } from '@/lib/alertDialogs';

/** The register's rows, loaded on mount and by `reload`; a failed load keeps the rows shown. */
export function useRegisterRows<Row>(load: () => Promise<Row[] | null | undefined>) {
  const [rows, setRows] = useState<Row[]>([]);
  const [loading, setLoading] = useState(true);
  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const list = await load();
      if (list) setRows(list);
    } catch {
      notify('error', 'Gagal Memuat', 'Terjadi kesalahan saat memuat daftar laporan.');
    } finally {
      setLoading(false);
    }
  }, [load]);
  useEffect(() => {
    void reload();
  }, [reload]);
  return { rows, loading, reload };
}

interface ModuleReply {
  responseCode?: string;
  responseMessage?: string;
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

interface CardGridProps<Row> {
  module: string;
  testId: string;
  loading: boolean;
  anyRows: boolean;
  /** The filtered rows; `pageSize` of them a page. */
  filtered: readonly Row[];
  page: number;
  pages: number;
  pageSize: number;
  onPageChange: (page: number) => void;
  card: (row: Row) => ReactNode;
}

export function RegisterCardGrid<Row>({ module, testId, loading, anyRows, filtered, page, pages, pageSize, onPageChange, card }: CardGridProps<Row>) {
  return (
    <>
      {loading && !anyRows ? (
        <p className="py-10 text-center text-sm text-slate-500">⏳ Memuat data laporan {module}...</p>
      ) : filtered.length === 0 ? (
        <p className="py-10 text-center text-sm text-slate-500">Tidak ada laporan {module} yang sesuai dengan filter.</p>
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3" data-testid={testId}>
          {filtered.slice((page - 1) * pageSize, page * pageSize).map(card)}
        </div>
      )}
      <ReportListPagination currentPage={page} totalPages={pages} totalFiltered={filtered.length} pageSize={pageSize} onPageChange={onPageChange} />
    </>
  );
}
