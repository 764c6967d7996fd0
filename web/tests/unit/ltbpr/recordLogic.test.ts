import { describe, expect, it } from 'vitest';
import { FIXED_ROWS_CONFIGS } from '@/features/ltbpr/forms/fixedRowsConfigs';
import { PDF_CHAPTERS } from '@/features/ltbpr/forms/pdfChapters';
import { RECORD_SCREENS } from '@/features/ltbpr/forms/recordScreens';
import {
  a0301Record,
  applySuggestions,
  formOfTab,
  idAfterSave,
  lastPath,
  matchFixedRows,
  nplDraftText,
  nplOutcome,
  savedBody,
  savedText,
  setFixedValue,
  setLastNote,
  totalText,
  truncatedNote,
  typedProblem,
  typedValue,
  type FormRow,
} from '@/features/ltbpr/forms/recordLogic';
import { pdfFrameUrl } from '@/lib/pdfFrame';

const REPORT = { periode: '202512', prefixTable: '202512_0', jenisPelaporan: '1' };
const E0500 = FIXED_ROWS_CONFIGS.ltbpr_e0500;
const E0800 = FIXED_ROWS_CONFIGS.ltbpr_e0800;
const E0900 = FIXED_ROWS_CONFIGS.ltbpr_e0900;
const byCode = (rows: FormRow[], code: string) => rows.find((r) => r.kode_komponen === code)!;

describe('the forms behind the record tabs', () => {
  it('registers the fourteen record tabs: A0301, A0304, four fixed-row forms and eight PDF chapters', () => {
    expect(Object.keys(RECORD_SCREENS).sort()).toEqual(
      ['a0301', 'a0304', 'e0500', 'e0600', 'e0800', 'e0900', 'a0305', 'a0400', 'a0503', 'a0504', 'c0100', 'd0000', 'f0000', 'a0501'].map((c) => `ltbpr_${c}`).sort(),
    );
    expect(Object.keys(FIXED_ROWS_CONFIGS).map((k) => FIXED_ROWS_CONFIGS[k].rows.length)).toEqual([13, 5, 5, 3]);
    expect(Object.values(PDF_CHAPTERS).filter((d) => d.lapbul).map((d) => d.form)).toEqual(['form0019']);
    expect(formOfTab('ltbpr_E0500')).toBe('forme0500');
  });
});

describe('saved rows', () => {
  it.each([
    ['the report kind', '1', '', '1'],
    ['the kind as it is', '', '', ''],
    ['"0" where A0301 lacks a kind', '', '0', '0'],
  ])('carry %s', (_, kind, fallback, jenis) => {
    const body = savedBody({ ...REPORT, jenisPelaporan: kind }, { id: 4, periode: '20250101', uraian: 'x' }, fallback);
    expect(body).toEqual({ prefixTable: '202512_0', id: 4, periode: '20251231', uraian: 'x', jenis });
  });

  it.each([
    [{ mode: 'insert', insertedId: 9 }, '', 9],
    [{ mode: 'update', affectedRows: 1 }, 9, 9],
    [{ mode: 'insert' }, 0, 0],
  ])('keep the id the server gave: %j', (reply, id, kept) => {
    expect(idAfterSave(id, reply)).toBe(kept);
  });

  it.each([
    [{ truncated: ['uraian', 'kode_komponen'] }, 'Sebagian teks dipotong sesuai panjang kolom: uraian, kode_komponen'],
    [{ truncated: [] }, null],
    [{}, null],
  ])('warn of texts cut to their columns: %j', (reply, text) => {
    expect(truncatedNote(reply)).toBe(text);
  });

  it.each([
    [{ truncated: ['uraian'] }, 'Data berhasil disimpan!\nSebagian teks dipotong sesuai panjang kolom: uraian'],
    [{ truncated: [] }, 'Data berhasil disimpan!'],
  ])('say the save and any cut: %j', (reply, text) => {
    expect(savedText('Data berhasil disimpan!', reply)).toBe(text);
  });

  it('A0301 fills only the gaps of the row read, and starts empty without an id', () => {
    expect(a0301Record([])).toEqual({ id: '', flag_detail: 'D', kode_komponen: '03001' });
    expect(a0301Record([], ['no_akta_pendirian'])).toEqual({ id: '', no_akta_pendirian: '', flag_detail: 'D', kode_komponen: '03001' });
    expect(a0301Record([{ id: 3, flag_detail: 'D01', kode_komponen: null, no_akta_pendirian: 'A-1' }])).toEqual({ id: 3, flag_detail: 'D01', kode_komponen: '03001', no_akta_pendirian: 'A-1' });
  });
});

describe('fixed rows', () => {
  it('match stored rows by component code, only "D01" rows where the form says so, and add new ones with id 0', () => {
    const stored = [
      { id: 7, flag_detail: 'D01', kode_komponen: '911', deskripsi: 'Sendiri', jml_direksi: 2, keterangan: null },
      { id: 8, flag_detail: 'H01', kode_komponen: '912', jml_direksi: 5 },
    ];
    const rows = matchFixedRows(E0800, stored);
    expect(rows.map((r) => r.kode_komponen)).toEqual(['910', '911', '912', '913', '920']);
    expect(byCode(rows, '911')).toMatchObject({ id: 7, deskripsi: 'Sendiri', jml_direksi: 2 });
    expect(byCode(rows, '912')).toMatchObject({ id: 0, flag_detail: 'D01', deskripsi: 'Dalam Proses', jml_direksi: null });
    // E0500 reads any flag, and new rows start at 0.
    const e0500 = matchFixedRows(E0500, [{ id: 2, flag_detail: 'X', kode_komponen: '611', jml_direksi: 1 }]);
    expect(byCode(e0500, '611')).toMatchObject({ id: 2, jml_direksi: 1 });
    expect(byCode(e0500, '612')).toMatchObject({ id: 0, jml_direksi: 0, nom_komisaris: 0, deskripsi: 'Tunjangan' });
  });

  it.each([
    ['611 + 612 → 616 and 630', [['611', 'jml_direksi', 2], ['612', 'jml_direksi', 3]], { 616: 5, 625: 0, 630: 5 }],
    ['621 → 625 and 630', [['611', 'jml_direksi', 2], ['612', 'jml_direksi', 3], ['621', 'jml_direksi', 1]], { 616: 5, 625: 1, 630: 6 }],
    ['an emptied value counts 0', [['615', 'jml_direksi', 4], ['615', 'jml_direksi', null], ['624', 'jml_direksi', 7]], { 616: 0, 625: 7, 630: 7 }],
  ])('E0500 totals: %s', (_, edits, want) => {
    let rows = matchFixedRows(E0500, []);
    for (const [code, key, v] of edits as [string, string, number | null][]) rows = setFixedValue(E0500, rows, rows.findIndex((r) => r.kode_komponen === code), key, v);
    for (const [code, v] of Object.entries(want)) expect(byCode(rows, code).jml_direksi).toBe(v);
    // The commissioners' column adds up on its own.
    expect(byCode(rows, '630').jml_komisaris).toBe(0);
  });

  it('E0900 row 1003 sums 1001 and 1002 per column; stored text values count as numbers', () => {
    let rows = matchFixedRows(E0900, [{ id: 1, flag_detail: 'D01', kode_komponen: '1001', jml_perdata: '4', jml_pidana: 'x' }]);
    rows = setFixedValue(E0900, rows, 1, 'jml_perdata', 1);
    expect(byCode(rows, '1003')).toMatchObject({ jml_perdata: 5, jml_pidana: 0 });
  });

  it.each([
    [E0500, '12', 12],
    [E0500, '-3', -3],
    [E0800, '-3', undefined],
    [E0900, '-1', undefined],
    [E0800, '', null],
    [E0800, 'abc', undefined],
    [FIXED_ROWS_CONFIGS.ltbpr_e0600, '1,25', 1.25],
    [FIXED_ROWS_CONFIGS.ltbpr_e0600, '85,5', 85.5],
    [E0500, '1.250.000', 1250000],
    [E0500, 'satu juta', undefined],
  ])('typed values: %#', (cfg, text, want) => {
    expect(typedValue(cfg, text)).toBe(want);
  });

  it.each([
    [E0500, 'satu juta', 'harus berupa angka'],
    [E0800, '-3', 'tidak boleh negatif'],
    [E0800, '3', null],
    [E0800, '', null],
  ])('a refused value says why: %#', (cfg, text, want) => {
    expect(typedProblem(cfg, text)).toBe(want);
  });

  it.each([
    [0, ''],
    [null, ''],
    [5, '5'],
    [1234567, '1.234.567'],
  ])('totals show Indonesian grouping, nothing for zero: %j', (v, text) => {
    expect(totalText(v)).toBe(text);
  });

  it('the text area edits the last row only', () => {
    const rows = setLastNote(matchFixedRows(E0900, []), 'catatan');
    expect(rows.map((r) => r.keterangan)).toEqual([null, null, 'catatan']);
  });
});

describe('NPL narrative', () => {
  const S = [
    { kode_komponen: '010000000000', nama_komponen: 'Faktor', uraian: 'U1' },
    { kode_komponen: '020000000000', nama_komponen: 'Upaya', uraian: 'U2' },
    { kode_komponen: '030000000000', nama_komponen: 'Target', uraian: 'U3', keterangan: 'K3' },
  ];

  it('an empty form gets one row per suggestion', () => {
    expect(applySuggestions([], S, '0')).toEqual([
      { kode_komponen: '010000000000', nama_komponen: 'Faktor', uraian: 'U1', keterangan: '', flag_detail: 'D01', jenis: '0' },
      { kode_komponen: '020000000000', nama_komponen: 'Upaya', uraian: 'U2', keterangan: '', flag_detail: 'D01', jenis: '0' },
      { kode_komponen: '030000000000', nama_komponen: 'Target', uraian: 'U3', keterangan: 'K3', flag_detail: 'D01', jenis: '0' },
    ]);
  });

  it('rows take the suggestion at their position, else the one of their code, else stay', () => {
    const rows = [
      { id: 1, kode_komponen: 'a', uraian: 'old', keterangan: 'keep' },
      { id: 2, kode_komponen: 'b', uraian: 'old', keterangan: 'keep' },
      { id: 3, kode_komponen: 'c', uraian: 'old', keterangan: 'old' },
      { id: 4, kode_komponen: '030000000000', uraian: 'old', keterangan: 'old' },
      { id: 5, kode_komponen: 'z', uraian: 'stay' },
    ];
    expect(applySuggestions(rows, S, '0')).toEqual([
      { id: 1, kode_komponen: 'a', uraian: 'U1', keterangan: 'keep' },
      { id: 2, kode_komponen: 'b', uraian: 'U2', keterangan: 'keep' },
      { id: 3, kode_komponen: 'c', uraian: 'U3', keterangan: 'K3' },
      { id: 4, kode_komponen: '030000000000', uraian: 'U3', keterangan: 'K3' },
      { id: 5, kode_komponen: 'z', uraian: 'stay' },
    ]);
  });

  it.each([
    [{ success: true, suggestions: S, bprName: 'PT BPR Maju' }, { ok: true, suggestions: S, bprName: 'PT BPR Maju' }],
    [{ success: true, suggestions: [] }, { ok: true, suggestions: [], bprName: 'BPR' }],
    [{ success: false, error: 'prefixTable wajib diisi' }, { ok: false, text: 'prefixTable wajib diisi' }],
    [{ success: true }, { ok: false, text: 'Gagal menghasilkan saran narasi NPL' }],
  ])('generator replies: %j', (reply, outcome) => {
    expect(nplOutcome(reply)).toEqual(outcome);
  });

  it('says the draft is not saved', () => {
    expect(nplDraftText('BPR')).toBe('Berhasil membuat draf narasi standar SEOJK untuk BPR. Silakan periksa dan sesuaikan sebelum menyimpan.');
  });
});

describe('PDF chapters', () => {
  it.each([
    [[], ''],
    [[{ path: '/uploads/pdf/a.pdf' }, { path: '/uploads/pdf/b.pdf' }], '/uploads/pdf/b.pdf'],
    [[{ path: null }], ''],
  ])('preview the last row read: %j', (rows, path) => {
    expect(lastPath(rows)).toBe(path);
  });

  it.each([
    ['/uploads/pdf/1-ab-c.pdf', 'http://h/api/uploads/pdf/1-ab-c.pdf'],
    ['', ''],
    ['https://elsewhere/x.pdf', null],
    ['/uploads/pdf/../secret.pdf', null],
    ['/uploads/other/x.pdf', null],
  ])('frame only files of the upload folder: %s', (path, src) => {
    expect(pdfFrameUrl(path, 'http://h/api/')).toBe(src);
  });
});
