import { DESKTOP_PROTOCOL, getDesktop, isLocalOrInternal } from './desktop';
import { secureGet } from './secureStorage';

export const DEFAULT_PORT = 44593;
export const LOCAL_API = `http://localhost:${DEFAULT_PORT}/api`;

// Trims, turns a trailing "/apis" into "/api" and drops trailing slashes.
export function cleanApiUrl(url: string): string {
  return url.trim().replace(/\/apis\/?$/i, '/api').replace(/\/+$/, '');
}

// cleanApiUrl plus a guaranteed "/api" ending: the form in which an address is saved.
export function normalizeApiUrl(url: string): string {
  const clean = cleanApiUrl(url);
  return clean.endsWith('/api') ? clean : `${clean}/api`;
}

export interface PageEnvironment {
  hasWindow: boolean;
  protocol: string;
  hostname: string;
  port: string;
  origin: string;
  insideDesktop: boolean;
  savedUrl: string | null;
  desktopApiBase?: string;
}

export function resolveBaseUrl(env: PageEnvironment): string {
  if (!env.hasWindow) return LOCAL_API;
  const saved = env.savedUrl ? cleanApiUrl(env.savedUrl) : '';
  if (env.insideDesktop) {
    if (saved && !isLocalOrInternal(saved)) return saved;
    // The window tells the port the server really listens on; a fixed 44593 would leave the
    // page without a server whenever another port is configured.
    return env.desktopApiBase ? cleanApiUrl(env.desktopApiBase) : LOCAL_API;
  }
  if (saved) return saved;
  if (env.hostname === 'localhost' && env.port !== String(DEFAULT_PORT)) return LOCAL_API;
  if (env.protocol !== 'file:' && env.origin && env.origin !== 'null') return `${env.origin}/api`;
  const scheme = env.protocol === 'https:' ? 'https:' : 'http:';
  return `${scheme}//${env.hostname || 'localhost'}:${DEFAULT_PORT}/api`;
}

export function currentEnvironment(): PageEnvironment {
  if (typeof window === 'undefined') {
    return { hasWindow: false, protocol: '', hostname: '', port: '', origin: '', insideDesktop: false, savedUrl: null };
  }
  const loc = window.location;
  const insideDesktop = loc.protocol === DESKTOP_PROTOCOL;
  return {
    hasWindow: true,
    protocol: loc.protocol,
    hostname: loc.hostname,
    port: loc.port,
    origin: loc.origin,
    insideDesktop,
    savedUrl: secureGet('PAGE_API_URL'),
    desktopApiBase: insideDesktop ? getDesktop()?.apiBase : undefined,
  };
}

export function getBaseUrl(): string {
  return resolveBaseUrl(currentEnvironment());
}

// Fixed for the page's life: a newly saved address takes effect at the next load.
export const API_CONFIG = { BASE_URL: getBaseUrl() };
