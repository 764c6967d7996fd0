// The OBOX set-up screens' rules: the OBX filter and the add checks, the picker's append, which
// picker a mapping row opens, the cells a row shows, and the bank-account lookup's search.
import { appendCode } from '@/lib/mappingCodes';
import { cellKind, cellText, filterAccounts, isHeadingRow, mappingColumns, newSettingRefusal, oboxSettings, pickerFor } from '@/features/obox/setup/oboxSetupLogic';

describe('OBX settings', () => {
  const list = [
    { KEYNAME: 'OBX_KODE_PERK_KAS', KEYVALUE: '101' },
    { KEYNAME: 'OBXFLAG', KEYVALUE: 'YA' },
    { KEYNAME: 'obx_lower', KEYVALUE: 'x' },
    { KEYNAME: 'SLIK_OBX', KEYVALUE: 'x' },
    { KEYVALUE: 'nameless' },
  ];
  it('keeps the keys beginning with "OBX" in that letter case', () => expect(oboxSettings(list).map((r) => r.KEYNAME)).toEqual(['OBX_KODE_PERK_KAS', 'OBXFLAG']));
  it.each([
    ['', 'v', 'Input Kurang', 'KEYNAME dan VALUE harus diisi.'],
    ['OBX_A', '   ', 'Input Kurang', 'KEYNAME dan VALUE harus diisi.'],
    ['obx_test', '1', 'Format KEYNAME Salah', "KEYNAME harus diawali dengan 'OBX'"],
    [' OBX_A', '1', 'Format KEYNAME Salah', "KEYNAME harus diawali dengan 'OBX'"],
    ['OBXFLAG', '1', 'KEYNAME Sudah Ada', 'KEYNAME sudah ada, gunakan KEYNAME lain.'],
  ])('refuses %j = %j: %s', (name, value, title, text) => expect(newSettingRefusal(name, value, oboxSettings(list))).toEqual({ title, text }));
  it('accepts a new OBX key', () => expect(newSettingRefusal('OBX_BARU', '1', oboxSettings(list))).toBeNull());
});

describe('mapping', () => {
  it.each([
    ['', '10501', '10501'],
    [null, '10501', '10501'],
    ['10501', '10502', '10501;10502'],
    ['10501;10502', '0011223', '10501;10502;0011223'],
    ['10501;', '10502', '10501;10502'],
  ])('%j picked %j gives %j', (field, code, want) => expect(appendCode(field, code)).toBe(want));

  it.each([
    ['op002', 'Penempatan Pada Bank Lain Modul', 'rekening'],
    ['op002', 'PENEMPATAN PADA BANK LAIN MODUL', 'rekening'],
    ['op002', 'Penempatan Pada Bank Lain Non Modul', 'perkiraan'],
    ['op001', 'Penempatan Pada Bank Lain Modul', 'perkiraan'],
    ['lq005', 'Kas', 'perkiraan'],
  ])('%s row %j opens the %s picker', (tab, deskripsi, want) => expect(pickerFor(tab, { deskripsi })).toBe(want));

  it('shows the first row\'s keys as columns, kode_ columns as inputs, a row without sandi_pos as a heading', () => {
    const rows = [{ deskripsi: 'Kas', form: 'OP001', id: 1, kode_perk: '101', sandi_pos: '001' }, { deskripsi: 'Judul', form: 'OP001', id: 2, kode_perk: '', sandi_pos: null }];
    expect(mappingColumns(rows)).toEqual(['deskripsi', 'form', 'id', 'kode_perk', 'sandi_pos']);
    expect(mappingColumns([])).toEqual([]);
    expect(['kode_perk', 'kode_trans', 'deskripsi', 'sandi_pos'].map(cellKind)).toEqual(['code', 'input', 'text', 'text']);
    expect(rows.map(isHeadingRow)).toEqual([false, true]);
    expect(isHeadingRow({ sandi_pos: '' })).toBe(true);
    expect([{ a: 1 }, { type: 'Buffer', data: [65, 66] }, 7, null].map(cellText)).toEqual(['{"a":1}', 'AB', '7', '']);
  });

  it.each([
    ['', 3],
    ['0011', 1],
    ['mandiri', 1],
    ['777', 2],
    ['zz', 0],
  ])('the account search %j keeps %i', (q, n) => {
    const accounts = [
      { no_rekening: '0011', nama_bank: 'Bank Mandiri', no_alternatif: '777001', no_rekening_bank: '' },
      { no_rekening: '0022', nama_bank: 'BPD', no_alternatif: '', no_rekening_bank: '777002' },
      { no_rekening: '0033', nama_bank: null, no_alternatif: null, no_rekening_bank: null },
    ];
    expect(filterAccounts(accounts, q)).toHaveLength(n);
  });
});
