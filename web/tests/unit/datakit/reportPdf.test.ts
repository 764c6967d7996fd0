import { afterEach, describe, expect, it, vi } from 'vitest';
import * as loaders from '@/lib/export/loaders';
import { exportPdf, generatePdfBlob, pdfPaperFor } from '@/lib/export/pdf';
import type { ReportColumn } from '@/lib/export/reportTable';
import { captureDownloads, readPdfBlob } from './reportOutputHelpers';

vi.mock('@/lib/export/loaders', async (importOriginal) => {
  const real = await importOriginal<typeof loaders>();
  return { ...real, loadPdfKit: vi.fn(real.loadPdfKit) };
});

const cols = (n: number): ReportColumn[] => Array.from({ length: n }, (_, i) => ({ key: `k${i}`, label: `Kolom ${i + 1}` }));

// Building a PDF parses the embedded font; a generous limit keeps a loaded machine from failing.
const SLOW = 60_000;

describe('generatePdfBlob', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    [12, 'a4', 841.89, 595.28, 7],
    [13, 'a3', 1190.55, 841.89, 6.5],
    [25, 'a3', 1190.55, 841.89, 6.5],
    [26, 'a2', 1683.78, 1190.55, 5.5],
  ])('%i columns print landscape on %s', async (n, format, width, height, fontSize) => {
    expect(pdfPaperFor(n).format).toBe(format);
    const blob = await generatePdfBlob({ title: 'F01', columns: cols(n), data: [{ k0: 'isi' }] });
    expect(blob.type).toBe('application/pdf');
    const [page] = await readPdfBlob(blob);
    expect(page.width).toBeCloseTo(width, 1);
    expect(page.height).toBeCloseTo(height, 1);
    // Title 13 pt, then header and body cells at the paper's size.
    expect(page.fontSizes[0]).toBe(13);
    expect(page.fontSizes.slice(1).every((s) => s === fontSize)).toBe(true);
  }, SLOW);

  it('prints the texts as written, with the cell rules for dates, money and objects', async () => {
    const columns: ReportColumn[] = [
      { key: 'nama_debitur', label: 'Nama Debitur' },
      { key: 'tgl_awal', label: 'Tgl Awal' },
      { key: 'baki_debet', label: 'Baki Debet', isCurrency: true },
      { key: 'plafon', label: 'Plafon', isCurrency: true },
      { key: 'agunan' },
    ];
    const data = [
      { nama_debitur: 'Ševčík • Łódź', tgl_awal: '2025-12-31 08:00:00', baki_debet: null, plafon: 1234567.5, agunan: { jenis: 'BPKB' } },
      { nama_debitur: 'Ngurah Rai', tgl_awal: '20251130', baki_debet: '', agunan: null },
      { nama_debitur: 'Sari', tgl_awal: '', baki_debet: 'n/a', plafon: '2500000' },
    ];
    const pages = await readPdfBlob(await generatePdfBlob({ title: 'Debitur Ševčík', subtitle: 'Kantor Pusat • Periode: 202512', columns, data }));
    const texts = pages.flatMap((p) => p.texts);
    expect(texts.slice(0, 2)).toEqual(['Debitur Ševčík', 'Kantor Pusat • Periode: 202512']);
    // The header row: labels, else keys.
    expect(texts.slice(2, 7)).toEqual(['Nama Debitur', 'Tgl Awal', 'Baki Debet', 'Plafon', 'agunan']);
    // Body cells in row order (empty ones draw nothing visible): the missing plafon of row 2
    // prints nothing, its "" baki_debet prints 0.
    expect(texts.slice(7).filter(Boolean)).toEqual([
      'Ševčík • Łódź', '20251231', '0', '1.234.567,5', '{"jenis":"BPKB"}',
      'Ngurah Rai', '20251130', '0',
      'Sari', 'n/a', '2.500.000',
    ]);
  }, SLOW);

  it('names the default title and repeats the header on every page', async () => {
    const data = Array.from({ length: 120 }, (_, i) => ({ k0: `baris ${i + 1}`, k1: 'x' }));
    const pages = await readPdfBlob(await generatePdfBlob({ columns: cols(2), data }));
    expect(pages.length).toBeGreaterThan(1);
    expect(pages[0].texts[0]).toBe('Laporan Pelaporan');
    for (const page of pages) expect(page.texts).toContain('Kolom 1');
    expect(pages.flatMap((p) => p.texts)).toContain('baris 120');
  }, SLOW);

  it('fails with the loader message when the PDF writer cannot be loaded', async () => {
    vi.mocked(loaders.loadPdfKit).mockRejectedValueOnce(new Error('Modul PDF tidak dapat dimuat: chunk hilang'));
    await expect(generatePdfBlob({ columns: cols(1), data: [] })).rejects.toThrow('Modul PDF tidak dapat dimuat: chunk hilang');
  });
});

describe('exportPdf', () => {
  it.each([
    ['F01_202512', 'F01_202512.pdf'],
    ['Laporan.pdf', 'Laporan.pdf'],
  ])('saves %s as %s and releases the link after 45 s', async (fileName, saved) => {
    const dl = captureDownloads();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      await exportPdf({ fileName, title: 'F01', columns: cols(3), data: [{ k0: 'a' }] });
      expect(dl.downloads.map((d) => d.name)).toEqual([saved]);
      expect(dl.downloads[0].blob?.type).toBe('application/pdf');
      vi.advanceTimersByTime(44_999);
      expect(dl.revoke).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(dl.revoke).toHaveBeenCalledWith(dl.downloads[0].href);
    } finally {
      vi.useRealTimers();
      dl.restore();
    }
  }, SLOW);

  it('logs and passes on a failure', async () => {
    vi.mocked(loaders.loadPdfKit).mockRejectedValueOnce(new Error('Modul PDF tidak dapat dimuat: x'));
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(exportPdf({ fileName: 'a', columns: cols(1), data: [] })).rejects.toThrow('Modul PDF tidak dapat dimuat: x');
    expect(log).toHaveBeenCalled();
    log.mockRestore();
  });
});
