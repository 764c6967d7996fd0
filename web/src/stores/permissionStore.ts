import { create } from 'zustand';
import { API_CONFIG } from '@/lib/baseUrl';
import { ALWAYS_ALLOWED_MENU_IDS, STATIC_MENUS, buildMenuTree, type MenuItem, type MenuNode } from '@/lib/menus';
import { useAuthStore } from './authStore';

// The menus the drawer, the palette and the dashboard offer. Navigation only: the server checks
// every request itself, so nothing here grants or refuses access.

const KEY = 'permission-store';

interface PermissionState {
  /** The allowed rows of the menu table, in table order. */
  menus: MenuItem[];
  tree: MenuNode[];
  loading: boolean;
  /** Asks the server for the session's menus; never rejects. */
  loadPermissions: () => Promise<void>;
}

/** The rows of the menu table whose id is allowed; ids compare as text, unknown ones are ignored. */
export function allowedMenus(ids: Iterable<unknown>): MenuItem[] {
  const allowed = new Set<string>(ALWAYS_ALLOWED_MENU_IDS);
  for (const id of ids) allowed.add(String(id));
  return STATIC_MENUS.filter((m) => allowed.has(m.id));
}

// The session's last successful answer. A value that does not read back is removed.
function readStored(): string[] | null {
  try {
    const raw = sessionStorage.getItem(KEY);
    if (raw === null) return null;
    try {
      const parsed = JSON.parse(raw) as { ids?: unknown };
      if (parsed && Array.isArray(parsed.ids) && parsed.ids.every((id) => typeof id === 'string')) return parsed.ids as string[];
    } catch {
      // falls through to the removal
    }
    sessionStorage.removeItem(KEY);
    return null;
  } catch {
    return null;
  }
}

function writeStored(menus: MenuItem[]): void {
  try {
    sessionStorage.setItem(KEY, JSON.stringify({ ids: menus.map((m) => m.id) }));
  } catch {
    // Without the copy a reload waits for the server's answer instead.
  }
}

function stateOf(menus: MenuItem[]) {
  return { menus, tree: buildMenuTree(menus) };
}

const restored = readStored();

export const usePermissionStore = create<PermissionState>((set) => ({
  ...stateOf(restored ? allowedMenus(restored) : []),
  loading: false,
  loadPermissions: async () => {
    set({ loading: true });
    const user = useAuthStore.getState().user;
    if (!user) {
      set({ ...stateOf([]), loading: false });
      return;
    }
    try {
      const roleId = encodeURIComponent(String(user.role_id ?? 0));
      const res = await fetch(`${API_CONFIG.BASE_URL}/auth/my-menus?roleId=${roleId}`);
      const reply = (await res.json()) as { responseCode?: string; responseData?: unknown };
      if (!res.ok || reply?.responseCode !== '00' || !Array.isArray(reply.responseData)) {
        throw new Error(`HTTP ${res.status}, kode ${String(reply?.responseCode ?? '-')}`);
      }
      const menus = allowedMenus(reply.responseData);
      writeStored(menus);
      set({ ...stateOf(menus), loading: false });
    } catch (err) {
      console.error('❌ loadPermissions dynamic:', err);
      // Never the whole table: the session's last answer, else only what every user sees.
      set({ ...stateOf(allowedMenus(readStored() ?? [])), loading: false });
    }
  },
}));

/** Refreshes the menus; the layout and the dashboard call it when they are shown. */
export function loadPermissions(): Promise<void> {
  return usePermissionStore.getState().loadPermissions();
}
