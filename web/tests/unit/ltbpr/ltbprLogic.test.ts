import { describe, expect, it } from 'vitest';
import { lapbulRows } from '@/features/ltbpr/ltbprApi';
import { generatePhase, missingWarnings } from '@/features/ltbpr/LTBPRGenerate';
import { ultimateShareholders } from '@/features/ltbpr/lapbulViews';
import {
  correctedSelection,
  correctionBody,
  correctionDefaults,
  correctionRefusal,
  createBody,
  createLoaderText,
  createRefusal,
  createdSelection,
  filterReports,
  kindBadge,
  listedYears,
  missingIdentity,
  selectionOf,
  statusBody,
  yearChoices,
  type LtbprReportRow,
} from '@/features/ltbpr/ltbprLogic';
import { LTBPR_TAB_CATEGORIES, LTBPR_TABS, FIRST_TAB } from '@/features/ltbpr/ltbprTabs';

const row = (o: Partial<LtbprReportRow>): LtbprReportRow => ({ id: '1', periode: '202512', ...o });

const ROWS: LtbprReportRow[] = [
  row({ id: '3', periode: '202512', nama_laporan: 'Pelaporan 2025', dibuat_oleh: 'Budi', status_lapor: '', no_surat: null }),
  row({ id: '2', periode: '202412', nama_laporan: 'Pelaporan 2024', dibuat_oleh: 'Sari', status_lapor: 'Sudah Lapor', no_surat: 'S-12/OJK' }),
  row({ id: '1', periode: '202312', nama_laporan: 'Pelaporan 2023', dibuat_oleh: 'Budi', status_lapor: 'Draft' }),
];

describe('report list filters', () => {
  it.each([
    ['nothing', { search: '', year: 'all', status: 'all' }, ['3', '2', '1']],
    ['year', { search: '', year: '2024', status: 'all' }, ['2']],
    ['empty status counts as Draft', { search: '', year: 'all', status: 'Draft' }, ['3', '1']],
    ['search on creator, case folded', { search: 'BUDI', year: 'all', status: 'all' }, ['3', '1']],
    ['search on letter', { search: 's-12', year: 'all', status: 'all' }, ['2']],
    ['search on period', { search: '2023', year: 'all', status: 'all' }, ['1']],
    ['search on name with year', { search: 'pelaporan', year: '2025', status: 'all' }, ['3']],
  ])('%s', (_, f, ids) => {
    expect(filterReports(ROWS, f).map((r) => r.id)).toEqual(ids);
  });

  it('lists distinct years newest first', () => {
    expect(listedYears([...ROWS, row({ id: '9', periode: '202506' })])).toEqual(['2025', '2024', '2023']);
  });
});

describe('opening a report', () => {
  it.each([
    ['stored prefix', row({ prefix_table: '202512_0', jenis_pelaporan: '1' }), '202512_0', '1'],
    ['empty prefix of a correction still ends in _0', row({ prefix_table: '', jenis_pelaporan: '1' }), '202512_0', '1'],
    ['"null" prefix', row({ prefix_table: 'null', jenis_pelaporan: 'null' }), '202512_0', '0'],
    ['"undefined" prefix', row({ prefix_table: '202512_undefined', jenis_pelaporan: '2' }), '202512_0', '2'],
  ])('%s', (_, r, prefix, kind) => {
    const s = selectionOf(r);
    expect(s.prefixTable).toBe(prefix);
    expect(s.jenisPelaporan).toBe(kind);
  });

  it('fills letter and status gaps', () => {
    expect(selectionOf(row({ id: '7', no_surat: null, status_lapor: '' }))).toEqual({ periode: '202512', jenisPelaporan: '0', prefixTable: '202512_0', noSurat: '', idLaporan: '7', statusLapor: 'Draft' });
  });
});

describe('creation', () => {
  it('refuses kind 2 without a letter', () => {
    expect(createRefusal({ tahun: '2025', jenis: '2', noSurat: '  ', duplikasi: false })).toEqual({ title: 'Nomor Surat Wajib Diisi', text: 'Harap isi nomor surat temuan OJK sebelum membuat laporan.' });
    expect(createRefusal({ tahun: '2025', jenis: '2', noSurat: 'S-1', duplikasi: false })).toBeNull();
    expect(createRefusal({ tahun: '2025', jenis: '0', noSurat: '', duplikasi: false })).toBeNull();
  });

  it.each([
    ['routine', { tahun: '2025', jenis: '0', noSurat: 'ignored', duplikasi: false }, 'Budi', { tahun: 2025, bulan: 12, jenis_pelaporan: '0', nomor_surat: null, dibuat_oleh: 'Budi', duplikasi_data: 'tidak' }],
    ['letter kept for kind 2', { tahun: '2024', jenis: '2', noSurat: ' S-9 ', duplikasi: true }, '', { tahun: 2024, bulan: 12, jenis_pelaporan: '2', nomor_surat: 'S-9', dibuat_oleh: 'System', duplikasi_data: 'ya' }],
  ])('body: %s', (_, c, creator, body) => {
    expect(createBody(c, creator)).toEqual(body);
  });

  it('loader names the month and duplication only when asked', () => {
    expect(createLoaderText({ tahun: '2025', jenis: '0', noSurat: '', duplikasi: true })).toBe('Membuat laporan LTBPR (Desember 2025) & menduplikasi data...');
    expect(createLoaderText({ tahun: '2025', jenis: '0', noSurat: '', duplikasi: false })).toBe('Membuat laporan LTBPR (Desember 2025)...');
  });

  it('opens the new report on December with prefix _0 as Draft', () => {
    expect(createdSelection({ tahun: '2025', jenis: '1', noSurat: 'x', duplikasi: false }, 42)).toEqual({ periode: '202512', jenisPelaporan: '1', noSurat: '', prefixTable: '202512_0', idLaporan: '42', statusLapor: 'Draft' });
  });

  it('offers this year and the five before', () => {
    expect(yearChoices(new Date(2026, 5, 1))).toEqual(['2026', '2025', '2024', '2023', '2022', '2021']);
  });
});

describe('correction', () => {
  const stored = row({ id: '5', prefix_table: '202512_0', status_lapor: 'Sudah Lapor', no_surat: 'S-1' });
  it('defaults to kind 1, refuses kind 2 without a letter, sends the letter only for kind 2', () => {
    expect(correctionDefaults(stored).jenis).toBe('1');
    expect(correctionRefusal({ jenis: '2', noSurat: '' })?.title).toBe('Nomor Surat Wajib Diisi');
    expect(correctionBody(stored, { jenis: '1', noSurat: 'S-1' })).toEqual({ id: 5, jenis_pelaporan: '1', nomor_surat: null });
    expect(correctionBody(stored, { jenis: '2', noSurat: 'S-2' })).toEqual({ id: 5, jenis_pelaporan: '2', nomor_surat: 'S-2' });
  });
  it('opens with the stored prefix and status and the new kind', () => {
    expect(correctedSelection(stored, { jenis: '2', noSurat: 'S-2' })).toEqual({ periode: '202512', jenisPelaporan: '2', noSurat: 'S-2', prefixTable: '202512_0', idLaporan: '5', statusLapor: 'Sudah Lapor' });
  });
});

describe('workspace', () => {
  it('badges each kind', () => {
    expect(['0', '1', '2', ''].map(kindBadge)).toEqual(['Pelaporan Rutin', 'Koreksi atas Inisiatif BPR', 'Koreksi atas Permintaan OJK', 'Pelaporan Rutin']);
  });
  it('status body carries id, prefix and period; only a report without any is unknown', () => {
    const s = selectionOf(row({ id: '8', prefix_table: '202512_0' }));
    expect(statusBody(s, 'Sudah Lapor')).toEqual({ id: 8, status_lapor: 'Sudah Lapor', status: 'Sudah Lapor', prefix_table: '202512_0', periode: '202512' });
    expect(missingIdentity(s)).toBe(false);
    expect(missingIdentity({ ...s, idLaporan: '', prefixTable: '', periode: '' })).toBe(true);
    expect(missingIdentity({ ...s, idLaporan: '' })).toBe(false);
  });
  it('has 43 tabs in 12 categories, A0101 first, labels upper-cased without the table stem', () => {
    expect(LTBPR_TAB_CATEGORIES).toHaveLength(12);
    expect(LTBPR_TABS).toHaveLength(43);
    expect(new Set(LTBPR_TABS.map((t) => t.key)).size).toBe(43);
    expect(FIRST_TAB).toBe('ltbpr_a0101');
    expect(LTBPR_TABS.find((t) => t.key === 'ltbpr_a05072')?.label).toBe('A05072');
    expect(LTBPR_TAB_CATEGORIES.filter((c) => c.tabs.length === 0).map((c) => c.title)).toEqual(['Opini dari Akuntan Publik']);
  });
});

describe('monthly-report replies', () => {
  it.each([
    ['bare array', [{ a: 1 }], [{ a: 1 }]],
    ['object with rows', { rows: [{ a: 2 }], total: 1 }, [{ a: 2 }]],
    ['object without rows', { data: [{ a: 3 }] }, []],
    ['not a list', 'x', []],
    ['null', null, []],
  ])('%s', (_, reply, rows) => {
    expect(lapbulRows(reply)).toEqual(rows);
  });

  it('numbers the non-empty ultimate shareholders of the first row in field order', () => {
    expect(ultimateShareholders([{ nama_bpr: 'X', nama_ultimate_shareholder2: 'B', nama_ultimate_shareholder1: 'A', nama_ultimate_shareholder3: ' ', nama_ultimate_shareholder4: null }])).toEqual([
      { urutan: 1, nama: 'B' },
      { urutan: 2, nama: 'A' },
    ]);
    expect(ultimateShareholders([])).toEqual([]);
  });
});

describe('generate dialog', () => {
  it.each([
    [5, 'Mengekstraksi data tabel pelaporan dari server...'],
    [34.5, 'Mengekstraksi data tabel pelaporan dari server...'],
    [35, 'Menyusun berkas teks & PDF format LTBPR...'],
    [70, 'Mengompresi berkas laporan ke dalam arsip ZIP...'],
  ])('caption at %s %%', (p, text) => {
    expect(generatePhase(p)).toBe(text);
  });

  it('names the forms the archive lacks', () => {
    expect(missingWarnings(new Headers({ 'X-Ltbpr-Pdf-Hilang': 'A0305,C0100', 'X-Ltbpr-Tabel-Hilang': 'E0500' }))).toEqual([
      'PDF tidak ditemukan untuk form: A0305,C0100',
      'Tabel tidak ditemukan untuk form: E0500',
    ]);
    expect(missingWarnings(new Headers())).toEqual([]);
  });
});
