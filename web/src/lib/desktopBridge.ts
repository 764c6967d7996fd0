import { desktopMethod, getDesktop, type SelectedFile } from './desktop';
import { saveBlobViaDesktop } from './fileSave';
import { base64Of, fileFromBase64, lastPathSegment, parseAcceptPattern } from './fileTypes';
import { installObjectUrlRegistry, registeredBlob } from './objectUrls';

// Inside the window the web view cannot download, pick or upload files by itself: these
// wrappers reroute the ordinary browser ways through the desktop object. Each one tests for
// the object at the moment of use, so in a browser they step aside.

function isDesktopDownloadUrl(url: string): boolean {
  const u = url.toLowerCase();
  return u.includes('/export') || u.includes('/download') || u.endsWith('.zip') || u.endsWith('.xlsx');
}

export function desktopDownloadName(url: string, disposition: string | null): string {
  let name = lastPathSegment(url) || 'laporan';
  if (!name.includes('.')) name += /excel|export/i.test(url) ? '.xlsx' : '.zip';
  const m = disposition ? /filename="?([^";]+)/i.exec(disposition) : null;
  return m ? m[1] : name;
}

async function saveLink(a: HTMLAnchorElement): Promise<void> {
  const href = a.href;
  const blob = registeredBlob(href) ?? (await (await fetch(href)).blob());
  await saveBlobViaDesktop(blob, a.download);
}

// A link with a download name is saved through the dialog when its content is already in the
// page (a registered Blob, a blob: or data: address); other links behave as usual.
function interceptsLink(a: HTMLAnchorElement): boolean {
  if (!a.hasAttribute('download') || !desktopMethod('SaveFile')) return false;
  return registeredBlob(a.href) !== undefined || a.href.startsWith('blob:') || a.href.startsWith('data:');
}

function handleLink(a: HTMLAnchorElement): void {
  saveLink(a).catch((err) => console.error('Gagal menyimpan berkas lewat desktop', err));
}

let pickOpen = false;

function picksNatively(input: HTMLInputElement): boolean {
  return input.type === 'file' && !input.disabled && desktopMethod('PickFile') !== undefined;
}

async function pickInto(input: HTMLInputElement): Promise<void> {
  if (pickOpen) return;
  pickOpen = true;
  try {
    const filter = parseAcceptPattern(input.accept);
    await new Promise((r) => setTimeout(r, 100));
    const pickMany = desktopMethod('PickMultipleFiles');
    const pickOne = desktopMethod('PickFile');
    let records: SelectedFile[] = [];
    if (input.multiple && pickMany) {
      records = (await pickMany('Pilih Berkas Dokumen', filter.name, filter.pattern)) ?? [];
    } else if (pickOne) {
      const one = await pickOne('Pilih Berkas Dokumen', filter.name, filter.pattern);
      if (one) records = [one];
    }
    if (records.length === 0) return;
    const list = new DataTransfer();
    for (const r of records) list.items.add(fileFromBase64(r.name, r.content));
    input.files = list.files;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  } catch (err) {
    console.error('Gagal memilih berkas lewat desktop', err);
  } finally {
    pickOpen = false;
  }
}

// A multipart upload becomes JSON with Base64 content; only the last file survives.
export async function formDataToJson(form: FormData): Promise<Record<string, string> | null> {
  const out: Record<string, string> = {};
  let hasFile = false;
  for (const [key, value] of form.entries()) {
    if (value instanceof Blob) {
      hasFile = true;
      const base64 = await base64Of(value);
      out.filename = (value as File).name || 'upload.bin';
      out.file_base64 = base64;
      out.content = base64;
    } else {
      out[key] = value;
    }
  }
  return hasFile ? out : null;
}

let installed = false;

export function installDesktopBridge(): void {
  if (installed) return;
  installed = true;
  installObjectUrlRegistry();

  // Programmatic clicks on links and inputs that are not in the document never reach a
  // document listener, so the prototype methods are wrapped as well as the capture phase.
  const anchorClick = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
    if (interceptsLink(this)) handleLink(this);
    else anchorClick.call(this);
  };
  const inputClick = HTMLInputElement.prototype.click;
  HTMLInputElement.prototype.click = function (this: HTMLInputElement) {
    if (picksNatively(this)) void pickInto(this);
    else inputClick.call(this);
  };
  const showPicker = HTMLInputElement.prototype.showPicker;
  if (showPicker) {
    HTMLInputElement.prototype.showPicker = function (this: HTMLInputElement) {
      if (picksNatively(this)) void pickInto(this);
      else showPicker.call(this);
    };
  }
  document.addEventListener(
    'click',
    (event) => {
      const target = event.target as Element | null;
      if (target instanceof HTMLInputElement && picksNatively(target)) {
        event.preventDefault();
        void pickInto(target);
        return;
      }
      const a = target?.closest?.('a');
      if (a instanceof HTMLAnchorElement && interceptsLink(a)) {
        event.preventDefault();
        handleLink(a);
      }
    },
    true,
  );

  const open = window.open.bind(window);
  window.open = (url?: string | URL, target?: string, features?: string) => {
    const href = url === undefined ? '' : String(url);
    if (!href || !desktopMethod('SaveFile') || !isDesktopDownloadUrl(href)) return open(url, target, features);
    (async () => {
      const res = await fetch(href);
      const name = desktopDownloadName(href, res.headers.get('Content-Disposition'));
      await saveBlobViaDesktop(await res.blob(), name);
    })().catch((err) => console.error('Gagal mengunduh berkas lewat desktop', err));
    return null;
  };

  const fetchBefore = window.fetch.bind(window);
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    if (!getDesktop() || !(init?.body instanceof FormData)) return fetchBefore(input, init);
    try {
      const json = await formDataToJson(init.body);
      if (!json) return fetchBefore(input, init);
      const headers = new Headers(init.headers);
      headers.set('Content-Type', 'application/json');
      return fetchBefore(input, { ...init, headers, body: JSON.stringify(json) });
    } catch (err) {
      console.warn('Konversi unggahan ke JSON gagal; dikirim sebagai multipart', err);
      return fetchBefore(input, init);
    }
  };
}

