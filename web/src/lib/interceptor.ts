import { useLoaderStore } from '@/stores/loaderStore';
import { API_CONFIG } from './baseUrl';
import { detectLoaderText } from './loaderText';
import { currentToken } from './session';

function resolveUrl(input: RequestInfo | URL): string {
  const raw = input instanceof Request ? input.url : String(input);
  try {
    return new URL(raw, window.location.href).href;
  } catch {
    return raw;
  }
}

function mergedHeaders(input: RequestInfo | URL, init?: RequestInit): Headers {
  const headers = new Headers(input instanceof Request ? input.headers : undefined);
  if (init?.headers) new Headers(init.headers).forEach((v, k) => headers.set(k, v));
  return headers;
}

function apiBasePrefix(): string {
  try {
    return new URL(API_CONFIG.BASE_URL, window.location.href).href.replace(/\/+$/, '');
  } catch {
    return API_CONFIG.BASE_URL;
  }
}

// True when the URL lies at or below the API base (not merely shares its first characters).
export function isApiUrl(url: string, base = apiBasePrefix()): boolean {
  return url === base || url.startsWith(`${base}/`) || url.startsWith(`${base}?`);
}

let installed = false;

// Wraps the page's fetch once per window: every request to the API base carries the session,
// and requests that change or download something raise the busy indicator while they run.
export function setupApiInterceptor(): void {
  if (installed) return;
  installed = true;
  const original = window.fetch.bind(window);
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = resolveUrl(input);
    const headers = mergedHeaders(input, init);
    const token = currentToken();
    let nextInit = init;
    if (token && isApiUrl(url) && !headers.has('Authorization')) {
      headers.set('Authorization', `Bearer ${token}`);
      nextInit = { ...init, headers };
    }
    const silent = headers.get('X-Silent') === 'true';
    const method = init?.method ?? (input instanceof Request ? input.method : 'GET');
    const text = silent ? null : detectLoaderText(method, url);
    if (text === null) return original(input, nextInit);
    const loader = useLoaderStore.getState();
    loader.showLoader(text);
    try {
      return await original(input, nextInit);
    } finally {
      useLoaderStore.getState().hideLoader();
    }
  };
}
