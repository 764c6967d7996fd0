// Narrative points: built from stored rows, split to the portal's line size, merged with the
// server's suggestions and chosen for saving.
import {
  addPoint,
  buildNarrativeEntries,
  entriesToSave,
  hasUnsavedNarrative,
  mergeNarrativeSuggestions,
  narrativeEntryView,
  narrativeFormCode,
  narrativeSaveRow,
  narrativeSections,
  smartSplitTextToPoints,
  splitEntry,
  type NarrativeEntry,
} from '@/features/rbb/rbbNarrative';
import { NARRATIVE_0100, NARRATIVE_0200, getNarrativeSandiList } from '@/features/rbb/rbbRefs';

// Sentences of about 100 characters each, so points pack whole sentences.
const sentence = (i: number) => `Kalimat nomor ${String(i).padStart(3, '0')} menjelaskan rencana strategis bank untuk periode berikutnya dengan rinci.`;
const longText = (n: number) => Array.from({ length: n }, (_, i) => sentence(i)).join(' ');

describe('narrative split', () => {
  it('packs a 2,500-character text without markers into sentence-whole points of at most 1,900', () => {
    const text = longText(30).slice(0, 2500);
    expect(text.length).toBe(2500);
    const points = smartSplitTextToPoints(text);
    expect(points.length).toBe(2);
    for (const p of points) expect(p.length).toBeLessThanOrEqual(1900);
    expect(points[0].endsWith('.')).toBe(true);
    expect(points.join(' ')).toBe(text);
  });

  it.each([
    ['', ['']],
    ['  pendek  ', ['pendek']],
    ['1. Satu\n2. Dua', ['1. Satu', '2. Dua']],
    ['Pengantar:\n a) pertama\n b) kedua', ['Pengantar:', 'a) pertama', 'b) kedua']],
    ['- satu\n• dua', ['- satu', '• dua']],
    ['Tanpa penanda 1.5 persen', ['Tanpa penanda 1.5 persen']],
  ])('splits %j into %j', (text, points) => {
    expect(smartSplitTextToPoints(text)).toEqual(points);
  });

  it('cuts at blank lines before sentences, and a single long sentence every 1,900 characters', () => {
    const para = `${longText(15)}\n\n${longText(8)}`;
    const points = smartSplitTextToPoints(para);
    expect(points).toEqual([longText(15), longText(8)]);
    const word = 'x'.repeat(4000);
    expect(smartSplitTextToPoints(word).map((p) => p.length)).toEqual([1900, 1900, 200]);
  });
});

describe('narrative entries', () => {
  it('gives each listed item its rows or one empty draft, keeps unlisted rows at the end, drops rows without sandi', () => {
    const rows = [
      { id: 5, sandi: '0112', uraian: 'Misi dua', flag_detail: '' },
      { id: 4, sandi: '0112 ', uraian: 'Misi satu', flag_detail: 'D01' },
      { sandi: '0111', uraian: 'Visi' },
      { id: 9, sandi: '9999', uraian: 'asing' },
      { id: 10, sandi: '', uraian: 'tanpa sandi' },
    ];
    const entries = buildNarrativeEntries(rows, NARRATIVE_0100);
    expect(entries.slice(0, 4).map((e) => [e.localKey, e.sandi, e.uraian, e.flag_detail])).toEqual([
      ['row-0111-0', '0111', 'Visi', 'D01'],
      ['id-5', '0112', 'Misi dua', 'D01'],
      ['id-4', '0112', 'Misi satu', 'D01'],
      ['draft-0121-0', '0121', '', 'D01'],
    ]);
    expect(entries).toHaveLength(3 + 8 + 1);
    expect(entries[entries.length - 1]).toMatchObject({ localKey: 'id-9', sandi: '9999' });
    expect(entries.some((e) => e.uraian === 'tanpa sandi')).toBe(false);
    expect(hasUnsavedNarrative(entries)).toBe(false);
  });

  it('saves changed entries and new ones with text, an added empty point too, an untouched draft not', () => {
    const entries = buildNarrativeEntries([{ id: 1, sandi: '0210', uraian: 'ada' }], NARRATIVE_0200);
    const added = addPoint(entries, '0210');
    expect(added[1]).toMatchObject({ sandi: '0210', uraian: '', dirty: true, flag_detail: 'D01' });
    const typed = added.map((e) => (e.sandi === '0220' ? { ...e, uraian: 'baru' } : e));
    expect(entriesToSave(typed).map(narrativeSaveRow)).toEqual([
      { flag_detail: 'D01', sandi: '0210', uraian: '' },
      { flag_detail: 'D01', sandi: '0220', uraian: 'baru' },
    ]);
    expect(entriesToSave(entries)).toEqual([]);
  });

  it('replaces a long entry by its first point and inserts the rest after it', () => {
    const entries: NarrativeEntry[] = [
      { localKey: 'id-1', id: 1, flag_detail: 'D01', sandi: '0121', uraian: longText(30).slice(0, 2500), dirty: false },
      { localKey: 'id-2', id: 2, flag_detail: 'D01', sandi: '0122', uraian: 'lain', dirty: false },
    ];
    const out = splitEntry(entries, 'id-1')!;
    expect(out.map((e) => [e.sandi, e.id, e.dirty])).toEqual([
      ['0121', 1, true],
      ['0121', undefined, true],
      ['0122', 2, false],
    ]);
    expect(splitEntry(out, 'id-2')).toBeNull();
  });

  it('fills the existing entry with the first suggested point and appends the others; extra entries stay', () => {
    const entries: NarrativeEntry[] = [
      { localKey: 'id-1', id: 1, flag_detail: 'D01', sandi: '0141', uraian: 'lama', dirty: false },
      { localKey: 'id-2', id: 2, flag_detail: 'D01', sandi: '0142', uraian: 'a', dirty: false },
      { localKey: 'id-3', id: 3, flag_detail: 'D01', sandi: '0142', uraian: 'b', dirty: false },
    ];
    const out = mergeNarrativeSuggestions(entries, [
      { sandi: '0141', uraian: ['satu', 'dua', 'tiga'] },
      { sandi: '0142', uraian: ['baru'] },
    ]);
    expect(out.map((e) => [e.sandi, e.uraian, e.dirty])).toEqual([
      ['0141', 'satu', true],
      ['0141', 'dua', true],
      ['0141', 'tiga', true],
      ['0142', 'baru', true],
      ['0142', 'b', false],
    ]);
    const one = mergeNarrativeSuggestions(entries, [{ sandi: '0141', uraian: ['x'] }, { sandi: '0142', uraian: ['y'] }], '0142');
    expect(one.map((e) => e.uraian)).toEqual(['lama', 'y', 'b']);
  });

  it('marks a point by its item and text', () => {
    const visi = NARRATIVE_0100[0];
    const e: NarrativeEntry = { localKey: 'k', flag_detail: 'D01', sandi: '0111', uraian: `a|${'x'.repeat(2000)}`, dirty: true };
    expect(narrativeEntryView(e, visi, 1)).toEqual({ numbered: false, unsaved: true, hasPipe: true, tooLong: true, counter: '2002/2000', canSplit: true, canDelete: false });
    expect(narrativeEntryView({ ...e, uraian: 'pendek' }, NARRATIVE_0100[1], 2)).toMatchObject({ numbered: true, canSplit: false, canDelete: true, tooLong: false });
  });

  it('groups items under their sections and asks the realisation 0200 texts under their own code', () => {
    expect(narrativeSections(NARRATIVE_0100).map((s) => [s.section, s.items.length])).toEqual([
      ['Visi & Misi', 2],
      ['Rencana & Langkah Strategis', 2],
      ['Sasaran Bisnis & Kinerja Utama', 4],
      ['Target Jangka Pendek & Menengah', 2],
    ]);
    expect(narrativeSections(getNarrativeSandiList('REBPRK27', '0200'))).toHaveLength(5);
    expect([narrativeFormCode('REBPRK27', '0200'), narrativeFormCode('RBBPRK27', '0200'), narrativeFormCode('REBPRK27', '0100')]).toEqual(['reb_0200', '0200', '0100']);
  });
});
