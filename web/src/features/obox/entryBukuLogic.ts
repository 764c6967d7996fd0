// The book-entry screen's rules: the entry it edits, the closing stock it computes, and how a
// workbook's rows become entries.

export type Entry = Record<string, unknown>;

export const AMOUNT_KEYS = ['jml_stok_awal', 'tambahan_stok', 'jml_digunakan', 'jml_rusak', 'jml_hilang'] as const;

export const LIST_COLUMNS = ['jenis', 'sandi_kantor', 'tanggal', ...AMOUNT_KEYS, 'jml_stok_akhir'] as const;

export const JENIS_OPTIONS = [
  { value: '1', label: 'Buku Tabungan' },
  { value: '2', label: 'Bilyet Deposito' },
];

export const emptyEntry = (): Entry => ({
  id: '',
  jenis: '',
  sandi_kantor: '',
  tanggal: '',
  jml_stok_awal: 0,
  tambahan_stok: 0,
  jml_digunakan: 0,
  jml_rusak: 0,
  jml_hilang: 0,
  jml_stok_akhir: 0,
});

/** A number as it is; anything else by its digits, "." and "-"; what does not read counts 0. */
export function readNumber(v: unknown): number {
  if (typeof v === 'number') return Number.isFinite(v) ? v : 0;
  const n = parseFloat(String(v ?? '').replace(/[^0-9.-]/g, ''));
  return Number.isFinite(n) ? n : 0;
}

export function closingStock(e: Entry): number {
  const [awal, tambah, pakai, rusak, hilang] = AMOUNT_KEYS.map((k) => readNumber(e[k]));
  return awal + tambah - pakai - rusak - hilang;
}

/** The entry with one field changed; a changed amount recomputes the closing stock. */
export function withField(e: Entry, key: string, value: unknown): Entry {
  const next = { ...e, [key]: value };
  if ((AMOUNT_KEYS as readonly string[]).includes(key)) next.jml_stok_akhir = closingStock(next);
  return next;
}

export const hasId = (e: Entry) => e.id !== undefined && e.id !== null && String(e.id) !== '';

/** GET /api/obox/entry-buku: a bare list, or an object with `rows` and perhaps `columns`. */
export function entriesOf(reply: unknown): { rows: Entry[]; columns: string[] } {
  const plain = [...LIST_COLUMNS];
  if (Array.isArray(reply)) return { rows: reply as Entry[], columns: plain };
  if (!reply || typeof reply !== 'object') return { rows: [], columns: plain };
  const o = reply as { rows?: unknown; columns?: unknown };
  const rows = Array.isArray(o.rows) ? (o.rows as Entry[]) : [];
  if (!Array.isArray(o.columns)) return { rows, columns: plain };
  const names = (o.columns as unknown[]).map((c) => (typeof c === 'string' ? c : String((c as { key?: unknown; name?: unknown })?.key ?? (c as { name?: unknown })?.name ?? '')));
  return { rows, columns: names.filter((n) => n !== '' && n !== 'id') };
}

/** The export's columns: the key upper-cased, "_" as a blank. */
export const exportColumns = () => LIST_COLUMNS.map((key) => ({ key, label: key.replace(/_/g, ' ').toUpperCase() }));

const pad = (n: number) => String(n).padStart(2, '0');
// Workbook dates carry no zone: their UTC fields are the calendar day written in the cell.
const day = (d: Date) => `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;

/** A workbook cell as an entry's value; `tanggal` also takes a date-time text. */
export function cellValue(v: unknown, tanggal = false): unknown {
  if (v === null || v === undefined || v === '') return '';
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? '' : day(v);
  if (typeof v === 'object') {
    const o = v as { result?: unknown; richText?: Array<{ text?: string }>; text?: unknown };
    if ('result' in o) return cellValue(o.result, tanggal);
    if (Array.isArray(o.richText)) return o.richText.map((p) => p.text ?? '').join('');
    if ('text' in o) return cellValue(o.text, tanggal);
    return v;
  }
  if (tanggal && typeof v === 'string' && v.includes('T')) {
    const d = new Date(v);
    if (!Number.isNaN(d.getTime())) return v.slice(0, 10).match(/^\d{4}-\d{2}-\d{2}$/) ? v.slice(0, 10) : day(d);
  }
  return v;
}

const blank = (v: unknown) => v === null || v === undefined || (typeof v === 'string' && v.trim() === '');

/**
 * The entries of a sheet's rows (cells 1 to 9 in the list's column order), the header row
 * already left out; a row whose first two cells are empty is skipped, and the closing stock is
 * always computed from the five amounts, whatever the sheet says.
 */
export function importEntries(rows: ReadonlyArray<readonly unknown[]>): Entry[] {
  const out: Entry[] = [];
  for (const cells of rows) {
    if (blank(cellValue(cells[0])) && blank(cellValue(cells[1]))) continue;
    const e: Entry = {};
    LIST_COLUMNS.forEach((key, i) => (e[key] = cellValue(cells[i], key === 'tanggal')));
    e.jml_stok_akhir = closingStock(e);
    out.push(e);
  }
  return out;
}

export function importSummary(saved: number, failed: number): { icon: 'success' | 'warning' | 'error'; title: string; text: string } {
  if (saved === 0) return { icon: 'error', title: 'Import Excel Gagal', text: 'Semua data gagal simpan ke database.' };
  if (failed === 0) return { icon: 'success', title: 'Import Excel', text: `Semua data (${saved}) berhasil diimpor dan disimpan ke database.` };
  return { icon: 'warning', title: 'Import Excel', text: `${saved} data berhasil, ${failed} gagal simpan ke database.` };
}
