import { create } from 'zustand';
import { DEFAULT_FAVORITES, type FavoriteForm } from '@/lib/menus';

const KEY = 'kuvo_favorite_forms';

function isFavorite(value: unknown): value is FavoriteForm {
  if (!value || typeof value !== 'object') return false;
  const f = value as Record<string, unknown>;
  return ['id', 'title', 'path', 'module', 'code'].every((k) => typeof f[k] === 'string');
}

/** The stored list: a JSON array of favourites with at least one element, else the defaults. */
export function readFavorites(raw: string | null): FavoriteForm[] {
  if (raw === null) return [...DEFAULT_FAVORITES];
  try {
    const parsed: unknown = JSON.parse(raw);
    if (Array.isArray(parsed)) {
      const list = parsed.filter(isFavorite);
      if (list.length > 0) return list;
    }
  } catch (err) {
    console.warn('Gagal membaca form favorit, memakai daftar bawaan', err);
  }
  return [...DEFAULT_FAVORITES];
}

function load(): FavoriteForm[] {
  try {
    return readFavorites(localStorage.getItem(KEY));
  } catch (err) {
    console.warn('Gagal membaca form favorit, memakai daftar bawaan', err);
    return [...DEFAULT_FAVORITES];
  }
}

function save(list: FavoriteForm[]): void {
  try {
    localStorage.setItem(KEY, JSON.stringify(list));
  } catch {
    // The list still holds for this page's life.
  }
}

interface FavoritesState {
  favorites: FavoriteForm[];
  addFavorite: (item: FavoriteForm) => void;
  /** Removes every favourite whose id or path is `idOrPath`. */
  removeFavorite: (idOrPath: string) => void;
  toggleFavorite: (item: FavoriteForm) => void;
  isFavorite: (idOrPath: string) => boolean;
}

const matches = (f: FavoriteForm, key: string) => f.id === key || f.path === key;

export const useFavoritesStore = create<FavoritesState>((set, get) => ({
  favorites: load(),
  addFavorite: (item) => {
    if (get().favorites.some((f) => f.id === item.id || f.path === item.path)) return;
    const favorites = [...get().favorites, item];
    save(favorites);
    set({ favorites });
  },
  removeFavorite: (idOrPath) => {
    const favorites = get().favorites.filter((f) => !matches(f, idOrPath));
    save(favorites);
    set({ favorites });
  },
  toggleFavorite: (item) => {
    if (get().isFavorite(item.id) || get().isFavorite(item.path)) get().removeFavorite(item.id);
    else get().addFavorite(item);
  },
  isFavorite: (idOrPath) => get().favorites.some((f) => matches(f, idOrPath)),
}));
