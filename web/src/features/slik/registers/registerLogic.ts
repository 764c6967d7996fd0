// The written-off and charged-off registers: which loans the search keeps, the header button's
// choice, the footer text and the save body.

export interface RegisterRow {
  no_rekening: string;
  nama_nasabah: string;
  jml_pinjaman: number;
  tgl_realisasi: string;
  is_registered: number;
}

export const REGISTER_PAGE_SIZES = [10, 25, 50, 100] as const;

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** A list reply's rows in a known shape. */
export function registerRows(data: unknown): RegisterRow[] {
  if (!Array.isArray(data)) return [];
  return data.map((r: Record<string, unknown>) => ({
    no_rekening: text(r.no_rekening),
    nama_nasabah: text(r.nama_nasabah),
    jml_pinjaman: Number(r.jml_pinjaman) || 0,
    tgl_realisasi: text(r.tgl_realisasi),
    is_registered: Number(r.is_registered) === 1 ? 1 : 0,
  }));
}

/** The accounts marked registered. */
export function registeredSet(rows: readonly RegisterRow[]): Set<string> {
  return new Set(rows.filter((r) => r.is_registered === 1).map((r) => r.no_rekening));
}

/** The rows whose account or name holds the text, letter case ignored. */
export function searchRegister(rows: readonly RegisterRow[], search: string): RegisterRow[] {
  const q = search.toLowerCase();
  if (q === '') return [...rows];
  return rows.filter((r) => r.no_rekening.toLowerCase().includes(q) || r.nama_nasabah.toLowerCase().includes(q));
}

/**
 * "Pilih Semua Data": the whole selection is cleared when as many accounts are selected as the
 * search shows (and that is not none); otherwise every shown row is added.
 */
export function toggleAll(selected: ReadonlySet<string>, shown: readonly RegisterRow[]): Set<string> {
  if (shown.length > 0 && selected.size === shown.length) return new Set();
  const next = new Set(selected);
  for (const r of shown) next.add(r.no_rekening);
  return next;
}

/** Every loaded row, whatever the search: the selected as registered, the others not. */
export function saveBody(rows: readonly RegisterRow[], selected: ReadonlySet<string>): { registered: string[]; unregistered: string[] } {
  const registered: string[] = [];
  const unregistered: string[] = [];
  for (const r of rows) (selected.has(r.no_rekening) ? registered : unregistered).push(r.no_rekening);
  return { registered, unregistered };
}

/** The footer: "Menampilkan 1-25 dari 80 data (3 rekening dipilih)". */
export function footerText(page: number, size: number, total: number, selected: number): string {
  const first = total === 0 ? 0 : (page - 1) * size + 1;
  const last = Math.min(page * size, total);
  return `Menampilkan ${first}-${last} dari ${total} data (${selected} rekening dipilih)`;
}
