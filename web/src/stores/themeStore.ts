import { create } from 'zustand';

export type ThemeMode = 'light' | 'dark' | 'system';
const KEY = 'rovalt_theme_mode';

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches;
}

function apply(mode: ThemeMode): boolean {
  const dark = mode === 'dark' || (mode !== 'light' && systemPrefersDark());
  const root = document.documentElement;
  root.classList.toggle('dark', dark);
  root.setAttribute('data-theme', dark ? 'dark' : 'light');
  return dark;
}

function storedMode(): ThemeMode {
  try {
    const v = localStorage.getItem(KEY);
    return v === 'dark' || v === 'light' || v === 'system' ? v : 'light';
  } catch {
    return 'light';
  }
}

interface ThemeState {
  theme: ThemeMode;
  isDark: boolean;
  setTheme: (mode: ThemeMode) => void;
  toggleTheme: () => void;
}

// Applied while the script loads so that the first screen is drawn in the stored theme.
const initial = storedMode();
const initialDark = apply(initial);

export const useThemeStore = create<ThemeState>((set, get) => ({
  theme: initial,
  isDark: initialDark,
  setTheme: (mode) => {
    const isDark = apply(mode);
    try {
      localStorage.setItem(KEY, mode);
    } catch {
      // A storage refusal only costs the choice at the next start.
    }
    set({ theme: mode, isDark });
  },
  toggleTheme: () => get().setTheme(get().isDark ? 'light' : 'dark'),
}));
