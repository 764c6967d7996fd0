// The SCV report page on a stubbed network: the register's periods with their kinds, the chosen
// form read for the period and kind, shown numbered, labelled and paged by 50.
import { fireEvent, render, screen, within } from '@testing-library/react';
import { SCVReport } from '@/features/scv/report/SCVReport';
import { json, ok, stubNetwork } from '../fetchStub';

const deposits = Array.from({ length: 51 }, (_, i) => ({ no_rekening: `R${i}`, cif: `C${i}`, tgl_mulai: '2025-12-01', saldo: 1500000, cashback: '' }));

describe('SCVReport', () => {
  it('reads the register, shows the chosen form of the preselected kind in pages of 50', async () => {
    const net = stubNetwork([
      ['/raw-query', ok([{ periode: '202512', nama_laporan: 'SCV 2025_12', jenis_pelaporan: '1' }, { periode: '202512', nama_laporan: 'SCV 2025_12', jenis_pelaporan: '2' }])],
      ['/scv/simpanan', json({ success: true, rows: deposits, total: 51 })],
    ]);
    render(<SCVReport />);
    await screen.findByText('SCV 2025_12 (Desember 2025)');
    expect((screen.getByTestId('scv-report-jenis') as HTMLSelectElement).value).toBe('1');
    expect(screen.getByText(/Silakan pilih periode dan form SCV, kemudian klik/)).toBeTruthy();

    fireEvent.click(within(screen.getByTestId('scv-report-form')).getByRole('combobox'));
    fireEvent.click(await screen.findByText('DSN — Data Simpanan'));
    fireEvent.click(screen.getByRole('button', { name: 'Tampilkan Laporan' }));
    await screen.findByTestId('scv-report-toolbar');
    const read = new URL(net.calls('/scv/simpanan')[0].url, 'http://x');
    expect([read.searchParams.get('periode'), read.searchParams.get('prefixTable')]).toEqual(['202512', '202512_1']);

    const numbers = [...screen.getByTestId('scv-report-numbers').querySelectorAll('th')].map((t) => t.textContent);
    expect([numbers.length, numbers[0], numbers[18]]).toEqual([19, 'I', 'XIX']);
    expect(screen.getByTestId('scv-report-badge').textContent).toBe('Menampilkan 1–50 dari 51 baris');
    expect(screen.getAllByTestId('scv-report-row')).toHaveLength(50);
    expect(screen.getAllByText('20251201').length).toBe(50);
    expect(screen.getAllByText('1.500.000').length).toBe(50);
  });
});
