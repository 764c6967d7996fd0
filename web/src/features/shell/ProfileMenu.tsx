import { useEffect, useState } from 'react';
import { ChevronDown, Info, LogOut, Moon, Power, RefreshCcw, Sun, Terminal, User } from 'lucide-react';
import type { AuthUser } from '@/stores/authStore';
import { useThemeStore } from '@/stores/themeStore';
import { useUpdaterStore } from '@/stores/updaterStore';
import { quitApplication } from './quitApplication';

export interface ProfileMenuProps {
  user: AuthUser | null;
  onOpenLog: () => void;
  onNavigate: (path: string) => void;
  onLogout: () => void;
}

export function ProfileMenu({ user, onOpenLog, onNavigate, onLogout }: ProfileMenuProps) {
  const [open, setOpen] = useState(false);
  const isDark = useThemeStore((s) => s.isDark);
  const toggleTheme = useThemeStore((s) => s.toggleTheme);
  const hasUpdate = useUpdaterStore((s) => s.hasNewVersionBadge);
  const checkUpdate = useUpdaterStore((s) => s.checkUpdate);

  // Any click in the window closes it; clicks inside the menu stop before they reach the window.
  useEffect(() => {
    if (!open) return;
    const close = () => setOpen(false);
    window.addEventListener('click', close);
    return () => window.removeEventListener('click', close);
  }, [open]);

  const name = user?.nama_lengkap?.trim() ?? '';
  const choose = (action: () => void) => () => {
    setOpen(false);
    action();
  };
  const item = 'flex w-full items-center gap-2.5 rounded-lg px-2.5 py-2 text-left text-[13px] text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800';

  return (
    <div className="relative" onClick={(e) => e.stopPropagation()}>
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((v) => !v)}
        className="inline-flex h-7 items-center gap-1.5 rounded-lg py-0.5 pl-0.5 pr-1.5 text-xs font-semibold text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800"
      >
        <span className="flex h-6 w-6 items-center justify-center rounded-full bg-gradient-to-br from-blue-600 to-sky-400 text-[11px] font-bold text-white">
          {name ? name[0].toUpperCase() : <User size={13} />}
        </span>
        <span className="hidden max-w-[8rem] truncate lg:inline">{name || 'User'}</span>
        <ChevronDown size={12} className="text-slate-400" />
      </button>
      {open && (
        <div role="menu" className="absolute right-0 top-full z-[80] mt-1.5 w-72 rounded-xl border border-slate-200 bg-white p-1.5 shadow-2xl dark:border-slate-700 dark:bg-slate-900">
          <div className="mb-1 rounded-lg bg-slate-50 px-3 py-2.5 dark:bg-slate-800/60">
            <div className="flex items-center gap-2 text-[10px] font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
              Sesi Aktif
              <span className="rounded-full bg-emerald-100 px-1.5 py-px text-[9px] text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300">Online</span>
            </div>
            <div className="mt-0.5 truncate text-sm font-semibold text-slate-900 dark:text-white">{name || 'User Pelaporan'}</div>
            <div className="truncate text-[11px] text-slate-500 dark:text-slate-400">{`@${user?.user_name || 'operator'} • ${user?.nama_kantor || 'Kantor Pusat'}`}</div>
          </div>
          <button type="button" role="menuitem" className={item} onClick={choose(onOpenLog)}>
            <Terminal size={15} className="text-slate-500" />
            System & Backend Log
          </button>
          <button type="button" role="menuitem" className={item} onClick={choose(() => onNavigate('/app/about'))}>
            <Info size={15} className="text-slate-500" />
            Tentang ROVALT Zuzov
          </button>
          <button type="button" role="menuitem" className={item} onClick={choose(() => void checkUpdate(false))}>
            <RefreshCcw size={15} className="text-slate-500" />
            <span className="flex-1">Cek Pembaruan Versi</span>
            {hasUpdate && <span className="h-2 w-2 animate-pulse rounded-full bg-rose-500" aria-label="Versi baru tersedia" />}
          </button>
          <button type="button" role="menuitem" className={item} onClick={choose(toggleTheme)}>
            {isDark ? <Moon size={15} className="text-slate-500" /> : <Sun size={15} className="text-slate-500" />}
            <span className="flex-1">{`Tema: ${isDark ? 'Mode Gelap' : 'Mode Terang'}`}</span>
            <span className="rounded bg-slate-100 px-1.5 py-px text-[10px] font-semibold text-slate-600 dark:bg-slate-800 dark:text-slate-300">{isDark ? 'Dark' : 'Light'}</span>
          </button>
          <div className="my-1 border-t border-slate-100 dark:border-slate-800" />
          <button type="button" role="menuitem" className={item} onClick={choose(onLogout)}>
            <LogOut size={15} className="text-slate-500" />
            Logout dari Sistem
          </button>
          <button type="button" role="menuitem" className={`${item} text-rose-600 dark:text-rose-400`} onClick={choose(quitApplication)}>
            <Power size={15} />
            Tutup Aplikasi (Keluar)
          </button>
        </div>
      )}
    </div>
  );
}
