// The rules of the single-record, fixed-row, narrative and PDF-chapter screens that need no
// screen: what a saved row carries, how stored rows meet the fixed component rows, the totals,
// and how the NPL suggestions land on the narrative rows.
import { formatCurrency } from '@/components/formatCurrency';
import { numberText } from '@/components/datatable/rowEditor';
import type { LtbprSelection } from '../ltbprLogic';

export type FormRow = Record<string, unknown>;

type Report = Pick<LtbprSelection, 'periode' | 'prefixTable' | 'jenisPelaporan'>;

const blank = (v: unknown) => v === null || v === undefined || v === '';

/** The form path of a tab: "ltbpr_e0500" → "forme0500". */
export const formOfTab = (tab: string) => `form${tab.replace(/^ltbpr_/i, '').toLowerCase()}`;

/** A row read keeps its own values; the defaults only fill what it lacks. */
export function withDefaults(row: FormRow, defaults: FormRow): FormRow {
  const out: FormRow = { ...row };
  for (const [k, v] of Object.entries(defaults)) if (blank(out[k])) out[k] = v;
  return out;
}

/**
 * What a save posts: the report's prefix, the row's fields, the period's last day of December
 * and the report kind (`kindWhenEmpty` stands in for a kind the report lacks).
 */
export function savedBody(report: Report, row: FormRow, kindWhenEmpty = ''): FormRow {
  return { prefixTable: report.prefixTable, ...row, periode: `${report.periode}31`, jenis: report.jenisPelaporan || kindWhenEmpty };
}

/** A row keeps the identifier the server gave it on insert, so the next save updates it. */
export function idAfterSave(id: unknown, reply: Readonly<Record<string, unknown>>): unknown {
  return reply.mode === 'insert' && !blank(reply.insertedId) ? reply.insertedId : id;
}

/** The warning a save reply earns when the server had to shorten texts to their columns. */
export function truncatedNote(reply: Readonly<Record<string, unknown>>): string | null {
  const cut = Array.isArray(reply.truncated) ? reply.truncated.map(String).filter((c) => c !== '') : [];
  return cut.length > 0 ? `Sebagian teks dipotong sesuai panjang kolom: ${cut.join(', ')}` : null;
}

/** A save's success words, followed by the warning of any text the server cut. */
export function savedText(success: string, reply: Readonly<Record<string, unknown>>): string {
  const cut = truncatedNote(reply);
  return cut ? `${success}\n${cut}` : success;
}

// ── Single record ──

export const A0301_DEFAULTS: FormRow = { flag_detail: 'D', kode_komponen: '03001' };

/**
 * The first row read, or an empty record (no id yet) when the form holds none. An empty record
 * names each of `fields` as "", so a first save of an untouched form still fills the columns
 * that take no NULL.
 */
export function a0301Record(rows: readonly FormRow[], fields: readonly string[] = []): FormRow {
  const row = rows[0] ?? { id: '', ...Object.fromEntries(fields.map((f) => [f, ''])) };
  return withDefaults(row, A0301_DEFAULTS);
}

// ── Fixed rows ──

export interface FixedRowDef {
  code: string;
  deskripsi: string;
  /** A heading row: no values to enter. */
  heading?: boolean;
}

export interface FixedColumn {
  key: string;
  label: string;
  /** The heading above a pair of columns. */
  group?: string;
}

/** A computed row: `target` holds the column-by-column sum of `of`, taken in table order. */
export interface FixedSum {
  target: string;
  of: readonly string[];
}

export interface FixedRowsConfig {
  title: string;
  panel: string;
  rows: readonly FixedRowDef[];
  columns: readonly FixedColumn[];
  /** Only rows whose `flag_detail` is "D01" are matched to the component codes. */
  onlyD01: boolean;
  noNegatives: boolean;
  /** Value of a new row's columns. */
  newValue: 0 | null;
  sums: readonly FixedSum[];
  noteLabel: string;
  notes?: readonly string[];
  success: string;
}

const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : Number(v);
  return blank(v) || !Number.isFinite(n) ? 0 : n;
};

/** Each computed row recomputed from the rows it sums; a value that is no number counts 0. */
export function applyTotals(cfg: FixedRowsConfig, rows: readonly FormRow[]): FormRow[] {
  const out = rows.map((r) => ({ ...r }));
  const byCode = new Map(out.map((r) => [String(r.kode_komponen), r]));
  for (const s of cfg.sums) {
    const target = byCode.get(s.target);
    if (!target) continue;
    for (const c of cfg.columns) target[c.key] = s.of.reduce((sum, code) => sum + num(byCode.get(code)?.[c.key]), 0);
  }
  return out;
}

/** One row per component code: the stored one with that code, else a new one (id 0). */
export function matchFixedRows(cfg: FixedRowsConfig, stored: readonly FormRow[]): FormRow[] {
  const pool = cfg.onlyD01 ? stored.filter((r) => String(r.flag_detail ?? '') === 'D01') : stored;
  const rows = cfg.rows.map((def) => {
    const found = pool.find((r) => String(r.kode_komponen ?? '') === def.code);
    if (found) return withDefaults(found, { flag_detail: 'D01', deskripsi: def.deskripsi });
    const fresh: FormRow = { id: 0, flag_detail: 'D01', kode_komponen: def.code, deskripsi: def.deskripsi };
    for (const c of cfg.columns) fresh[c.key] = cfg.newValue;
    fresh.keterangan = null;
    return fresh;
  });
  return applyTotals(cfg, rows);
}

export const isComputed = (cfg: FixedRowsConfig, code: string) => cfg.sums.some((s) => s.target === code);

/** A total as shown: Indonesian grouping, nothing for zero. */
export const totalText = (v: unknown) => (num(v) === 0 ? '' : formatCurrency(num(v)));

/**
 * A typed value: an emptied field is null; a number as an officer types it ("85,5", "1.250")
 * is that number; text that is no number, or a negative where the form refuses them, is
 * refused (undefined) and the field keeps its last value.
 */
export function typedValue(cfg: FixedRowsConfig, text: string): number | null | undefined {
  const t = text.trim();
  if (t === '') return null;
  const read = numberText(t);
  const n = read === null ? NaN : Number(read);
  if (!Number.isFinite(n) || (cfg.noNegatives && n < 0)) return undefined;
  return n;
}

/** Why a typed value is refused, for the field's mark; null when it is taken. */
export function typedProblem(cfg: FixedRowsConfig, text: string): string | null {
  if (typedValue(cfg, text) !== undefined) return null;
  return numberText(text.trim()) === null ? 'harus berupa angka' : 'tidak boleh negatif';
}

export function setFixedValue(cfg: FixedRowsConfig, rows: readonly FormRow[], index: number, key: string, value: number | null): FormRow[] {
  return applyTotals(cfg, rows.map((r, i) => (i === index ? { ...r, [key]: value } : r)));
}

/** The text area below the table belongs to the last row. */
export const setLastNote = (rows: readonly FormRow[], text: string): FormRow[] => rows.map((r, i) => (i === rows.length - 1 ? { ...r, keterangan: text } : r));

// ── Narrative rows ──

export const NPL_TARGET = 3.5;

export interface NplSuggestion {
  kode_komponen?: string;
  nama_komponen?: string;
  uraian?: string;
  keterangan?: string;
}

export type NplOutcome = { ok: true; suggestions: NplSuggestion[]; bprName: string } | { ok: false; text: string };

export function nplOutcome(reply: Readonly<Record<string, unknown>>): NplOutcome {
  if (reply.success !== true || !Array.isArray(reply.suggestions)) {
    return { ok: false, text: typeof reply.error === 'string' && reply.error !== '' ? reply.error : 'Gagal menghasilkan saran narasi NPL' };
  }
  const name = typeof reply.bprName === 'string' && reply.bprName !== '' ? reply.bprName : 'BPR';
  return { ok: true, suggestions: reply.suggestions as NplSuggestion[], bprName: name };
}

export const nplDraftText = (bprName: string) => `Berhasil membuat draf narasi standar SEOJK untuk ${bprName}. Silakan periksa dan sesuaikan sebelum menyimpan.`;

/**
 * The suggestions laid on the rows shown: with none shown, one new row each; otherwise row i
 * takes suggestion i, else the one of its component code, and rows without one stay.
 */
export function applySuggestions(rows: readonly FormRow[], suggestions: readonly NplSuggestion[], kind: string): FormRow[] {
  if (rows.length === 0) {
    return suggestions.map((s) => ({
      kode_komponen: s.kode_komponen ?? '',
      nama_komponen: s.nama_komponen ?? '',
      uraian: s.uraian ?? '',
      keterangan: s.keterangan ?? '',
      flag_detail: 'D01',
      jenis: kind,
    }));
  }
  return rows.map((r, i) => {
    const s = suggestions[i] ?? suggestions.find((x) => x.kode_komponen === r.kode_komponen);
    if (!s) return r;
    return { ...r, uraian: s.uraian ?? '', ...(typeof s.keterangan === 'string' ? { keterangan: s.keterangan } : {}) };
  });
}

// ── PDF chapters ──

/** The document of the most recent upload: the path of the row read last. */
export function lastPath(rows: readonly FormRow[]): string {
  const p = rows[rows.length - 1]?.path;
  return typeof p === 'string' ? p : '';
}
