import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useLocation } from 'react-router';
import { Keyboard, RefreshCw, RotateCw, Search, SlidersHorizontal, Sparkles } from 'lucide-react';
import { resolveAssetPath } from '@/lib/assets';
import { isAltLetter, isCtrlOrCmd, isLetter, isTyping } from '@/lib/shortcutKeys';
import { useShortWindow } from '@/lib/useShortWindow';
import type { AuthUser } from '@/stores/authStore';
import { useReferenceStore } from '@/stores/referenceStore';
import { useUpdaterStore } from '@/stores/updaterStore';
import { ClockWidget } from './ClockWidget';
import { ribbonTabOf, type RibbonAction, type RibbonTab } from './headerData';
import { HeaderTitle } from './HeaderTitle';
import { LatencyBadge } from './LatencyBadge';
import { LogViewerModal } from './LogViewerModal';
import { ProfileMenu } from './ProfileMenu';
import { Ribbon } from './Ribbon';
import { ShortcutGuideModal } from './ShortcutGuideModal';
import { reloadReferences, syncParameters } from './syncCommands';
import { ThemeToggle } from './ThemeToggle';

export interface HeaderBarProps {
  user: AuthUser | null;
  onLogout: () => void;
  drawerOpen: boolean;
  onToggleDrawer: () => void;
  /** Shows the search button when given. */
  onOpenPalette?: () => void;
  onNavigate: (path: string) => void;
}

const COLLAPSED_KEY = 'rovalt_ribbon_collapsed';

function storedCollapsed(): boolean {
  try {
    return localStorage.getItem(COLLAPSED_KEY) === 'true';
  } catch {
    return false;
  }
}

const smallButton =
  'inline-flex h-6 w-6 items-center justify-center rounded-md text-slate-500 transition hover:bg-slate-100 hover:text-slate-800 disabled:cursor-not-allowed disabled:opacity-50 dark:text-slate-400 dark:hover:bg-slate-800 dark:hover:text-white';

/** The header keys of the table of shortcuts (the guide's "Sistem & Data" and navigation rows). */
export interface HeaderKeyActions {
  toggleRibbon: () => void;
  toggleLog: () => void;
  reloadReferences: () => void;
  syncParameters: () => void;
  goHome: () => void;
  logout: () => void;
  toggleGuide: () => void;
}

/** The action a key press asks for, or null; `typing` tells whether an editable element has the focus. */
export function headerKeyAction(e: KeyboardEvent, typing: boolean): keyof HeaderKeyActions | null {
  const ctrl = isCtrlOrCmd(e);
  if ((e.ctrlKey && e.key === 'F1') || isAltLetter(e, 'b')) return 'toggleRibbon';
  if (ctrl && e.shiftKey && isLetter(e, 'l')) return 'toggleLog';
  if (ctrl && e.shiftKey && isLetter(e, 'q')) return 'logout';
  if (isAltLetter(e, 'r')) return 'reloadReferences';
  if (isAltLetter(e, 'p')) return 'syncParameters';
  if (isAltLetter(e, 'h')) return 'goHome';
  const slash = e.key === '/' || e.code === 'Slash';
  if (ctrl && slash) return 'toggleGuide';
  if (!ctrl && !e.altKey && (e.key === '?' || (e.shiftKey && e.code === 'Slash')) && !typing) return 'toggleGuide';
  return null;
}

export function HeaderBar({ user, onLogout, drawerOpen, onToggleDrawer, onOpenPalette, onNavigate }: HeaderBarProps) {
  const { pathname } = useLocation();
  const referencesLoading = useReferenceStore((s) => s.isLoading);
  const hasUpdate = useUpdaterStore((s) => s.hasNewVersionBadge);
  const checkUpdate = useUpdaterStore((s) => s.checkUpdate);
  const [collapsed, setCollapsedState] = useState(storedCollapsed);
  const [activeTab, setActiveTab] = useState(() => ribbonTabOf(pathname));
  const [logOpen, setLogOpen] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);
  const [syncing, setSyncing] = useState(false);
  // A short window folds the ribbon to its tabs; a tab opens its groups over the screen.
  const folded = useShortWindow();
  const [panelOpen, setPanelOpen] = useState(false);

  useEffect(() => {
    setActiveTab(ribbonTabOf(pathname));
    setPanelOpen(false);
  }, [pathname]);
  useEffect(() => {
    if (!folded) setPanelOpen(false);
  }, [folded]);

  const setCollapsed = useCallback((value: boolean) => {
    setCollapsedState(value);
    try {
      localStorage.setItem(COLLAPSED_KEY, String(value));
    } catch {
      // The choice then lasts for this page only.
    }
  }, []);

  const runSync = useCallback(async () => {
    setSyncing(true);
    try {
      await syncParameters();
    } finally {
      setSyncing(false);
    }
  }, []);

  const onAction = (action: RibbonAction) => {
    if (action === 'syncReferences') reloadReferences();
    else if (action === 'syncParameters') void runSync();
    else setLogOpen(true);
  };

  const onTabClick = (tab: RibbonTab) => {
    if (folded) {
      // The open panel plays the expanded ribbon: its tab clicked again goes home.
      if (tab.id === activeTab && panelOpen) {
        setPanelOpen(false);
        onNavigate(tab.home);
        return;
      }
      setActiveTab(tab.id);
      if (tab.goesHome) onNavigate(tab.home);
      setPanelOpen(true);
      return;
    }
    if (tab.id === activeTab && !collapsed) {
      onNavigate(tab.home);
      return;
    }
    setActiveTab(tab.id);
    if (tab.goesHome) onNavigate(tab.home);
    if (collapsed) setCollapsed(false);
  };

  const actions = useRef<HeaderKeyActions | null>(null);
  useLayoutEffect(() => {
    actions.current = {
      toggleRibbon: () => (folded ? setPanelOpen((v) => !v) : setCollapsed(!collapsed)),
      toggleLog: () => setLogOpen((v) => !v),
      reloadReferences,
      syncParameters: () => void runSync(),
      goHome: () => onNavigate('/app'),
      logout: onLogout,
      toggleGuide: () => setGuideOpen((v) => !v),
    };
  });

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // A displayed data table that acted on the key has claimed it.
      if (e.defaultPrevented) return;
      const action = headerKeyAction(e, isTyping());
      if (!action) return;
      e.preventDefault();
      actions.current?.[action]();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  return (
    <header className="shrink-0">
      <div data-testid="title-bar" className="flex h-[38px] items-center gap-2 border-b border-slate-200 bg-white px-2 dark:border-slate-800 dark:bg-slate-900">
        <button type="button" title="Kembali ke Dashboard Utama (Alt+H)" onClick={() => onNavigate('/app')} className="inline-flex shrink-0 items-center gap-1.5 rounded-lg px-1 py-0.5 hover:bg-slate-100 dark:hover:bg-slate-800">
          <img src={resolveAssetPath('/assets/rovalt-icon.png')} alt="" className="h-6 w-6 rounded-md" onError={(e) => (e.currentTarget.style.display = 'none')} />
          <span className="text-sm font-bold tracking-wider text-slate-900 dark:text-white">ROVALT</span>
        </button>
        <div className="flex shrink-0 items-center gap-0.5 border-l border-slate-200 pl-1.5 dark:border-slate-700">
          <button type="button" className={smallButton} title="Sinkronisasi Data Referensi dari Core Banking (Alt+R)" aria-label="Sinkronisasi Data Referensi dari Core Banking (Alt+R)" disabled={referencesLoading} onClick={reloadReferences}>
            <RefreshCw size={13} className={referencesLoading ? 'animate-spin' : ''} />
          </button>
          <button type="button" className={smallButton} title="Sinkronisasi Parameter Sistem (Alt+P)" aria-label="Sinkronisasi Parameter Sistem (Alt+P)" disabled={syncing} onClick={() => void runSync()}>
            <SlidersHorizontal size={13} className={syncing ? 'animate-spin' : ''} />
          </button>
          <button type="button" className={smallButton} title="Muat Ulang Halaman" aria-label="Muat Ulang Halaman" onClick={() => window.location.reload()}>
            <RotateCw size={13} />
          </button>
        </div>
        <div className="min-w-0 flex-1 border-l border-slate-200 pl-2 dark:border-slate-700">
          <HeaderTitle path={pathname} officeName={user?.nama_kantor} />
        </div>
        {onOpenPalette && (
          <button
            type="button"
            title="Pencarian Cepat Menu & Form Pelaporan (⌘K / Ctrl+K)"
            onClick={onOpenPalette}
            className="hidden h-7 shrink-0 items-center gap-2 rounded-lg border border-slate-200 bg-slate-50 px-2.5 text-xs text-slate-500 hover:border-blue-300 hover:bg-white md:inline-flex dark:border-slate-700 dark:bg-slate-800 dark:text-slate-400 dark:hover:bg-slate-700"
          >
            <Search size={13} />
            <span className="hidden lg:inline">Cari menu atau perintah...</span>
            <span className="rounded border border-slate-300 bg-white px-1 font-mono text-[10px] dark:border-slate-600 dark:bg-slate-900">⌘K</span>
          </button>
        )}
        <div className="flex shrink-0 items-center gap-1">
          <LatencyBadge />
          <ClockWidget />
          {hasUpdate && (
            <button
              type="button"
              title="Pembaruan Baru Tersedia! Klik untuk melihat."
              onClick={() => void checkUpdate(false)}
              className="inline-flex h-6 animate-pulse items-center gap-1 rounded-md bg-rose-600 px-1.5 text-[11px] font-bold text-white"
            >
              <Sparkles size={12} />
              Update!
            </button>
          )}
          <button type="button" className={`${smallButton} !h-7 !w-7`} title="Panduan Lengkap Shortcut Keyboard (?)" aria-label="Panduan Lengkap Shortcut Keyboard (?)" onClick={() => setGuideOpen(true)}>
            <Keyboard size={14} />
          </button>
          <ThemeToggle className="!h-7 !w-7" />
          <ProfileMenu user={user} onOpenLog={() => setLogOpen(true)} onNavigate={onNavigate} onLogout={onLogout} />
        </div>
      </div>
      <Ribbon
        path={pathname}
        activeTab={activeTab}
        collapsed={collapsed}
        folded={folded}
        panelOpen={panelOpen}
        onClosePanel={() => setPanelOpen(false)}
        drawerOpen={drawerOpen}
        onToggleDrawer={onToggleDrawer}
        onTabClick={onTabClick}
        onToggleCollapsed={() => (folded ? setPanelOpen((v) => !v) : setCollapsed(!collapsed))}
        onToggleStored={() => setCollapsed(!collapsed)}
        onNavigate={onNavigate}
        onAction={onAction}
        busy={(a) => (a === 'syncReferences' ? referencesLoading : a === 'syncParameters' ? syncing : false)}
      />
      <LogViewerModal isOpen={logOpen} onClose={() => setLogOpen(false)} />
      <ShortcutGuideModal isOpen={guideOpen} onClose={() => setGuideOpen(false)} />
    </header>
  );
}
