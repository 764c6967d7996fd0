import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TksGenerateTxt } from '@/features/tks/TksGenerateTxt';
import { getDownloadZipUrl } from '@/features/tks/tksApi';
import { badgeTone, selectedAfter, sizeText, VOZAV_MODES } from '@/features/tks/tksGenerateLogic';
import type { GeneratedFileItem, GenerateVozavTxtResponse } from '@/features/tks/tksTypes';
import { json, stubNetwork } from '../fetchStub';

const file = (filename: string, category: string, preview: string): GeneratedFileItem => ({ filename, category, preview, size: new TextEncoder().encode(preview).length, formCode: '' });
const gcg: GenerateVozavTxtResponse = {
  zipFilename: 'VOZAV_TKS_600123_20251231.zip',
  downloadUrl: '/api/v1/tks/download-zip?file=VOZAV_TKS_600123_20251231.zip',
  totalFiles: 2,
  files: [file('TKSAS-B0000-R-TA-20251231-600123-01.txt', 'TKSAS', 'H01|a\r\nD01|b\r\n'), file('TKBPRKA-A0000-R-A-20251231-600123-01.txt', 'TKBPRKA', 'H01|c\r\n')],
};
const ok = (data: unknown) => json({ success: true, message: 'Berkas TXT VOZAV berhasil digenerate', data });

describe('the generation tab rules', () => {
  it.each([
    [1536, '1.5 KB'],
    [0, '0.0 KB'],
    [1024 * 10 + 51, '10.0 KB'],
    [1024 * 10 + 52, '10.1 KB'],
  ])('%i bytes read %s', (size, text) => expect(sizeText(size)).toBe(text));

  it.each([
    ['TKSAS', 'purple'],
    ['TKBPRKA', 'emerald'],
    ['TKSBPRKS', 'emerald'],
    ['PRBPRKS', 'emerald'],
    ['tksas', 'emerald'],
  ])('family %s is %s', (category, colour) => {
    expect(badgeTone(category)).toContain(`bg-${colour}-100`);
    expect(badgeTone(category)).not.toContain(colour === 'purple' ? 'emerald' : 'purple');
  });

  it('offers the four modes in order, the combined module first', () => {
    expect(VOZAV_MODES.map(([v]) => v)).toEqual(['TKSBPRKS', 'LEGACY', 'GCG', 'RISK']);
  });

  it('selects the first file of a run with files and keeps the choice after an empty run', () => {
    const earlier = gcg.files![1];
    expect(selectedAfter(gcg, earlier)).toBe(gcg.files![0]);
    expect(selectedAfter({ ...gcg, totalFiles: 0, files: null }, earlier)).toBe(earlier);
    expect(selectedAfter({ ...gcg, totalFiles: 0, files: null }, null)).toBeNull();
  });

  it('encodes the archive name in the download address', () => {
    expect(getDownloadZipUrl('TKS #1&2.zip')).toMatch(/\/api\/tks\/download-zip\?file=TKS%20%231%262\.zip$/);
  });
});

describe('TksGenerateTxt', () => {
  const writeText = vi.fn();
  beforeEach(() => {
    writeText.mockReset().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('shows only the banner until the first run, then the list with the first file previewed', async () => {
    const net = stubNetwork([['/api/tks/generate-txt', ok(gcg)]]);
    render(<TksGenerateTxt periode="20251231" />);
    expect(screen.getByText('Generator File Teks (.txt) VOZAV OJK')).toBeInTheDocument();
    expect(screen.queryByText(/Daftar Berkas VOZAV/)).toBeNull();

    fireEvent.change(screen.getByLabelText('Modul VOZAV'), { target: { value: 'GCG' } });
    fireEvent.click(screen.getByRole('button', { name: 'Generate File Teks' }));
    await screen.findByText('Daftar Berkas VOZAV (2)');
    expect(JSON.parse(net.calls('/api/tks/generate-txt')[0].body!)).toEqual({ periode: '20251231', targetModule: 'GCG' });
    expect(screen.getByTestId('tks-generate-text').textContent).toBe('H01|a\r\nD01|b\r\n');
    const badges = screen.getAllByTestId('tks-generate-badge');
    expect(badges.map((b) => b.textContent)).toEqual(['TKSAS', 'TKBPRKA']);
    expect(badges[0].className).toContain('purple');
    expect(badges[1].className).toContain('emerald');
    expect(screen.getByText('Unduh ZIP').closest('a')?.getAttribute('href')).toBe(getDownloadZipUrl('VOZAV_TKS_600123_20251231.zip'));

    fireEvent.click(screen.getByText('TKBPRKA-A0000-R-A-20251231-600123-01.txt'));
    expect(screen.getByTestId('tks-generate-text').textContent).toBe('H01|c\r\n');
  });

  it('copies the shown file and reads "Disalin!" for two seconds', async () => {
    stubNetwork([['/api/tks/generate-txt', ok(gcg)]]);
    render(<TksGenerateTxt periode="20251231" />);
    fireEvent.click(screen.getByRole('button', { name: 'Generate File Teks' }));
    await screen.findByText('Salin Isi Teks');
    vi.useFakeTimers();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Salin Isi Teks' }));
    });
    expect(writeText).toHaveBeenCalledWith('H01|a\r\nD01|b\r\n');
    expect(screen.getByRole('button', { name: 'Disalin!' })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1999));
    expect(screen.getByRole('button', { name: 'Disalin!' })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole('button', { name: 'Salin Isi Teks' })).toBeInTheDocument();
  });

  it.each([
    ['the server message', json({ success: false, message: 'Gagal membuat berkas TXT VOZAV: disk penuh' }, 500), 'Gagal membuat berkas TXT VOZAV: disk penuh'],
    ['the call fallback', json({ success: false }, 400), 'Gagal membuat berkas TXT VOZAV'],
  ])('a failed run after a good one keeps the list and shows %s', async (_, failure, text) => {
    let n = 0;
    stubNetwork([['/api/tks/generate-txt', () => (n++ === 0 ? ok(gcg) : failure.clone())]]);
    render(<TksGenerateTxt periode="20251231" />);
    const run = screen.getByRole('button', { name: 'Generate File Teks' });
    fireEvent.click(run);
    await screen.findByText('Daftar Berkas VOZAV (2)');
    fireEvent.click(screen.getByRole('button', { name: 'Generate File Teks' }));
    expect(await screen.findByTestId('tks-generate-error')).toHaveTextContent(text);
    expect(screen.getByText('Daftar Berkas VOZAV (2)')).toBeInTheDocument();
    expect(screen.getByTestId('tks-generate-text').textContent).toBe('H01|a\r\nD01|b\r\n');
  });

  it('disables the button while a run is out and shows the fallback for a failure without a message', async () => {
    let fail: (e: Error) => void = () => {};
    const net = stubNetwork([['/api/tks/generate-txt', () => new Promise<Response>((_, reject) => (fail = reject))]]);
    render(<TksGenerateTxt periode="20251231" />);
    fireEvent.click(screen.getByRole('button', { name: 'Generate File Teks' }));
    const busy = await screen.findByRole('button', { name: 'Memproses...' });
    expect(busy).toBeDisabled();
    fireEvent.click(busy);
    expect(net.calls('/api/tks/generate-txt')).toHaveLength(1);
    await act(async () => fail(new Error('')));
    expect(await screen.findByTestId('tks-generate-error')).toHaveTextContent(/^Gagal membuat berkas TXT$/);
    expect(screen.getByRole('button', { name: 'Generate File Teks' })).toBeEnabled();
    expect(screen.queryByText(/Daftar Berkas VOZAV/)).toBeNull();
  });
});
