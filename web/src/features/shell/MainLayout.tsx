import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ComponentType, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { Outlet, useLocation, useNavigate } from 'react-router';
import { Columns2, Loader2, X } from 'lucide-react';
import { FormErrorBoundary } from '@/components/FormErrorBoundary';
import { LoaderOverlay } from '@/components/LoaderOverlay';
import { setPageIcon } from '@/lib/assets';
import { isAltLetter, isCtrlOrCmd, isLetter } from '@/lib/shortcutKeys';
import { TabPathContext } from '@/lib/tabSheets';
import { cleanPath, getRouteConfig, redirectTarget } from '@/lib/workspaceRoutes';
import { useAuthStore } from '@/stores/authStore';
import { useLoaderStore } from '@/stores/loaderStore';
import { loadPermissions } from '@/stores/permissionStore';
import { HOME_PATH, useTabWorkspaceStore, type WorkspaceTab } from '@/stores/tabWorkspaceStore';
import { useUpdaterStore } from '@/stores/updaterStore';
import { CommandPalette } from './CommandPalette';
import { ComingSoon } from './ComingSoon';
import { FindBar } from './FindBar';
import { GlobalAlertListener } from './GlobalAlertListener';
import { HeaderBar } from './HeaderBar';
import { Sidebar } from './Sidebar';
import { WorkspaceTabBar } from './WorkspaceTabBar';

export interface MainLayoutProps {
  /** The screen of an address, or null when the address has no workspace entry. */
  resolveScreen: (path: string) => ComponentType | null;
  /** Drawn last, above everything else (the update dialog). */
  updateDialog?: ReactNode;
}

const WARM_UP_MS = 200;
const SILENT_UPDATE_CHECK_MS = 2500;

/** The layout's own keys: what a key press asks for, or null. */
export function layoutKeyAction(e: KeyboardEvent): 'palette' | 'find' | 'drawer' | 'escape' | null {
  if (isCtrlOrCmd(e) && !e.altKey && isLetter(e, 'k')) return 'palette';
  if (isCtrlOrCmd(e) && !e.altKey && isLetter(e, 'f')) return 'find';
  if (isAltLetter(e, 'm')) return 'drawer';
  if (e.key === 'Escape') return 'escape';
  return null;
}

export function MainLayout({ resolveScreen, updateDialog }: MainLayoutProps) {
  const initialized = useAuthStore((s) => s.initialized);
  const user = useAuthStore((s) => s.user);
  const logout = useAuthStore((s) => s.logout);
  const tabs = useTabWorkspaceStore((s) => s.tabs);
  const activeTabId = useTabWorkspaceStore((s) => s.activeTabId);
  const splitTabPath = useTabWorkspaceStore((s) => s.splitTabPath);
  const setSplitTabPath = useTabWorkspaceStore((s) => s.setSplitTabPath);
  const isLoading = useLoaderStore((s) => s.isLoading);
  const loaderText = useLoaderStore((s) => s.text);
  const navigateInPage = useNavigate();
  const location = useLocation();
  const current = cleanPath(location.pathname);

  const [drawerOpen, setDrawerOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [findOpen, setFindOpen] = useState(false);
  const [findText, setFindText] = useState('');
  // Each Ctrl+F focuses the find box again, also while it is already shown.
  const [findRound, setFindRound] = useState(0);
  const [warming, setWarming] = useState(true);

  const go = useCallback(
    (path: string) => {
      const p = path.startsWith('/') ? path : `/${path}`;
      if (window.location.protocol === 'file:') window.location.hash = p;
      else navigateInPage(p);
    },
    [navigateInPage],
  );

  useEffect(() => {
    if (initialized && !user) navigateInPage('/login', { replace: true });
  }, [initialized, user, navigateInPage]);

  useEffect(() => setPageIcon('/assets/rovalt-icon.png'), []);

  useEffect(() => {
    if (!initialized) return;
    const warm = setTimeout(() => setWarming(false), WARM_UP_MS);
    const check = setTimeout(() => void useUpdaterStore.getState().checkUpdate(true), SILENT_UPDATE_CHECK_MS);
    return () => {
      clearTimeout(warm);
      clearTimeout(check);
    };
  }, [initialized]);

  useEffect(() => {
    void loadPermissions();
  }, []);

  useEffect(() => {
    const entry = getRouteConfig(current);
    // The route table sends such an address elsewhere: it gets no tab of its own.
    if (!entry && redirectTarget(current)) return;
    useTabWorkspaceStore.getState().openTab(entry?.title, current, current !== HOME_PATH);
  }, [current]);

  const content = useRef<HTMLDivElement>(null);
  useEffect(() => {
    window.scrollTo?.(0, 0);
    document.documentElement.scrollTop = 0;
    if (content.current) content.current.scrollTop = 0;
  }, [activeTabId]);

  const shown = useRef({ find: false, palette: false });
  useEffect(() => {
    shown.current = { find: findOpen, palette: paletteOpen };
  }, [findOpen, paletteOpen]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const action = layoutKeyAction(e);
      if (action === null) return;
      if (action === 'escape') {
        // Escape is the layout's only while it has something to close.
        if (shown.current.find || shown.current.palette) e.preventDefault();
        setFindOpen(false);
        setFindText('');
        setPaletteOpen(false);
        return;
      }
      // The browser's own find and its shortcuts must not act as well.
      e.preventDefault();
      if (action === 'palette') setPaletteOpen((v) => !v);
      else if (action === 'drawer') setDrawerOpen((v) => !v);
      else {
        setFindOpen(true);
        setFindRound((n) => n + 1);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const split = splitTabPath !== null && splitTabPath !== activeTabId && tabs.some((t) => t.path === splitTabPath) ? splitTabPath : null;
  const views = useTabViews(tabs, activeTabId, split);

  const closeFind = () => {
    setFindOpen(false);
    setFindText('');
  };

  return (
    <div className="flex h-screen flex-col overflow-hidden bg-slate-50 text-slate-800 dark:bg-slate-950 dark:text-slate-100">
      <GlobalAlertListener />
      {isLoading && <LoaderOverlay text={loaderText} absolute={false} />}
      <CommandPalette isOpen={paletteOpen} onClose={() => setPaletteOpen(false)} onNavigate={go} />
      <Sidebar isOpen={drawerOpen} onClose={() => setDrawerOpen(false)} onOpenPath={go} />

      <HeaderBar
        user={user}
        onLogout={() => void logout()}
        drawerOpen={drawerOpen}
        onToggleDrawer={() => setDrawerOpen((v) => !v)}
        onOpenPalette={() => setPaletteOpen(true)}
        onNavigate={go}
      />
      <WorkspaceTabBar onNavigate={go} />
      {findOpen && <FindBar key={findRound} text={findText} onTextChange={setFindText} onClose={closeFind} />}

      <main ref={content} className="relative min-h-0 flex-1 overflow-auto">
        {warming ? (
          <div className="flex h-full flex-col items-center justify-center gap-3 text-sm text-slate-500 dark:text-slate-400">
            <Loader2 className="h-7 w-7 animate-spin text-blue-600" />
            Memuat tampilan...
          </div>
        ) : split ? (
          <div className="grid h-full grid-cols-2 divide-x divide-slate-200 dark:divide-slate-800">
            <Pane heading="Panel Kiri (Aktif)" tab={tabs.find((t) => t.path === activeTabId)} slot={views.left} />
            <Pane
              heading="Panel Kanan (Pembanding)"
              tab={tabs.find((t) => t.path === split)}
              slot={views.right}
              action={
                <button
                  type="button"
                  title="Tutup Panel Pembanding"
                  onClick={() => setSplitTabPath(null)}
                  className="inline-flex items-center gap-1 rounded-md border border-slate-200 px-2 py-0.5 text-[11px] font-semibold text-slate-600 hover:bg-red-50 hover:text-red-600 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-red-500/10"
                >
                  <X size={12} />
                  Tutup Split
                </button>
              }
            />
          </div>
        ) : (
          <div ref={views.single} className="min-h-full" />
        )}
        <div ref={views.hidden} hidden>
          {/* Only an address the route table answers itself (a redirect) is drawn here. */}
          {!getRouteConfig(current) && !tabs.some((t) => t.path === current) && <Outlet />}
        </div>
      </main>

      {tabs.map((tab) =>
        createPortal(
          <TabPathContext.Provider value={tab.path}>
            <FormErrorBoundary>
              <TabScreen path={tab.path} current={current} resolveScreen={resolveScreen} />
            </FormErrorBoundary>
          </TabPathContext.Provider>,
          views.elementOf(tab.path),
          tab.path,
        ),
      )}
      {updateDialog}
    </div>
  );
}

function TabScreen({ path, current, resolveScreen }: { path: string; current: string; resolveScreen: MainLayoutProps['resolveScreen'] }) {
  const Screen = resolveScreen(path);
  if (Screen) return <Screen />;
  // Without a workspace entry the route table draws the address, which it can only do for the
  // address in the location bar; a hidden tab without an entry shows the placeholder.
  return path === current ? <Outlet /> : <ComingSoon />;
}

function Pane({ heading, tab, slot, action }: { heading: string; tab: WorkspaceTab | undefined; slot: (el: HTMLDivElement | null) => void; action?: ReactNode }) {
  return (
    <section className="flex min-h-0 min-w-0 flex-col">
      <div className="flex shrink-0 items-center gap-2 border-b border-slate-200 bg-white px-3 py-1.5 dark:border-slate-800 dark:bg-slate-900">
        <Columns2 size={13} className="text-violet-600 dark:text-violet-400" />
        <span className="text-[11px] font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">{heading}</span>
        <span className="min-w-0 flex-1 truncate text-xs font-semibold text-slate-800 dark:text-slate-100">{tab ? tab.title || tab.path : ''}</span>
        {action}
      </div>
      <div ref={slot} className="min-h-0 flex-1 overflow-auto" />
    </section>
  );
}

/**
 * Each tab's screen is drawn once, into an element of its own, and that element is moved to
 * where the tab shows: the single view, a split pane, or the hidden holder. Moving never
 * remounts the screen, so typed input and loaded rows survive tab switches and the split view;
 * a hidden tab's element is inside a `hidden` holder, so nothing in it counts as visible.
 */
function useTabViews(tabs: readonly WorkspaceTab[], activeTabId: string, split: string | null) {
  const elements = useRef(new Map<string, HTMLDivElement>());
  const places = useRef<{ single: HTMLDivElement | null; left: HTMLDivElement | null; right: HTMLDivElement | null; hidden: HTMLDivElement | null }>({
    single: null,
    left: null,
    right: null,
    hidden: null,
  });

  const elementOf = (path: string): HTMLDivElement => {
    let el = elements.current.get(path);
    if (!el) {
      el = document.createElement('div');
      el.className = 'min-h-full';
      el.dataset.tabView = path;
      elements.current.set(path, el);
      places.current.hidden?.appendChild(el);
    }
    return el;
  };

  useLayoutEffect(() => {
    const p = places.current;
    for (const tab of tabs) {
      const el = elementOf(tab.path);
      let target: HTMLDivElement | null;
      if (split) target = tab.path === activeTabId ? p.left : tab.path === split ? p.right : p.hidden;
      else target = tab.path === activeTabId ? p.single : p.hidden;
      target ??= p.hidden;
      if (target && el.parentNode !== target) target.appendChild(el);
    }
    for (const [path, el] of elements.current) {
      if (!tabs.some((t) => t.path === path)) {
        el.remove();
        elements.current.delete(path);
      }
    }
  });

  // Stable callbacks: a new ref function per render would detach and attach them each time.
  const slots = useRef<Record<keyof typeof places.current, (el: HTMLDivElement | null) => void> | null>(null);
  slots.current ??= {
    single: (el) => void (places.current.single = el),
    left: (el) => void (places.current.left = el),
    right: (el) => void (places.current.right = el),
    hidden: (el) => void (places.current.hidden = el),
  };
  return { elementOf, ...slots.current };
}
