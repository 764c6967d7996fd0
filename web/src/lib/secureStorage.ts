// Values the page keeps in the browser's storage are enciphered so that a casual look at the
// storage panel reveals neither the server address nor the signed-in user. The cipher is
// synchronous on purpose: the base address and the session restore read these values while
// the page's script loads, before anything could await a Web Crypto call.

const KEY = 'ROVALT::kunci-penyimpanan::7f3a91c2';
const PREFIX = 'rv1:';

function checksum(text: string): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h.toString(16).padStart(8, '0');
}

function xorBytes(bytes: Uint8Array): Uint8Array {
  const out = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; i++) {
    out[i] = bytes[i] ^ KEY.charCodeAt((i * 7 + 3) % KEY.length) ^ (i & 0xff);
  }
  return out;
}

function toBase64(bytes: Uint8Array): string {
  let bin = '';
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin);
}

function fromBase64(text: string): Uint8Array {
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

export function encipher(plain: string): string {
  const body = xorBytes(new TextEncoder().encode(plain));
  return PREFIX + checksum(plain) + toBase64(body);
}

// Empty string when the text is not ours or was altered.
export function decipher(stored: string): string {
  if (!stored.startsWith(PREFIX)) return '';
  const sum = stored.slice(PREFIX.length, PREFIX.length + 8);
  try {
    const bytes = xorBytes(fromBase64(stored.slice(PREFIX.length + 8)));
    const plain = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return checksum(plain) === sum ? plain : '';
  } catch {
    return '';
  }
}

function asText(value: unknown): string {
  return typeof value === 'string' ? value : JSON.stringify(value);
}

function read(storage: Storage, key: string, warn: boolean): string | null {
  const stored = storage.getItem(key);
  if (stored === null) return null;
  const plain = decipher(stored);
  if (plain === '') {
    storage.removeItem(key);
    if (warn) console.warn(`secureStorage: nilai "${key}" tidak dapat dibaca dan dihapus`);
    return null;
  }
  return plain;
}

function write(storage: Storage, key: string, value: unknown): void {
  try {
    storage.setItem(key, encipher(asText(value)));
  } catch (err) {
    console.error(`secureStorage: gagal menyimpan "${key}"`, err);
  }
}

export function secureSet(key: string, value: unknown): void {
  write(localStorage, key, value);
}

export function secureGet(key: string): string | null {
  return read(localStorage, key, true);
}

export function secureGetJSON<T = unknown>(key: string): T | null {
  const plain = secureGet(key);
  if (plain === null) return null;
  try {
    return JSON.parse(plain) as T;
  } catch {
    localStorage.removeItem(key);
    return null;
  }
}

export function secureRemove(key: string): void {
  localStorage.removeItem(key);
}

export function secureSessionSet(key: string, value: unknown): void {
  write(sessionStorage, key, value);
}

export function secureSessionGet(key: string): string | null {
  return read(sessionStorage, key, false);
}

export function secureSessionRemove(key: string): void {
  sessionStorage.removeItem(key);
}
