import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { CornerDownLeft, File, Search, SearchX } from 'lucide-react';
import { useBackdropClick } from '@/components/backdropClick';
import { useEscapeLayer } from '@/components/escapeLayers';
import { iconFor } from '@/lib/icons';
import { useFavoritesStore } from '@/stores/favoritesStore';
import { usePermissionStore } from '@/stores/permissionStore';
import { filterPalette, paletteItems } from './navigation';

export interface CommandPaletteProps {
  isOpen: boolean;
  onClose: () => void;
  onNavigate: (path: string) => void;
}

export function CommandPalette({ isOpen, onClose, onNavigate }: CommandPaletteProps) {
  useEscapeLayer(onClose, isOpen);
  return isOpen ? <Palette onClose={onClose} onNavigate={onNavigate} /> : null;
}

const kbd = 'rounded border border-slate-300 bg-white px-1 font-mono text-[10px] text-slate-600 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-300';

function Palette({ onClose, onNavigate }: Omit<CommandPaletteProps, 'isOpen'>) {
  const favorites = useFavoritesStore((s) => s.favorites);
  const tree = usePermissionStore((s) => s.tree);
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const backdrop = useBackdropClick(onClose);

  const items = useMemo(() => paletteItems(favorites, tree), [favorites, tree]);
  const shown = useMemo(() => filterPalette(items, query), [items, query]);

  useEffect(() => {
    const t = setTimeout(() => input.current?.focus(), 80);
    return () => clearTimeout(t);
  }, []);

  useEffect(() => {
    list.current?.querySelector<HTMLElement>(`[data-index="${selected}"]`)?.scrollIntoView?.({ block: 'nearest' });
  }, [selected]);

  const open = (index: number) => {
    const item = shown[index];
    if (!item) return;
    onNavigate(item.path);
    onClose();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (shown.length === 0) return;
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      setSelected((i) => (i + 1) % shown.length);
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setSelected((i) => (i - 1 + shown.length) % shown.length);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      open(selected);
    }
  };

  return (
    <div className="fixed inset-0 z-[950] flex items-start justify-center bg-slate-950/50 px-4 pt-[12vh] backdrop-blur-[2px]" {...backdrop}>
      <div role="dialog" aria-label="Pencarian Cepat Menu & Form" className="flex max-h-[70vh] w-full max-w-2xl flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white shadow-2xl dark:border-slate-700 dark:bg-slate-900">
        <div className="flex items-center gap-3 border-b border-slate-200 px-4 py-3 dark:border-slate-700">
          <Search size={18} className="text-blue-600 dark:text-sky-400" />
          <input
            ref={input}
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setSelected(0);
            }}
            onKeyDown={onKeyDown}
            placeholder="Cari form, kode (misal: 1401, CR101, Kredit, Neraca)..."
            className="min-w-0 flex-1 bg-transparent text-[15px] text-slate-900 outline-none placeholder:text-slate-400 dark:text-slate-100"
          />
          <span className={kbd}>Esc</span>
        </div>
        {shown.length === 0 ? (
          <div className="flex flex-col items-center gap-1 px-6 py-12 text-center">
            <SearchX size={28} className="mb-2 text-slate-300 dark:text-slate-600" />
            <p className="text-sm font-semibold text-slate-700 dark:text-slate-200">Tidak ada menu atau form yang cocok</p>
            <p className="text-xs text-slate-500">Coba kata kunci lain atau nomor form</p>
          </div>
        ) : (
          <ul ref={list} role="listbox" aria-label="Hasil pencarian" className="min-h-0 flex-1 overflow-y-auto p-2">
            {shown.map((item, i) => {
              const Icon = iconFor(item.icon, File);
              const active = i === selected;
              return (
                <li
                  key={`${item.id}-${i}`}
                  role="option"
                  aria-selected={active}
                  data-index={i}
                  onMouseEnter={() => setSelected(i)}
                  onClick={() => open(i)}
                  className={`flex cursor-pointer items-center gap-3 rounded-xl px-3 py-2 ${active ? 'bg-blue-600 text-white' : 'text-slate-700 dark:text-slate-200'}`}
                >
                  <span className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-lg ${active ? 'bg-white/20' : 'bg-slate-100 text-blue-600 dark:bg-slate-800 dark:text-sky-400'}`}>
                    <Icon size={16} />
                  </span>
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-sm font-semibold">{item.name}</span>
                    <span className={`block truncate text-[11px] ${active ? 'text-blue-100' : 'text-slate-500 dark:text-slate-400'}`}>{`${item.category} • ${item.path}`}</span>
                  </span>
                  {active && (
                    <span className="flex items-center gap-1 text-[11px] font-semibold">
                      Buka
                      <CornerDownLeft size={12} />
                    </span>
                  )}
                </li>
              );
            })}
          </ul>
        )}
        <div className="flex items-center gap-4 border-t border-slate-200 bg-slate-50 px-4 py-2 text-[11px] text-slate-500 dark:border-slate-700 dark:bg-slate-900/60 dark:text-slate-400">
          <span className="flex items-center gap-1">
            <span className={kbd}>↑</span>
            <span className={kbd}>↓</span>
            Pilih
          </span>
          <span className="flex items-center gap-1">
            <span className={kbd}>↵</span>
            Buka Form
          </span>
          <span className="flex items-center gap-1">
            <span className={kbd}>Esc</span>
            Tutup
          </span>
          <span className="ml-auto">{`${shown.length} opsi tersedia`}</span>
        </div>
      </div>
    </div>
  );
}
