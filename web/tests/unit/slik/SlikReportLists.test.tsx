// The two SLIK report lists on screen against a stubbed network: the register read, the
// create requests (the overlap question resends once with force), the delete, and the preview
// each opens.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { SlikProsesLaporan, SlikProsesLunasLaporan } from '@/features/slik/SlikProsesLaporan';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, ok, stubNetwork, type SeenRequest } from '../fetchStub';

const monthlyRows = [
  { id: 3, kode_laporan: 'SLIK', nama_laporan: 'Pelaporan SLIK 2025_11', periode: '202511', status_lapor: '', prefix_table: '', jenis_pelaporan: 'null', dibuat: '2025-12-01' },
];

const bodyOf = (r: SeenRequest) => JSON.parse(r.body ?? '{}') as Record<string, unknown>;

afterEach(() => useAlertStore.getState().clearAlert());

describe('the monthly list', () => {
  it('reads the register, creates a report with the dialog and opens its preview on the monthly prefix', async () => {
    const net = stubNetwork([
      ['/raw-query', ok(monthlyRows)],
      ['/slik/create-laporan', ok({ id: 42, periode: '202512', prefix_table: '202512_0' })],
    ]);
    render(
      <>
        <SlikProsesLaporan />
        <GlobalAlertListener />
      </>,
    );
    await screen.findByText('PELAPORAN SLIK NOVEMBER 2025');
    const query = String(bodyOf(net.calls('/raw-query')[0]).query);
    expect(query).toContain("WHERE kode_laporan = 'SLIK' ORDER BY periode DESC, kode_laporan");

    fireEvent.click(screen.getByRole('button', { name: /Buat Laporan Baru/ }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Bulan'), { target: { value: '12' } });
    fireEvent.change(within(dialog).getByLabelText('Tahun'), { target: { value: String(new Date().getFullYear() - 1) } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Buat' }));
    await screen.findByText('✅ Berhasil!');
    const sent = bodyOf(net.calls('/slik/create-laporan')[0]);
    expect(sent).toEqual({
      tahun: new Date().getFullYear() - 1,
      bulan: '12',
      jenis_pelaporan: '0',
      kode_laporan: 'SLIK',
      nomor_surat: null,
      dibuat_oleh: 'System',
      duplikasi_data: 'ya',
    });
    await waitFor(() => expect(screen.getByTestId('slik-preview-monthly').getAttribute('data-prefix')).toBe(`${new Date().getFullYear() - 1}12_0`));
  });

  it('a card without a prefix opens the monthly prefix, and a refused delete keeps the list', async () => {
    const net = stubNetwork([
      ['/raw-query', ok(monthlyRows)],
      ['/slik/delete-laporan', json({ responseCode: '99', responseMessage: 'tidak boleh' }, 400)],
    ]);
    render(
      <>
        <SlikProsesLaporan />
        <GlobalAlertListener />
      </>,
    );
    await screen.findByText('PELAPORAN SLIK NOVEMBER 2025');
    fireEvent.click(screen.getByTitle('Hapus Laporan'));
    await screen.findByText('Yakin ingin menghapus laporan ini?');
    fireEvent.click(screen.getByRole('button', { name: 'Ya, Hapus' }));
    await screen.findByText('Gagal Menghapus');
    expect(bodyOf(net.calls('/slik/delete-laporan')[0])).toEqual({ id: 3 });
    expect(net.calls('/raw-query')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Mengerti' }));
    fireEvent.click(screen.getByRole('button', { name: 'Buka' }));
    await waitFor(() => expect(screen.getByTestId('slik-preview-monthly').getAttribute('data-prefix')).toBe('202511_0'));
  });
});

describe('the paid-off list', () => {
  it('asks on an overlap and resends exactly once with force, then opens the new report', async () => {
    let creates = 0;
    const net = stubNetwork([
      ['/raw-query', ok([])],
      [
        '/slik/create-laporan',
        () => {
          creates++;
          return creates === 1
            ? json({ responseCode: '01', responseMessage: 'OVERLAP_WARNING', overlapping: [{ tgl_mulai: '2025-11-01', tgl_akhir: '2025-11-30', prefix_table: '20251101_20251130_LUNAS' }] })
            : ok({ id: 9, periode: '202512', prefix_table: '20251130_20251215_LUNAS', tgl_lunas_mulai: '2025-11-30', tgl_lunas_selesai: '2025-12-15' });
        },
      ],
    ]);
    render(
      <>
        <SlikProsesLunasLaporan />
        <GlobalAlertListener />
      </>,
    );
    await screen.findByText('Tidak ada pelaporan lunas yang sesuai dengan filter.');
    fireEvent.click(screen.getByRole('button', { name: /Buat Laporan Baru/ }));
    const dialog = await screen.findByRole('dialog');
    const [start, end] = within(dialog).getAllByDisplayValue(/^\d{4}-\d{2}-\d{2}$/);
    fireEvent.change(start, { target: { value: '2025-11-30' } });
    fireEvent.change(end, { target: { value: '2025-12-15' } });
    expect((within(dialog).getByLabelText('Bulan') as HTMLSelectElement).value).toBe('12');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Buat' }));
    await screen.findByText('⚠️ Rentang Tanggal Tumpang Tindih');
    expect(screen.getByText(/• 2025-11-01 s\/d 2025-11-30 \(20251101_20251130_LUNAS\)/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Ya, Ganti' }));
    await screen.findByText('✅ Berhasil!');
    const sent = net.calls('/slik/create-laporan').map(bodyOf);
    expect(sent).toHaveLength(2);
    expect(sent[0]).toMatchObject({ tahun: 2025, bulan: '12', tgl_lunas_mulai: '2025-11-30', tgl_lunas_selesai: '2025-12-15', force: false });
    expect(sent[1]).toEqual({ ...sent[0], force: true });
    await waitFor(() => expect(screen.getByTestId('slik-preview-lunas').getAttribute('data-prefix')).toBe('20251130_20251215_LUNAS'));
    expect(await screen.findByText('Pelaporan Lunas SLIK — 30 November 2025 s.d 15 Desember 2025')).toBeTruthy();
    // The list reloaded after the creation.
    expect(net.calls('/raw-query').length).toBeGreaterThanOrEqual(2);
  });
});
