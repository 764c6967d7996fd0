import { create } from 'zustand';

// The page's side of the self-updater: the header reads `hasNewVersionBadge` and asks for checks,
// the layout starts a silent check after sign-in, the update dialog draws the rest. Until the
// updater endpoints exist the actions ask nothing and change nothing.

export interface CheckUpdateResponse {
  has_update: boolean;
  current_version: string;
  latest_version: string;
  title?: string;
  changelog?: string[];
  mandatory?: boolean;
  download_url?: string;
  installer_url?: string;
}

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
  /** Resolves with the check's data, or undefined when nothing was learnt. */
  checkUpdate: (silent?: boolean) => Promise<CheckUpdateResponse | undefined>;
  startDownload: () => Promise<void>;
  restartApp: () => Promise<void>;
}

export const useUpdaterStore = create<UpdaterState>((set) => ({
  isChecking: false,
  updateInfo: null,
  downloadProgress: { status: 'idle', progress: 0, message: 'Siap' },
  isModalOpen: false,
  hasNewVersionBadge: false,
  checkError: null,
  setIsModalOpen: (open) => set({ isModalOpen: open }),
  checkUpdate: async () => undefined,
  startDownload: async () => {},
  restartApp: async () => {},
}));
