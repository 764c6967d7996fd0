// The RBB report list's rules: what a register row opens as, filters and pages, the create and
// correction bodies and refusals, and which attachment addresses are framed.
import {
  correctionDefaults,
  correctionModalBadge,
  correctionRefusal,
  createBody,
  createModalBadge,
  createRefusal,
  createdSelection,
  defaultCreateChoice,
  digitsOnly,
  filterReports,
  groupDigits,
  listedYears,
  NO_FILTER,
  pdfFrameUrl,
  selectionOf,
  updateBody,
  type RbbReportRow,
} from '@/features/rbb/rbbLogic';
import { longRefsOf } from '@/features/rbb/rbbApi';
import { reportPageCount as pageCount, reportPageRows as pageRows } from '@/components/report/useReportList';

describe('RBB register row opened', () => {
  it.each([
    // prefix_table, jenis, kode, modal_inti -> prefix, kind, kode, modal
    ['202612_0', '0', 'RBBPRK27', 60_000_000_000, '202612_0', '0', 'RBBPRK27', 60_000_000_000],
    ['', 'null', '', '0', '202612_0', '0', 'RBBPRK27', 0],
    ['null', '2', 'REBPRK27', null, '202612_2', '2', 'REBPRK27', 0],
    ['202612_undefined', null, 'RBBPRK27', '49999999999', '202612_0', '0', 'RBBPRK27', 49_999_999_999],
  ])('prefix %j kind %j code %j capital %j', (prefix, kind, kode, modal, wantPrefix, wantKind, wantKode, wantModal) => {
    const row: RbbReportRow = { id: 7, periode: '202612', prefix_table: prefix, jenis_pelaporan: kind, kode_laporan: kode, modal_inti: modal, status_lapor: null, no_surat: null };
    expect(selectionOf(row)).toEqual({
      periode: '202612', prefixTable: wantPrefix, jenisPelaporan: wantKind, kodeLaporan: wantKode, noSurat: '', idLaporan: '7', statusLapor: 'Draft', modalInti: wantModal,
    });
  });
});

describe('RBB report list filters', () => {
  const rows: RbbReportRow[] = [
    { id: 1, kode_laporan: 'RBBPRK27', periode: '202712', nama_laporan: 'Rencana Bisnis BPR', status_lapor: 'Draft', no_surat: '' },
    { id: 2, kode_laporan: 'REBPRK27', periode: '202606', nama_laporan: 'Realisasi', status_lapor: 'Terkirim', no_surat: 'SR-12/KR.03/2027' },
    { id: 3, kode_laporan: 'RBBPRK27', periode: '202612', nama_laporan: 'Rencana Bisnis BPR', status_lapor: 'Siap Kirim', no_surat: null },
    { id: 4, kode_laporan: 'RBBPRK27', periode: '20', nama_laporan: 'x', status_lapor: 'draft' },
  ];
  it.each([
    [{}, [1, 2, 3, 4]],
    [{ tab: 'REBPRK27' as const }, [2]],
    [{ tab: 'RBBPRK27' as const, year: '2026' }, [3]],
    [{ status: 'Draft' }, [1]],
    [{ search: 'sr-12/kr' }, [2]],
    [{ search: 'REALISASI' }, [2]],
    [{ search: '2026' }, [2, 3]],
  ])('filter %j keeps %j', (f, ids) => {
    expect(filterReports(rows, { ...NO_FILTER, ...f }).map((r) => r.id)).toEqual(ids);
  });

  it('offers the listed years newest first and shows ten reports on two pages of nine and one', () => {
    expect(listedYears(rows)).toEqual(['2027', '2026']);
    const ten = Array.from({ length: 10 }, (_, i) => i);
    expect(pageCount(10)).toBe(2);
    expect(pageCount(0)).toBe(1);
    expect(pageRows(ten, 1)).toHaveLength(9);
    expect(pageRows(ten, 2)).toEqual([9]);
  });
});

describe('RBB create dialog', () => {
  const now = new Date(2026, 10, 20);
  it('defaults a plan to next year and sends December, the core capital and no creator', () => {
    const c = defaultCreateChoice(now);
    expect(c.tahun).toBe('2027');
    expect(createBody({ ...c, modalDigits: '' })).toEqual({
      tahun: 2027, bulan: 12, kode_laporan: 'RBBPRK27', jenis_pelaporan: '0', modal_inti: 0, nomor_surat: '', duplikasi_data: 'tidak',
    });
    expect(createBody({ ...c, kode: 'REBPRK27', bulanReb: '06', duplikasi: true, jenis: '2', noSurat: 'SR-1' })).toMatchObject({ bulan: 6, nomor_surat: 'SR-1', duplikasi_data: 'ya' });
  });

  it.each([
    ['2', '  ', 'Nomor Surat Wajib Diisi'],
    ['2', 'SR|1', 'Nomor Surat Tidak Valid'],
    ['1', 'SR|1', null],
    ['2', 'SR-1', null],
    ['0', '', null],
  ])('kind %j with letter %j is refused as %j', (jenis, noSurat, title) => {
    expect(createRefusal({ ...defaultCreateChoice(now), jenis, noSurat })?.title ?? null).toBe(title);
    expect(correctionRefusal({ jenis, noSurat, modalDigits: '0' })?.title ?? null).toBe(title);
  });

  it('opens the created report under the reply prefix, or period and kind without one', () => {
    const c = { ...defaultCreateChoice(now), kode: 'REBPRK27' as const, bulanReb: '06' as const, jenis: '1', noSurat: 'ignored' };
    expect(createdSelection(c, { id: 41, prefix_table: '202706_1' })).toEqual({
      periode: '202706', kodeLaporan: 'REBPRK27', jenisPelaporan: '1', noSurat: '', prefixTable: '202706_1', idLaporan: '41', statusLapor: 'Draft', modalInti: 50_000_000_000,
    });
    expect(createdSelection(c, null).prefixTable).toBe('202706_1');
  });

  it('keeps only digits of the core capital and names its side of the threshold', () => {
    expect(digitsOnly('Rp 49.999.999.999,-')).toBe('49999999999');
    expect(groupDigits('49999999999')).toBe('49.999.999.999');
    expect(groupDigits('')).toBe('');
    expect(createModalBadge('49999999999')).toBe('< Rp 50 Miliar (Proyeksi 1 Tahun Saja)');
    expect(createModalBadge('50000000000')).toBe('≥ Rp 50 Miliar (Proyeksi 3 Tahun)');
    expect(correctionModalBadge('0')).toBe('< Rp 50 M');
  });
});

describe('RBB correction dialog', () => {
  it('shows the register core capital, 0 as 0, and a missing kind as "1"', () => {
    expect(correctionDefaults({ id: 1, modal_inti: 0, jenis_pelaporan: null, no_surat: 'A' })).toEqual({ jenis: '1', noSurat: 'A', modalDigits: '0' });
    expect(correctionDefaults({ id: 1, modal_inti: '75000000000', jenis_pelaporan: '2' }).modalDigits).toBe('75000000000');
  });

  it('sends the field for a plan and the register value for a realisation report', () => {
    expect(updateBody({ id: '5', kode_laporan: 'RBBPRK27', modal_inti: 1 }, { jenis: '0', noSurat: 'X', modalDigits: '' })).toEqual({ id: 5, jenis_pelaporan: '0', modal_inti: 0, nomor_surat: '' });
    expect(updateBody({ id: '6', kode_laporan: 'REBPRK27', modal_inti: 0 }, { jenis: '2', noSurat: 'X', modalDigits: '9' })).toEqual({ id: 6, jenis_pelaporan: '2', modal_inti: 0, nomor_surat: 'X' });
  });
});

describe('RBB attachment frame', () => {
  it.each([
    ['/uploads/pdf/RBB_0920_0920_1700000000000.pdf', 'http://h/api/uploads/pdf/RBB_0920_0920_1700000000000.pdf'],
    ['', ''],
    [null, ''],
    ['http://example.invalid/x.pdf', null],
    ['blob:http://h/123', null],
    ['/uploads/pdf/../../etc/passwd', null],
    ['/uploads/other/x.pdf', null],
    ['//example.invalid/uploads/pdf/x.pdf', null],
  ])('frames %j as %j', (path, src) => expect(pdfFrameUrl(path, 'http://h/api/')).toBe(src));
});

describe('RBB long reference lists', () => {
  it('takes the server entries under the page key and leaves a missing list empty', () => {
    expect(longRefsOf({ sektorEkonomi: [{ code: '011110', label: 'PERTANIAN JAGUNG' }], datiII: 'x' })).toEqual({
      sektorEkonomi: [{ value: '011110', label: 'PERTANIAN JAGUNG' }],
      datiII: [],
    });
    expect(longRefsOf(null)).toEqual({ sektorEkonomi: [], datiII: [] });
  });
});
