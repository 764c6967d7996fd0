import { create } from 'zustand';
import { cleanPath } from '@/lib/workspaceRoutes';

// The workspace tabs: one per screen opened under /app, at most seven kept (the least recently
// used closable one makes room), each keeping its screen alive while hidden. Not persisted:
// every page load starts with the home tab alone.

export interface WorkspaceTab {
  /** The address; the same value as `path`. */
  id: string;
  path: string;
  title: string;
  closable: boolean;
  pinned: boolean;
  lastAccessed: number;
}

export const HOME_PATH = '/app';
export const MAX_TABS = 7;

export const DEFAULT_BERANDA_TAB: WorkspaceTab = {
  id: HOME_PATH,
  path: HOME_PATH,
  title: 'Beranda',
  closable: false,
  pinned: false,
  lastAccessed: Date.now(),
};

export type Navigate = (path: string) => void;

interface TabWorkspaceState {
  tabs: WorkspaceTab[];
  activeTabId: string;
  splitTabPath: string | null;
  maxTabs: number;
  openTab: (title: string | undefined, address: string, closable?: boolean, pinned?: boolean) => void;
  closeTab: (address: string, navigate: Navigate) => void;
  closeOtherTabs: (keep: string) => void;
  closeAllTabs: (navigate: Navigate) => void;
  togglePinTab: (address: string) => void;
  setActiveTabId: (id: string) => void;
  setSplitTabPath: (path: string | null) => void;
  toggleSplitTab: (address: string) => void;
}

/** The tab `openTab` drops to make room: the least recently used closable, unpinned one. */
export function evictionCandidate(tabs: readonly WorkspaceTab[]): WorkspaceTab | null {
  let pick: WorkspaceTab | null = null;
  for (const t of tabs) {
    if (!t.closable || t.pinned) continue;
    if (pick === null || t.lastAccessed < pick.lastAccessed) pick = t;
  }
  return pick;
}

const splitAfter = (split: string | null, tabs: readonly WorkspaceTab[]) =>
  split !== null && tabs.some((t) => t.path === split) ? split : null;

export const useTabWorkspaceStore = create<TabWorkspaceState>((set, get) => ({
  tabs: [{ ...DEFAULT_BERANDA_TAB }],
  activeTabId: HOME_PATH,
  splitTabPath: null,
  maxTabs: MAX_TABS,

  openTab: (title, address, closable = true, pinned = false) => {
    const path = cleanPath(address);
    const now = Date.now();
    const { tabs, maxTabs, splitTabPath } = get();
    if (tabs.some((t) => t.path === path)) {
      set({
        tabs: tabs.map((t) => (t.path === path ? { ...t, lastAccessed: now, title: title || t.title } : t)),
        activeTabId: path,
      });
      return;
    }
    let kept = tabs;
    if (tabs.length >= maxTabs) {
      const drop = evictionCandidate(tabs);
      // With none to drop the new tab goes beyond the limit.
      if (drop) kept = tabs.filter((t) => t !== drop);
    }
    const tab: WorkspaceTab = {
      id: path,
      path,
      title: title || path,
      closable: path === HOME_PATH || pinned ? false : closable,
      pinned,
      lastAccessed: now,
    };
    const next = [...kept, tab];
    set({ tabs: next, activeTabId: path, splitTabPath: splitAfter(splitTabPath, next) });
  },

  closeTab: (address, navigate) => {
    const path = cleanPath(address);
    const { tabs, activeTabId, splitTabPath } = get();
    const at = tabs.findIndex((t) => t.path === path);
    if (at < 0) return;
    const tab = tabs[at];
    if (tab.path === HOME_PATH || tab.pinned || !tab.closable) return;
    const next = tabs.filter((_, i) => i !== at);
    const split = splitTabPath === path ? null : splitTabPath;
    if (activeTabId !== path) {
      set({ tabs: next, splitTabPath: split });
      return;
    }
    const target = next[at - 1] ?? next[0] ?? { ...DEFAULT_BERANDA_TAB };
    set({ tabs: next.length > 0 ? next : [target], activeTabId: target.path, splitTabPath: split });
    navigate(target.path);
  },

  closeOtherTabs: (keep) => {
    const path = cleanPath(keep);
    const next = get().tabs.filter((t) => !t.closable || t.pinned || t.path === path);
    set({ tabs: next, activeTabId: path, splitTabPath: splitAfter(get().splitTabPath, next) });
  },

  closeAllTabs: (navigate) => {
    const kept = get().tabs.filter((t) => t.pinned || !t.closable);
    set({ tabs: kept.length > 0 ? kept : [{ ...DEFAULT_BERANDA_TAB }], activeTabId: HOME_PATH, splitTabPath: null });
    navigate(HOME_PATH);
  },

  togglePinTab: (address) => {
    const path = cleanPath(address);
    set({
      tabs: get().tabs.map((t) =>
        t.path !== path ? t : t.pinned ? { ...t, pinned: false, closable: t.path !== HOME_PATH } : { ...t, pinned: true, closable: false },
      ),
    });
  },

  setActiveTabId: (id) => set({ activeTabId: id }),
  setSplitTabPath: (path) => set({ splitTabPath: path }),
  toggleSplitTab: (address) => {
    const path = cleanPath(address);
    set({ splitTabPath: get().splitTabPath === path ? null : path });
  },
}));
