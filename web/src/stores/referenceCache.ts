import { create, type StateCreator } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';

export interface OptionRow {
  value: unknown;
  label: unknown;
  [key: string]: unknown;
}

export interface ReferenceState {
  data: Record<string, OptionRow[]>;
  isLoading: boolean;
  isLoaded: boolean;
  lastLoaded: number | null;
  loadReferences: (token?: string, force?: boolean) => Promise<void>;
  getOptions: (key: string) => OptionRow[];
}

export const REFERENCE_TTL_MS = 15 * 60 * 1000;

export function isFresh(s: Pick<ReferenceState, 'isLoaded' | 'lastLoaded'>, now: number): boolean {
  return s.isLoaded && s.lastLoaded !== null && now - s.lastLoaded < REFERENCE_TTL_MS;
}

// Both reference stores keep their lists in plain local storage across sessions.
export function createReferenceStore(
  storageKey: string,
  load: StateCreator<ReferenceState, [], [], Pick<ReferenceState, 'loadReferences'>>,
) {
  return create<ReferenceState>()(
    persist(
      (set, get, api) => ({
        data: {},
        isLoading: false,
        isLoaded: false,
        lastLoaded: null,
        getOptions: (key) => get().data[key] ?? [],
        ...load(set, get, api),
      }),
      {
        name: storageKey,
        storage: createJSONStorage(() => localStorage),
        partialize: (s) => ({ data: s.data, isLoaded: s.isLoaded, lastLoaded: s.lastLoaded }),
      },
    ),
  );
}
