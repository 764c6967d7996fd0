import { describe, expect, it } from 'vitest';
import { ROW_LIST_SCREENS } from '@/features/ltbpr/forms/rowListScreens';
import {
  PICK_LISTS,
  ROW_LIST_CONFIGS,
  cellText,
  codeOfTab,
  emptyRow,
  formOfTab,
  isChosen,
  listColumns,
  openedRow,
  optionLabel,
  saveBody,
  type RowValues,
} from '@/features/ltbpr/forms/rowListConfigs';
import { LTBPR_TABS } from '@/features/ltbpr/ltbprTabs';

const REPORT = { prefixTable: '202512_0', periode: '202512', jenisPelaporan: '1' };
const cfg = (tab: string) => ROW_LIST_CONFIGS[tab];
const field = (tab: string, name: string) => {
  const f = cfg(tab).fields.find((x) => x.name === name);
  if (!f) throw new Error(`${tab} has no ${name}`);
  return f;
};

describe('row-list registry', () => {
  it('holds the sixteen row-list tabs, each a tab of the workspace with a screen', () => {
    const tabs = Object.keys(ROW_LIST_CONFIGS).sort();
    expect(tabs).toEqual(
      ['a0502', 'a0506', 'a05072', 'e0100', 'e0201', 'e0202', 'e0203', 'e0204', 'e0302', 'e0303', 'e0401', 'e0402', 'e0701', 'e0702', 'e1000', 'e1100'].map((c) => `ltbpr_${c}`).sort(),
    );
    const known = new Set(LTBPR_TABS.map((t) => t.key));
    for (const t of tabs) {
      expect(known.has(t)).toBe(true);
      expect(ROW_LIST_SCREENS[t]).toBeTypeOf('function');
    }
  });

  it.each([
    ['ltbpr_e0201', false],
    ['ltbpr_e0202', false],
    ['ltbpr_e0204', false],
    ['ltbpr_e0203', true],
    ['ltbpr_e0701', true],
    ['ltbpr_a0502', true],
  ])('%s allows delete: %s', (tab, yes) => {
    expect(cfg(tab).canDelete).toBe(yes);
  });

  it.each([
    ['ltbpr_a05072', 'forma05072', 'A05072'],
    ['ltbpr_e0201', 'forme0201', 'E0201'],
  ])('%s is edited as %s and named %s', (tab, form, code) => {
    expect(formOfTab(tab)).toBe(form);
    expect(codeOfTab(tab)).toBe(code);
  });
});

describe('the form a row is edited as', () => {
  it('a new row carries no id and the defaults', () => {
    expect(emptyRow(cfg('ltbpr_e0701'))).toEqual({ id: '', flag_detail: 'D01', kode_komponen: '081010000000', tgl_rapat: '', jml_peserta: '', topik: '', keterangan: '' });
  });

  it.each<[string, RowValues, RowValues]>([
    ['keeps its own codes', { id: 7, flag_detail: 'D02', kode_komponen: '081010000001', topik: 'Rapat' }, { id: 7, flag_detail: 'D02', kode_komponen: '081010000001', topik: 'Rapat' }],
    ['defaults fill only the gaps', { id: 8, flag_detail: null, kode_komponen: '', topik: null }, { id: 8, flag_detail: 'D01', kode_komponen: '081010000000', topik: '' }],
  ])('a stored row %s', (_, stored, want) => {
    expect(openedRow(cfg('ltbpr_e0701'), stored)).toMatchObject(want);
  });

  it.each<[unknown, boolean]>([
    ['', false],
    [0, false],
    ['0', false],
    [null, false],
    [12, true],
    ['12', true],
  ])('id %j marks a chosen row: %s', (id, yes) => {
    expect(isChosen({ id })).toBe(yes);
  });
});

describe('the body a save posts', () => {
  it.each<[string, string, RowValues, RowValues]>([
    [
      'a new E0701 row: no id, numbers as numbers, the last day of the period and the kind',
      'ltbpr_e0701',
      { ...emptyRow(cfg('ltbpr_e0701')), tgl_rapat: '20250310', jml_peserta: '12', topik: 'Anggaran' },
      { prefixTable: '202512_0', id: '', flag_detail: 'D01', kode_komponen: '081010000000', tgl_rapat: '20250310', jml_peserta: 12, topik: 'Anggaran', keterangan: '', periode: '20251231', jenis: '1' },
    ],
    [
      'a chosen row keeps its id and codes; an emptied number goes empty',
      'ltbpr_e0701',
      { id: 5, flag_detail: 'D02', kode_komponen: 'X1', tgl_rapat: '20250101', jml_peserta: '', topik: 't', keterangan: 'k' },
      { prefixTable: '202512_0', id: 5, flag_detail: 'D02', kode_komponen: 'X1', tgl_rapat: '20250101', jml_peserta: '', topik: 't', keterangan: 'k', periode: '20251231', jenis: '1' },
    ],
    [
      'codes lost on the form fall back to the defaults; amounts go as numbers',
      'ltbpr_e1100',
      { id: '', flag_detail: '', kode_komponen: null, tanggal_pelaksanaan: '20250505', jenis_kegiatan: '02', jumlah: 1500000 },
      {
        prefixTable: '202512_0',
        id: '',
        flag_detail: 'D01',
        kode_komponen: '120100000000',
        tanggal_pelaksanaan: '20250505',
        jenis_kegiatan: '02',
        penjelasan_kegiatan: '',
        penerima_dana: '',
        jumlah: 1500000,
        keterangan: '',
        periode: '20251231',
        jenis: '1',
      },
    ],
  ])('%s', (_, tab, form, want) => {
    expect(saveBody(cfg(tab), form, REPORT)).toEqual(want);
  });

  it('a stored row opened and saved unchanged posts its fields, not the columns the form lacks', () => {
    const shown = { id: 3, flag_detail: 'D01', kode_komponen: '0100000000', alamat: 'Jl. Merdeka 1', telepon: '0274', penjelasan_umum: 'u', peringkat: '2', penjelasan: 'p' };
    const body = saveBody(cfg('ltbpr_e0100'), openedRow(cfg('ltbpr_e0100'), { ...shown, created_by: 'x' }), REPORT);
    expect(body).toEqual({ prefixTable: '202512_0', ...shown, periode: '20251231', jenis: '1' });
  });
});

describe('the list cells', () => {
  it.each<[string, string, RowValues, boolean, string]>([
    ['a code shows its label', 'ltbpr_a0502', { kategori_kegiatan_usaha: '02' }, true, 'Penyaluran Dana'],
    ['an unknown code shows itself', 'ltbpr_e0100', { peringkat: '9' }, true, '9'],
    ['a (code) column shows the code', 'ltbpr_e1100', { jenis_kegiatan: '01' }, true, '01'],
    ['the committee columns show codes', 'ltbpr_e0204', { komite_audit: '01' }, true, '01'],
    ['an empty code shows nothing', 'ltbpr_e0203', { komite: null }, true, ''],
    ['the footer note only on the last row', 'ltbpr_a0502', { keterangan: 'akhir' }, false, ''],
    ['the footer note on the last row', 'ltbpr_a0502', { keterangan: 'akhir' }, true, 'akhir'],
    ['an amount with Indonesian grouping', 'ltbpr_e1000', { nilai_transaksi: 2500000 }, true, '2.500.000'],
  ])('%s', (_, tab, row, isLast, want) => {
    const name = Object.keys(row)[0];
    expect(cellText(field(tab, name), row, isLast)).toBe(want);
  });

  it.each([
    ['A', '03', 'Layanan Lainnya'],
    ['B', '06', 'Kegiatan Laku Pandai'],
    ['C', '2', 'Lembaga Lain'],
    ['H', '00', 'Tidak Menjabat'],
    ['J', '02', 'Politik (02)'],
    ['F', '', ''],
  ] as const)('list %s code %j reads %j', (list, code, label) => {
    expect(optionLabel(PICK_LISTS[list], code)).toBe(label);
  });

  it('columns start with the two codes and use the list headings', () => {
    expect(listColumns(cfg('ltbpr_e0702')).map((c) => c.label)).toEqual(['Flag Detail', 'Kode Komponen', 'NIK', 'Nama Anggota', 'Fisik', 'Telekonferensi', 'Tingkat Kehadiran (%)', 'Keterangan']);
  });
});

describe('field rules', () => {
  it.each([
    ['1', false],
    ['2', true],
    ['', false],
  ])('A0506 bank code with institution %j disabled: %s', (ref, disabled) => {
    expect(field('ltbpr_a0506', 'sandi_bank').disabledWhen?.({ referensi_lembaga: ref })).toBe(disabled);
  });
});
