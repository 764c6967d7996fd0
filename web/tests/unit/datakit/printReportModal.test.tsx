import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as loaders from '@/lib/export/loaders';
import type { ReportColumn, ReportRow } from '@/lib/export/reportTable';
import { PrintReportModal, scopedRows, type PrintReportModalProps } from '@/components/report/PrintReportModal';
import { fillPrintDocument } from '@/components/report/printReport';
import { json, stubNetwork } from '../fetchStub';
import { captureDownloads, readPdf, readPdfBlob } from './reportOutputHelpers';

vi.mock('@/lib/export/loaders', async (importOriginal) => {
  const real = await importOriginal<typeof loaders>();
  return { ...real, loadPdfKit: vi.fn(real.loadPdfKit) };
});

const SLOW = 60_000;

// Thirteen columns: the PDF goes on A3.
const columns: ReportColumn[] = [
  { key: 'no_rekening', label: 'No Rekening' },
  { key: 'nama_debitur', label: 'Nama Debitur' },
  { key: 'baki_debet', label: 'Baki Debet', isCurrency: true },
  ...Array.from({ length: 10 }, (_, i) => ({ key: `k${i}`, label: `Kolom ${i + 4}` })),
];
const rowsOf = (n: number, from = 1): ReportRow[] =>
  Array.from({ length: n }, (_, i) => ({ no_rekening: `R${from + i}`, nama_debitur: `Debitur ${from + i}`, baki_debet: 1000 * (from + i) }));

function open(props: Partial<PrintReportModalProps> = {}) {
  const all: PrintReportModalProps = {
    open: true,
    onClose: vi.fn(),
    title: 'Data Debitur SLIK',
    formKey: 'F01',
    periode: '202512',
    columns,
    data: rowsOf(3),
    ...props,
  };
  return { props: all, ...render(<PrintReportModal {...all} />) };
}

function base64Bytes(b64: string): Uint8Array {
  return Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
}

/** Catches the hidden print frame and stands in for its print(). */
function catchPrintFrame() {
  const seen: { frame?: HTMLIFrameElement; print: ReturnType<typeof vi.fn> } = { print: vi.fn() };
  const append = document.body.appendChild.bind(document.body);
  vi.spyOn(document.body, 'appendChild').mockImplementation(<T extends Node>(node: T): T => {
    const out = append(node);
    if (node instanceof HTMLIFrameElement) {
      seen.frame = node;
      node.contentWindow!.print = seen.print;
    }
    return out;
  });
  return seen;
}

beforeEach(() => {
  vi.spyOn(window, 'alert').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  delete window.rovaltApp;
});

describe('scopedRows', () => {
  const data = rowsOf(1000);
  const filtered = data.filter((_, i) => i % 4 === 0);
  it.each([
    ['all', filtered, 1000, 'R1'],
    ['filtered', filtered, 250, 'R1', 'R997'],
    ['first100', filtered, 100, 'R1', 'R397'],
    ['first100', undefined, 100, 'R1', 'R100'],
    ['first100', [], 100, 'R1', 'R100'],
    ['filtered', data.slice(), 1000, 'R1', 'R1000'],
  ] as const)('%s with filtered %# gives %i rows', (scope, f, count, first, last = undefined) => {
    const rows = scopedRows(scope, data, f as ReportRow[] | undefined);
    expect(rows).toHaveLength(count);
    expect(rows[0].no_rekening).toBe(first);
    if (last) expect(rows[rows.length - 1].no_rekening).toBe(last);
  });
});

describe('PrintReportModal', () => {
  it('opens on all columns and all rows, offers the filter scope only when it differs, and resets on reopening', () => {
    const data = rowsOf(300);
    const { rerender, props } = open({ data, filteredData: data.slice(0, 120), subtitle: 'Kantor Pusat' });
    expect(screen.getByText('Cetak Laporan Resmi')).toBeInTheDocument();
    expect(screen.getByText('Laporan Pelaporan Bank Resmi • F01')).toBeInTheDocument();
    expect(screen.getByText('DATA DEBITUR SLIK')).toBeInTheDocument();
    expect(screen.getByText('Periode Laporan: 202512 • Kantor Pusat')).toBeInTheDocument();
    expect(screen.getByText('Jumlah Data: 300 baris')).toBeInTheDocument();
    expect(screen.getByText('Pilih Kolom (13/13)')).toBeInTheDocument();

    // The preview draws 200 rows of the 300; the printout carries them all.
    expect(screen.getByText('Menampilkan 200 baris • 13 kolom')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('radio', { name: 'Hasil Filter (120)' }));
    expect(screen.getByText('Total Baris: 120')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('radio', { name: '100 Baris Pertama' }));
    expect(screen.getByText('Total Baris: 100')).toBeInTheDocument();
    expect(screen.getByText('Menampilkan 100 baris • 13 kolom')).toBeInTheDocument();

    fireEvent.click(screen.getByText('Reset (8)'));
    expect(screen.getByText('Pilih Kolom (8/13)')).toBeInTheDocument();
    fireEvent.click(screen.getByText('Pilih Kolom (8/13)'));
    expect(screen.getByText('Pilih Kolom Cetak')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('checkbox', { name: '#1 No Rekening' }));
    expect(screen.getByText('Total Kolom: 7')).toBeInTheDocument();
    expect(screen.queryByRole('columnheader', { name: 'No Rekening' })).toBeNull();
    fireEvent.click(screen.getByText('Semua'));
    expect(screen.getByText('Total Kolom: 13')).toBeInTheDocument();

    rerender(<PrintReportModal {...props} open={false} />);
    expect(screen.queryByText('Cetak Laporan Resmi')).toBeNull();
    rerender(<PrintReportModal {...props} />);
    fireEvent.click(screen.getByText('Reset (8)'));
    rerender(<PrintReportModal {...props} open={false} />);
    rerender(<PrintReportModal {...props} />);
    expect(screen.getByText('Pilih Kolom (13/13)')).toBeInTheDocument();
    expect(screen.getByRole('radio', { name: 'Semua Data (300)' })).toHaveAttribute('aria-checked', 'true');

    fireEvent.click(screen.getByRole('radio', { name: 'Hasil Filter (120)' }));
    rerender(<PrintReportModal {...props} filteredData={data.slice()} />);
    expect(screen.queryByRole('radio', { name: /Hasil Filter/ })).toBeNull();
    expect(screen.getByRole('radio', { name: 'Semua Data (300)' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByText('Total Baris: 300')).toBeInTheDocument();
  }, SLOW);

  it('closes on Escape (the column list first) and on the close button', () => {
    const { props } = open();
    fireEvent.click(screen.getByText('Pilih Kolom (13/13)'));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByText('Pilih Kolom Cetak')).toBeNull();
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    fireEvent.click(screen.getByTitle('Tutup (Esc)'));
    expect(props.onClose).toHaveBeenCalledTimes(2);
  });

  it('shows a missing amount as "-" in the preview and refuses to print without rows or columns', () => {
    const { rerender, props } = open({ data: [{ no_rekening: 'R1', nama_debitur: '', baki_debet: null }] });
    const cells = screen.getAllByRole('cell').map((c) => c.textContent);
    expect(cells.slice(0, 4)).toEqual(['1', 'R1', '-', '-']);
    expect(screen.getByText('Cetak ke Printer').closest('button')).toBeEnabled();

    rerender(<PrintReportModal {...props} data={[]} />);
    expect(screen.getByText('Tidak ada baris data untuk dicetak.')).toBeInTheDocument();
    expect(screen.getByText('Cetak ke Printer').closest('button')).toBeDisabled();
    expect(screen.getByTitle('Unduh file dokumen PDF')).toBeEnabled();

    rerender(<PrintReportModal {...props} columns={[]} />);
    expect(screen.getByText('Cetak ke Printer').closest('button')).toBeDisabled();
    expect(screen.getByTitle('Unduh file dokumen PDF')).toBeDisabled();
  });

  it('"Unduh PDF" saves <form key>_<period>.pdf on A3 with the period in its subtitle', async () => {
    const dl = captureDownloads();
    try {
      open({ data: rowsOf(3), subtitle: 'Kantor Pusat' });
      fireEvent.click(screen.getByTitle('Unduh file dokumen PDF'));
      await waitFor(() => expect(dl.downloads).toHaveLength(1), { timeout: SLOW });
      expect(dl.downloads[0].name).toBe('F01_202512.pdf');
      const [page] = await readPdfBlob(dl.downloads[0].blob!);
      expect([page.width, page.height].map((v) => v.toFixed(2))).toEqual(['1190.55', '841.89']);
      expect(page.texts.slice(0, 2)).toEqual(['Data Debitur SLIK', 'Kantor Pusat • Periode: 202512']);
      expect(page.texts).toContain('3.000');
    } finally {
      dl.restore();
    }
  }, SLOW);

  it('"Unduh PDF" alerts when the PDF cannot be built', async () => {
    vi.mocked(loaders.loadPdfKit).mockRejectedValueOnce(new Error('Modul PDF tidak dapat dimuat: x'));
    open();
    fireEvent.click(screen.getByTitle('Unduh file dokumen PDF'));
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith('Gagal menyusun dokumen PDF. Silakan coba lagi.'));
  });
});

describe('Cetak ke Printer', () => {
  it('hands the PDF to the desktop window when it can print, and nothing else', async () => {
    const printPdf = vi.fn(async () => '/tmp/x.pdf');
    window.rovaltApp = { PrintPdfDocument: printPdf };
    const net = stubNetwork([]);
    const frame = catchPrintFrame();
    open();
    fireEvent.click(screen.getByText('Cetak ke Printer'));
    await waitFor(() => expect(printPdf).toHaveBeenCalledTimes(1), { timeout: SLOW });
    const [title, base64] = printPdf.mock.calls[0] as unknown as [string, string];
    expect(title).toBe('F01_202512');
    expect(base64).not.toMatch(/^data:/);
    const [page] = readPdf(base64Bytes(base64));
    expect(page.texts.slice(0, 2)).toEqual(['Data Debitur SLIK', 'Periode: 202512']);
    expect(screen.getByRole('status')).toHaveTextContent('Membuka dokumen di Preview / PDF... Tekan Cmd+P atau Ctrl+P untuk mencetak.');
    expect(net.seen).toHaveLength(0);
    expect(frame.frame).toBeUndefined();
    fireEvent.click(screen.getByText('Tutup'));
    expect(screen.queryByRole('status')).toBeNull();
  }, SLOW);

  it('asks the server to open the PDF outside the window', async () => {
    const net = stubNetwork([['/printer/open-pdf', json({ success: true, path: '/tmp/ROVALT_F01_202512_1.pdf' })]]);
    const frame = catchPrintFrame();
    open();
    fireEvent.click(screen.getByText('Cetak ke Printer'));
    await waitFor(() => expect(screen.getByRole('status')).toHaveTextContent('Dokumen berhasil dibuka di aplikasi pembaca PDF sistem!'), { timeout: SLOW });
    const [req] = net.calls('/printer/open-pdf');
    expect(req.method).toBe('POST');
    expect(req.url).toMatch(/\/api\/printer\/open-pdf$/);
    const body = JSON.parse(req.body!) as { title: string; base64: string };
    expect(Object.keys(body).sort()).toEqual(['base64', 'title']);
    expect(body.title).toBe('F01_202512');
    expect(String.fromCharCode(...base64Bytes(body.base64).slice(0, 5))).toBe('%PDF-');
    expect(frame.frame).toBeUndefined();
  }, SLOW);

  it.each([
    ['unreachable', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['answering 500', () => Promise.resolve(new Response('Gagal menulis file PDF sementara: disk', { status: 500 }))],
  ])('prints from a hidden frame when the server is %s', async (_, reply) => {
    const net = stubNetwork([['/printer/open-pdf', reply as () => Promise<Response>]]);
    const frame = catchPrintFrame();
    open({ data: [{ no_rekening: '<img src=x onerror="alert(1)">', nama_debitur: 'Ševčík', baki_debet: null }], subtitle: 'Cabang <b>Utama</b>' });
    fireEvent.click(screen.getByText('Cetak ke Printer'));
    await waitFor(() => expect(frame.print).toHaveBeenCalledTimes(1), { timeout: SLOW });
    expect(net.calls('/printer/open-pdf')).toHaveLength(1);
    const doc = frame.frame!.contentDocument!;
    expect(doc.title).toBe('Data Debitur SLIK - F01 (202512)');
    expect(doc.querySelector('img, b, script')).toBeNull();
    const cells = Array.from(doc.querySelectorAll('tbody td')).map((td) => td.textContent);
    expect(cells.slice(0, 4)).toEqual(['1', '<img src=x onerror="alert(1)">', 'Ševčík', '0']);
    expect(doc.body.textContent).toContain('Formulir: F01 • Periode: 202512 • Cabang <b>Utama</b>');
    expect(window.alert).not.toHaveBeenCalled();
    await waitFor(() => expect(screen.getByText('Cetak ke Printer').closest('button')).toBeEnabled());
  }, SLOW);

  it('alerts when the desktop window fails to print', async () => {
    window.rovaltApp = { PrintPdfDocument: vi.fn(async () => Promise.reject(new Error('tidak ada pembaca PDF'))) };
    open();
    fireEvent.click(screen.getByText('Cetak ke Printer'));
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith('Gagal memproses dokumen cetak: tidak ada pembaca PDF'), { timeout: SLOW });
  }, SLOW);
});

describe('the printed document', () => {
  it('carries header, counts, zebra table with repeated header and footer, all as text', () => {
    const doc = document.implementation.createHTMLDocument('');
    fillPrintDocument(
      doc,
      { title: 'Neraca', formKey: 'LBU-01', periode: '202512', columns: [{ key: 'pos', label: 'Pos' }, { key: 'nilai', label: 'Nilai', isCurrency: true }], rows: [{ pos: 'Kas', nilai: 1250000 }, { pos: null, nilai: undefined }] },
      new Date(2025, 11, 31, 14, 5),
    );
    expect(doc.querySelector('h1')?.textContent).toBe('NERACA');
    expect(doc.body.textContent).toContain('Formulir: LBU-01 • Periode: 202512');
    expect(doc.body.textContent).toContain(`Dicetak: ${new Date(2025, 11, 31, 14, 5).toLocaleString('id-ID')}`);
    expect(doc.body.textContent).toContain('Total Data: 2 baris • Kolom: 2');
    expect(Array.from(doc.querySelectorAll('thead th')).map((th) => th.textContent)).toEqual(['#', 'Pos', 'Nilai']);
    expect(Array.from(doc.querySelectorAll('tbody tr')).map((tr) => Array.from(tr.children).map((td) => td.textContent))).toEqual([
      ['1', 'Kas', '1.250.000'],
      ['2', '-', '0'],
    ]);
    expect(doc.querySelector('td.money')?.textContent).toBe('1.250.000');
    const css = doc.querySelector('style')?.textContent ?? '';
    expect(css).toContain('size: landscape; margin: 8mm 10mm;');
    expect(css).toContain('thead { display: table-header-group; }');
    expect(css).toContain('break-inside: avoid');
    expect(doc.body.textContent).toContain('ROVALT Enterprise Zuzov — Sistem Otomasi Pelaporan Bank Terintegrasi');
    expect(doc.body.textContent).toContain('Dokumen Resmi Perbankan');
  });
});
