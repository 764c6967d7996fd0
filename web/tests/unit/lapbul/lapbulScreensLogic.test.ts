import { describe, expect, it } from 'vitest';
import { appendCode, mappingSaveBody, MAPPING_TABS, tabRows, withEdit, editedValue } from '@/features/lapbul/mappingLogic';
import { newKeyRefusal, settingsToSave, lapbulSettings, type SettingRow } from '@/features/lapbul/settingsLogic';
import { reportChoices, reportColumns, reportFileBase } from '@/features/lapbul/reportPageLogic';

describe('mapping codes', () => {
  it.each([
    ['', '101', '101'],
    [null, '101', '101'],
    ['101', '102', '101;102'],
    ['101;', '102', '101;102'],
    ['  101 ', ' 102 ', '101;102'],
    ['101;102', '', '101;102'],
  ])('appendCode(%j, %j) is %j', (field, code, want) => {
    expect(appendCode(field, code)).toBe(want);
  });

  it('offers the eight tabs in order', () => {
    expect(MAPPING_TABS).toEqual(['01', '01_1', '02', '09', '10', '14', '00_15', '00_18']);
  });

  it('a save sends every row of the tab, edits applied and untouched values as read', () => {
    const reply = { '01': [{ id: '1', sandi_pos: '100', kode_perk: '101' }, { id: '2', sandi_pos: '110', kode_perk: null }], '02': null };
    const rows = tabRows(reply, '01');
    const edits = withEdit({}, '01', rows[0], 'kode_perk', appendCode(editedValue('01', rows[0], 'kode_perk', {}), '105'));
    expect(mappingSaveBody('01', rows, edits)).toEqual({
      tab: '01',
      rows: [
        { id: '1', sandi_pos: '100', kode_perk: '101;105' },
        { id: '2', sandi_pos: '110', kode_perk: null },
      ],
    });
    expect(tabRows(reply, '02')).toEqual([]);
  });

  it('00_15 keys its edits by sandi and saves both transaction codes', () => {
    const rows = [{ id: '9', sandi: 'A1', kode_trans_tab: '01', kode_trans_dep: '02' }];
    const edits = withEdit({}, '00_15', rows[0], 'kode_trans_dep', '02;03');
    expect(mappingSaveBody('00_15', rows, edits).rows[0]).toEqual({ id: '9', sandi: 'A1', kode_trans_tab: '01', kode_trans_dep: '02;03' });
  });
});

describe('settings', () => {
  const rows: SettingRow[] = [
    { KEYNAME: 'LBI_SANDI_BANK', KEYVALUE: '600000', KETERANGAN: 'Sandi bank' },
    { KEYNAME: 'LBI_VARIAN_QXB', KEYVALUE: null, KETERANGAN: null },
    { KEYNAME: 'LBI_NOTE', KEYVALUE: 'x', KETERANGAN: null },
  ];

  it('keeps LBI_ keys only', () => {
    expect(lapbulSettings([...rows, { KEYNAME: 'SLIK_X' }, { KEYNAME: 'OBX_LBI_' }]).map((r) => r.KEYNAME)).toEqual(['LBI_SANDI_BANK', 'LBI_VARIAN_QXB', 'LBI_NOTE']);
    expect(lapbulSettings(null)).toEqual([]);
  });

  it('puts each changed shown key with its loaded description, "" for null', () => {
    const shown = rows.slice(0, 2);
    const puts = settingsToSave(shown, { LBI_SANDI_BANK: '600001', LBI_VARIAN_QXB: 'QXB 07', LBI_NOTE: 'changed but not shown' });
    expect(puts).toEqual([
      { keyname: 'LBI_SANDI_BANK', body: { keyname: 'LBI_SANDI_BANK', keyvalue: '600001', keterangan: 'Sandi bank' } },
      { keyname: 'LBI_VARIAN_QXB', body: { keyname: 'LBI_VARIAN_QXB', keyvalue: 'QXB 07', keterangan: '' } },
    ]);
    expect(settingsToSave(rows, { LBI_SANDI_BANK: '600000', LBI_VARIAN_QXB: '' })).toEqual([]);
  });

  it.each([
    ['LBI_NEW', null],
    ['lbi_new_2', null],
    ['LBI_SANDI_BANK', 'Parameter LBI_SANDI_BANK sudah ada'],
    ['SLIK_X', 'Nama parameter harus diawali LBI_ dan hanya berisi huruf, angka atau _'],
    ["LBI_X'; DROP", 'Nama parameter harus diawali LBI_ dan hanya berisi huruf, angka atau _'],
  ])('new key %j → %j', (key, want) => {
    expect(newKeyRefusal(key, rows)).toBe(want);
  });
});

describe('report page', () => {
  it('reads the register choices, falling back to period and kind for the prefix', () => {
    expect(reportChoices([{ periode: '202512', nama_laporan: 'Pelaporan Rutin Desember 2025', jenis_pelaporan: '0', prefix_table: '202512_0' }, { periode: '202511', jenis_pelaporan: '1' }, { periode: '' }])).toEqual([
      { periode: '202512', nama_laporan: 'Pelaporan Rutin Desember 2025', jenis_pelaporan: '0', prefix_table: '202512_0' },
      { periode: '202511', nama_laporan: '', jenis_pelaporan: '1', prefix_table: '202511_1' },
    ]);
  });

  it('leaves the id off and marks decimal columns as money', () => {
    expect(reportColumns([{ key: 'id', type: 'number' }, { key: 'sandi_pos', label: 'SANDI POS', type: 'string' }, { key: 'jumlah', label: 'JUMLAH', type: 'decimal' }])).toEqual([
      { key: 'sandi_pos', label: 'SANDI POS', isCurrency: false },
      { key: 'jumlah', label: 'JUMLAH', isCurrency: true },
    ]);
    expect(reportFileBase('form0100', '202512')).toBe('form0100_202512');
  });
});
