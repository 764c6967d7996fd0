import { vi } from 'vitest';

export interface SeenRequest {
  url: string;
  method: string;
  headers: Headers;
  body: string | undefined;
}

type Reply = Response | ((req: SeenRequest) => Response | Promise<Response>);

// A stand-in for the network: replies chosen by the first URL fragment that matches, every
// request recorded. GET /config answers an empty configuration unless a route says otherwise.
export function stubNetwork(routes: Array<[string, Reply]>) {
  const seen: SeenRequest[] = [];
  const fn = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = input instanceof Request ? input.url : String(input);
    const req: SeenRequest = {
      url,
      method: (init?.method ?? 'GET').toUpperCase(),
      headers: new Headers(init?.headers),
      body: typeof init?.body === 'string' ? init.body : undefined,
    };
    seen.push(req);
    const route = routes.find(([fragment]) => url.includes(fragment));
    if (!route) {
      if (url.endsWith('/config')) return json({});
      throw new TypeError('Failed to fetch');
    }
    const reply = route[1];
    return typeof reply === 'function' ? reply(req) : reply.clone();
  });
  vi.stubGlobal('fetch', fn);
  window.fetch = fn as typeof window.fetch;
  return { seen, fn, calls: (fragment: string) => seen.filter((r) => r.url.includes(fragment)) };
}

export function json(value: unknown, status = 200): Response {
  return new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });
}

export function ok(data: unknown = null): Response {
  return json({ responseCode: '00', responseMessage: 'OK', responseData: data });
}
