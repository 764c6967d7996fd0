import { clickDownloadLink } from './fileSave';
import { dispositionFilename, lastPathSegment } from './fileTypes';
import { isDownloadUrl } from './loaderText';

export function downloadNameFor(url: string, disposition: string | null): string {
  const fromHeader = dispositionFilename(disposition);
  if (fromHeader) return fromHeader;
  const segment = lastPathSegment(url);
  return segment.includes('.') ? segment : `${segment || 'export'}_${Date.now()}.xlsx`;
}

async function fetchAndSave(url: string): Promise<void> {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`Gagal mengunduh berkas (HTTP ${res.status})`);
  const name = downloadNameFor(url, res.headers.get('Content-Disposition'));
  clickDownloadLink(URL.createObjectURL(await res.blob()), name, 45_000);
}

let installed = false;

// An export URL opened in a new window would reach the server without the session and, inside
// the window, go nowhere: it is fetched (with the token) and saved through a download link.
export function installDownloadLinks(): void {
  if (installed) return;
  installed = true;
  const open = window.open.bind(window);
  window.open = (url?: string | URL, target?: string, features?: string) => {
    const href = url === undefined ? '' : String(url);
    if (!href || !isDownloadUrl(href)) return open(url, target, features);
    fetchAndSave(href).catch((err) => {
      console.error(err);
      open(url, target, features);
    });
    return null;
  };
}
