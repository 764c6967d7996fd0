import { desktopMethod } from './desktop';
import { isApiUrl } from './interceptor';
import { base64Of, dispositionFilename } from './fileTypes';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// Clicks a temporary download link; the link and its object URL go away after `keepMs`.
export function clickDownloadLink(href: string, name: string, keepMs: number, newWindow = false): void {
  const a = document.createElement('a');
  a.href = href;
  a.download = name;
  if (newWindow) a.target = '_blank';
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  setTimeout(() => {
    a.remove();
    if (href.startsWith('blob:')) URL.revokeObjectURL(href);
  }, keepMs);
}

let desktopSaveRunning = false;

// Hands a Blob to the window's save dialog. False when the window cannot save or a save is
// already running (a double click must not open two dialogs); true also when the user cancels.
export async function saveBlobViaDesktop(blob: Blob, name: string): Promise<boolean> {
  const saveFile = desktopMethod('SaveFile');
  if (!saveFile || desktopSaveRunning) return false;
  desktopSaveRunning = true;
  try {
    const base64 = await base64Of(blob);
    await sleep(120);
    await saveFile(name, base64);
    return true;
  } catch (err) {
    console.error('saveBlobViaDesktop gagal', err);
    return false;
  } finally {
    setTimeout(() => (desktopSaveRunning = false), 800);
  }
}

async function showLater(path: string): Promise<void> {
  const show = desktopMethod('ShowInFolder');
  await sleep(300);
  if (show) await show(path);
}

// Saves a file the page generated: inside the window straight into Downloads (else through
// the save dialog) and shown in the file manager; in a browser through a download link.
export async function downloadBlob(blob: Blob, name: string): Promise<boolean> {
  const toDownloads = desktopMethod('SaveToDownloads');
  const saveFile = desktopMethod('SaveFile');
  if (toDownloads || saveFile) {
    try {
      const base64 = await base64Of(blob);
      if (toDownloads) {
        const path = await toDownloads(name, base64);
        if (path) {
          await showLater(path);
          return true;
        }
      }
      if (saveFile) {
        await sleep(80);
        const path = await saveFile(name, base64);
        if (!path) {
          console.info('ℹ️ [downloadBlob] Dialog simpan file dibatalkan oleh pengguna.');
          return false;
        }
        await showLater(path);
        return true;
      }
    } catch (err) {
      console.error('[downloadBlob] penyimpanan lewat desktop gagal', err);
    }
  }
  try {
    clickDownloadLink(URL.createObjectURL(blob), name, 45_000);
    return true;
  } catch {
    return false;
  }
}

export async function downloadUrl(url: string, name: string): Promise<boolean> {
  if (desktopMethod('SaveFile')) {
    try {
      const res = await fetch(url);
      if (!res.ok) throw new Error(`HTTP error ${res.status}`);
      const fromHeader = dispositionFilename(res.headers.get('Content-Disposition'));
      return await downloadBlob(await res.blob(), fromHeader || name);
    } catch (err) {
      console.error('[downloadUrl] gagal', err);
    }
  }
  // The browser would load an API address without the session: fetch it with the token.
  try {
    const res = await fetch(url);
    if (!res.ok) throw new Error(`HTTP error ${res.status}`);
    const fromHeader = dispositionFilename(res.headers.get('Content-Disposition'));
    clickDownloadLink(URL.createObjectURL(await res.blob()), fromHeader || name, 45_000);
  } catch (err) {
    console.error('[downloadUrl] gagal', err);
    if (isApiUrl(new URL(url, window.location.href).href)) return false;
    clickDownloadLink(url, name, 2000, true);
  }
  return true;
}
