import { create } from 'zustand';
import { API_CONFIG } from '@/lib/baseUrl';

// The page's side of the self-updater: the header reads `hasNewVersionBadge` and asks for checks,
// the layout starts a silent check after sign-in, the update dialog draws the rest. Requests go
// through the page's fetch, whose interceptor adds the session; only the check and the progress
// polls are silent (the download and restart requests show the busy overlay).

export interface CheckUpdateResponse {
  has_update: boolean;
  current_version: string;
  latest_version: string;
  release_date?: string;
  title?: string;
  changelog?: string[] | null;
  mandatory?: boolean;
  download_url?: string;
  binary_url?: string;
  installer_url?: string;
  platform_key?: string;
  /** "belum diatur" when the workstation has no update service; else "tersedia" or "terbaru". */
  state?: string;
}

export const UPDATE_NOT_CONFIGURED = 'belum diatur';

export interface DownloadProgress {
  status: 'idle' | 'downloading' | 'applying' | 'done' | 'error';
  progress: number;
  message: string;
  error?: string;
}

interface UpdaterState {
  isChecking: boolean;
  updateInfo: CheckUpdateResponse | null;
  downloadProgress: DownloadProgress;
  isModalOpen: boolean;
  hasNewVersionBadge: boolean;
  checkError: string | null;
  setIsModalOpen: (open: boolean) => void;
  /** Resolves with the check's data, or undefined when the check failed. */
  checkUpdate: (silent?: boolean) => Promise<CheckUpdateResponse | undefined>;
  startDownload: () => Promise<void>;
  restartApp: () => Promise<void>;
}

export const UPDATE_POLL_MS = 400;
const CHECK_FAILED = 'Gagal mendapatkan data versi.';
const UNREACHABLE = 'Tidak dapat terhubung ke server pembaruan.';
const SILENT = { 'X-Silent': 'true' };

const updaterUrl = (path: string) => `${API_CONFIG.BASE_URL}/updater/${path}`;

interface CheckReply {
  success?: boolean;
  data?: unknown;
  message?: string;
  responseMessage?: string;
}

class CheckFailure extends Error {}

const INITIAL_PROGRESS: DownloadProgress = { status: 'idle', progress: 0, message: 'Siap' };

export const useUpdaterStore = create<UpdaterState>((set) => ({
  isChecking: false,
  updateInfo: null,
  downloadProgress: INITIAL_PROGRESS,
  isModalOpen: false,
  hasNewVersionBadge: false,
  checkError: null,
  setIsModalOpen: (open) => set({ isModalOpen: open }),

  checkUpdate: async (silent = false) => {
    set(silent ? { isChecking: true, checkError: null } : { isChecking: true, checkError: null, isModalOpen: true });
    try {
      let res: Response;
      try {
        res = await fetch(updaterUrl('check'), { headers: SILENT });
      } catch {
        throw new Error(UNREACHABLE);
      }
      let reply: CheckReply = {};
      try {
        reply = (await res.json()) as CheckReply;
      } catch {
        reply = {};
      }
      if (reply?.success !== true || !reply.data || typeof reply.data !== 'object') {
        // The server's refusal carries its text in the envelope's responseMessage.
        throw new CheckFailure(reply?.message || reply?.responseMessage || CHECK_FAILED);
      }
      const data = reply.data as CheckUpdateResponse;
      set({
        updateInfo: data,
        hasNewVersionBadge: data.has_update === true,
        isChecking: false,
        checkError: null,
        isModalOpen: silent ? data.has_update === true : true,
      });
      return data;
    } catch (e) {
      const text = e instanceof Error && e.message ? e.message : UNREACHABLE;
      set(silent ? { isChecking: false, checkError: text } : { isChecking: false, checkError: text, isModalOpen: true });
      return undefined;
    }
  },

  startDownload: async () => {
    set({ downloadProgress: { status: 'downloading', progress: 10, message: 'Memulai pengunduhan...' } });
    try {
      await fetch(updaterUrl('download'), { method: 'POST' });
    } catch (e) {
      set({ downloadProgress: { status: 'error', progress: 0, message: 'Gagal memulai unduhan', error: e instanceof Error ? e.message : String(e) } });
      return;
    }
    const poll = async () => {
      try {
        const res = await fetch(updaterUrl('progress'), { headers: SILENT });
        const p = (await res.json()) as DownloadProgress;
        if (p && typeof p.status === 'string') {
          set({ downloadProgress: p });
          if (p.status === 'done' || p.status === 'error') return;
        }
      } catch {
        // A failed poll is only skipped: the download goes on in the server.
      }
      setTimeout(() => void poll(), UPDATE_POLL_MS);
    };
    setTimeout(() => void poll(), UPDATE_POLL_MS);
  },

  restartApp: async () => {
    try {
      await fetch(updaterUrl('restart'), { method: 'POST' });
    } catch (e) {
      console.error('Restart aplikasi gagal:', e);
    }
  },
}));

/** The manual download of a failed update: the installer, else the release file; https only. */
export function manualDownloadLink(info: CheckUpdateResponse | null): { href: string; label: string } | null {
  if (!info) return null;
  const href = info.installer_url || info.download_url || '';
  if (!/^https:\/\//i.test(href)) return null;
  const windows = (info.platform_key ?? '').toLowerCase().startsWith('windows');
  return { href, label: windows ? 'Unduh Manual (.exe)' : 'Unduh Manual' };
}
