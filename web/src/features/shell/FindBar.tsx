import { useEffect, useRef } from 'react';
import { ChevronDown, ChevronUp, Search, X } from 'lucide-react';

export interface FindBarProps {
  text: string;
  onTextChange: (text: string) => void;
  onClose: () => void;
}

type FindFn = (text: string, caseSensitive: boolean, backwards: boolean, wrap: boolean) => boolean;

/** The browser's in-page find, case-insensitive and wrapping; an empty text does nothing. */
export function findInPage(text: string, backwards: boolean): boolean {
  if (!text) return false;
  const find = (window as unknown as { find?: FindFn }).find;
  return typeof find === 'function' ? find.call(window, text, false, backwards, true) : false;
}

export function FindBar({ text, onTextChange, onClose }: FindBarProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const t = setTimeout(() => input.current?.focus(), 100);
    return () => clearTimeout(t);
  }, []);
  const button =
    'inline-flex h-7 w-7 items-center justify-center rounded-md text-slate-500 transition hover:bg-slate-200 hover:text-slate-800 dark:text-slate-400 dark:hover:bg-slate-700 dark:hover:text-white';
  return (
    <div role="search" className="flex items-center gap-2 border-b border-slate-200 bg-amber-50/70 px-3 py-1.5 dark:border-slate-800 dark:bg-slate-900">
      <Search size={14} className="text-amber-600 dark:text-amber-400" />
      <input
        id="findInput"
        ref={input}
        value={text}
        onChange={(e) => onTextChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            findInPage(text, false);
          }
        }}
        placeholder="Cari di halaman ini..."
        className="h-7 w-72 rounded-md border border-slate-300 bg-white px-2 text-sm outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-500/20 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100"
      />
      <button type="button" className={button} title="Cari sebelumnya" aria-label="Cari sebelumnya" onClick={() => findInPage(text, true)}>
        <ChevronUp size={15} />
      </button>
      <button type="button" className={button} title="Cari berikutnya" aria-label="Cari berikutnya" onClick={() => findInPage(text, false)}>
        <ChevronDown size={15} />
      </button>
      <button type="button" className={`${button} ml-auto`} title="Tutup pencarian (Esc)" aria-label="Tutup pencarian (Esc)" onClick={onClose}>
        <X size={15} />
      </button>
    </div>
  );
}
