// The page buttons and the search field of the screens that page their rows on screen
// (registers, report pages).
import type { ReactNode } from 'react';
import { ChevronLeft, ChevronRight, ChevronsLeft, ChevronsRight, Search, X } from 'lucide-react';

const pagerBtn =
  'inline-flex h-8 w-8 items-center justify-center rounded-lg border border-slate-200 bg-white text-slate-600 hover:bg-slate-50 disabled:opacity-40 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-300';

function PageButton({ title, disabled, onClick, children }: { title: string; disabled: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className={pagerBtn} title={title} aria-label={title} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}

/** "Halaman Pertama", "Halaman Sebelumnya", "Halaman <page> dari <pages>", "Halaman Selanjutnya", "Halaman Terakhir". */
export function PageNav({ page, pages, onPage }: { page: number; pages: number; onPage: (p: number) => void }) {
  return (
    <span className="flex items-center gap-1.5 text-xs text-slate-600 dark:text-slate-300">
      <PageButton title="Halaman Pertama" disabled={page <= 1} onClick={() => onPage(1)}>
        <ChevronsLeft size={15} />
      </PageButton>
      <PageButton title="Halaman Sebelumnya" disabled={page <= 1} onClick={() => onPage(page - 1)}>
        <ChevronLeft size={15} />
      </PageButton>
      <span className="px-2">
        Halaman {page} dari {pages}
      </span>
      <PageButton title="Halaman Selanjutnya" disabled={page >= pages} onClick={() => onPage(page + 1)}>
        <ChevronRight size={15} />
      </PageButton>
      <PageButton title="Halaman Terakhir" disabled={page >= pages} onClick={() => onPage(pages)}>
        <ChevronsRight size={15} />
      </PageButton>
    </span>
  );
}

/** A search field with a clear button; every change (the clearing too) goes through `onChange`. */
export function SearchField({ placeholder, value, onChange, width = 'w-72' }: { placeholder: string; value: string; onChange: (v: string) => void; width?: string }) {
  return (
    <div className="relative">
      <Search size={14} className="absolute left-2.5 top-2.5 text-slate-400" />
      <input
        className={`h-9 ${width} rounded-lg border border-slate-300 bg-white pl-8 pr-7 text-sm dark:border-slate-600 dark:bg-slate-800`}
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
      {value && (
        <button type="button" aria-label="Hapus pencarian" className="absolute right-2 top-2.5 text-slate-400 hover:text-slate-600" onClick={() => onChange('')}>
          <X size={14} />
        </button>
      )}
    </div>
  );
}
