import { ChevronDown, ChevronUp, Layers, Menu as MenuIcon, Power, RefreshCw, SlidersHorizontal, Terminal, X, type LucideIcon } from 'lucide-react';
import { useEscapeLayer } from '@/components/escapeLayers';
import { useOutsidePress } from '@/components/outsidePress';
import { iconFor } from '@/lib/icons';
import { getRouteConfig } from '@/lib/workspaceRoutes';
import { RIBBON_GROUPS, RIBBON_TABS, type RibbonAction, type RibbonEntry, type RibbonTab, type RibbonTabId } from './headerData';
import { quitApplication } from './quitApplication';
import { ThemeToggle } from './ThemeToggle';
import { ZoomControlWidget } from './ZoomControlWidget';

export interface RibbonProps {
  path: string;
  activeTab: RibbonTabId;
  collapsed: boolean;
  /**
   * A short window: the groups are not laid out under the tabs but open over the screen, as a
   * panel (`panelOpen`) that closes on a chosen command, Escape or a press outside the ribbon.
   */
  folded?: boolean;
  panelOpen?: boolean;
  onClosePanel?: () => void;
  drawerOpen: boolean;
  onToggleDrawer: () => void;
  onTabClick: (tab: RibbonTab) => void;
  onToggleCollapsed: () => void;
  /** A double click on a tab; the collapse button's own action when not given. */
  onToggleStored?: () => void;
  onNavigate: (path: string) => void;
  onAction: (action: RibbonAction) => void;
  /** Whether an action is running (its entry spins and is disabled). */
  busy: (action: RibbonAction) => boolean;
}

const ACTION_ICONS: Record<RibbonAction, LucideIcon> = { syncReferences: RefreshCw, syncParameters: SlidersHorizontal, openLog: Terminal };

export function Ribbon({ path, activeTab, collapsed, folded = false, panelOpen = false, onClosePanel, drawerOpen, onToggleDrawer, onTabClick, onToggleCollapsed, onToggleStored = onToggleCollapsed, onNavigate, onAction, busy }: RibbonProps) {
  const overlay = folded && panelOpen;
  const close = () => onClosePanel?.();
  const box = useOutsidePress<HTMLDivElement>(overlay, close);
  useEscapeLayer(close, overlay);
  // Folded, the strip reads as a collapsed ribbon until its panel opens.
  const shut = folded ? !panelOpen : collapsed;
  // A command chosen from the panel closes it, as a menu does.
  const navigate = (to: string) => {
    if (folded) close();
    onNavigate(to);
  };
  const act = (action: RibbonAction) => {
    if (folded) close();
    onAction(action);
  };
  const groups = (
    <div data-testid="ribbon-groups" className="flex items-stretch">
      <div className="flex min-w-0 flex-1 items-stretch overflow-x-auto [scrollbar-width:thin]">
        {RIBBON_GROUPS.filter((g) => g.tab === activeTab).map((group) => (
          <section key={group.title} aria-label={group.title} className="flex shrink-0 flex-col border-r border-slate-100 px-1.5 pt-1 dark:border-slate-800">
            <div className="flex flex-1 items-start gap-0.5">
              {group.entries.map((entry) => (
                <EntryButton key={entry.title} entry={entry} current={entry.path === path} busy={entry.action ? busy(entry.action) : false} onNavigate={navigate} onAction={act} />
              ))}
            </div>
            <div className="pb-0.5 pt-0.5 text-center text-[9.5px] font-medium uppercase tracking-wide text-slate-400">{group.title}</div>
          </section>
        ))}
      </div>
      <section aria-label="Utilitas" className="flex shrink-0 flex-col border-l border-slate-100 px-2 pt-1 dark:border-slate-800">
        <div className="flex flex-1 items-center gap-1.5">
          <ZoomControlWidget variant="compact" />
          <ThemeToggle className="!h-7 !w-7" />
          <button
            type="button"
            title="Pantau Live Log Backend (Ctrl+Shift+L)"
            onClick={() => act('openLog')}
            className="inline-flex h-7 items-center gap-1 rounded-lg border border-slate-200 px-2 text-[11px] font-semibold text-slate-600 hover:bg-slate-50 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-slate-800"
          >
            <Terminal size={13} />
            Log
          </button>
          <button
            type="button"
            title="Keluar dari Aplikasi ROVALT"
            onClick={() => {
              if (folded) close();
              quitApplication();
            }}
            className="inline-flex h-7 items-center gap-1 rounded-lg bg-rose-600 px-2 text-[11px] font-semibold text-white hover:bg-rose-700"
          >
            <Power size={13} />
            Keluar
          </button>
        </div>
        <div className="pb-0.5 pt-0.5 text-center text-[9.5px] font-medium uppercase tracking-wide text-slate-400">Utilitas</div>
      </section>
    </div>
  );
  return (
    <div ref={box} data-testid="ribbon" data-folded={folded ? 'true' : undefined} className="relative shrink-0 border-b border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900">
      <div data-testid="ribbon-tab-row" className="flex h-8 items-stretch border-b border-slate-100 dark:border-slate-800">
        <button
          type="button"
          title="Buka Drawer Menu Lengkap (Alt+M)"
          onClick={onToggleDrawer}
          className="inline-flex shrink-0 items-center gap-1.5 bg-gradient-to-r from-blue-600 to-sky-500 px-3 text-[11px] font-semibold text-white hover:from-blue-700 hover:to-sky-600"
        >
          {drawerOpen ? <X size={13} /> : <MenuIcon size={13} />}
          Menu
        </button>
        <div role="tablist" aria-label="Ribbon Modul" data-testid="ribbon-tabs" className="flex min-w-0 flex-1 items-stretch overflow-x-auto whitespace-nowrap [scrollbar-width:none]">
          {RIBBON_TABS.map((tab) => {
            const active = tab.id === activeTab;
            return (
              <button
                key={tab.id}
                type="button"
                role="tab"
                aria-selected={active}
                onClick={() => onTabClick(tab)}
                onDoubleClick={onToggleStored}
                className={`relative inline-flex shrink-0 items-center gap-[3px] px-[7px] text-[11px] font-semibold transition ${
                  active ? 'text-blue-700 dark:text-sky-300' : 'text-slate-600 hover:bg-slate-50 hover:text-slate-900 dark:text-slate-400 dark:hover:bg-slate-800 dark:hover:text-white'
                }`}
              >
                {tab.label}
                {tab.badge && (
                  <span className={`rounded px-1 text-[8.5px] font-bold leading-[14px] ${active ? 'bg-blue-100 text-blue-700 dark:bg-blue-500/20 dark:text-sky-300' : 'bg-slate-100 text-slate-500 dark:bg-slate-800 dark:text-slate-400'}`}>
                    {tab.badge}
                  </span>
                )}
                {active && <span className="absolute inset-x-1 bottom-0 h-0.5 rounded-full bg-blue-600 dark:bg-sky-400" />}
              </button>
            );
          })}
        </div>
        <button
          type="button"
          title={shut ? 'Sematkan / Buka Ribbon Toolbar (Ctrl+F1)' : 'Ciutkan Ribbon Toolbar (Ctrl+F1)'}
          onClick={onToggleCollapsed}
          className="inline-flex shrink-0 items-center gap-1 border-l border-slate-100 px-2 text-[11px] font-medium text-slate-500 hover:bg-slate-50 hover:text-slate-800 dark:border-slate-800 dark:hover:bg-slate-800 dark:hover:text-white"
        >
          {shut ? <ChevronDown size={13} /> : <ChevronUp size={13} />}
          {shut ? 'Buka Ribbon' : 'Ciutkan'}
        </button>
      </div>
      {!folded && !collapsed && groups}
      {overlay && (
        <div data-testid="ribbon-panel" className="absolute inset-x-0 top-full z-[55] border-b border-slate-200 bg-white shadow-xl dark:border-slate-700 dark:bg-slate-900">
          {groups}
        </div>
      )}
    </div>
  );
}

function EntryButton({ entry, current, busy, onNavigate, onAction }: {
  entry: RibbonEntry;
  current: boolean;
  busy: boolean;
  onNavigate: (path: string) => void;
  onAction: (action: RibbonAction) => void;
}) {
  const Icon = entry.action ? ACTION_ICONS[entry.action] : iconFor(getRouteConfig(entry.path ?? '')?.icon, Layers);
  return (
    <button
      type="button"
      disabled={busy}
      aria-current={current ? 'page' : undefined}
      onClick={() => (entry.action ? onAction(entry.action) : entry.path && onNavigate(entry.path))}
      className={`flex w-[74px] flex-col items-center gap-0.5 rounded-lg px-1 py-1 text-center transition disabled:opacity-60 ${
        current ? 'bg-blue-50 text-blue-700 ring-1 ring-blue-200 dark:bg-blue-500/15 dark:text-sky-300 dark:ring-blue-500/30' : 'text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800'
      }`}
    >
      <Icon size={17} className={`${busy ? 'animate-spin' : ''} ${current ? '' : 'text-blue-600 dark:text-sky-400'}`} />
      <span className="line-clamp-2 text-[10px] font-medium leading-tight">{entry.title}</span>
      {entry.badge && <span className="rounded bg-slate-100 px-1 text-[8px] font-bold leading-[12px] text-slate-500 dark:bg-slate-800 dark:text-slate-400">{entry.badge}</span>}
    </button>
  );
}
