import { inflateSync } from 'node:zlib';
import { vi } from 'vitest';

// Reading back what the report outputs produce: the bytes of a Blob, the downloads the page
// starts, and the text and page sizes of a PDF.

export function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(new Uint8Array(r.result as ArrayBuffer));
    r.onerror = () => reject(r.error);
    r.readAsArrayBuffer(blob);
  });
}

export interface SeenDownload {
  name: string;
  href: string;
  blob: Blob | undefined;
}

/** Records every download link the page clicks (and the Blob behind its object URL). */
export function captureDownloads() {
  const blobs = new Map<string, Blob>();
  let n = 0;
  const downloads: SeenDownload[] = [];
  const create = vi.fn((obj: Blob | MediaSource) => {
    const url = `blob:test/${++n}`;
    if (obj instanceof Blob) blobs.set(url, obj);
    return url;
  });
  const revoke = vi.fn((_url: string) => undefined);
  const realCreate = URL.createObjectURL;
  const realRevoke = URL.revokeObjectURL;
  URL.createObjectURL = create;
  URL.revokeObjectURL = revoke;
  const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    downloads.push({ name: this.download, href: this.getAttribute('href') ?? '', blob: blobs.get(this.getAttribute('href') ?? '') });
  });
  return {
    downloads,
    revoke,
    restore() {
      URL.createObjectURL = realCreate;
      URL.revokeObjectURL = realRevoke;
      click.mockRestore();
    },
  };
}

interface PdfObject {
  dict: string;
  stream?: Buffer;
}

function parseObjects(bytes: Uint8Array): Map<number, PdfObject> {
  const text = Buffer.from(bytes).toString('latin1');
  const out = new Map<number, PdfObject>();
  const re = /(\d+) 0 obj\s*([\s\S]*?)endobj/g;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    const body = m[2];
    const at = body.search(/stream\r?\n/);
    if (at < 0) {
      out.set(Number(m[1]), { dict: body });
      continue;
    }
    const dict = body.slice(0, at);
    const start = at + (body[at + 6] === '\r' ? 8 : 7);
    const end = body.lastIndexOf('endstream');
    let raw = Buffer.from(body.slice(start, end).replace(/\r?\n$/, ''), 'latin1');
    if (/\/FlateDecode/.test(dict)) raw = inflateSync(raw);
    out.set(Number(m[1]), { dict, stream: raw });
  }
  return out;
}

function toUnicodeMap(cmap: string): Map<string, string> {
  const map = new Map<string, string>();
  const hex = (h: string) => String.fromCodePoint(...(h.match(/.{4}/g) ?? []).map((x) => parseInt(x, 16)));
  for (const block of cmap.matchAll(/beginbfchar([\s\S]*?)endbfchar/g)) {
    for (const [, from, to] of block[1].matchAll(/<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>/g)) map.set(from.toLowerCase(), hex(to));
  }
  return map;
}

export interface PdfPage {
  width: number;
  height: number;
  /** The strings the page's text operators draw, in drawing order. */
  texts: string[];
  /** Font sizes set with Tf, in order. */
  fontSizes: number[];
}

/** The pages of a PDF as jsPDF writes them (Identity-H fonts with a ToUnicode map). */
export function readPdf(bytes: Uint8Array): PdfPage[] {
  const objects = parseObjects(bytes);
  const fontMaps = new Map<string, Map<string, string> | null>();
  for (const obj of objects.values()) {
    const fonts = /\/Font\s*<<([\s\S]*?)>>/.exec(obj.dict);
    if (!fonts) continue;
    for (const [, name, ref] of fonts[1].matchAll(/\/(\w+)\s+(\d+) 0 R/g)) {
      const font = objects.get(Number(ref));
      const tu = font && /\/ToUnicode\s+(\d+) 0 R/.exec(font.dict);
      const stream = tu ? objects.get(Number(tu[1]))?.stream : undefined;
      fontMaps.set(name, stream ? toUnicodeMap(stream.toString('latin1')) : null);
    }
  }
  const pages: PdfPage[] = [];
  for (const obj of objects.values()) {
    if (!/\/Type\s*\/Page\b/.test(obj.dict)) continue;
    const box = /\/MediaBox\s*\[\s*[\d.]+\s+[\d.]+\s+([\d.]+)\s+([\d.]+)\s*\]/.exec(obj.dict);
    const contents = /\/Contents\s+(\d+) 0 R/.exec(obj.dict);
    const content = contents ? (objects.get(Number(contents[1]))?.stream?.toString('latin1') ?? '') : '';
    const texts: string[] = [];
    const fontSizes: number[] = [];
    let map: Map<string, string> | null = null;
    const ops = /\/(\w+)\s+([\d.]+)\s+Tf|<([0-9a-fA-F]*)>\s*Tj|\(((?:\\.|[^\\)])*)\)\s*Tj/g;
    for (let m = ops.exec(content); m; m = ops.exec(content)) {
      if (m[1]) {
        map = fontMaps.get(m[1]) ?? null;
        fontSizes.push(Number(m[2]));
      } else if (m[3] !== undefined) {
        const codes = m[3].match(/.{4}/g) ?? [];
        texts.push(codes.map((c) => map?.get(c.toLowerCase()) ?? '\uFFFD').join(''));
      } else {
        texts.push(m[4].replace(/\\(.)/g, '$1'));
      }
    }
    pages.push({ width: Number(box?.[1]), height: Number(box?.[2]), texts, fontSizes });
  }
  return pages;
}

export async function readPdfBlob(blob: Blob): Promise<PdfPage[]> {
  return readPdf(await blobBytes(blob));
}
