// What each workspace tab contributes to "Ekspor Semua Tab (.xlsx)": a screen registers the
// columns it shows and the rows it shows, under the address of the tab it lives in, for as long
// as it is mounted (a hidden tab's screens too). The export asks every tab for its sheet.
import { createContext, useContext, useEffect, useLayoutEffect, useRef, useSyncExternalStore, type RefObject } from 'react';

export interface TabSheetColumn {
  key: string;
  label: string;
}

/** One sheet as the multi-sheet export takes it, without its name (the tab gives that). */
export interface TabSheet {
  columns?: TabSheetColumn[];
  /** Column keys, used as their own labels, when `columns` is not given. */
  headers?: string[];
  rows: Record<string, unknown>[];
  decimalPlaces?: number;
}

export interface TabSheetOptions {
  /** The screen's part the user works in; a click or focus inside it makes this sheet the tab's. */
  element?: () => Element | null;
}

/** The address of the workspace tab a screen is drawn in (null outside any tab). */
export const TabPathContext = createContext<string | null>(null);

export function useTabPath(): string | null {
  return useContext(TabPathContext);
}

interface Entry {
  getSheet: () => TabSheet;
  element?: () => Element | null;
  /** When the user last clicked or focused inside it; 0 = never. */
  touched: number;
}

const entries = new Map<string, Entry[]>();
const listeners = new Set<() => void>();
let clock = 0;
let version = 0;
let watching = false;

function changed(): void {
  version++;
  for (const l of listeners) l();
}

function onUserEvent(event: Event): void {
  const target = event.target;
  if (!(target instanceof Node)) return;
  for (const list of entries.values()) {
    for (const e of list) if (e.element?.()?.contains(target)) e.touched = ++clock;
  }
}

function watchUser(): void {
  if (watching || typeof document === 'undefined') return;
  watching = true;
  // Capture phase: a screen that stops the event on its way down still counts as touched.
  document.addEventListener('pointerdown', onUserEvent, true);
  document.addEventListener('focusin', onUserEvent, true);
}

/**
 * Registers a sheet for the tab at `path`; call the returned function when the screen goes.
 * Of several sheets in one tab, the one last clicked or focused counts, else the first.
 */
export function registerTabSheet(path: string, getSheet: () => TabSheet, options: TabSheetOptions = {}): () => void {
  const entry: Entry = { getSheet, element: options.element, touched: 0 };
  const list = entries.get(path) ?? [];
  list.push(entry);
  entries.set(path, list);
  watchUser();
  changed();
  return () => {
    const current = entries.get(path);
    if (!current) return;
    const at = current.indexOf(entry);
    if (at < 0) return;
    current.splice(at, 1);
    if (current.length === 0) entries.delete(path);
    changed();
  };
}

/** The sheet the tab at `path` exports now, or null when no screen of it registered one. */
export function tabSheetOf(path: string): TabSheet | null {
  const list = entries.get(path);
  if (!list || list.length === 0) return null;
  let best = list[0];
  for (const e of list) if (e.touched > best.touched) best = e;
  return best.getSheet();
}

export function hasTabSheet(path: string): boolean {
  return (entries.get(path)?.length ?? 0) > 0;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** A number that changes whenever a sheet is registered or unregistered. */
export function useTabSheetsVersion(): number {
  return useSyncExternalStore(subscribe, () => version, () => version);
}

/**
 * Registers `getSheet` for the tab the calling screen is drawn in while it is mounted. The
 * latest `getSheet` is always the one asked, so it may close over the screen's current state.
 */
export function useTabSheet(getSheet: () => TabSheet, element?: RefObject<Element | null>): void {
  const path = useTabPath();
  const latest = useRef(getSheet);
  useLayoutEffect(() => {
    latest.current = getSheet;
  });
  useEffect(() => {
    if (path === null) return;
    return registerTabSheet(path, () => latest.current(), { element: element ? () => element.current : undefined });
  }, [path, element]);
}
