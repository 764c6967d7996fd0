// The set-up screen's rules: the settings it shows and the bodies it saves, and the SQL text of
// the reference tab (names quoted, values as literals).
import { filterSettings, insertSql, rowsSql, settingBody, slikSettings, sqlText, tableNames, updateSql, refColumns } from '@/features/slik/setup/slikSetupLogic';

describe('settings', () => {
  const list = [
    { KEYNAME: 'SLIK_A', KEYVALUE: 'YA', KETERANGAN: 'Saklar' },
    { KEYNAME: 'SLIKB', KEYVALUE: null, KETERANGAN: null },
    { KEYNAME: 'APP_X', KEYVALUE: 'slik' },
    { KEYNAME: 'SYS_INDEX_MY_ID', KEYVALUE: '1' },
  ];
  it('only keys beginning with SLIK', () => expect(slikSettings(list).map((r) => r.KEYNAME)).toEqual(['SLIK_A', 'SLIKB']));
  it.each([
    ['', ['SLIK_A', 'SLIKB']],
    ['slik_a', ['SLIK_A']],
    ['ya', ['SLIK_A']],
    ['zzz', []],
  ])('search %j', (q, keys) => expect(filterSettings(slikSettings(list), q).map((r) => r.KEYNAME)).toEqual(keys));
  it.each([
    [list[0], 'TIDAK', { keyname: 'SLIK_A', keyvalue: 'TIDAK', keterangan: 'Saklar' }],
    [list[1], '', { keyname: 'SLIKB', keyvalue: '', keterangan: '' }],
  ])('a save keeps the loaded description', (row, value, body) => expect(settingBody(row, value)).toEqual(body));
});

describe('reference SQL', () => {
  it.each([
    ["D'Ana\\x", "'D''Ana\\\\x'"],
    ["O'Brien\\x", "'O''Brien\\\\x'"],
    [null, "''"],
    [undefined, "''"],
    [12.5, "'12.5'"],
  ])('%j as %s', (v, lit) => expect(sqlText(v)).toBe(lit));

  it('inserts and updates name columns quoted and find a row by its read sandi, never writing id', () => {
    expect(insertSql('slik_ref31_jenis_agunan', ['sandi', 'deskripsi'], { sandi: 'X1', deskripsi: "D'Ana" })).toBe(
      "INSERT INTO `slik_ref31_jenis_agunan` (`sandi`, `deskripsi`) VALUES ('X1', 'D''Ana')",
    );
    expect(updateSql('slik_ref31_jenis_agunan', ['id', 'sandi', 'a`b'], { id: 3, sandi: 'N', 'a`b': 'v' }, "O'"),).toBe(
      "UPDATE `slik_ref31_jenis_agunan` SET `sandi` = 'N', `a``b` = 'v' WHERE `sandi` = 'O'''",
    );
  });

  it('refuses a table that is not a SLIK reference table', () => {
    expect(() => rowsSql('sys_daftar_user')).toThrow();
    expect(rowsSql('slik_ref21_sektor_ekonomi')).toBe('SELECT * FROM `slik_ref21_sektor_ekonomi`');
  });

  it('reads the console answers', () => {
    expect(tableNames([{ 'Tables_in_bank (slik\\_ref%)': 'slik_ref21_a' }, { x: 'other' }])).toEqual(['slik_ref21_a']);
    expect(refColumns([{ Field: 'id', Extra: 'AUTO_INCREMENT' }, { Field: 'sandi', Extra: '' }])).toEqual([
      { name: 'id', auto: true },
      { name: 'sandi', auto: false },
    ]);
  });
});
