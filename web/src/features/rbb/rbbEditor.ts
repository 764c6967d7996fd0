// The editor's own rules beside the grid's: which toolbar items a report shows, the sidebar's
// search, what the row dialog sends, the attachment checks, the wizard's presets and the LAPBUL
// upload's wording. Pure functions.
import { INTEGER_COLS, isProjection50MRestricted, isSkkJaringan, normalizeNumberInput, NUMERIC_COLS, formatGrouped, type GridRow, type RbbFormMeta } from './rbbForms';
import { isRebCode } from './rbbRefs';

export type ToolbarItem = 'tarik-lapbul' | 'upload-txt' | 'proyeksi' | 'hitung-ulang' | 'tks' | 'import-excel' | 'export' | 'vozav' | 'fullscreen';

/** The toolbar in its order; a realisation report keeps only the file actions and the full-screen switch. */
export function toolbarItems(kodeLaporan: string, formCode: string): ToolbarItem[] {
  const tail: ToolbarItem[] = ['import-excel', 'export', 'vozav', 'fullscreen'];
  if (isRebCode(kodeLaporan)) return tail;
  return ['tarik-lapbul', 'upload-txt', 'proyeksi', 'hitung-ulang', ...(formCode === '0400' ? (['tks'] as ToolbarItem[]) : []), ...tail];
}

/** The forms whose code holds the query, or whose name does, both lower-cased. */
export function filterForms(forms: readonly RbbFormMeta[], query: string): RbbFormMeta[] {
  const q = query.trim().toLowerCase();
  if (q === '') return [...forms];
  return forms.filter((f) => f.code.toLowerCase().includes(q) || f.name.toLowerCase().includes(q));
}

/** Categories in order of first appearance, each with its forms. */
export function groupForms(forms: readonly RbbFormMeta[]): { category: string; forms: RbbFormMeta[] }[] {
  const out = new Map<string, RbbFormMeta[]>();
  for (const f of forms) out.set(f.category, [...(out.get(f.category) ?? []), f]);
  return [...out].map(([category, list]) => ({ category, forms: list }));
}

/** The row a dialog save sends: numbers normalised ("0" when empty), cut projections null, a parent office only for the special network kinds. */
export function rowDialogBody(form: RbbFormMeta, row: GridRow, modalInti: number): GridRow {
  const out: GridRow = { ...row };
  for (const column of form.columns) {
    if (isProjection50MRestricted(form.code, column, modalInti)) out[column] = null;
    else if (NUMERIC_COLS.has(column) && column in out) out[column] = normalizeNumberInput(out[column] ?? '') || '0';
  }
  if (form.code === '1000' && !isSkkJaringan(out.jaringan_kantor)) out.kantor_induk = '';
  return out;
}

/** The refusal of the row dialog before anything is sent, or null. */
export function rowDialogRefusal(form: RbbFormMeta, row: GridRow): { title: string; text: string } | null {
  if (form.code === '1000' && isSkkJaringan(row.jaringan_kantor) && String(row.kantor_induk ?? '').trim() === '')
    return { title: 'Kantor Induk Wajib Diisi', text: 'Untuk jenis jaringan Sentra Keuangan Khusus (21, 23, 26), wajib memilih Kantor Induk SKK.' };
  return null;
}

/** The preview beside a numeric field of the row dialog. */
export function numberPreview(typed: unknown, percent: boolean, column: string): string {
  const n = Number(normalizeNumberInput(typed ?? ''));
  const v = Number.isFinite(n) ? n : 0;
  if (percent) return `${v.toFixed(2)}%`;
  if (INTEGER_COLS.has(column)) return String(Math.round(v));
  return `Rp ${formatGrouped(v)}`;
}

export const PDF_LIMIT_BYTES = 20 * 1024 * 1024;

/** The refusal of a chosen attachment before it is sent, or null. */
export function pdfFileRefusal(file: { name: string; type: string; size: number }): { title: string; text: string } | null {
  if (file.type !== 'application/pdf' && !file.name.toLowerCase().endsWith('.pdf'))
    return { title: 'File Tidak Valid', text: 'Hanya dokumen file format .pdf yang diizinkan.' };
  if (file.size > PDF_LIMIT_BYTES) return { title: 'File Terlalu Besar', text: 'Ukuran dokumen PDF maksimal 20 MB sesuai ketentuan VOZAV OJK.' };
  return null;
}

/** "✓ <n> berkas dipilih (a, b, c...)". */
export function lapbulSelectionText(names: readonly string[]): string {
  const shown = names.slice(0, 3).join(', ');
  return `✓ ${names.length} berkas dipilih (${shown}${names.length > 3 ? '...' : ''})`;
}

/** The plan year less one: the year whose November and December the pull reads. */
export const previousYear = (periode: string) => Number(periode.slice(0, 4)) - 1;

export const WIZARD_KEYS = ['kreditGrowthPct', 'dpkGrowthPct', 'otherAssetPct', 'pendBungaPct', 'bebanBungaPct', 'bebanOpsPct', 'modalGrowthPct'] as const;
export type WizardKey = (typeof WIZARD_KEYS)[number];

export const WIZARD_FIELDS: Record<WizardKey, { label: string; hint: string }> = {
  kreditGrowthPct: { label: 'Pertumbuhan Kredit (%)', hint: '1104, 0330, 0610, 0620, 0630, ATMR/NPL' },
  dpkGrowthPct: { label: 'Pertumbuhan DPK (%)', hint: 'Tabungan & Deposito (2102)' },
  otherAssetPct: { label: 'Aset / Liab Lainnya (%)', hint: 'Kas, Aset Tetap, Liabilitas lain' },
  pendBungaPct: { label: 'Pendapatan Bunga & Ops (%)', hint: 'Pos pendapatan Form 0320' },
  bebanBungaPct: { label: 'Beban Bunga (%)', hint: 'Beban bunga DPK & pinjaman' },
  bebanOpsPct: { label: 'Beban Operasional (%)', hint: 'Tenaga kerja, kantor, CKPN, dll.' },
  modalGrowthPct: { label: 'Pertumbuhan Modal (%)', hint: 'Modal Disetor & Form 0700' },
};

export const WIZARD_PRESETS: readonly { name: string; description: string; values: readonly number[] }[] = [
  { name: 'Moderat', description: 'Base Case: Pertumbuhan stabil 10% sesuai tren industri', values: [10, 10, 5, 10, 8, 6, 5] },
  { name: 'Optimis', description: 'Ekspansi Agresif: Target kredit 15% & DPK 14%', values: [15, 14, 8, 15, 9, 8, 10] },
  { name: 'Konservatif', description: 'Prudent / Defensif: Fokus likuiditas & efisiensi biaya 5%', values: [5, 6, 3, 5, 4, 5, 3] },
];

export const presetValues = (i: number): Record<WizardKey, string> =>
  Object.fromEntries(WIZARD_KEYS.map((k, n) => [k, String(WIZARD_PRESETS[i].values[n])])) as Record<WizardKey, string>;

/** The shown value: the number at the start of the text (a comma ends it), "+" when not negative. */
export function wizardShown(text: string): string {
  const m = /^\s*[-+]?\d*\.?\d+/.exec(text);
  const v = m ? Number(m[0]) : 0;
  return v >= 0 ? `+${v}%` : `${v}%`;
}
