// The narrative forms as lists of points per item: building them from the stored rows, cutting a
// long text into points that fit the portal's 2,000-character detail line, merging the server's
// suggested texts, and choosing what a save sends. Pure functions.
import { isRebCode, type NarrativeSandiMeta } from './rbbRefs';

export interface NarrativeEntry {
  localKey: string;
  id?: string | number;
  flag_detail: string;
  sandi: string;
  uraian: string;
  dirty: boolean;
}

export interface NarrativeSuggestion {
  sandi: string;
  uraian: string[];
}

/** The portal's limit per line, and the smaller size a split aims at to leave room for edits. */
export const NARRATIVE_LINE_LIMIT = 2000;
export const NARRATIVE_POINT_SIZE = 1900;
const SPLIT_OFFER_LENGTH = 800;
export const DEFAULT_FLAG = 'D01';

let keySeq = 0;
const freshKey = (sandi: string) => `new-${sandi}-${++keySeq}`;

const textOf = (v: unknown) => (v == null ? '' : String(v));

export function buildNarrativeEntries(rows: readonly Record<string, unknown>[], items: readonly NarrativeSandiMeta[]): NarrativeEntry[] {
  const groups = new Map<string, Record<string, unknown>[]>();
  for (const r of rows) {
    const sandi = textOf(r.sandi).trim();
    if (sandi === '') continue;
    groups.set(sandi, [...(groups.get(sandi) ?? []), r]);
  }
  const entry = (sandi: string, r: Record<string, unknown>, i: number): NarrativeEntry => {
    const id = r.id;
    const has = id != null && textOf(id) !== '';
    return {
      localKey: has ? `id-${textOf(id)}` : `row-${sandi}-${i}`,
      ...(has ? { id: id as string | number } : {}),
      flag_detail: textOf(r.flag_detail) || DEFAULT_FLAG,
      sandi,
      uraian: textOf(r.uraian),
      dirty: false,
    };
  };
  const out: NarrativeEntry[] = [];
  const listed = new Set(items.map((it) => it.sandi));
  for (const it of items) {
    const rs = groups.get(it.sandi) ?? [];
    if (rs.length === 0) out.push({ localKey: `draft-${it.sandi}-0`, flag_detail: DEFAULT_FLAG, sandi: it.sandi, uraian: '', dirty: false });
    else rs.forEach((r, i) => out.push(entry(it.sandi, r, i)));
  }
  for (const [sandi, rs] of groups) if (!listed.has(sandi)) rs.forEach((r, i) => out.push(entry(sandi, r, i)));
  return out;
}

// A numbered or lettered item ("1.", "a)"), or a dash or bullet, at the start of a line.
const MARKER = /^[ \t]*(?:(?:\d+|[A-Za-z])[.)]|[-•])\s/m;
const MARKER_ALL = /^[ \t]*(?:(?:\d+|[A-Za-z])[.)]|[-•])\s/gm;

export const hasListMarker = (text: string) => MARKER.test(text);

function packSentences(chunk: string, max: number): string[] {
  const points: string[] = [];
  let current = '';
  const flush = () => {
    if (current !== '') points.push(current);
    current = '';
  };
  for (const sentence of chunk.split(/(?<=[.?!])\s+/)) {
    const s = sentence.trim();
    if (s === '') continue;
    if (s.length > max) {
      flush();
      for (let i = 0; i < s.length; i += max) {
        const piece = s.slice(i, i + max).trim();
        if (piece !== '') points.push(piece);
      }
      continue;
    }
    if (current === '') current = s;
    else if (current.length + 1 + s.length <= max) current = `${current} ${s}`;
    else {
      flush();
      current = s;
    }
  }
  flush();
  return points;
}

/** Points of at most `max` characters: before list markers, else at blank lines, then at sentence ends. */
export function smartSplitTextToPoints(raw: string, max = NARRATIVE_POINT_SIZE): string[] {
  const text = (raw ?? '').trim();
  if (text === '') return [''];
  if (text.length <= max && !hasListMarker(text)) return [text];
  const starts = [...text.matchAll(MARKER_ALL)].map((m) => m.index ?? 0);
  const cuts = [0, ...starts.filter((i) => i > 0), text.length];
  const byMarker = cuts.slice(0, -1).map((at, i) => text.slice(at, cuts[i + 1]).trim()).filter((c) => c !== '');
  const chunks = byMarker.length > 1 ? byMarker : text.split(/\n[ \t]*\n/).map((c) => c.trim()).filter((c) => c !== '');
  const points = chunks.flatMap((c) => (c.length <= max ? [c] : packSentences(c, max)));
  return points.length > 0 ? points : [text.slice(0, max)];
}

/** The split button's offer: a long text, or one laid out as a list. */
export const canOfferSplit = (text: string) => text.length > SPLIT_OFFER_LENGTH || hasListMarker(text);

/** The entry replaced by its first point and followed by the rest; null when nothing would change. */
export function splitEntry(entries: readonly NarrativeEntry[], localKey: string): NarrativeEntry[] | null {
  const at = entries.findIndex((e) => e.localKey === localKey);
  if (at < 0) return null;
  const e = entries[at];
  const points = smartSplitTextToPoints(e.uraian);
  if (points.length === 1 && points[0] === e.uraian) return null;
  const extra = points.slice(1).map((uraian) => ({ localKey: freshKey(e.sandi), flag_detail: e.flag_detail, sandi: e.sandi, uraian, dirty: true }));
  return [...entries.slice(0, at), { ...e, uraian: points[0], dirty: true }, ...extra, ...entries.slice(at + 1)];
}

export function addPoint(entries: readonly NarrativeEntry[], sandi: string): NarrativeEntry[] {
  const fresh: NarrativeEntry = { localKey: freshKey(sandi), flag_detail: DEFAULT_FLAG, sandi, uraian: '', dirty: true };
  return insertAfterSandi(entries, sandi, [fresh]);
}

function insertAfterSandi(entries: readonly NarrativeEntry[], sandi: string, added: NarrativeEntry[]): NarrativeEntry[] {
  let last = -1;
  entries.forEach((e, i) => {
    if (e.sandi === sandi) last = i;
  });
  if (last < 0) return [...entries, ...added];
  return [...entries.slice(0, last + 1), ...added, ...entries.slice(last + 1)];
}

/**
 * Suggested texts merged in: the n-th point replaces the n-th entry of its sandi, further points
 * are added after that sandi's entries, entries beyond the points are kept. `onlySandi` limits it
 * to one item.
 */
export function mergeNarrativeSuggestions(entries: readonly NarrativeEntry[], suggestions: readonly NarrativeSuggestion[], onlySandi?: string): NarrativeEntry[] {
  let out = [...entries];
  for (const s of suggestions) {
    const sandi = textOf(s.sandi).trim();
    if (onlySandi !== undefined && sandi !== onlySandi) continue;
    const points = (s.uraian ?? []).flatMap((t) => smartSplitTextToPoints(textOf(t))).filter((p) => p !== '');
    const slots = out.map((e, i) => (e.sandi === sandi ? i : -1)).filter((i) => i >= 0);
    points.forEach((p, n) => {
      if (n < slots.length) out[slots[n]] = { ...out[slots[n]], uraian: p, dirty: true };
    });
    const extra = points.slice(slots.length).map((uraian) => ({ localKey: freshKey(sandi), flag_detail: DEFAULT_FLAG, sandi, uraian, dirty: true }));
    if (extra.length > 0) out = insertAfterSandi(out, sandi, extra);
  }
  return out;
}

/** Changed entries, and new ones with text; an untouched empty point is not sent. */
export const entriesToSave = (entries: readonly NarrativeEntry[]) => entries.filter((e) => e.dirty || (e.id === undefined && e.uraian.trim() !== ''));

export const hasUnsavedNarrative = (entries: readonly NarrativeEntry[]) => entries.some((e) => e.dirty);

export function narrativeSaveRow(e: NarrativeEntry): Record<string, unknown> {
  return { ...(e.id !== undefined ? { id: e.id } : {}), flag_detail: e.flag_detail || DEFAULT_FLAG, sandi: e.sandi, uraian: e.uraian };
}

/** The realisation report's 0200 has texts of its own on the server. */
export const narrativeFormCode = (kodeLaporan: string, formCode: string) => (isRebCode(kodeLaporan) && formCode === '0200' ? 'reb_0200' : formCode);

/** The marks one point shows. */
export function narrativeEntryView(e: NarrativeEntry, item: NarrativeSandiMeta | undefined, entriesOfItem: number) {
  return {
    numbered: Boolean(item?.multi) || entriesOfItem > 1,
    unsaved: e.dirty,
    hasPipe: e.uraian.includes('|'),
    tooLong: e.uraian.length > NARRATIVE_LINE_LIMIT,
    counter: `${e.uraian.length}/${NARRATIVE_LINE_LIMIT}`,
    canSplit: canOfferSplit(e.uraian),
    canDelete: entriesOfItem > 1,
  };
}

/** Narrative items grouped under their headings, in list order. */
export function narrativeSections(items: readonly NarrativeSandiMeta[]): { section: string; items: NarrativeSandiMeta[] }[] {
  const out = new Map<string, NarrativeSandiMeta[]>();
  for (const it of items) {
    const name = it.section || 'Daftar Komponen';
    out.set(name, [...(out.get(name) ?? []), it]);
  }
  return [...out].map(([section, list]) => ({ section, items: list }));
}
