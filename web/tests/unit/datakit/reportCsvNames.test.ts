import { describe, expect, it, vi } from 'vitest';
import { exportCsv, NO_CSV_COLUMNS } from '@/lib/export/csv';
import { bulanIndo, formatNamaLaporan } from '@/components/report/reportNames';
import { blobBytes, captureDownloads } from './reportOutputHelpers';

async function savedCsv(options: Parameters<typeof exportCsv>[0]) {
  const dl = captureDownloads();
  try {
    await exportCsv(options);
    expect(dl.downloads).toHaveLength(1);
    const { name, blob } = dl.downloads[0];
    return { name, type: blob!.type, bytes: await blobBytes(blob!) };
  } finally {
    dl.restore();
  }
}

const utf8 = (s: string) => Array.from(new TextEncoder().encode(s));

describe('exportCsv', () => {
  it('writes BOM, labels, CR LF between lines and no final break, quoting as a spreadsheet reads it', async () => {
    const { name, type, bytes } = await savedCsv({
      fileName: 'F01_202512',
      columns: [
        { key: 'nama', label: 'Nama Debitur' },
        { key: 'tgl_realisasi', label: 'Tgl, Realisasi' },
        { key: 'plafon', label: 'Plafon', isCurrency: true },
        { key: 'catatan' },
      ],
      data: [
        { nama: 'PT "Maju", Tbk', tgl_realisasi: '2025-12-31', plafon: 1500000.5, catatan: 'baris\r\nkedua' },
        { nama: 'Ševčík', tgl_realisasi: null, plafon: null, catatan: { a: 1 } },
        { nama: 'polos', tgl_realisasi: '20251130', catatan: 'tanpa\rCR' },
      ],
    });
    expect(name).toBe('F01_202512.csv');
    expect(type).toBe('text/csv;charset=utf-8;');
    expect(Array.from(bytes)).toEqual([
      0xef, 0xbb, 0xbf,
      ...utf8(
        'Nama Debitur,"Tgl, Realisasi",Plafon,catatan\r\n' +
          '"PT ""Maju"", Tbk",20251231,1500000.5,"baris\nkedua"\r\n' +
          'Ševčík,,,"{""a"":1}"\r\n' +
          'polos,20251130,,tanpaCR',
      ),
    ]);
  });

  it('labels header keys, honours the delimiter and leaves out the BOM when asked', async () => {
    const { name, bytes } = await savedCsv({
      fileName: 'rekap.CSV',
      headers: ['kode_kantor_cabang', 'nama'],
      data: [{ kode_kantor_cabang: '001', nama: 'a;b, c' }],
      delimiter: ';',
      includeBom: false,
    });
    expect(name).toBe('rekap.CSV');
    expect(new TextDecoder().decode(bytes)).toBe('Kode Kantor Cabang;Nama\r\n001;"a;b, c"');
  });

  it('fails without columns, logging it', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(exportCsv({ fileName: 'x', data: [{ a: 1 }] })).rejects.toThrow(NO_CSV_COLUMNS);
    await expect(exportCsv({ fileName: 'x', columns: [], headers: [], data: [] })).rejects.toThrow(NO_CSV_COLUMNS);
    expect(log).toHaveBeenCalledTimes(2);
    log.mockRestore();
  });

  it('releases the link after 30 seconds', async () => {
    const dl = captureDownloads();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      await exportCsv({ fileName: 'x', headers: ['a'], data: [] });
      vi.advanceTimersByTime(29_999);
      expect(dl.revoke).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(dl.revoke).toHaveBeenCalledWith(dl.downloads[0].href);
    } finally {
      vi.useRealTimers();
      dl.restore();
    }
  });
});

describe('formatNamaLaporan', () => {
  it.each<[string | null | undefined, string | undefined, string]>([
    ['Pelaporan SLIK Lunas 2024_03', undefined, 'PELAPORAN SLIK LUNAS MARET 2024'],
    ['pelaporan slik 2025-12', '202401', 'PELAPORAN SLIK DESEMBER 2025'],
    ['PELAPORAN SLIK  202401', undefined, 'PELAPORAN SLIK JANUARI 2024'],
    ['PELAPORAN SLIK', '202412', 'PELAPORAN SLIK DESEMBER 2024'],
    ['  Pelaporan Slik ', '202406', 'PELAPORAN SLIK JUNI 2024'],
    ['PELAPORAN SLIK 2024_13', undefined, 'PELAPORAN SLIK 2024_13'],
    ['PELAPORAN SLIK', '202413', 'PELAPORAN SLIK'],
    ['PELAPORAN SLIK', '2024-12', 'PELAPORAN SLIK'],
    ['PELAPORAN SLIK LUNAS', '202412', 'PELAPORAN SLIK LUNAS'],
    ['PELAPORAN SLIK 2024_03 revisi', undefined, 'PELAPORAN SLIK 2024_03 revisi'],
    ['LAPBUL 202512', '202512', 'LAPBUL 202512'],
    ['', '202412', '-'],
    [null, undefined, '-'],
  ])('%j with period %j gives %j', (nama, periode, shown) => {
    expect(formatNamaLaporan(nama, periode)).toBe(shown);
  });

  it('names the twelve months in order', () => {
    expect(bulanIndo).toEqual([
      'JANUARI', 'FEBRUARI', 'MARET', 'APRIL', 'MEI', 'JUNI', 'JULI', 'AGUSTUS', 'SEPTEMBER', 'OKTOBER', 'NOVEMBER', 'DESEMBER',
    ]);
  });
});
