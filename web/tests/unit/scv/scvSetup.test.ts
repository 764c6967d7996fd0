import { describe, expect, it } from 'vitest';
import { referenceKeyColumn, referenceTableSql, type RefTableColumn } from '@/lib/referenceTables';
import { newSettingRefusal } from '@/lib/settingRows';
import { activeRate, checkRateForm, formatIndoDate, localDateText, nextRateId, rateSql, rateStatus, type RateRow } from '@/features/scv/setup/scvRates';

const row = (id: number, periode_awal: string, periode_akhir: string): RateRow => ({ id, periode_awal, periode_akhir, bpr: 6.25, umum: 3.75 });

describe('LPS rate periods', () => {
  it.each([
    // start, end, today, status
    ['2026-07-01', '2026-09-30', '2026-08-15', 'active'],
    ['2026-07-01', '2026-09-30', '2026-07-01', 'active'],
    ['2026-07-01', '2026-09-30', '2026-09-30', 'active'],
    ['2026-10-01', '2027-01-31', '2026-08-15', 'upcoming'],
    ['2026-06-01', '2026-06-30', '2026-08-15', 'past'],
    ['2026-07-01', '', '2030-01-01', 'active'],
    ['', '2026-09-30', '2026-08-15', 'past'],
    ['2026-07-01T00:00:00.000Z', '2026-09-30T00:00:00.000Z', '2026-08-15', 'active'],
  ])('%s … %s on %s is %s', (start, end, today, status) => {
    expect(rateStatus({ periode_awal: start, periode_akhir: end }, today)).toBe(status);
  });

  it("takes today from the machine's calendar, and the card the first active period, else the first", () => {
    expect(localDateText(new Date(2026, 7, 15, 23, 59))).toBe('2026-08-15');
    const rows = [row(504, '2026-10-01', '2027-01-31'), row(505, '2026-07-01', '2026-09-30'), row(14, '2026-07-01', '2026-12-31')];
    expect(activeRate(rows, '2026-08-15')?.id).toBe(505);
    expect(activeRate(rows, '2031-01-01')?.id).toBe(504);
    expect(activeRate([], '2026-08-15')).toBeUndefined();
    expect(formatIndoDate('2026-08-05')).toBe('5 Agu 2026');
    expect(formatIndoDate('')).toBe('-');
  });

  it.each([
    [[211, 14, 15], 212],
    [[514, 513, 14], 515],
    [[200], 201],
    [[199, 14], 201],
    [[], 201],
  ])('a new period after ids %j gets %i', (ids, want) => {
    expect(nextRateId(ids.map((id) => ({ id })))).toBe(want);
  });

  it.each([
    [{ periode_awal: '', periode_akhir: '2026-09-30', bpr: '6.25', umum: '3.75' }, 'Data Belum Lengkap'],
    [{ periode_awal: '2026-02-30', periode_akhir: '2026-09-30', bpr: '6.25', umum: '3.75' }, 'Data Belum Lengkap'],
    [{ periode_awal: "2026-07-01' OR 1=1", periode_akhir: '2026-09-30', bpr: '6.25', umum: '3.75' }, 'Data Belum Lengkap'],
    [{ periode_awal: '2026-07-01', periode_akhir: '2026-06-30', bpr: '6.25', umum: '3.75' }, 'Rentang Tanggal Salah'],
    [{ periode_awal: '2026-07-01', periode_akhir: '2026-09-30', bpr: '0', umum: '3.75' }, 'Nilai Suku Bunga Salah'],
    [{ periode_awal: '2026-07-01', periode_akhir: '2026-09-30', bpr: '6.25', umum: '1; DROP' }, 'Nilai Suku Bunga Salah'],
    [{ periode_awal: '2026-07-01', periode_akhir: '2026-09-30', bpr: '6.255', umum: '' }, 'Nilai Suku Bunga Salah'],
  ])('the editor refuses %j as %s', (form, title) => {
    const checked = checkRateForm(form);
    expect('refusal' in checked && checked.refusal.title).toBe(title);
  });

  it('writes checked periods with validated ids, dates and two-decimal rates', () => {
    const checked = checkRateForm({ periode_awal: '2026-07-01', periode_akhir: '2026-09-30', bpr: '6.255', umum: '3.5' });
    if (!('period' in checked)) throw new Error('refused');
    expect(rateSql.insert(515, checked.period)).toBe(
      "INSERT INTO `scv_ref_tingkat_bunga_lps` (id, periode_awal, periode_akhir, bpr, umum) VALUES (515, '2026-07-01', '2026-09-30', 6.25, 3.50)",
    );
    expect(rateSql.update(505, checked.period)).toBe(
      "UPDATE `scv_ref_tingkat_bunga_lps` SET periode_awal = '2026-07-01', periode_akhir = '2026-09-30', bpr = 6.25, umum = 3.50 WHERE id = 505",
    );
    expect(rateSql.remove(505)).toBe('DELETE FROM `scv_ref_tingkat_bunga_lps` WHERE id = 505');
    expect(() => rateSql.remove(Number('1 OR 1=1'))).toThrow();
    expect(() => rateSql.update(1.5, checked.period)).toThrow();
  });
});

describe('SCV reference tables', () => {
  const cols = (...names: string[]): RefTableColumn[] => names.map((name) => ({ name, auto: name === 'id' }));

  it.each([
    [['kode', 'id', 'deskripsi'], 'id'],
    [['kode', 'sandi', 'deskripsi'], 'sandi'],
    [['deskripsi', 'kode'], 'kode'],
    [['nama', 'deskripsi'], 'nama'],
    [[], ''],
  ])('rows of columns %j are written back by %s', (names, key) => {
    expect(referenceKeyColumn(cols(...names))).toBe(key);
  });

  it("writes O'Brien with the quote doubled and finds the row by the key value it was read with", () => {
    const sql = referenceTableSql('scv_ref');
    const names = ['id', 'kode', 'deskripsi'];
    expect(sql.update('scv_ref_status_dana', names, { id: 7, kode: "k'2", deskripsi: "O'Brien \\" }, "7' OR '1'='1", referenceKeyColumn(cols(...names)))).toBe(
      "UPDATE `scv_ref_status_dana` SET `kode` = 'k''2', `deskripsi` = 'O''Brien \\\\' WHERE `id` = '7'' OR ''1''=''1'",
    );
    expect(sql.update('scv_ref_x', ['kode', 'deskripsi'], { kode: 'B', deskripsi: "O'Brien" }, 'A', 'kode')).toBe(
      "UPDATE `scv_ref_x` SET `kode` = 'B', `deskripsi` = 'O''Brien' WHERE `kode` = 'A'",
    );
    expect(sql.insert('scv_ref_status_dana', ['kode', 'deskripsi'], { kode: 'z', deskripsi: "O'Brien" })).toBe(
      "INSERT INTO `scv_ref_status_dana` (`kode`, `deskripsi`) VALUES ('z', 'O''Brien')",
    );
    expect(() => sql.rows('slik_ref31_jenis_agunan')).toThrow();
  });
});

describe('SCV settings', () => {
  it.each([
    ['', 'x', 'Input Kurang'],
    ['SCV_X', '  ', 'Input Kurang'],
    ['ABC_X', '1', 'Format KEYNAME Salah'],
    ['SCV_KODE', '1', 'KEYNAME Sudah Ada'],
    ['SCV_BARU', '1', null],
  ])('a new key %s = %j: %s', (name, value, title) => {
    expect(newSettingRefusal(name, value, [{ KEYNAME: 'SCV_KODE' }], 'SCV')?.title ?? null).toBe(title);
  });
});
