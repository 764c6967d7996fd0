// The parts the register lists share over the list state of useReportList: the creation of a
// report with its alerts, the confirmed deletion of one report with its tables, and the card grid
// with its loading and empty texts and its pages.
import type { ReactNode } from 'react';
import { ReportListPagination } from '@/components/report/ReportListPagination';
import { ask, notify, withLoader } from '@/lib/alertDialogs';

interface ModuleReply {
  responseCode?: string;
  responseMessage?: string;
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

interface CardGridProps<Row> {
  module: string;
  testId: string;
  loading: boolean;
  anyRows: boolean;
  filteredCount: number;
  /** The filtered rows of the page shown. */
  shown: readonly Row[];
  page: number;
  pages: number;
  pageSize: number;
  onPageChange: (page: number) => void;
  card: (row: Row) => ReactNode;
}

export function RegisterCardGrid<Row>({ module, testId, loading, anyRows, filteredCount, shown, page, pages, pageSize, onPageChange, card }: CardGridProps<Row>) {
  return (
    <>
      {loading && !anyRows ? (
        <p className="py-10 text-center text-sm text-slate-500">⏳ Memuat data laporan {module}...</p>
      ) : filteredCount === 0 ? (
        <p className="py-10 text-center text-sm text-slate-500">Tidak ada laporan {module} yang sesuai dengan filter.</p>
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3" data-testid={testId}>
          {shown.map(card)}
        </div>
      )}
      <ReportListPagination currentPage={page} totalPages={pages} totalFiltered={filteredCount} pageSize={pageSize} onPageChange={onPageChange} />
    </>
  );
}
