import { create, type StateCreator } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';

export interface OptionRow {
  value: unknown;
  label: unknown;
  [key: string]: unknown;
}

/** How a load ended: `ok` false when the store got no answer, with the first failure's text. */
export interface LoadOutcome {
  ok: boolean;
  message?: string;
}

export const LOADED: LoadOutcome = { ok: true };

export function failureOf(err: unknown): LoadOutcome {
  return { ok: false, message: err instanceof Error && err.message ? err.message : undefined };
}

export interface ReferenceState {
  data: Record<string, OptionRow[]>;
  isLoading: boolean;
  isLoaded: boolean;
  lastLoaded: number | null;
  /** Never rejects: a list that gets no answer keeps its cached rows. */
  loadReferences: (token?: string, force?: boolean) => Promise<LoadOutcome>;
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
