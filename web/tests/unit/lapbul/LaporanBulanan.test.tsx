import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { json, stubNetwork } from '../fetchStub';
import { LaporanBulanan } from '@/features/lapbul/LaporanBulanan';
import { ReportPreview } from '@/features/lapbul/ReportPreview';
import { StatusPicker } from '@/features/lapbul/StatusPicker';
import { previousReport } from '@/features/lapbul/lapbulChecks';
import { DataTable } from '@/components/datatable/DataTable';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore } from '@/stores/authStore';

const REG = [
  { id: 3, kode_laporan: 'LAPBUL', nama_laporan: 'Pelaporan Rutin Desember 2025', periode: '202512', dibuat: '2026-01-02', status_lapor: 'Selesai', dibuat_oleh: 'Administrator', jenis_pelaporan: '0', no_surat: null, prefix_table: '202512_0' },
  { id: 2, kode_laporan: 'LAPBUL', nama_laporan: 'Pelaporan Rutin November 2025', periode: '202511', dibuat: '2025-12-02', status_lapor: 'Sudah Lapor', dibuat_oleh: 'Administrator', jenis_pelaporan: '0', no_surat: null, prefix_table: '202511_0' },
];

beforeEach(() => {
  useAlertStore.setState({ alert: null });
  useAuthStore.setState({ user: { nama_lengkap: 'Administrator' } as never });
});
afterEach(() => vi.unstubAllGlobals());

describe('report list', () => {
  it('shows the register rows as cards and creates a routine report with the null letter number', async () => {
    const net = stubNetwork([
      ['/raw-query', json({ responseCode: '00', responseMessage: 'Query berhasil', responseData: REG })],
      ['/lapbul/create-laporan', json({ responseCode: '99', responseMessage: 'Laporan periode 202512 dengan jenis tersebut sudah ada' })],
    ]);
    render(<LaporanBulanan />);
    expect(await screen.findByText('Pelaporan Rutin Desember 2025')).toBeInTheDocument();
    expect(screen.getByText('Pelaporan Rutin November 2025')).toBeInTheDocument();
    expect(JSON.parse(net.calls('/raw-query')[0].body ?? '{}').query).toContain("kode_laporan = 'LAPBUL'");

    fireEvent.click(screen.getByRole('button', { name: /Buat Laporan Baru/ }));
    fireEvent.change(document.getElementById('lapbul-tahun')!, { target: { value: '2025' } });
    fireEvent.change(document.getElementById('lapbul-bulan')!, { target: { value: '12' } });
    fireEvent.click(screen.getByRole('button', { name: 'Buat Laporan' }));
    await waitFor(() => expect(net.calls('/lapbul/create-laporan')).toHaveLength(1));
    expect(JSON.parse(net.calls('/lapbul/create-laporan')[0].body ?? '')).toEqual({
      kode_laporan: 'LAPBUL',
      tahun: '2025',
      bulan: '12',
      jenis_pelaporan: '0',
      nomor_surat: null,
      dibuat_oleh: 'Administrator',
      duplikasi_data: 'tidak',
    });
    await waitFor(() => expect(useAlertStore.getState().alert?.text).toBe('Laporan periode 202512 dengan jenis tersebut sudah ada'));
    // A refused creation keeps the dialog and adds no card.
    expect(screen.getByRole('button', { name: 'Buat Laporan' })).toBeInTheDocument();
    expect(net.calls('/raw-query')).toHaveLength(1);
  });

  it('deletes only after the confirmation, by id', async () => {
    const net = stubNetwork([
      ['/raw-query', json({ responseCode: '00', responseData: REG })],
      ['/lapbul/delete-laporan', json({ responseCode: '00', responseMessage: 'Laporan dan tabel terkait berhasil dihapus' })],
    ]);
    render(<LaporanBulanan />);
    await screen.findByText('Pelaporan Rutin Desember 2025');
    fireEvent.click(screen.getAllByRole('button', { name: 'Hapus Laporan' })[0]);
    expect(net.calls('/lapbul/delete-laporan')).toHaveLength(0);
    await useAlertStore.getState().alert?.onConfirm?.();
    await waitFor(() => expect(net.calls('/lapbul/delete-laporan')).toHaveLength(1));
    expect(JSON.parse(net.calls('/lapbul/delete-laporan')[0].body ?? '')).toEqual({ id: 3 });
    await waitFor(() => expect(useAlertStore.getState().alert?.text).toBe('Laporan dan tabel terkait berhasil dihapus'));
  });
});

describe('status picker', () => {
  it('shows a stored "Selesai" as it is and sends only an offered status the user picks', () => {
    const pick = vi.fn();
    render(<StatusPicker stored="Selesai" onPick={pick} />);
    const select = screen.getByLabelText('Status Laporan') as HTMLSelectElement;
    expect(select.value).toBe('Selesai');
    expect(within(select).getByRole('option', { name: 'Selesai' })).toBeDisabled();
    fireEvent.change(select, { target: { value: 'Sudah Lapor' } });
    expect(pick).toHaveBeenCalledExactlyOnceWith('Sudah Lapor');
  });
});

describe('last month for the comparison', () => {
  const r = (periode: string, jenis: string) => ({ id: `${periode}_${jenis}`, periode, jenis_pelaporan: jenis, prefix_table: `${periode}_${jenis}` });
  it.each([
    [r('202512', '1'), [r('202511', '0'), r('202511', '1')], '202511_1'],
    [r('202512', '1'), [r('202511', '0')], '202511_0'],
    [r('202601', '0'), [r('202512', '0')], '202512_0'],
    [r('202512', '0'), [r('202510', '0')], undefined],
  ])('%j among %j is %j', (cur, list, expected) => {
    expect(previousReport(list, cur)?.prefix_table).toBe(expected);
  });
});

describe('paged tables keep the server order', () => {
  it('draws no sort control in the header or the filter popover when not sortable', async () => {
    render(<DataTable columns={['id', 'baki_debet']} data={[{ id: '1', baki_debet: '5.00' }]} serverSide onFilterChange={() => {}} sortable={false} />);
    expect(screen.queryByTitle(/Klik untuk urutkan kolom/)).toBeNull();
    fireEvent.click(screen.getByTitle('Buka Filter Excel untuk baki debet'));
    expect(await screen.findByText(/Syarat \/ Kondisi/)).toBeInTheDocument();
    expect(screen.queryByText(/^Urutkan/)).toBeNull();
  });
});

describe('report preview toolbar', () => {
  it('opens the calculation window from "Hitung" and offers "Update Data" beside it', async () => {
    stubNetwork([['/lapbul/', json({ responseCode: '00', responseData: [], data: [], total: 0 })]]);
    render(<ReportPreview report={REG[0] as never} reports={REG as never} onBack={() => {}} onChanged={() => {}} />);
    expect(screen.getByRole('button', { name: 'Update Data' })).toBeInTheDocument();
    expect(screen.queryByText('Proses Hitung')).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Hitung' }));
    expect(await screen.findByText('Proses Hitung')).toBeInTheDocument();
  });
});
