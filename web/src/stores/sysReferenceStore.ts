import { apiFetch } from '@/lib/api';
import { LOADED, createReferenceStore, failureOf, isFresh, type OptionRow } from './referenceCache';

const USERS_SQL = 'SELECT user_id, user_name, nama_lengkap, unit_kerja FROM sys_daftar_user ORDER BY user_id';

export const useSysReferenceStore = createReferenceStore('sys-reference-cache-v2', (set, get) => ({
  loadReferences: async (token, force = false) => {
    const now = Date.now();
    if (!force && isFresh(get(), now)) {
      set({ isLoaded: true, lastLoaded: now });
      return LOADED;
    }
    set({ isLoading: true });
    try {
      const reply = await apiFetch<OptionRow[]>('/raw-query-sys', {
        method: 'POST',
        headers: token ? { Authorization: `Bearer ${token}` } : undefined,
        body: { query: USERS_SQL },
      });
      const users = Array.isArray(reply.responseData) ? reply.responseData : [];
      set({ data: { ...get().data, sys_daftar_user: users }, isLoaded: true, isLoading: false, lastLoaded: now });
      return LOADED;
    } catch (err) {
      set({ isLoading: false });
      return failureOf(err);
    }
  },
}));
