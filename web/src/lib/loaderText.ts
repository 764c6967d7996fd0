// Which requests show the page-wide busy indicator, and with which words.

const BACKGROUND = ['/status', '/progress', '/resume', '/check', '/distinct', '/raw-query-sys', '/audit', 'generate-txt', 'generate-excel'];
const MUTATIONS = ['POST', 'PUT', 'DELETE', 'PATCH'];

export function isDownloadUrl(url: string): boolean {
  const u = url.toLowerCase();
  return ['/export', '/download', '-backup-file'].some((p) => u.includes(p)) || ['.zip', '.xlsx', '.zo4vezeve'].some((e) => u.endsWith(e));
}

const RULES: Array<[(m: string, u: string) => boolean, string]> = [
  [(m, u) => m === 'DELETE' || u.includes('/delete') || u.includes('/hapus'), 'Menghapus data...'],
  [(_, u) => u.includes('/import') || u.includes('/upload'), 'Mengunggah & memproses berkas...'],
  [(_, u) => u.includes('/duplicate') || u.includes('/duplikat'), 'Menduplikasi pelaporan...'],
  [(_, u) => u.includes('/hitung') || u.includes('/calculate'), 'Menghitung data laporan...'],
  [(_, u) => u.includes('/generate'), 'Men-generate data & berkas laporan...'],
  [(_, u) => u.includes('/apply'), 'Menerapkan penyesuaian data...'],
  [(_, u) => u.includes('/backup'), 'Membuat berkas backup database...'],
  [(_, u) => u.includes('/restore'), 'Memulihkan database dari backup...'],
  [(_, u) => u.includes('/patch'), 'Menerapkan patch sistem...'],
  [(_, u) => u.includes('/auth/login'), 'Melakukan verifikasi akun...'],
  [(_, u) => u.includes('/auth/logout'), 'Memproses logout...'],
  [(m) => m === 'POST' || m === 'PUT' || m === 'PATCH', 'Menyimpan data...'],
];

// The indicator's text, or null when the request runs unseen.
export function detectLoaderText(method: string | undefined, url: string): string | null {
  const m = (method || 'GET').toUpperCase();
  const u = url.toLowerCase();
  if (BACKGROUND.some((p) => u.includes(p))) return null;
  const download = m === 'GET' && isDownloadUrl(u);
  if (!download && !MUTATIONS.includes(m)) return null;
  if (download) return 'Menyiapkan & mengunduh berkas...';
  for (const [test, text] of RULES) if (test(m, u)) return text;
  return 'Memproses data...';
}
