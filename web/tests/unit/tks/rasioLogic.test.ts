import { describe, expect, it } from 'vitest';
import {
  buildDefaultWorkpaper,
  DEFAULT_ATMR_ROWS,
  editAtmrRow,
  editKpmm,
  editSection,
  formatAmount,
  isValidPeriode,
  lacksAmounts,
  peringkatBadge,
  percentOf,
  shareOf,
  yearOptions,
  type RasioWorkpaper,
} from '@/features/tks/rasioLogic';

const paper = (over: Partial<RasioWorkpaper> = {}): RasioWorkpaper => ({ ...buildDefaultWorkpaper('20251231'), ...over });
const rowIndex = (w: RasioWorkpaper, kode: string) => (w.atmr.rows ?? []).findIndex((r) => r.kode === kode);

describe('amounts, ratios and badges', () => {
  it.each([
    [1234567.891, '1.234.567,89'],
    [300000, '300.000,00'],
    [-1500.5, '-1.500,50'],
    [-0.001, '0,00'],
    [undefined, '0,00'],
    ['abc', '0,00'],
    ['12.5', '12,50'],
  ])('%s shows %s', (v, text) => expect(formatAmount(v)).toBe(text));

  it('rounds percentages of the quotient times 10,000 and guards the denominator', () => {
    expect(percentOf(1, 3)).toBe(33.33);
    expect(percentOf(2, 3)).toBe(66.67);
    expect(percentOf(5, 0)).toBe(0);
    expect(percentOf(5, -1)).toBe(0);
  });

  it.each([
    [1, 'Sangat Baik', 'P1 (Sangat Baik)', 'emerald'],
    [2, undefined, 'P2', 'blue'],
    [3, '', 'P3', 'amber'],
    [4, 'Kurang Baik', 'P4 (Kurang Baik)', 'orange'],
    [5, 'Tidak Baik', 'P5 (Tidak Baik)', 'red'],
  ])('rating %s', (r, p, text, colour) => {
    const b = peringkatBadge(r, p);
    expect(b?.text).toBe(text);
    expect(b?.tone).toContain(colour);
  });

  it.each([[0], [6], [undefined], [null], [2.5]])('no badge for %s', (r) => expect(peringkatBadge(r, 'x')).toBeNull());

  it('gives a share with one decimal, 0 without a total', () => {
    expect(shareOf(1, 3)).toBe('33.3');
    expect(shareOf(5, 0)).toBe('0');
  });
});

describe('default paper', () => {
  it('holds the 31 page rows, zero totals and the preset ratings', () => {
    const w = buildDefaultWorkpaper('202609');
    expect(w.atmr.rows).toHaveLength(31);
    expect(DEFAULT_ATMR_ROWS.filter((r) => r.isHeader).map((r) => r.kode)).toEqual(['004', '010']);
    expect(DEFAULT_ATMR_ROWS.find((r) => r.kode === '004e')).toMatchObject({ bobot: 150, namaKomponen: '   e. Peringkat kurang dari B-' });
    expect(w.tanggalPerhitungan).toBe('30/09/2026');
    expect(w.kpmm).toMatchObject({ targetKpmm: 12, peringkatKpmm: 5, statusKpmm: 'Peringkat 5 (Tidak Baik)' });
    expect(w.ppka).toMatchObject({ peringkatPpka: 5, statusPpka: 'TIDAK SEHAT' });
    expect(w.rentabilitas).toMatchObject({ targetRoa: 1.215, peringkatBopo: 1 });
    expect(lacksAmounts(w)).toBe(true);
  });
});

describe('ATMR preview', () => {
  it('weights the edited row and sums only rows that are no header', () => {
    let w = paper({ kpmm: { totalModal: 60_000, modalInti: 30_000 } });
    w = editAtmrRow(w, rowIndex(w, '012'), 'nominal', 1_000_000);
    const r = w.atmr.rows![rowIndex(w, '012')];
    expect(r).toMatchObject({ jumlah: 1_000_000, atmr: 300_000 });
    w = { ...w, atmr: { ...w.atmr, rows: w.atmr.rows!.map((x) => (x.kode === '004' ? { ...x, nominal: 999 } : x)) } };
    w = editAtmrRow(w, rowIndex(w, '019'), 'nominal', 100_000);
    expect(w.atmr).toMatchObject({ totalNominal: 1_100_000, totalJumlah: 1_100_000, totalAtmrGross: 370_000, totalAtmr: 370_000 });
    expect(w.kpmm).toMatchObject({ totalAtmr: 370_000, rasioKpmm: 16.22, rasioModalInti: 8.11 });
    expect(lacksAmounts(w)).toBe(false);
  });

  it('lets a CKPN above the nominal go negative until the server computes', () => {
    let w = paper();
    const i = rowIndex(w, '019');
    w = editAtmrRow(editAtmrRow(w, i, 'nominal', 100), i, 'ckpn', 300);
    expect(w.atmr.rows![i]).toMatchObject({ jumlah: -200, atmr: -140 });
    expect(w.atmr.totalAtmr).toBe(0);
    expect(w.kpmm.rasioKpmm).toBe(0);
  });

  it('keeps the deduction on record and takes the ratio over the gross total', () => {
    let w = paper({ atmr: { ...buildDefaultWorkpaper('x').atmr, faktorPengurangAtmr: 1_000 } });
    w = editAtmrRow(w, rowIndex(w, '021'), 'nominal', 10_000);
    expect(w.atmr).toMatchObject({ totalAtmrGross: 10_000, totalAtmr: 9_000, rasioAtmr: 100 });
  });
});

describe('capital preview', () => {
  const withGross = (gross: number, kpmm = {}) => paper({ atmr: { ...buildDefaultWorkpaper('x').atmr, totalAtmrGross: gross, totalAtmr: gross }, kpmm: { totalAtmr: gross, ...kpmm } });

  it('counts two core lines together and sets both revaluation fields', () => {
    let w = withGross(1_000_000);
    w = editKpmm(editKpmm(w, 'agioDisagio', 50), 'tambahanModalDisetor', 100);
    expect(w.kpmm.modalInti).toBe(150);
    w = editKpmm(w, 'surplusRevaluasiAsetTetap', 100);
    expect(w.kpmm).toMatchObject({ surplusRevaluasiAsetTetap: 100, cadanganRevaluasi: 100, modalInti: 250 });
  });

  it('caps the general allowance at 1.25 % of the gross ATMR, whatever the deduction on entry', () => {
    let w = withGross(40_000, { modalDisetor: 10_000 });
    w = editKpmm(w, 'ppapUmum', 1_000);
    expect(w.kpmm).toMatchObject({ maksPpapUmum: 500, ppapDiperhitungkan: 500, totalAtmr: 39_500 });
    expect(w.atmr).toMatchObject({ faktorPengurangAtmr: 500, totalAtmr: 39_500, totalAtmrGross: 40_000 });
    // Again: the net total does not move with the deduction found.
    w = editKpmm(w, 'ppapUmum', 1_000);
    expect(w.kpmm).toMatchObject({ maksPpapUmum: 500, totalAtmr: 39_500 });
    expect(w.kpmm.rasioKpmm).toBe(percentOf(10_500, 39_500));
    w = editKpmm(w, 'ppapUmum', 100);
    expect(w.atmr).toMatchObject({ faktorPengurangAtmr: 0, totalAtmr: 40_000 });
  });

  it('limits subordinated loans to half and supplementary capital to the core capital', () => {
    let w = withGross(1_000_000, { modalDisetor: 1_000 });
    w = editKpmm(w, 'pinjamanSubordinasi', 900);
    expect(w.kpmm.pinjamanSubordinasiDiperhitungkan).toBe(500);
    w = editKpmm(w, 'modalPinjaman', 5_000);
    expect(w.kpmm).toMatchObject({ modalPelengkap: 1_000, jumlahModalSebelumPengurang: 2_000 });
    w = editKpmm(w, 'penyertaanModal', 2_500);
    expect(w.kpmm.totalModal).toBe(0);
    w = editKpmm(w, 'aydaTanah1sd3Thn', 2_000);
    expect(w.kpmm.modalIntiUtama).toBe(700);
  });

  it('keeps the previous ratios while the net ATMR is 0', () => {
    const w = editKpmm(withGross(0, { rasioKpmm: 13.5, rasioModalInti: 9 }), 'modalDisetor', 5_000);
    expect(w.kpmm).toMatchObject({ rasioKpmm: 13.5, rasioModalInti: 9, modalInti: 5_000 });
  });
});

describe('section previews', () => {
  it('NPL net never goes below 0', () => {
    let w = paper({ npl: { nplGross: 100, totalKredit: 1_000 } });
    w = editSection(w, 'npl', 'ckpnNpl', 30);
    expect(w.npl).toMatchObject({ nplNet: 70, rasioNplNet: 7 });
    w = editSection(w, 'npl', 'agunanDiperhitungkan', 80);
    expect(w.npl).toMatchObject({ nplNet: 0, rasioNplNet: 0 });
  });

  it('PPKA is 100 without required provisions', () => {
    const w = editSection(paper({ ppka: { ppapWajibDibentuk: 0 } }), 'ppka', 'ppapTelahDibentuk', 50);
    expect(w.ppka).toMatchObject({ rasioPpka: 100, selisihPpap: 50 });
    expect(editSection(paper({ ppka: { ppapWajibDibentuk: 200 } }), 'ppka', 'ppapTelahDibentuk', 150).ppka).toMatchObject({ rasioPpka: 75, selisihPpap: -50 });
  });

  it('NIM follows the interest lines and stays 0 without productive assets', () => {
    let w = editSection(paper({ rentabilitas: { bebanBunga: 40 } }), 'rentabilitas', 'pendapatanBunga', 100);
    expect(w.rentabilitas).toMatchObject({ pendapatanBungaBersih: 60, nim: 0 });
    w = editSection(w, 'rentabilitas', 'rataRataAsetProduktif', 1_200);
    expect(w.rentabilitas).toMatchObject({ pendapatanBungaBersih: 60, nim: 5 });
  });

  it('the cash ratio is 0 without current liabilities', () => {
    let w = editSection(paper(), 'cashRatio', 'kas', 500);
    expect(w.cashRatio).toMatchObject({ totalAlatLikuid: 500, cashRatio: 0 });
    w = editSection(w, 'cashRatio', 'tabunganDpk', 4_000);
    expect(w.cashRatio).toMatchObject({ totalKewajibanLancar: 4_000, cashRatio: 12.5 });
  });

  it('non-bank borrowings enter the funds with savings and deposits', () => {
    let w = paper({ ldr: { totalKreditYangDiberikan: 900, tabungan: 600, deposito: 300, totalDpk: 900 } });
    w = editSection(w, 'ldr', 'pinjamanDiterimaNonBank', 100);
    expect(w.ldr).toMatchObject({ totalDpk: 1_000, ldr: 90 });
    w = editSection(w, 'ldr', 'totalKreditYangDiberikan', 1_200);
    expect(w.ldr).toMatchObject({ totalDpk: 1_000, ldr: 120 });
  });

  it('CKPN sums both reserves against the required provisions', () => {
    let w = editSection(paper({ ckpn: { ppapWajibDibentuk: 300, ckpnKreditIndividual: 100 } }), 'ckpn', 'ckpnKreditKolektif', 200);
    expect(w.ckpn).toMatchObject({ totalCkpnDibentuk: 300, selisihCkpnPpap: 0 });
    w = editSection(w, 'ckpn', 'ckpnKreditIndividual', 0);
    expect(w.ckpn.selisihCkpnPpap).toBe(-100);
  });
});

describe('periods and years', () => {
  it.each([
    ['202512', true],
    ['20251231', true],
    ['2025-12-31', true],
    [' 20240229 ', true],
    ['20250229', false],
    ['20250230', false],
    ['202513', false],
    ['2025', false],
    ['2025123', false],
    ['20251231;x', false],
  ])('%s valid: %s', (p, ok) => expect(isValidPeriode(p)).toBe(ok));

  it('offers three years back to the next one', () => {
    expect(yearOptions(new Date(2026, 11, 19))).toEqual([2023, 2024, 2025, 2026, 2027]);
    expect(yearOptions(new Date(2031, 0, 1))).toContain(2031);
  });
});
