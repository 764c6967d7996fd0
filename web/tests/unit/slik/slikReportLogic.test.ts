// The SLIK report screens' rules as case tables: list filters and paging, what a card opens,
// the paid-off dialog's dates, the summary period, the bulk split, the cascade summary, the
// paid-off range and the export dialog's bar.
import {
  backupStamp,
  filterReports,
  formatCascadeSummary,
  lunasCreateBody,
  lunasWithDate,
  lunasWithMonth,
  monthlyCreateBody,
  monthlySelection,
  NO_FILTERS,
  overlapText,
  pageCount,
  pageRows,
  progressTick,
  rangeDatesQuery,
  rangeFromLunasPrefix,
  rangeLabel,
  splitBulkList,
  summaryPeriod,
  availableYears,
  type SlikReportRow,
} from '@/features/slik/slikReportLogic';
import { LUNAS_TABS, SEGMENT_TABS, searchTabs, stepTab } from '@/features/slik/segments/slikSegments';

describe('summaryPeriod', () => {
  it.each([
    ['202402', '2024-02-29'],
    ['202302', '2023-02-28'],
    ['202512', '2025-12-31'],
    ['15/04/2024', '2024-04-30'],
    ['2024-04-15', '2024-04-15'],
    ['202413', '202413'],
    ['', ''],
  ])('%s gives %s', (periode, want) => expect(summaryPeriod(periode)).toBe(want));
});

describe('splitBulkList', () => {
  it.each([
    ['A1\nA2, A1;A3', ['A1', 'A2', 'A3']],
    ['  x \r\n\r\n y\t z ,, ', ['x', 'y', 'z']],
    ['B;B;b', ['B', 'b']],
    ['', []],
  ])('%j', (text, want) => expect(splitBulkList(text)).toEqual(want));
});

describe('formatCascadeSummary', () => {
  it.each([
    [{ counts: { f01: 2, a01: 1 } }, 'Baris diperbarui -> F01: 2, A01: 1'],
    [{ counts: { k01: 1, d01: 3, f06: 0, f01: 4 } }, 'Baris diperbarui -> F01: 4, D01: 3, K01: 1'],
    [{ counts: { f01: 0, d02: 0 } }, 'Tidak ada baris yang berubah.'],
    [{ counts: {} }, 'Tidak ada baris yang berubah.'],
    [{}, ''],
    [null, ''],
  ])('%j', (data, want) => expect(formatCascadeSummary(data)).toBe(want));
});

const row = (over: Partial<SlikReportRow>): SlikReportRow => ({ id: 1, periode: '202401', nama_laporan: 'Pelaporan SLIK 2024_01', status_lapor: 'Draft', ...over });

describe('monthlySelection', () => {
  it.each([
    [{ periode: '202405', prefix_table: '', jenis_pelaporan: '1' }, '202405_0', '1'],
    [{ periode: '202405', prefix_table: null, jenis_pelaporan: 'null' }, '202405_0', '0'],
    [{ periode: '202405', prefix_table: 'undefined_x', jenis_pelaporan: '' }, '202405_0', '0'],
    [{ periode: '202405', prefix_table: '202405_0', jenis_pelaporan: '2' }, '202405_0', '2'],
  ])('%j opens %s of kind %s', (over, prefix, kind) => {
    const s = monthlySelection(row(over));
    expect(s.prefixTable).toBe(prefix);
    expect(s.jenisPelaporan).toBe(kind);
  });
  it('an empty status opens as Draft', () => expect(monthlySelection(row({ status_lapor: '' })).statusLapor).toBe('Draft'));
});

describe('filterReports and paging', () => {
  const rows: SlikReportRow[] = Array.from({ length: 10 }, (_, i) =>
    row({ id: i + 1, periode: i < 5 ? `2024${String(i + 1).padStart(2, '0')}` : `2025${String(i - 4).padStart(2, '0')}`, status_lapor: i === 3 ? '' : i % 2 ? 'Sudah Lapor' : 'Draft', dibuat_oleh: i === 7 ? 'Budi' : 'Sari' }),
  );
  it('ten reports make two pages, the second with one card', () => {
    expect(pageCount(rows.length)).toBe(2);
    expect(pageRows(rows, 2)).toHaveLength(1);
    expect(pageCount(0)).toBe(1);
  });
  it.each([
    [{ year: '2025' }, 5],
    [{ month: '03' }, 2],
    [{ status: 'Draft' }, 6],
    [{ status: 'Sudah Lapor' }, 4],
    [{ search: 'budi' }, 1],
    [{ search: 'MARET' }, 0],
  ])('%j leaves %i', (f, n) => expect(filterReports(rows, { ...NO_FILTERS, ...f }, 'monthly')).toHaveLength(n));
  it('the monthly search also matches the displayed name', () => {
    const r = [row({ nama_laporan: 'Pelaporan SLIK 2024_03', periode: '202403' })];
    expect(filterReports(r, { ...NO_FILTERS, search: 'maret' }, 'monthly', () => 'PELAPORAN SLIK MARET 2024')).toHaveLength(1);
  });
  it('the paid-off month is characters 5 and 6, the search also reads the range', () => {
    const r = [row({ periode: '202403', tgl_lunas_mulai: '2024-02-10' })];
    expect(filterReports(r, { ...NO_FILTERS, month: '03' }, 'lunas')).toHaveLength(1);
    expect(filterReports(r, { ...NO_FILTERS, search: '02-10' }, 'lunas')).toHaveLength(1);
    expect(filterReports(r, { ...NO_FILTERS, search: '02-10' }, 'monthly')).toHaveLength(0);
  });
  it('the years newest first, once each', () => expect(availableYears(rows)).toEqual(['2025', '2024']));
});

describe('the create bodies', () => {
  it('monthly: numbers and texts as the register expects', () => {
    expect(monthlyCreateBody('2025', '12', true, 'Ani')).toEqual({
      tahun: 2025,
      bulan: '12',
      jenis_pelaporan: '0',
      kode_laporan: 'SLIK',
      nomor_surat: null,
      dibuat_oleh: 'Ani',
      duplikasi_data: 'ya',
    });
    expect(monthlyCreateBody('2025', '01', false, '').dibuat_oleh).toBe('System');
  });
  it('paid-off: a later end date moves the selects and the period, the start stays', () => {
    let s = lunasWithMonth({ year: '', month: '', start: '', end: '' }, '2024', '02');
    expect(s).toEqual({ year: '2024', month: '02', start: '2024-02-01', end: '2024-02-29' });
    s = lunasWithDate(s, 'end', '2024-03-10');
    expect(s).toEqual({ year: '2024', month: '03', start: '2024-02-01', end: '2024-03-10' });
    const { body, periode } = lunasCreateBody(s, 'Ani');
    expect(body).toMatchObject({ tahun: 2024, bulan: '03', tgl_lunas_mulai: '2024-02-01', tgl_lunas_selesai: '2024-03-10', force: false, duplikasi_data: 'tidak', kode_laporan: 'SLIK_LUNAS' });
    expect(periode).toBe('202403');
  });
  it('paid-off: missing dates take the month of the selects', () => {
    const { body } = lunasCreateBody({ year: '2025', month: '11', start: '', end: '' }, '');
    expect([body.tgl_lunas_mulai, body.tgl_lunas_selesai, body.bulan]).toEqual(['2025-11-01', '2025-11-30', '11']);
  });
  it('the overlap question lists each report', () => {
    expect(overlapText([{ tgl_mulai: '2025-11-01', tgl_akhir: '2025-11-30', prefix_table: '20251101_20251130_LUNAS' }])).toBe(
      'Terdapat laporan SLIK Lunas yang tanggalnya bertabrakan dengan rentang yang dipilih:\n\n• 2025-11-01 s/d 2025-11-30 (20251101_20251130_LUNAS)\n\nLanjutkan akan MENGHAPUS data tersebut dan menggantinya. Yakin?',
    );
  });
});

describe('the paid-off range', () => {
  it.each([
    ['20240101_20240131_LUNAS', '2024-01-01', '2024-01-31'],
    ['20240115_LUNAS', '2024-01-15', '2024-01-15'],
    ['202402_LUNAS', '2024-02-01', '2024-02-29'],
    ['abc_LUNAS', '', ''],
  ])('%s', (prefix, start, end) => expect(rangeFromLunasPrefix(prefix)).toEqual({ start, end }));
  it('in long form', () => {
    expect(rangeLabel('2024-01-01', '2024-01-31')).toBe('1 Januari 2024 s.d 31 Januari 2024');
    expect(rangeLabel('', '2024-01-31')).toBe('-');
  });
  it.each([
    ["x' OR 1=1 --", 5],
    ['20240101_LUNAS', '5 OR 1=1'],
    ['20240101_LUNAS', ''],
  ])('no register read for prefix %j and id %j', (prefix, id) => expect(rangeDatesQuery(prefix, id)).toBeNull());
  it('the register read names the prefix and the id', () => {
    expect(rangeDatesQuery('20240101_LUNAS', 7)).toContain("WHERE prefix_table = '20240101_LUNAS' OR id = '7' LIMIT 1");
  });
});

describe('the tabs', () => {
  it('monthly in the table order, paid-off in its own', () => {
    expect(SEGMENT_TABS.map((t) => t.code).join()).toBe('F01,F02,F06,D01,D02,A01,P01,M01,K01');
    expect(LUNAS_TABS.map((t) => t.code).join()).toBe('F01,F02,F06,D01,D02,P01,M01,K01,A01');
  });
  it('the search reads template, code and label', () => {
    expect(searchTabs(SEGMENT_TABS, 'agun').map((t) => t.code)).toEqual(['A01']);
    expect(searchTabs(SEGMENT_TABS, 'slik_d').map((t) => t.code)).toEqual(['D01', 'D02']);
    expect(searchTabs(SEGMENT_TABS, ' ').length).toBe(9);
  });
  it('Alt+arrows stop at the ends', () => {
    expect(stepTab(SEGMENT_TABS, 'slik_k01', 1)).toBe('slik_k01');
    expect(stepTab(SEGMENT_TABS, 'slik_f01', -1)).toBe('slik_f01');
    expect(stepTab(SEGMENT_TABS, 'slik_f01', 1)).toBe('slik_f02');
  });
});

describe('small rules', () => {
  it('the backup time is UTC', () => expect(backupStamp(new Date(Date.UTC(2025, 0, 2, 3, 4, 5)))).toBe('2025-01-02-03-04-05'));
  it('the export bar never passes 95 before the reply', () => {
    let p = 5;
    const seen: number[] = [];
    for (let i = 0; i < 400; i++) {
      p = progressTick(p, 0.999);
      seen.push(p);
    }
    // It creeps to 94 and waits there for the reply.
    expect(Math.max(...seen)).toBe(94);
    expect(progressTick(94.5, 0.999)).toBeLessThanOrEqual(95);
    expect(progressTick(5, 0)).toBe(9);
    expect(progressTick(5, 0.999)).toBe(17);
    expect(progressTick(40, 0)).toBe(41);
    expect(progressTick(80, 0.5)).toBe(80.5);
  });
});
