import { create } from 'zustand';

export const MIN_ZOOM = 80;
export const MAX_ZOOM = 180;
export const STEP = 5;
export const RESET_ZOOM = 100;
export const PRESET_ZOOMS: readonly number[] = [85, 90, 95, 100, 105, 110, 115, 120, 125, 130];
const KEY = 'rovalt_app_zoom';

/** A stored zoom: a whole number within 80..180 as decimal text, else 100. */
export function parseStoredZoom(value: string | null): number {
  if (value === null || !/^\d+$/.test(value.trim())) return RESET_ZOOM;
  const n = Number(value.trim());
  return n >= MIN_ZOOM && n <= MAX_ZOOM ? n : RESET_ZOOM;
}

export function clampZoom(level: number): number {
  if (!Number.isFinite(level)) return RESET_ZOOM;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Math.round(level)));
}

function apply(zoom: number): void {
  document.documentElement.style.setProperty('zoom', `${zoom}%`);
}

function stored(): number {
  try {
    return parseStoredZoom(localStorage.getItem(KEY));
  } catch {
    return RESET_ZOOM;
  }
}

interface ZoomState {
  zoom: number;
  setZoom: (level: number) => void;
  zoomIn: () => void;
  zoomOut: () => void;
  resetZoom: () => void;
}

// Applied while the script loads, like the theme, so the first screen is drawn at its size.
const initial = stored();
apply(initial);

export const useZoomStore = create<ZoomState>((set, get) => ({
  zoom: initial,
  setZoom: (level) => {
    const zoom = clampZoom(level);
    apply(zoom);
    try {
      localStorage.setItem(KEY, String(zoom));
    } catch {
      // A storage refusal only costs the level at the next start.
    }
    set({ zoom });
  },
  zoomIn: () => get().setZoom(Math.min(MAX_ZOOM, get().zoom + STEP)),
  zoomOut: () => get().setZoom(Math.max(MIN_ZOOM, get().zoom - STEP)),
  resetZoom: () => get().setZoom(RESET_ZOOM),
}));
