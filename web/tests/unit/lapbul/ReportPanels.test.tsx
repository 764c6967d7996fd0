import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { json, stubNetwork } from '../fetchStub';
import { ReportPanels } from '@/features/lapbul/ReportPanels';

afterEach(() => vi.unstubAllGlobals());

const cur = { id: '3', periode: '202512', jenis_pelaporan: '0', prefix_table: '202512_0' };
const prev = { id: '2', periode: '202511', jenis_pelaporan: '0', prefix_table: '202511_0' };

describe('check panels', () => {
  it('shows the resume beside the core resume for the whole bank with an empty office code', async () => {
    const net = stubNetwork([
      ['/lapbul/resume-core', json({ total_aset: 1000, kredit: 500, tabungan: 7 })],
      ['/lapbul/resume', json({ total_aset: 1500.5, kredit: 500, tabungan: 7, pyad: 3 })],
    ]);
    render(<ReportPanels report={cur} reports={[cur, prev]} reloadKey={0} />);
    fireEvent.click(screen.getByRole('button', { name: 'Resume Laporan vs Core' }));
    const row = await waitFor(() => {
      const r = document.querySelector('[data-key="total_aset"]');
      if (!r) throw new Error('no row');
      return r as HTMLElement;
    });
    expect(within(row).getAllByRole('cell').map((c) => c.textContent)).toEqual(['Total Aset', '1.500,5', '1.000', '500,5']);
    expect(new URL(net.calls('/lapbul/resume?')[0].url).searchParams.get('kodeKantor')).toBe('');
    expect(Object.fromEntries(new URL(net.calls('/lapbul/resume-core')[0].url).searchParams)).toEqual({ periode: '202512', kodeKantor: '' });
  });

  it('lists the cross-validation items with their texts and marks the failing one', async () => {
    stubNetwork([
      [
        '/lapbul/validasi-silang',
        json({
          success: true,
          data: {
            total_aturan: 12,
            total_lolos: 11,
            total_selisih: 1,
            status_keseluruhan: 'WARNING',
            items: [{ id: 'VAL-03', kategori: 'Baki Debet Kredit (0100 vs 0600)', form_induk: 'a', form_rincian: 'b', nilai_induk: 100, nilai_rincian: 12445, selisih: 12345, is_match: false, keterangan: 'k', saran: 'Periksa apakah ada rekening kredit baru yang belum masuk perhitungan Form 0600.' }],
          },
        }),
      ],
    ]);
    render(<ReportPanels report={cur} reports={[cur]} reloadKey={0} />);
    fireEvent.click(screen.getByRole('button', { name: 'Validasi Silang' }));
    expect(await screen.findByText('WARNING')).toBeInTheDocument();
    expect(screen.getByText('Baki Debet Kredit (0100 vs 0600)').closest('tr')).toHaveAttribute('data-match', 'false');
    expect(screen.getByText('12.345')).toBeInTheDocument();
    expect(screen.getByText('Periksa apakah ada rekening kredit baru yang belum masuk perhitungan Form 0600.')).toBeInTheDocument();
  });

  it('compares with last month with the whole bank as "000", or says there is nothing to compare', async () => {
    const net = stubNetwork([
      ['/lapbul/komparasi', json({ success: true, data: { periode_ini: '202512', periode_lalu: '202511', ringkasan: [{ label: 'Total Aset', nilai_lalu: 800, nilai_ini: 799, delta: -1, pct_change: -0.13, is_percentage: false, status: 'down', warning: false }] } })],
    ]);
    const { unmount } = render(<ReportPanels report={cur} reports={[cur, prev]} reloadKey={0} />);
    fireEvent.click(screen.getByRole('button', { name: 'Komparasi Bulan Lalu' }));
    expect(await screen.findByText('Total Aset')).toBeInTheDocument();
    expect(Object.fromEntries(new URL(net.calls('/lapbul/komparasi')[0].url).searchParams)).toEqual({
      prefix_ini: '202512_0',
      prefix_lalu: '202511_0',
      periode_ini: '202512',
      periode_lalu: '202511',
      sandiKantor: '000',
    });
    unmount();
    render(<ReportPanels report={cur} reports={[cur]} reloadKey={0} />);
    fireEvent.click(screen.getByRole('button', { name: 'Komparasi Bulan Lalu' }));
    expect(screen.getByText('Tidak ada laporan bulan lalu untuk dibandingkan.')).toBeInTheDocument();
  });
});
