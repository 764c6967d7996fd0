import { create } from 'zustand';

export const DEFAULT_LOADER_TEXT = 'Memproses data...';

interface LoaderState {
  isLoading: boolean;
  text: string;
  activeCount: number;
  // Overlapping requests each call show/hide once; the indicator stays until the last ends.
  showLoader: (text?: string) => void;
  hideLoader: () => void;
  forceHideLoader: () => void;
}

export const useLoaderStore = create<LoaderState>((set) => ({
  isLoading: false,
  text: DEFAULT_LOADER_TEXT,
  activeCount: 0,
  showLoader: (text) =>
    set((s) => ({
      isLoading: true,
      text: text === undefined ? DEFAULT_LOADER_TEXT : text === '' ? s.text : text,
      activeCount: s.activeCount + 1,
    })),
  hideLoader: () =>
    set((s) => {
      const activeCount = Math.max(0, s.activeCount - 1);
      return { activeCount, isLoading: activeCount > 0 };
    }),
  forceHideLoader: () => set({ isLoading: false, activeCount: 0 }),
}));
