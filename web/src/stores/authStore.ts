import { create } from 'zustand';
import { createJSONStorage, persist, type StateStorage } from 'zustand/middleware';
import { API_CONFIG } from '@/lib/baseUrl';
import { secureSessionGet, secureSessionRemove, secureSessionSet } from '@/lib/secureStorage';
import { registerSession } from '@/lib/session';
import { sha1Hex } from '@/lib/sha1';
import { useAlertStore } from './alertStore';
import { useParameterStore } from './parameterStore';
import { useReferenceStore } from './referenceStore';
import { useSysReferenceStore } from './sysReferenceStore';

export interface AuthUser {
  user_id: unknown;
  username: string;
  user_name: string;
  nama_lengkap: string;
  unit_kerja: string;
  nama_kantor: string;
  alamat_kantor: string;
  role_id: number;
  token: string;
  menus: string[];
}

interface AuthState {
  user: AuthUser | null;
  loading: boolean;
  initialized: boolean;
  login: (username: string, password: string) => Promise<void>;
  // Resolves once the confirmation was answered (and, when confirmed, the local sign-out done).
  logout: () => Promise<void>;
  setInitialized: (value: boolean) => void;
}

const AUTH_KEY = 'auth-storage';
const LOGOUT_TIMEOUT_MS = 5000;

// A session left in plain local storage by an older page would survive the window; drop it.
localStorage.removeItem(AUTH_KEY);

const sessionCipher: StateStorage = {
  getItem: (name) => secureSessionGet(name),
  setItem: (name, value) => secureSessionSet(name, value),
  removeItem: (name) => secureSessionRemove(name),
};

export class LoginError extends Error {
  // `fromServer`: the message is the server's own word to the user (a temporary refusal such as
  // a database still being prepared) and is shown as it stands.
  constructor(message: string, readonly status?: number, readonly fromServer = false) {
    super(message);
  }
}

async function postLogin(username: string, password: string): Promise<AuthUser> {
  let res: Response;
  try {
    res = await fetch(`${API_CONFIG.BASE_URL}/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username, password }),
    });
  } catch {
    // Each engine words an unreachable server differently; the sign-in screen knows Chromium's.
    throw new LoginError('Failed to fetch');
  }
  let reply: { responseCode?: string; responseMessage?: string; responseData?: Array<Record<string, unknown>> };
  try {
    reply = await res.json();
  } catch {
    throw new LoginError(`HTTP ${res.status}`, res.status);
  }
  const rows = Array.isArray(reply.responseData) ? reply.responseData : [];
  if (!res.ok || reply.responseCode !== '00') {
    const detail = rows[0]?.detail;
    const msg = typeof detail === 'string' && detail ? detail : reply.responseMessage || 'Gagal login ke server';
    // 503: the server is not ready yet (its start-up preparation) and says when to try again.
    throw new LoginError(msg, res.status, res.status === 503 && Boolean(reply.responseMessage));
  }
  if (!rows[0]) throw new LoginError('Data user tidak ditemukan di response', res.status);
  return { ...(rows[0] as unknown as AuthUser), menus: [] };
}

function goToLogin(): void {
  setTimeout(() => {
    if (window.location.protocol === 'file:') window.location.hash = '/login';
    else window.location.replace('/login');
  }, 100);
}

export const useAuthStore = create<AuthState>()(
  persist(
    (set, get) => ({
      user: null,
      loading: false,
      initialized: false,
      setInitialized: (value) => set({ initialized: value }),
      login: async (username, password) => {
        set({ loading: true });
        try {
          const digest = await sha1Hex(password.toUpperCase());
          const user = await postLogin(username.toUpperCase(), digest);
          set({ user, loading: false });
          await useReferenceStore.getState().loadReferences(user.token);
          await useSysReferenceStore.getState().loadReferences(user.token);
          await useParameterStore.getState().loadParameters(user.token);
        } catch (err) {
          set({ loading: false });
          if (err instanceof LoginError) throw err;
          throw new LoginError(err instanceof Error && err.message ? err.message : 'Gagal login ke server');
        }
      },
      logout: () =>
        new Promise<void>((resolve) => {
          useAlertStore.getState().showAlert({
            icon: 'warning',
            title: 'Konfirmasi Logout',
            text: 'Anda yakin ingin logout dari aplikasi?',
            confirmButtonText: 'Logout',
            cancelButtonText: 'Batal',
            showCancelButton: true,
            onResult: async ({ isConfirmed }) => {
              if (!isConfirmed) {
                set({ loading: false });
                resolve();
                return;
              }
              set({ loading: true });
              const user = get().user;
              if (user && user.user_id !== undefined && user.user_id !== null && user.user_id !== '') {
                try {
                  await fetch(`${API_CONFIG.BASE_URL}/auth/logout?userid=${encodeURIComponent(String(user.user_id))}`, {
                    method: 'POST',
                    headers: { Authorization: `Bearer ${user.token}` },
                    signal: AbortSignal.timeout(LOGOUT_TIMEOUT_MS),
                  });
                } catch (err) {
                  console.warn('Logout ke server gagal', err);
                }
              }
              // State first: the persistence would otherwise write the empty user back.
              set({ user: null, loading: false, initialized: false });
              useAuthStore.persist.clearStorage();
              localStorage.removeItem(AUTH_KEY);
              sessionStorage.clear();
              goToLogin();
              resolve();
            },
          });
        }),
    }),
    {
      name: AUTH_KEY,
      storage: createJSONStorage(() => sessionCipher),
      partialize: (s) => ({ user: s.user }),
      onRehydrateStorage: () => () => {
        setTimeout(() => useAuthStore.getState().setInitialized(true), 300);
      },
    },
  ),
);

registerSession({
  getToken: () => useAuthStore.getState().user?.token,
  onSessionExpired: () => void useAuthStore.getState().logout(),
});
