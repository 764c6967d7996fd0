import type { ReactNode } from 'react';
import { ChevronLeft, ChevronRight, ChevronsLeft, ChevronsRight } from 'lucide-react';

export interface ReportListPaginationProps {
  /** 1-based. */
  currentPage: number;
  totalPages: number;
  /** Instances left by the filters. */
  totalFiltered: number;
  pageSize: number;
  onPageChange: (page: number) => void;
}

function PageButton({ title, disabled, onClick, children }: { title: string; disabled: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      disabled={disabled}
      onClick={onClick}
      className="inline-flex h-8 w-8 items-center justify-center rounded-lg border border-slate-200 bg-white text-slate-600 transition hover:bg-slate-50 hover:text-blue-600 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-white disabled:hover:text-slate-600 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-300 dark:hover:bg-slate-700 dark:disabled:hover:bg-slate-800"
    >
      {children}
    </button>
  );
}

export function ReportListPagination({ currentPage, totalPages, totalFiltered, pageSize, onPageChange }: ReportListPaginationProps) {
  if (totalFiltered <= 0) return null;
  const first = (currentPage - 1) * pageSize + 1;
  const last = Math.min(currentPage * pageSize, totalFiltered);
  const onFirst = currentPage <= 1;
  const onLast = currentPage >= totalPages;

  return (
    <div className="flex flex-wrap items-center justify-between gap-3 rounded-2xl border border-slate-200 bg-white px-4 py-2.5 shadow-sm dark:border-slate-800 dark:bg-slate-900">
      <span data-testid="report-pagination-range" className="text-sm text-slate-500 dark:text-slate-400">
        Menampilkan {first} - {last} dari {totalFiltered} laporan
      </span>
      {totalPages > 1 && (
        <div className="flex items-center gap-1.5">
          <PageButton title="Halaman Pertama" disabled={onFirst} onClick={() => onPageChange(1)}>
            <ChevronsLeft size={15} />
          </PageButton>
          <PageButton title="Halaman Sebelumnya" disabled={onFirst} onClick={() => onPageChange(currentPage - 1)}>
            <ChevronLeft size={15} />
          </PageButton>
          <span className="px-2 text-sm font-medium text-slate-700 dark:text-slate-200">
            Halaman {currentPage} dari {totalPages}
          </span>
          <PageButton title="Halaman Selanjutnya" disabled={onLast} onClick={() => onPageChange(currentPage + 1)}>
            <ChevronRight size={15} />
          </PageButton>
          <PageButton title="Halaman Terakhir" disabled={onLast} onClick={() => onPageChange(totalPages)}>
            <ChevronsRight size={15} />
          </PageButton>
        </div>
      )}
    </div>
  );
}
