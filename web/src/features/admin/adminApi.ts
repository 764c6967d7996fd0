import { apiFetch, SESSION_ENDED } from '@/lib/api';
import { API_CONFIG } from '@/lib/baseUrl';
import { currentToken, sessionExpired } from '@/lib/session';

export interface UserItem {
  user_id: string;
  user_name: string;
  nama_lengkap: string;
  unit_kerja: string;
  role_id: number | null;
  role_name: string | null;
  nama_kantor: string | null;
}

export interface RoleItem {
  role_id: number;
  role_name: string;
  keterangan: string | null;
}

export interface MenuItem {
  menu_id: string;
  menu_name: string;
  path: string | null;
  icon: string | null;
  parent_id: string | null;
  order_num: number;
  aktif: number;
}

const UNREACHABLE = 'Tidak dapat terhubung ke server. Periksa jaringan atau konfigurasi API URL.';

async function readList<T>(path: string): Promise<T[]> {
  const reply = await apiFetch<T[]>(path);
  return Array.isArray(reply.responseData) ? reply.responseData : [];
}

export const loadUsers = () => readList<UserItem>('/users');
export const loadRoles = () => readList<RoleItem>('/roles');
export const loadMenus = () => readList<MenuItem>('/menus');
export const loadRoleGrants = (roleId: number) => readList<string>(`/roles/${roleId}/permissions`).then((ids) => ids.map(String));

/**
 * Sends an administration write with its body exactly as given: the page's API client turns
 * null into "", which would store "" as a parent id or refuse a cleared role, so these writes
 * bypass it. Resolves only when the status is a success and the code is "00"; otherwise
 * rejects with the server's message, or with `fallback` when the reply carries none.
 */
export async function sendAdminWrite(method: 'POST' | 'PUT' | 'DELETE', path: string, body: unknown, fallback: string): Promise<void> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  const token = currentToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  let res: Response;
  try {
    res = await fetch(`${API_CONFIG.BASE_URL}${path}`, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch {
    throw new Error(UNREACHABLE);
  }
  if (res.status === 401) {
    sessionExpired();
    throw new Error(SESSION_ENDED);
  }
  let reply: { responseCode?: unknown; responseMessage?: unknown } = {};
  try {
    reply = await res.json();
  } catch {
    // A reply that is not JSON carries no message of its own.
  }
  if (!res.ok || reply.responseCode !== '00') {
    throw new Error(typeof reply.responseMessage === 'string' && reply.responseMessage ? reply.responseMessage : fallback);
  }
}

/** The text an alert shows for a failed request: its message, or `empty` when it has none. */
export function failureText(err: unknown, empty: string): string {
  return err instanceof Error && err.message ? err.message : empty;
}
