// A signed-in JSON request whose reply the screen reads itself, refusals included: the reply's
// JSON, or null when it is none. Throws only when the server cannot be reached.
import { API_CONFIG } from './baseUrl';
import { currentToken } from './session';

export async function jsonCall<T>(path: string, method = 'GET', body?: unknown): Promise<T | null> {
  const token = currentToken();
  const headers: Record<string, string> = token ? { Authorization: `Bearer ${token}` } : {};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const res = await fetch(`${API_CONFIG.BASE_URL}${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  try {
    return (await res.json()) as T;
  } catch {
    return null;
  }
}
