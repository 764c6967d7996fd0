// The legacy upload workbook (.xls): one "Sheet1" of at most 65,535 customers below the heading
// row, so a larger list becomes several files numbered from the chosen batch. Only the writing
// half of the workbook library is used: its reader has a published advisory.
import type { Xlsx } from '@/lib/export/loaders';
import {
  UPLOAD_HEADINGS, XLS_MAX_BATCH, XLS_MAX_DATA_ROWS, XLS_MAX_TEXT, type SipesatRecord,
} from './sipesatLogic';

export interface XlsFile {
  name: string;
  rows: number;
  bytes: ArrayBuffer;
}

type Cell = { t: 's'; v: string } | { t: 'n'; v: number };

function column(c: number): string {
  return String.fromCharCode(65 + c);
}

/** The reasons the files cannot be written, checked before a byte is made. */
export function xlsRefusal(records: readonly SipesatRecord[], firstBatch: number): string | null {
  const files = Math.max(1, Math.ceil(records.length / XLS_MAX_DATA_ROWS));
  if (firstBatch + files - 1 > XLS_MAX_BATCH) return `Jumlah berkas melebihi batch ${XLS_MAX_BATCH}`;
  for (const r of records) {
    for (const v of [r.id_pjk, r.nama_nasabah, r.tempat_lahir, r.tanggal_lahir, r.alamat, r.nik,
      r.identitas_lain, r.cif, r.npwp]) {
      if ((v ?? '').length > XLS_MAX_TEXT) return `Teks terlalu panjang untuk .xls: CIF ${r.cif}`;
    }
  }
  return null;
}

/** The text cells of one customer's row; the code is the number 1 or 2 as the regulator reads it. */
export function uploadRow(r: SipesatRecord, idPjk: string): Cell[] {
  const s = (v: string | null | undefined): Cell => ({ t: 's', v: v ?? '' });
  return [
    s(r.id_pjk || idPjk), { t: 'n', v: r.kode_nasabah === '2' ? 2 : 1 }, s(r.nama_nasabah),
    s(r.tempat_lahir), s(r.tanggal_lahir), s(r.alamat), s(r.nik), s(r.identitas_lain), s(r.cif),
    s(r.npwp),
  ];
}

function sheetOf(records: readonly SipesatRecord[], idPjk: string): Record<string, unknown> {
  const ws: Record<string, unknown> = {};
  UPLOAD_HEADINGS.forEach((h, c) => (ws[`${column(c)}1`] = { t: 's', v: h }));
  records.forEach((r, i) => {
    uploadRow(r, idPjk).forEach((cell, c) => (ws[`${column(c)}${i + 2}`] = cell));
  });
  ws['!ref'] = `A1:J${records.length + 1}`;
  return ws;
}

const SST_INDEX = '\u0000sst-index';

// A Map that survives the writer's JSON copy of its options as a marker text.
class SstIndex extends Map<string, number[]> {
  toJSON(): string {
    return SST_INDEX;
  }
}

/**
 * Runs `write` with a string index under the legacy writer's shared-string table. Without an
 * index in its options the writer looks every text up in that table one by one, so a sheet of
 * 65,535 customers takes minutes; but it copies its options through JSON first, which turns a
 * Map into a bare object. For the length of the (synchronous) call JSON.parse gives the marker
 * back as a fresh index; nothing else runs meanwhile, and the original is back afterwards.
 */
function withSstIndex<T>(write: (revStrings: SstIndex) => T): T {
  const parse = JSON.parse;
  JSON.parse = (text: string, reviver?: (this: unknown, key: string, value: unknown) => unknown) =>
    parse(text, function (this: unknown, key: string, value: unknown) {
      const v = reviver ? reviver.call(this, key, value) : value;
      return key === 'revStrings' && v === SST_INDEX ? new SstIndex() : v;
    });
  try {
    return write(new SstIndex());
  } finally {
    JSON.parse = parse;
  }
}

/**
 * The files of `records`, named by `nameOf(batch)` from `firstBatch` upward. REQUIRES:
 * xlsRefusal(records, firstBatch) is null.
 */
export function writeXlsFiles(XLSX: Xlsx, records: readonly SipesatRecord[], idPjk: string,
  firstBatch: number, nameOf: (batch: number) => string): XlsFile[] {
  const out: XlsFile[] = [];
  for (let at = 0, batch = firstBatch; at === 0 || at < records.length; at += XLS_MAX_DATA_ROWS, batch++) {
    const part = records.slice(at, at + XLS_MAX_DATA_ROWS);
    const wb = { SheetNames: ['Sheet1'], Sheets: { Sheet1: sheetOf(part, idPjk) } };
    // bookSST: without the shared-string table every text is cut to 255 characters.
    const bytes = withSstIndex((revStrings) => XLSX.write(wb as never,
      { bookType: 'biff8', bookSST: true, type: 'array', revStrings } as never) as ArrayBuffer);
    out.push({ name: nameOf(batch), rows: part.length, bytes });
    if (records.length === 0) break;
  }
  return out;
}
