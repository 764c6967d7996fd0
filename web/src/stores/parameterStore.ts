import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { apiFetch } from '@/lib/api';
import { LOADED, failureOf, type LoadOutcome } from './referenceCache';

export interface ParameterRow {
  KEYNAME?: string;
  KEYVALUE?: string | null;
  KETERANGAN?: string | null;
}

interface ParameterState {
  parameters: Record<string, string>;
  list: ParameterRow[];
  isLoading: boolean;
  isLoaded: boolean;
  // Parameters never expire by time; only a forced load renews them. Never rejects; a failed
  // load keeps the values held.
  loadParameters: (token?: string, force?: boolean) => Promise<LoadOutcome>;
  getParameter: (key: string) => string | undefined;
}

export const useParameterStore = create<ParameterState>()(
  persist(
    (set, get) => ({
      parameters: {},
      list: [],
      isLoading: false,
      isLoaded: false,
      getParameter: (key) => (Object.hasOwn(get().parameters, key) ? get().parameters[key] : undefined),
      loadParameters: async (token, force = false) => {
        if (get().isLoaded && !force) return LOADED;
        set({ isLoading: true });
        try {
          const reply = await apiFetch<ParameterRow[]>('/setting-parameter', {
            headers: token ? { Authorization: `Bearer ${token}` } : undefined,
          });
          const list = Array.isArray(reply.responseData) ? reply.responseData : [];
          const parameters = { ...get().parameters };
          for (const row of list) if (row.KEYNAME) parameters[row.KEYNAME] = row.KEYVALUE ?? '';
          set({ list, parameters, isLoaded: true, isLoading: false });
          return LOADED;
        } catch (err) {
          console.warn('Gagal memuat parameter sistem', err);
          set({ isLoading: false });
          return failureOf(err);
        }
      },
    }),
    {
      name: 'parameter-store-v1',
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ parameters: s.parameters, list: s.list, isLoaded: s.isLoaded }),
    },
  ),
);
