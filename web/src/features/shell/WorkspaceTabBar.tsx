import { useState } from 'react';
import { Columns2, FileSpreadsheet, Layers, MoreVertical, Pin, PinOff, X, XSquare } from 'lucide-react';
import { useOutsidePress } from '@/components/outsidePress';
import { iconFor } from '@/lib/icons';
import { useShortWindow } from '@/lib/useShortWindow';
import { playClick, playSuccess } from '@/lib/sounds';
import { hasTabSheet, useTabSheetsVersion } from '@/lib/tabSheets';
import { getRouteConfig } from '@/lib/workspaceRoutes';
import { HOME_PATH, MAX_TABS, useTabWorkspaceStore, type WorkspaceTab } from '@/stores/tabWorkspaceStore';
import { displayTitle, exportAllTabs } from './tabExport';

export const REFRESH_TAB_EVENT = 'kuvo:refresh-active-tab';

export interface WorkspaceTabBarProps {
  onNavigate: (path: string) => void;
}

export function WorkspaceTabBar({ onNavigate }: WorkspaceTabBarProps) {
  const tabs = useTabWorkspaceStore((s) => s.tabs);
  const activeTabId = useTabWorkspaceStore((s) => s.activeTabId);
  const splitTabPath = useTabWorkspaceStore((s) => s.splitTabPath);
  const setSplitTabPath = useTabWorkspaceStore((s) => s.setSplitTabPath);
  const compact = useShortWindow();

  return (
    <div
      data-testid="workspace-tab-bar"
      data-compact={compact ? 'true' : undefined}
      className={`group/bar flex shrink-0 items-stretch gap-2 border-b border-slate-200 bg-slate-100/80 px-2 dark:border-slate-800 dark:bg-slate-950 ${compact ? 'h-7' : 'h-9'}`}
    >
      <div role="tablist" aria-label="Tab Workspace" className={`flex min-w-0 flex-1 items-end gap-1 overflow-x-auto [scrollbar-width:thin] ${compact ? 'pt-0.5' : 'pt-1'}`}>
        {tabs.map((tab) => (
          <TabButton key={tab.path} tab={tab} active={tab.path === activeTabId} split={tab.path === splitTabPath} onNavigate={onNavigate} />
        ))}
      </div>
      <div className="flex shrink-0 items-center gap-2">
        {splitTabPath !== null && (
          <span className="inline-flex items-center gap-1 rounded-full bg-violet-100 py-0.5 pl-2 pr-1 text-[11px] font-semibold text-violet-700 dark:bg-violet-500/15 dark:text-violet-300">
            <Columns2 size={12} />
            Split Dual View
            <button type="button" title="Keluar dari mode split dual view" aria-label="Keluar dari mode split dual view" onClick={() => setSplitTabPath(null)} className="rounded-full p-0.5 hover:bg-violet-200 dark:hover:bg-violet-500/30">
              <X size={11} />
            </button>
          </span>
        )}
        <span
          title="Jumlah tab aktif di memori kerja (maksimal 7 tab agar memori tetap ringan)"
          className="rounded-md bg-white px-2 py-0.5 font-mono text-[11px] font-semibold text-slate-600 shadow-sm dark:bg-slate-800 dark:text-slate-300"
        >
          {`${tabs.length}/${MAX_TABS} Tab`}
        </span>
        <TabMenu tabs={tabs} activeTabId={activeTabId} splitTabPath={splitTabPath} onNavigate={onNavigate} />
      </div>
    </div>
  );
}

function TabButton({ tab, active, split, onNavigate }: { tab: WorkspaceTab; active: boolean; split: boolean; onNavigate: (path: string) => void }) {
  const closeTab = useTabWorkspaceStore((s) => s.closeTab);
  const togglePinTab = useTabWorkspaceStore((s) => s.togglePinTab);
  const title = displayTitle(tab);
  const Icon = iconFor(getRouteConfig(tab.path)?.icon, Layers);
  const home = tab.path === HOME_PATH;
  const tone = active
    ? 'border-slate-200 bg-white text-blue-700 shadow-sm dark:border-slate-700 dark:bg-slate-900 dark:text-sky-300'
    : split
      ? 'border-violet-200 bg-violet-50 text-violet-700 dark:border-violet-500/40 dark:bg-violet-500/10 dark:text-violet-300'
      : 'border-transparent text-slate-600 hover:bg-white/70 dark:text-slate-400 dark:hover:bg-slate-900/70';
  return (
    <div
      role="tab"
      aria-selected={active}
      tabIndex={0}
      data-tab-path={tab.path}
      title={`${title} (${tab.path}) • Klik tengah mouse untuk menutup • Double klik untuk refresh`}
      onClick={() => {
        playClick();
        if (!active) onNavigate(tab.path);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !active) onNavigate(tab.path);
      }}
      onMouseDown={(e) => {
        // Without this the middle button starts the browser's auto-scroll.
        if (e.button === 1) e.preventDefault();
      }}
      onAuxClick={(e) => {
        if (e.button !== 1) return;
        e.preventDefault();
        closeTab(tab.path, onNavigate);
      }}
      onDoubleClick={() => {
        playSuccess();
        window.dispatchEvent(new CustomEvent(REFRESH_TAB_EVENT));
      }}
      className={`group flex h-7 max-w-[220px] group-data-[compact=true]/bar:h-[26px] shrink-0 cursor-pointer select-none items-center gap-1.5 rounded-t-lg border border-b-0 px-2.5 text-xs font-medium transition ${tone}`}
    >
      <Icon size={13} className="shrink-0" />
      <span className="truncate">{title}</span>
      {!home && (
        <button
          type="button"
          title={tab.pinned ? 'Lepas sematan pin' : 'Sematkan / Pin Tab ini'}
          aria-label={tab.pinned ? 'Lepas sematan pin' : 'Sematkan / Pin Tab ini'}
          onClick={(e) => {
            e.stopPropagation();
            togglePinTab(tab.path);
          }}
          className={`rounded p-0.5 transition hover:bg-slate-200 dark:hover:bg-slate-700 ${tab.pinned ? 'text-amber-600 dark:text-amber-400' : 'opacity-0 group-hover:opacity-100 focus:opacity-100'}`}
        >
          {tab.pinned ? <PinOff size={11} /> : <Pin size={11} />}
        </button>
      )}
      {tab.closable && !tab.pinned && (
        <button
          type="button"
          title="Tutup Tab (atau klik tengah mouse)"
          aria-label="Tutup Tab (atau klik tengah mouse)"
          onClick={(e) => {
            e.stopPropagation();
            closeTab(tab.path, onNavigate);
          }}
          className="rounded p-0.5 text-slate-400 transition hover:bg-red-100 hover:text-red-600 dark:hover:bg-red-500/20"
        >
          <X size={11} />
        </button>
      )}
    </div>
  );
}

function TabMenu({ tabs, activeTabId, splitTabPath, onNavigate }: { tabs: WorkspaceTab[]; activeTabId: string; splitTabPath: string | null; onNavigate: (path: string) => void }) {
  const toggleSplitTab = useTabWorkspaceStore((s) => s.toggleSplitTab);
  const setSplitTabPath = useTabWorkspaceStore((s) => s.setSplitTabPath);
  const closeOtherTabs = useTabWorkspaceStore((s) => s.closeOtherTabs);
  const closeAllTabs = useTabWorkspaceStore((s) => s.closeAllTabs);
  const [open, setOpen] = useState(false);
  const [exporting, setExporting] = useState(false);
  const box = useOutsidePress<HTMLDivElement>(open, () => setOpen(false));
  useTabSheetsVersion();
  const exportable = tabs.some((t) => hasTabSheet(t.path));

  const choose = (action: () => void) => () => {
    setOpen(false);
    action();
  };

  const split = () => {
    if (splitTabPath !== null) {
      setSplitTabPath(null);
      return;
    }
    const other = tabs.find((t) => t.path !== activeTabId);
    if (other) toggleSplitTab(other.path);
  };

  const exportTabs = async () => {
    setExporting(true);
    try {
      await exportAllTabs(tabs);
    } catch (err) {
      console.error('Gagal mengekspor semua tab:', err);
    } finally {
      setExporting(false);
    }
  };

  const item =
    'flex w-full items-center gap-2 rounded-md px-2.5 py-1.5 text-left text-xs font-medium text-slate-700 hover:bg-slate-100 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-transparent dark:text-slate-200 dark:hover:bg-slate-800';
  return (
    <div ref={box} className="relative">
      <button
        type="button"
        title="Opsi Tab Workspace"
        aria-label="Opsi Tab Workspace"
        aria-expanded={open}
        onClick={() => setOpen((v) => !v)}
        className="inline-flex h-7 w-7 items-center justify-center rounded-md text-slate-500 hover:bg-white hover:text-slate-800 dark:hover:bg-slate-800 dark:hover:text-white"
      >
        <MoreVertical size={15} />
      </button>
      {open && (
        <div role="menu" className="absolute right-0 top-full z-[70] mt-1 w-60 rounded-xl border border-slate-200 bg-white p-1.5 shadow-xl dark:border-slate-700 dark:bg-slate-900">
          {tabs.length >= 2 && (
            <button type="button" role="menuitem" className={item} onClick={choose(split)}>
              <Columns2 size={14} className="text-violet-600" />
              {splitTabPath !== null ? 'Tutup Split Dual View' : 'Bandingkan 2 Form (Split)'}
            </button>
          )}
          <button
            type="button"
            role="menuitem"
            className={item}
            disabled={exporting || !exportable}
            title={exportable ? undefined : 'Tidak ada tab dengan data tabel untuk diekspor'}
            onClick={choose(() => void exportTabs())}
          >
            <FileSpreadsheet size={14} className="text-emerald-600" />
            {exporting ? 'Mengekspor Multi-Sheet...' : 'Ekspor Semua Tab (.xlsx)'}
          </button>
          <div className="my-1 border-t border-slate-100 dark:border-slate-800" />
          <button type="button" role="menuitem" className={item} disabled={tabs.length <= 1} onClick={choose(() => closeOtherTabs(activeTabId))}>
            <XSquare size={14} />
            Tutup Tab Lainnya
          </button>
          <button type="button" role="menuitem" className={item} disabled={tabs.length <= 1} onClick={choose(() => closeAllTabs(onNavigate))}>
            <X size={14} className="text-red-500" />
            Tutup Semua Tab
          </button>
        </div>
      )}
    </div>
  );
}
