// The SCV report screens' rules: what a register row opens as, the created report, the list's
// filters, and the generate dialog's shown progress.
import { generatePhase } from '@/features/scv/ScvGenerate';
import { createBody, createdSelection, filterReports, listedYears, NO_FILTER, reportHeading, selectionOf, type ScvReportRow } from '@/features/scv/scvLogic';
import { progressTick } from '@/lib/reportFiles';

describe('SCV register row opened', () => {
  it.each([
    // prefix_table, jenis_pelaporan, periode_pengiriman -> prefix, kind, sending
    ['202512_1', '1', 'S', '202512_1', '1', 'S'],
    ['null', '2', null, '202512_2', '2', 'M'],
    ['202512_undefined', null, '', '202512_0', '0', 'M'],
    ['', 'null', 'D', '202512_0', '0', 'D'],
    [null, '3', 'M', '202512_3', '3', 'M'],
  ])('prefix %j kind %j sending %j -> %s', (prefix, kind, sending, wantPrefix, wantKind, wantSending) => {
    const row: ScvReportRow = { id: '7', periode: '202512', prefix_table: prefix, jenis_pelaporan: kind, periode_pengiriman: sending, status_lapor: null, no_surat: null };
    expect(selectionOf(row)).toEqual({ periode: '202512', prefixTable: wantPrefix, jenisPelaporan: wantKind, periodePengiriman: wantSending, noSurat: '', idLaporan: '7', statusLapor: 'Draft' });
  });

  it('a first correction created for June 2024 opens on 202406_1 with the chosen sending', () => {
    const c = { tahun: '2024', bulan: '06', jenis: '1', pengiriman: 'S', duplikasi: true };
    expect(createdSelection(c, 41)).toEqual({ periode: '202406', jenisPelaporan: '1', periodePengiriman: 'S', noSurat: '', prefixTable: '202406_1', idLaporan: '41', statusLapor: 'Draft' });
    expect(createBody(c, '  ')).toEqual({
      tahun: '2024', bulan: '06', kode_laporan: 'SCV', nomor_surat: null, dibuat_oleh: 'System', duplikasi_data: 'ya', jenis_pelaporan: '1', periode_pengiriman: 'S',
    });
    expect(reportHeading('202406')).toBe('Pelaporan SCV LPS — Juni 2024');
  });
});

describe('SCV report list filters', () => {
  const rows: ScvReportRow[] = [
    { id: 1, periode: '202512', nama_laporan: 'SCV Desember', dibuat_oleh: 'Ani', status_lapor: 'Sudah Lapor' },
    { id: 2, periode: '202511', nama_laporan: 'SCV November', dibuat_oleh: 'Budi', status_lapor: '' },
    { id: 3, periode: '202412', nama_laporan: 'SCV Desember', dibuat_oleh: 'ani', status_lapor: 'Belum Lapor' },
  ];
  it.each([
    [{}, [1, 2, 3]],
    [{ year: '2025' }, [1, 2]],
    [{ month: '12' }, [1, 3]],
    [{ status: 'Draft' }, [2]],
    [{ search: 'ANI' }, [1, 3]],
    [{ search: '2024' }, [3]],
    [{ year: '2025', month: '12', search: 'desember' }, [1]],
  ])('%j keeps %j', (f, ids) => {
    expect(filterReports(rows, { ...NO_FILTER, ...f }).map((r) => r.id)).toEqual(ids);
  });
  it('offers the listed years newest first', () => expect(listedYears(rows)).toEqual(['2025', '2024']));
});

describe('SCV generate progress', () => {
  it('ticks from 5 by the band steps, never above 95, with the band stage', () => {
    for (const random of [0, 0.5, 0.999]) {
      let p = 5;
      const seen: number[] = [];
      for (let i = 0; i < 400; i++) {
        const next = progressTick(p, random);
        const step = next - p;
        if (p < 35) expect(step).toBeGreaterThanOrEqual(4), expect(step).toBeLessThanOrEqual(12);
        else if (p < 70) expect(step).toBeGreaterThanOrEqual(1), expect(step).toBeLessThanOrEqual(4);
        else if (p < 94) expect(step).toBeLessThanOrEqual(0.5);
        expect(next).toBeLessThanOrEqual(95);
        seen.push(next);
        p = next;
      }
      expect(seen.at(-1)).toBeGreaterThanOrEqual(94);
    }
  });
  it.each([
    [5, 'Mengekstraksi data tabel pelaporan dari server...'],
    [34, 'Mengekstraksi data tabel pelaporan dari server...'],
    [35, 'Menyusun berkas teks format LPS regulasi...'],
    [69.5, 'Menyusun berkas teks format LPS regulasi...'],
    [70, 'Mengompresi berkas laporan ke dalam arsip ZIP...'],
    [95, 'Mengompresi berkas laporan ke dalam arsip ZIP...'],
  ])('at %d the stage reads %j', (p, text) => expect(generatePhase(p)).toBe(text));
});
