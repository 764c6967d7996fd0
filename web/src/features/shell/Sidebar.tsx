import { useEffect, useMemo, useRef, useState } from 'react';
import { ChevronDown, ChevronRight, File, Folder, LogOut, Power, Search, Star, User, X } from 'lucide-react';
import { useBackdropClick } from '@/components/backdropClick';
import { useEscapeLayer } from '@/components/escapeLayers';
import { resolveAssetPath } from '@/lib/assets';
import { iconFor } from '@/lib/icons';
import type { MenuNode } from '@/lib/menus';
import { playClick, playTick } from '@/lib/sounds';
import { useAuthStore } from '@/stores/authStore';
import { useFavoritesStore } from '@/stores/favoritesStore';
import { usePermissionStore } from '@/stores/permissionStore';
import { filterMenuTree } from './navigation';
import { quitApplication } from './quitApplication';
import { ZoomControlWidget } from './ZoomControlWidget';

export interface SidebarProps {
  isOpen: boolean;
  onClose: () => void;
  /** Opens (or activates) the tab of a path. */
  onOpenPath: (path: string) => void;
}

export function Sidebar({ isOpen, onClose, onOpenPath }: SidebarProps) {
  useEscapeLayer(onClose, isOpen);
  // The active mark outlives one opening of the drawer: it is the last path opened from it.
  const [activePath, setActivePath] = useState<string | null>(null);
  if (!isOpen) return null;
  const open = (path: string) => {
    setActivePath(path);
    onOpenPath(path);
    onClose();
  };
  return <Drawer onClose={onClose} activePath={activePath} onOpen={open} />;
}

function Drawer({ onClose, activePath, onOpen }: { onClose: () => void; activePath: string | null; onOpen: (path: string) => void }) {
  const user = useAuthStore((s) => s.user);
  const logout = useAuthStore((s) => s.logout);
  const tree = usePermissionStore((s) => s.tree);
  const loading = usePermissionStore((s) => s.loading);
  const favorites = useFavoritesStore((s) => s.favorites);
  const removeFavorite = useFavoritesStore((s) => s.removeFavorite);
  const [query, setQuery] = useState('');
  const [openRoot, setOpenRoot] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const panel = useRef<HTMLElement>(null);
  const backdrop = useBackdropClick(onClose);

  useEffect(() => {
    panel.current?.animate?.([{ transform: 'translateX(-100%)' }, { transform: 'translateX(0)' }], { duration: 180, easing: 'ease-out' });
    const t = setTimeout(() => input.current?.focus(), 150);
    return () => clearTimeout(t);
  }, []);

  const searching = query.trim() !== '';
  const shown = useMemo(() => filterMenuTree(tree, query), [tree, query]);
  const name = user?.nama_lengkap?.trim() ?? '';

  return (
    <div className="fixed inset-0 z-[900] bg-slate-950/50 backdrop-blur-[1px]" {...backdrop}>
      <aside
        ref={panel}
        role="dialog"
        aria-label="Daftar Menu Navigasi"
        className="flex h-full w-[340px] max-w-[85vw] flex-col border-r border-slate-200 bg-white text-slate-800 shadow-2xl dark:border-slate-800 dark:bg-slate-900 dark:text-slate-100"
      >
        <header className="flex items-center gap-3 border-b border-slate-200 px-4 py-3 dark:border-slate-800">
          <button type="button" title="Beranda" onClick={() => onOpen('/app')} className="shrink-0 rounded-lg">
            <img src={resolveAssetPath('/assets/rovalt-icon.png')} alt="ROVALT" className="h-9 w-9 rounded-lg" onError={(e) => (e.currentTarget.style.visibility = 'hidden')} />
          </button>
          <div className="min-w-0 flex-1">
            <div className="text-sm font-bold tracking-wide">ROVALT Zuzov</div>
            <div className="text-[11px] text-slate-500 dark:text-slate-400">Daftar Menu Navigasi</div>
          </div>
          <button type="button" title="Tutup Menu (Esc)" aria-label="Tutup Menu (Esc)" onClick={onClose} className="rounded-lg p-1.5 text-slate-500 hover:bg-slate-100 hover:text-red-600 dark:hover:bg-slate-800">
            <X size={18} />
          </button>
        </header>

        <div className="border-b border-slate-200 px-4 py-3 dark:border-slate-800">
          <div className="flex items-center gap-3 rounded-xl bg-gradient-to-r from-blue-600 to-sky-500 p-3 text-white shadow">
            <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-full bg-white/20 text-base font-bold">
              {name ? name[0].toUpperCase() : <User size={18} />}
            </span>
            <div className="min-w-0 flex-1">
              <div className="flex items-center gap-2 text-[10px] font-semibold uppercase tracking-wide text-blue-100">
                Operator Aktif
                <span className="rounded-full bg-emerald-400/90 px-1.5 py-px text-[9px] text-emerald-950">Online</span>
              </div>
              <div className="truncate text-sm font-semibold">{name || 'User Pelaporan'}</div>
              <div className="truncate text-[11px] text-blue-100">
                {`@${user?.user_name || 'operator'}`}
                {user?.nama_kantor ? ` • ${user.nama_kantor}` : ''}
              </div>
            </div>
          </div>
          <div className="relative mt-3">
            <Search size={14} className="pointer-events-none absolute left-3 top-1/2 -translate-y-1/2 text-slate-400" />
            <input
              ref={input}
              value={query}
              onChange={(e) => setQuery(e.target.value)}
              placeholder="Cari menu pelaporan..."
              className="h-9 w-full rounded-lg border border-slate-300 bg-white pl-8 pr-8 text-sm outline-none focus:border-blue-500 focus:ring-2 focus:ring-blue-500/20 dark:border-slate-600 dark:bg-slate-800"
            />
            {query && (
              <button type="button" title="Hapus pencarian" aria-label="Hapus pencarian" onClick={() => setQuery('')} className="absolute right-2 top-1/2 -translate-y-1/2 rounded p-0.5 text-slate-400 hover:text-red-500">
                <X size={14} />
              </button>
            )}
          </div>
        </div>

        <nav className="min-h-0 flex-1 overflow-y-auto px-3 py-3">
          {!searching && favorites.length > 0 && (
            <section className="mb-4">
              <div className="mb-1.5 flex items-center justify-between px-1 text-[11px] font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
                <span className="flex items-center gap-1.5">
                  <Star size={12} className="text-amber-500" />
                  Form Favorit Saya
                </span>
                <span className="rounded-full bg-amber-50 px-2 py-px text-[10px] text-amber-700 dark:bg-amber-500/10 dark:text-amber-300">{`${favorites.length} Form`}</span>
              </div>
              <ul className="space-y-0.5">
                {favorites.map((f) => (
                  <li key={f.id} className="group flex items-center">
                    <button
                      type="button"
                      onClick={() => {
                        playClick();
                        onOpen(f.path);
                      }}
                      className={`flex min-w-0 flex-1 items-center gap-2 rounded-lg px-2 py-1.5 text-left text-sm hover:bg-slate-100 dark:hover:bg-slate-800 ${activePath === f.path ? 'bg-blue-50 text-blue-700 dark:bg-blue-500/15 dark:text-sky-300' : ''}`}
                    >
                      <span className="shrink-0 rounded bg-slate-100 px-1.5 py-px font-mono text-[10px] font-semibold text-slate-600 dark:bg-slate-800 dark:text-slate-300">{f.code}</span>
                      <span className="truncate">{f.title}</span>
                    </button>
                    <button
                      type="button"
                      title="Hapus dari favorit"
                      aria-label="Hapus dari favorit"
                      onClick={() => {
                        playTick();
                        removeFavorite(f.id);
                      }}
                      className="ml-1 rounded p-1 text-slate-400 opacity-0 transition hover:text-red-500 group-hover:opacity-100 focus:opacity-100"
                    >
                      <X size={13} />
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          )}

          {loading ? (
            <p className="px-2 py-6 text-center text-sm text-slate-500">Memuat struktur menu...</p>
          ) : shown.length === 0 ? (
            <p className="px-2 py-6 text-center text-sm text-slate-500">Tidak ada menu yang sesuai</p>
          ) : (
            <ul className="space-y-0.5">
              {shown.map((root) => (
                <RootItem
                  key={root.id}
                  node={root}
                  expanded={searching ? root.children.length > 0 : openRoot === root.id}
                  activePath={activePath}
                  onToggle={() => setOpenRoot((cur) => (cur === root.id ? null : root.id))}
                  onOpen={onOpen}
                />
              ))}
            </ul>
          )}
        </nav>

        <footer className="space-y-2 border-t border-slate-200 px-4 py-3 dark:border-slate-800">
          <ZoomControlWidget variant="full" />
          <div className="flex gap-2">
            <button
              type="button"
              title="Logout dari akun ini"
              onClick={() => {
                onClose();
                void logout();
              }}
              className="inline-flex h-9 flex-1 items-center justify-center gap-2 rounded-lg border border-slate-200 text-sm font-semibold text-slate-700 hover:bg-slate-50 dark:border-slate-700 dark:text-slate-200 dark:hover:bg-slate-800"
            >
              <LogOut size={15} />
              Logout
            </button>
            <button
              type="button"
              title="Tutup & Keluar dari Aplikasi ROVALT"
              onClick={() => {
                onClose();
                quitApplication();
              }}
              className="inline-flex h-9 flex-1 items-center justify-center gap-2 rounded-lg bg-rose-600 text-sm font-semibold text-white hover:bg-rose-700"
            >
              <Power size={15} />
              Keluar App
            </button>
          </div>
          <p className="text-center text-[10px] text-slate-400">{`ROVALT Zuzov • ${new Date().getFullYear()} BPR Edition`}</p>
        </footer>
      </aside>
    </div>
  );
}

function RootItem({ node, expanded, activePath, onToggle, onOpen }: {
  node: MenuNode;
  expanded: boolean;
  activePath: string | null;
  onToggle: () => void;
  onOpen: (path: string) => void;
}) {
  const Icon = iconFor(node.icon, Folder);
  const hasChildren = node.children.length > 0;
  const active = !hasChildren && activePath === node.path;
  return (
    <li>
      <button
        type="button"
        data-testid="drawer-root"
        aria-expanded={hasChildren ? expanded : undefined}
        onClick={() => (hasChildren ? onToggle() : onOpen(node.path))}
        className={`flex w-full items-center gap-2.5 rounded-lg px-2 py-2 text-left text-sm font-medium hover:bg-slate-100 dark:hover:bg-slate-800 ${
          active ? 'bg-blue-50 text-blue-700 dark:bg-blue-500/15 dark:text-sky-300' : 'text-slate-700 dark:text-slate-200'
        }`}
      >
        <Icon size={16} className="shrink-0 text-blue-600 dark:text-sky-400" />
        <span className="min-w-0 flex-1 truncate">{node.name}</span>
        {hasChildren && (expanded ? <ChevronDown size={14} className="text-slate-400" /> : <ChevronRight size={14} className="text-slate-400" />)}
      </button>
      {hasChildren && expanded && (
        <ul className="mb-1 ml-5 space-y-0.5 border-l border-slate-200 pl-2 dark:border-slate-700">
          {node.children.map((child) => {
            const ChildIcon = iconFor(child.icon, File);
            return (
              <li key={child.id}>
                <button
                  type="button"
                  onClick={() => onOpen(child.path)}
                  className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-[13px] hover:bg-slate-100 dark:hover:bg-slate-800 ${
                    activePath === child.path ? 'bg-blue-50 font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-sky-300' : 'text-slate-600 dark:text-slate-300'
                  }`}
                >
                  <ChildIcon size={14} className="shrink-0" />
                  <span className="truncate">{child.name}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </li>
  );
}
