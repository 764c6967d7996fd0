// The debtor screens' rules as case tables: typing an amount, the balance sheet's totals and
// balance, the body of a new statement, and the owner form's check.
import { keuanganBody, localToday, moneyText, parseMoneyTyping, pemilikValid, totals } from '@/features/slik/debtor/debtorLogic';

describe('typing an amount', () => {
  it.each([
    ['1.000.000', 1000000, '1.000.000'],
    ['1000000', 1000000, '1.000.000'],
    ['12-3', 123, '123'],
    ['-', 0, '-'],
    ['', 0, ''],
    ['-1.250', -1250, '-1.250'],
    ['--5', -5, '-5'],
    ['Rp 7,50', 750, '750'],
    ['abc', 0, ''],
    ['-0', 0, '0'],
  ])('%j → %d shown %j', (typed, value, text) => {
    const r = parseMoneyTyping(typed);
    expect(r.value).toBe(value);
    expect(r.text).toBe(text);
  });

  it.each([
    [0, '0'],
    [null, '0'],
    [undefined, '0'],
    ['', '0'],
    [400000, '400.000'],
    [-2500, '-2.500'],
    ['1000000.00', '1.000.000'],
  ])('a held %j shows %j', (value, text) => expect(moneyText(value)).toBe(text));
});

describe('the balance sheet', () => {
  it('assets 1.000.000 against liabilities 600.000: 400.000 apart until equity closes it', () => {
    const form = { kas: 1000000, pinjaman_jnk_pendek: 600000 };
    const t = totals(form);
    expect([t.aset, t.liabilitas, t.selisih, t.balanced]).toEqual([1000000, 600000, 400000, false]);
    expect(totals({ ...form, ekuitas: t.aset - t.liabilitas }).balanced).toBe(true);
  });

  it.each([
    [{ kas: '100.4', ekuitas: '100' }, true],
    [{ kas: '101', ekuitas: '100' }, false],
    [{ ekuitas: '0.99' }, true],
    [{}, true],
  ])('%j balanced %s (a difference below 1 counts as none)', (form, balanced) => expect(totals(form).balanced).toBe(balanced));

  it('sums every group and the profit and loss', () => {
    const t = totals({
      kas: 1, piutang_lancar: 2, investasi_lancar: 4, aset_lancar_lain: 8,
      piutang_tidak_lancar: 16, investasi_tidak_lancar: 32, aset_tidak_lancar_lain: 64,
      pinjaman_jnk_pendek: 100, utang_jnk_pendek: 200, liabilitas_jnk_pendek_lain: 400,
      pinjaman_jnk_panjang: 1000, utang_jnk_panjang: 2000, liablitas_jnk_panjang_lain: 4000,
      pendapatan_operasional: 500, beban_operasional: 200, pendapatan_non_operasional: 50, beban_lain_lain: 20,
    });
    expect([t.aset_lancar, t.aset_tidak_lancar, t.aset]).toEqual([15, 112, 127]);
    expect([t.liabilitas_jnk_pendek, t.liabilitas_jnk_panjang, t.liabilitas]).toEqual([700, 7000, 7700]);
    expect([t.laba_rugi_bruto, t.laba_rugi_sebelum_pajak]).toEqual([300, 330]);
  });
});

describe('the body of a save', () => {
  const form = { tgl_laporan: '2025-12-19', kas: 1000000, pinjaman_jnk_pendek: 600000, ekuitas: 400000, utang_jnk_pendek: 0 };
  it('a new entry sends only the typed amounts, the customer, the date and the eight totals', () => {
    const body = keuanganBody(form, { editing: false, typed: new Set(['kas', 'pinjaman_jnk_pendek', 'ekuitas']), nasabahId: 'C001' });
    expect(body).toEqual({
      tgl_laporan: '2025-12-19', kas: 1000000, pinjaman_jnk_pendek: 600000, ekuitas: 400000, nasabah_id: 'C001',
      aset: 1000000, aset_lancar: 1000000, aset_tidak_lancar: 0, liabilitas: 600000, liabilitas_jnk_pendek: 600000,
      liabilitas_jnk_panjang: 0, laba_rugi_bruto: 0, laba_rugi_sebelum_pajak: 0,
    });
  });
  it('an edit sends the whole row, and the form keeps its customer when none is picked', () => {
    const body = keuanganBody({ ...form, id: 9, nasabah_id: 'C002', kode_kantor: '001' }, { editing: true, typed: new Set(), nasabahId: '' });
    expect(body).toMatchObject({ id: 9, nasabah_id: 'C002', kode_kantor: '001', utang_jnk_pendek: 0 });
  });
  it('without a date: today', () => {
    expect(keuanganBody({}, { editing: false, typed: new Set(), nasabahId: 'C', today: '2025-01-02' }).tgl_laporan).toBe('2025-01-02');
  });
  it('today is the local date, not the UTC one', () => {
    const late = new Date(2025, 11, 31, 23, 30);
    expect(localToday(late)).toBe('2025-12-31');
  });
});

describe('the owner form', () => {
  const ok = { nama_pemilik: 'Budi', no_identitas_pemilik: '3201', pangsa_kepemilikan: '100' };
  it.each([
    [ok, true],
    [{ ...ok, nama_pemilik: '  ' }, false],
    [{ ...ok, no_identitas_pemilik: '' }, false],
    [{ ...ok, pangsa_kepemilikan: '100.5' }, false],
    [{ ...ok, pangsa_kepemilikan: '-1' }, false],
    [{ ...ok, pangsa_kepemilikan: '33.33' }, true],
    [{ ...ok, pangsa_kepemilikan: '0' }, true],
  ])('%j → %s', (form, valid) => expect(pemilikValid(form)).toBe(valid));
});
