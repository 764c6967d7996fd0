// The attachment letter: starting fields from the clock and the bank's identity, wording per
// form, file names, and an A4 layout where nothing is cut or dropped at a page end.
import {
  DEFAULT_SANDI,
  EXAMPLE_NAMA,
  PAGE,
  blocksText,
  defaultLetter,
  downloadName,
  effectiveNama,
  effectiveSandi,
  layoutLetter,
  letterBlocks,
  pagesForHeight,
  pdfSafeText,
  reopenLetter,
  uploadName,
  wrapRuns,
  type Measure,
} from '@/features/rbb/rbbLetter';

// A fixed-pitch measure: every character is a fifth of the point size wide, in millimetres.
const measure: Measure = (text, size) => text.length * size * 0.2;
const MARCH_2026 = new Date(2026, 2, 1, 9, 0, 0);
const bank = { nama: 'PT BPR Tani Makmur', sandi: '601234' };

describe('letter starting fields', () => {
  it.each([
    ['0920', '00920/DIR-BPR/RBB/XI/2026'],
    ['0910', '00910/DIR-BPR/RBB/XI/2026'],
    ['9901', '09901/DIR-BPR/RBB/XI/2026'],
  ])('form %s numbers its letter %s in 2026', (code, number) => {
    expect(defaultLetter(code, MARCH_2026, bank).nomorSurat).toBe(number);
  });

  it('plans from next year and dates the letter 30 November of this year', () => {
    const f = defaultLetter('9901', MARCH_2026, bank);
    expect(f.tanggalSurat).toBe('30 November 2026');
    const text = blocksText(letterBlocks('9901', 'Persetujuan Komisaris', 'RBBPRK27', f, MARCH_2026)).join('\n');
    expect(text).toContain('Periode Rencana Bisnis Bank (RBB) Tahun 2027 s.d. 2029');
    expect(text).toContain('Pada hari ini, tanggal 30 November 2026, Dewan Komisaris PT BPR Tani Makmur telah');
    expect(text).not.toMatch(/PT BPR (telah|untuk)/);
    expect(f.teks9900).toContain('Rencana Bisnis Bank (RBB) PT BPR Tani Makmur untuk Periode Tahun 2027 s.d. 2029');
  });

  it.each([
    ['the office of the user first', ' Cabang Sleman ', { APP_NAMA_LEMBAGA: 'PT BPR A' }, 'Cabang Sleman'],
    ['then the settings in their order', '', { LBI_NAMA_BANK: 'PT BPR B', APP_NAMA_BANK: 'PT BPR C' }, 'PT BPR B'],
    ['a blank setting is skipped', null, { APP_NAMA_LEMBAGA: '  ', NAMA_BANK: 'PT BPR D' }, 'PT BPR D'],
    ['nothing configured', undefined, {}, 'PT BPR'],
  ])('the bank name: %s', (_, kantor, params, want) => {
    expect(effectiveNama(kantor as string | null | undefined, params)).toBe(want);
  });

  it('the bank code follows its settings, else the default', () => {
    expect(effectiveSandi({ APP_SANDI_BANK: ' 600111 ', SANDI_BANK: '600222' })).toBe('600111');
    expect(effectiveSandi({})).toBe(DEFAULT_SANDI);
  });

  it('a bank without a name starts from the example name, and reopening renews identity and number only', () => {
    const f = defaultLetter('0910', MARCH_2026, { nama: 'PT BPR', sandi: DEFAULT_SANDI });
    expect(f.namaBpr).toBe(EXAMPLE_NAMA);
    const typed = { ...f, nomorSurat: 'X/1', tanggalSurat: '1 Desember 2026', namaBpr: 'Lama' };
    const again = reopenLetter(typed, '0920', new Date(2027, 0, 5), bank);
    expect(again).toMatchObject({ nomorSurat: '00920/DIR-BPR/RBB/XI/2027', namaBpr: bank.nama, sandiBpr: bank.sandi, tanggalSurat: '1 Desember 2026' });
  });
});

describe('letter names', () => {
  it.each([
    ['PT. BPR Dana Mas', 'RBB_0910_PT__BPR_Dana_Mas.pdf'],
    ['Bänk-1', 'RBB_0910_B_nk_1.pdf'],
  ])('download name of %s', (nama, want) => {
    expect(downloadName('0910', nama)).toBe(want);
  });

  it('upload name carries the code and the time, BANK when the code is empty', () => {
    expect(uploadName('9900', '601234', 1767225600000)).toBe('RBB_9900_601234_1767225600000.pdf');
    expect(uploadName('9900', '  ', 5)).toBe('RBB_9900_BANK_5.pdf');
  });
});

describe('letter wording', () => {
  const f = defaultLetter('0910', MARCH_2026, bank);
  const lines = (code: string, kode: string, fields = f) => blocksText(letterBlocks(code, 'Nama Form', kode, fields, MARCH_2026));
  const OPENING = /^Memperhatikan ketentuan/;
  const CLOSING = /^Demikian surat pernyataan/;
  const between = (ls: string[]) => ls.slice(ls.findIndex((l) => OPENING.test(l)) + 1, ls.findIndex((l) => CLOSING.test(l)));

  it.each([
    ['0100', 'REBPRK27'],
    ['0210', 'REBPRK27'],
  ])('a realisation form %s has no title and no body', (code, kode) => {
    const ls = lines(code, kode);
    expect(between(ls)).toEqual([]);
    expect(ls.some((l) => l.startsWith('SURAT PERNYATAAN') || l.startsWith('LEMBAR'))).toBe(false);
  });

  it('0910 states nil, or lists the plans with amounts in rupiah and shares', () => {
    expect(between(lines('0910', 'RBBPRK27'))[0]).toBe('PERNYATAAN NIHIL (TIDAK ADA RENCANA PENYERTAAN MODAL)');
    const body = between(lines('0910', 'RBBPRK27', { ...f, ada0910: true, items0910: [...f.items0910, { nama: '', bidang: '', nominal: 0, porsi: 0, tujuan: '' }] }));
    expect(body.map((l) => l.replace(/\u00a0/g, ' '))).toEqual([
      'Rincian Rencana Kegiatan Penyertaan Modal:',
      'No | Nama Mitra / Lembaga | Bidang Usaha | Rencana Nominal | Porsi (%)',
      '1 | PT Mitra Usaha Bersama | Lembaga Keuangan | Rp 500.000.000 | 10%',
      '2 | - | - | Rp 0 | 0%',
    ]);
  });

  it('9901 adds the commissioners\u2019 note only when there is one', () => {
    expect(between(lines('9901', 'RBBPRK27'))).toContain('Catatan & Arahan Dewan Komisaris:');
    expect(between(lines('9901', 'RBBPRK27', { ...f, catatan9901: '  ' }))).not.toContain('Catatan & Arahan Dewan Komisaris:');
  });
});

describe('letter layout', () => {
  const f = defaultLetter('9900', MARCH_2026, bank);
  const limit = PAGE.height - PAGE.bottom;

  it('wraps within the line and keeps bold phrases whole', () => {
    const ls = wrapRuns([{ text: 'satu dua tiga ' }, { text: 'EMPAT LIMA', bold: true }, { text: ' enam' }], 30, 10, measure);
    for (const l of ls) for (const s of l) expect(s.x + measure(s.text, 10, s.bold)).toBeLessThanOrEqual(30 + 1e-6);
    expect(ls.flat().filter((s) => s.bold).map((s) => s.text)).toEqual(['EMPAT LIMA']);
  });

  it.each([1, 12, 40])('a letter with %i extra paragraphs keeps every line on a page and the signatures together', (extra) => {
    const long = { ...f, teks9900: Array.from({ length: extra }, (_, i) => `Paragraf ${i + 1} menjelaskan strategi bank.`).join('\n') };
    const layout = layoutLetter(letterBlocks('9900', 'Penjelasan', 'RBBPRK27', long, MARCH_2026), measure);
    for (const t of layout.texts) {
      expect(t.y).toBeLessThanOrEqual(limit);
      expect(t.page).toBeLessThan(layout.pages);
    }
    const signing = layout.texts.filter((t) => ['DEWAN KOMISARIS', 'DIREKSI', 'DEWI LESTARI', 'HENDRA WIJAYA'].includes(t.text));
    expect(signing).toHaveLength(4);
    expect(new Set(signing.map((t) => t.page)).size).toBe(1);
    expect(signing[0].page).toBe(layout.pages - 1);
    if (extra === 40) expect(layout.pages).toBeGreaterThan(1);
  });

  it.each([
    ['Jl. Merdeka — Sleman', 'Jl. Merdeka — Sleman'],
    ['Rp\u00a0500.000 “kutip” • poin', 'Rp\u00a0500.000 “kutip” • poin'],
    ['KPMM ≥ 12% ✓ 日本', 'KPMM >= 12% v ??'],
  ])('the PDF font writes %j as %j', (typed, written) => {
    expect(pdfSafeText(typed)).toBe(written);
  });

  it.each([
    [297, 1],
    [300, 2],
    [310, 2],
    [594.5, 3],
  ])('content %d mm high takes %d pages', (h, pages) => {
    expect(pagesForHeight(h)).toBe(pages);
  });
});

describe('letter PDF', () => {
  it.each([0, 60])('is A4 searchable text with %i extra paragraphs, spilling onto further pages', async (extra) => {
    const { letterPdf } = await import('@/features/rbb/rbbLetterPdf');
    const f = defaultLetter('9900', MARCH_2026, bank);
    const long = { ...f, judul9900: 'Penjelasan ≥ Strategis', teks9900: [f.teks9900, ...Array.from({ length: extra }, (_, i) => `Paragraf tambahan ${i + 1} tentang rencana strategis bank.`)].join('\n') };
    const doc = letterPdf(letterBlocks('9900', 'Penjelasan', 'RBBPRK27', long, MARCH_2026), false);
    const pages = doc.getNumberOfPages();
    if (extra === 0) expect(pages).toBe(1);
    else expect(pages).toBeGreaterThan(1);
    expect(doc.internal.pageSize.getWidth()).toBeCloseTo(210, 0);
    expect(doc.internal.pageSize.getHeight()).toBeCloseTo(297, 0);
    const raw = doc.output();
    expect(raw.startsWith('%PDF-')).toBe(true);
    expect(raw).toContain('(Otoritas Jasa Keuangan \\(OJK\\)) Tj');
    expect(raw).toContain('/Times-Roman');
    expect(raw).toContain('(PENJELASAN >= STRATEGIS) Tj');
    if (extra > 0) expect(raw).toContain('(DIREKSI) Tj');
  });
});
