import { useAlertStore } from '@/stores/alertStore';
import { API_CONFIG, normalizeApiUrl } from './baseUrl';
import { isDesktopOrigin, isLocalOrInternal, DESKTOP_PROTOCOL } from './desktop';
import { secureGetJSON, secureSet } from './secureStorage';

export interface DbConfig {
  host: string;
  port: string | number;
  name: string;
  user: string;
  password: string;
}

export interface RuntimeConfig {
  server: { bpr_name: string; port: string | number };
  PAGE_API_URL: string;
  PAGE_BPR_NAME?: string;
  database_main: DbConfig;
  database_sys: DbConfig;
  database_ckpn: DbConfig;
  [key: string]: unknown;
}

const emptyDbConfig = (): DbConfig => ({ host: '', port: '', name: '', user: '', password: '' });

export function defaultRuntimeConfig(): RuntimeConfig {
  return {
    server: { bpr_name: 'PT BPR QXB', port: 44593 },
    PAGE_API_URL: API_CONFIG.BASE_URL,
    database_main: emptyDbConfig(),
    database_sys: emptyDbConfig(),
    database_ckpn: emptyDbConfig(),
  };
}

// Browser storage never holds a database password, whatever the record carried.
export function withoutPasswords<T>(value: T): T {
  if (Array.isArray(value)) return value.map(withoutPasswords) as T;
  if (value && typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) if (k !== 'password') out[k] = withoutPasswords(v);
    return out as T;
  }
  return value;
}

export function storeRuntimeConfig(config: unknown): void {
  secureSet('runtimeConfig', withoutPasswords(config));
}

export async function fetchBackendConfig(): Promise<Partial<RuntimeConfig> | null> {
  try {
    const res = await fetch(`${API_CONFIG.BASE_URL}/config`, { cache: 'no-store' });
    if (!res.ok) {
      console.warn('fetchBackendConfig: server menjawab', res.status);
      return null;
    }
    const data = (await res.json()) as Partial<RuntimeConfig>;
    storeRuntimeConfig(data);
    return data;
  } catch (err) {
    console.warn('fetchBackendConfig: konfigurasi tidak dapat diambil', err);
    return null;
  }
}

export function getBackendConfigFromCache(): Partial<RuntimeConfig> | null {
  return secureGetJSON<Partial<RuntimeConfig>>('runtimeConfig');
}

// The defaults overlaid by the stored record and then by a fresh reply, key by key.
export function mergeRuntimeConfig(fresh: Partial<RuntimeConfig> | null): RuntimeConfig {
  return { ...defaultRuntimeConfig(), ...(getBackendConfigFromCache() ?? {}), ...(fresh ?? {}) } as RuntimeConfig;
}

export async function loadRuntimeConfig(): Promise<RuntimeConfig> {
  return mergeRuntimeConfig(await fetchBackendConfig());
}

// The request functions need the configuration only for its address, which cannot change
// before the next page load; asking the server once per load keeps every call one round trip.
let loadedOnce: Promise<RuntimeConfig> | null = null;
export function runtimeConfigForRequests(): Promise<RuntimeConfig> {
  loadedOnce ??= loadRuntimeConfig();
  return loadedOnce;
}

export function resetRuntimeConfigCache(): void {
  loadedOnce = null;
}

// Where the configuration requests of the settings dialog go: the typed address, except one on
// the window's own scheme (and, inside the window, one on this machine, which the window
// replaces by the port the server really listens on).
export function configTarget(url: string | undefined): string {
  const target = url?.trim() || API_CONFIG.BASE_URL;
  const internal = target.toLowerCase().startsWith(DESKTOP_PROTOCOL);
  return internal || (isDesktopOrigin() && isLocalOrInternal(target)) ? API_CONFIG.BASE_URL : target;
}

export async function saveRuntimeConfig(config: RuntimeConfig): Promise<void> {
  const { showAlert } = useAlertStore.getState();
  try {
    if (config.PAGE_API_URL) {
      config.PAGE_API_URL = normalizeApiUrl(config.PAGE_API_URL);
      secureSet('PAGE_API_URL', config.PAGE_API_URL);
    }
    const res = await fetch(`${configTarget(config.PAGE_API_URL)}/config`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(config),
    });
    const reply = (await res.json().catch(() => ({}))) as Record<string, unknown>;
    if (!res.ok || reply.success === false) {
      const msg = reply.error || reply.message || reply.detail;
      throw new Error(typeof msg === 'string' && msg ? msg : 'Gagal menyimpan konfigurasi atau koneksi database gagal.');
    }
    storeRuntimeConfig(config);
    showAlert({
      icon: 'success',
      title: 'Konfigurasi Database Terhubung',
      text: typeof reply.message === 'string' && reply.message ? reply.message : 'Perubahan konfigurasi berhasil disimpan dan koneksi database aktif.',
      onResult: () => window.location.reload(),
    });
  } catch (err) {
    const message = err instanceof Error ? err.message : '';
    showAlert({
      icon: 'error',
      title: 'Koneksi Database Gagal',
      text: message || 'Konfigurasi gagal disimpan atau server database tidak dapat dihubungi.',
    });
    throw err;
  }
}
