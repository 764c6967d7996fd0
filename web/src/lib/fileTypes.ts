// File-type helpers for the native pickers of the window.

const ACCEPT_PATTERNS: Record<string, string[]> = {
  'application/pdf': ['*.pdf'],
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet': ['*.xlsx'],
  'application/vnd.ms-excel': ['*.xls', '*.xlsx'],
  'text/plain': ['*.txt', '*.csv', '*.log'],
  'text/csv': ['*.csv', '*.txt'],
  'application/json': ['*.json'],
  'image/jpeg': ['*.jpg', '*.jpeg'],
  'image/png': ['*.png'],
  'image/*': ['*.jpg', '*.jpeg', '*.png', '*.gif', '*.webp'],
};

export interface FileFilter {
  name: string;
  pattern: string;
}

const ALL_FILES: FileFilter = { name: 'Semua Berkas (*.*)', pattern: '*.*' };

export function parseAcceptPattern(accept: string | null | undefined): FileFilter {
  const entries = (accept ?? '').split(',').map((e) => e.trim().toLowerCase()).filter(Boolean);
  if (entries.length === 0 || entries.includes('*/*')) return ALL_FILES;
  const patterns: string[] = [];
  for (const entry of entries) {
    const mapped = ACCEPT_PATTERNS[entry] ?? (entry.startsWith('.') ? [`*${entry}`] : entry.includes('/') ? ['*.*'] : [`*.${entry}`]);
    for (const p of mapped) if (!patterns.includes(p)) patterns.push(p);
  }
  if (patterns.includes('*.*')) return ALL_FILES;
  return { name: `Berkas (${patterns.join(', ')})`, pattern: patterns.join(';') };
}

const MIME_BY_ENDING: Array<[string, string]> = [
  ['.pdf', 'application/pdf'],
  ['.xlsx', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'],
  ['.xls', 'application/vnd.ms-excel'],
  ['.csv', 'text/csv'],
  ['.txt', 'text/plain'],
  ['.log', 'text/plain'],
  ['.etlerr', 'text/plain'],
  ['.json', 'application/json'],
  ['.png', 'image/png'],
  ['.jpg', 'image/jpeg'],
  ['.jpeg', 'image/jpeg'],
];

export function getMimeFromFilename(name: string): string {
  const lower = name.toLowerCase();
  return MIME_BY_ENDING.find(([ending]) => lower.endsWith(ending))?.[1] ?? 'application/octet-stream';
}

// The Base64 text of a Blob: the part of its data URL after the first comma.
export function blobToBase64(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result ?? '');
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error('Gagal membaca berkas'));
    reader.readAsDataURL(blob);
  });
}

export function base64ToBytes(base64: string): Uint8Array<ArrayBuffer> {
  const bin = atob(base64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

// Files the native picker produced keep their Base64 text, so an upload need not read them again.
const keptBase64 = new WeakMap<Blob, string>();

export function fileFromBase64(name: string, base64: string): File {
  const file = new File([base64ToBytes(base64)], name, { type: getMimeFromFilename(name) });
  keptBase64.set(file, base64);
  return file;
}

export async function base64Of(blob: Blob): Promise<string> {
  return keptBase64.get(blob) ?? blobToBase64(blob);
}

// The filename of a Content-Disposition header: quotes removed, percent-escapes decoded.
export function dispositionFilename(header: string | null): string | null {
  if (!header) return null;
  const m = /filename\*?=(?:UTF-8'')?("?)([^";]+)\1/i.exec(header);
  if (!m) return null;
  try {
    return decodeURIComponent(m[2].trim());
  } catch {
    return m[2].trim();
  }
}

export function lastPathSegment(url: string): string {
  const path = url.split(/[?#]/)[0];
  return path.slice(path.lastIndexOf('/') + 1);
}
