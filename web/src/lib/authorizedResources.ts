// The browser never loads an API address by itself (it would go without the session): files
// for frames and new windows become blob URLs, event streams are read from a fetch.

export async function fetchBlobUrl(url: string, init?: RequestInit): Promise<string> {
  const res = await fetch(url, init);
  if (!res.ok) throw new Error(`Gagal mengambil berkas (HTTP ${res.status})`);
  return URL.createObjectURL(await res.blob());
}

export interface ServerEvent {
  event: string;
  data: string;
  id?: string;
}

// Reads a text/event-stream until it ends or `signal` aborts; one callback per event.
export async function streamServerEvents(
  url: string,
  onEvent: (event: ServerEvent) => void,
  signal?: AbortSignal,
): Promise<void> {
  const res = await fetch(url, { headers: { Accept: 'text/event-stream', 'X-Silent': 'true' }, signal });
  if (!res.ok || !res.body) throw new Error(`Gagal membuka aliran data (HTTP ${res.status})`);
  const reader = res.body.pipeThrough(new TextDecoderStream()).getReader();
  let buffer = '';
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    buffer += value.replace(/\r\n?/g, '\n');
    let cut: number;
    while ((cut = buffer.indexOf('\n\n')) >= 0) {
      const block = buffer.slice(0, cut);
      buffer = buffer.slice(cut + 2);
      const parsed = parseEventBlock(block);
      if (parsed) onEvent(parsed);
    }
  }
}

export function parseEventBlock(block: string): ServerEvent | null {
  const data: string[] = [];
  let event = 'message';
  let id: string | undefined;
  for (const line of block.split('\n')) {
    if (line === '' || line.startsWith(':')) continue;
    const colon = line.indexOf(':');
    const field = colon < 0 ? line : line.slice(0, colon);
    const value = colon < 0 ? '' : line.slice(colon + 1).replace(/^ /, '');
    if (field === 'data') data.push(value);
    else if (field === 'event') event = value;
    else if (field === 'id') id = value;
  }
  return data.length ? { event, data: data.join('\n'), id } : null;
}
