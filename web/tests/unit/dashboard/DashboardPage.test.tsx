import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { DashboardPage } from '@/features/dashboard/DashboardPage';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { json, ok, stubNetwork, type SeenRequest } from '../fetchStub';

const USER = { user_id: 1, username: 'ADMIN', user_name: 'ADMIN', nama_lengkap: 'Budi Santoso', nama_kantor: 'BPR Contoh', role_id: 1, token: 't', menus: [] } as unknown as AuthUser;

let location = '';
function Where() {
  location = useLocation().pathname;
  return null;
}

function renderPage() {
  return render(
    <MemoryRouter initialEntries={['/app']}>
      <Routes>
        <Route path="*" element={<><DashboardPage /><Where /></>} />
      </Routes>
      <GlobalAlertListener />
    </MemoryRouter>,
  );
}

const bodyOf = (r: SeenRequest) => JSON.parse(r.body ?? '{}') as Record<string, unknown>;
const row = (kode: string) => screen.getByTestId('deadline-table').querySelector(`tr[data-kode="${kode}"]`) as HTMLElement;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 10, 15, 10, 0, 0));
  useAuthStore.setState({ user: USER });
  useAlertStore.getState().clearAlert();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('DashboardPage', () => {
  test('shows the current periods and statuses; "Set Lapor" posts the toggle and reloads', async () => {
    let reported = false;
    const net = stubNetwork([
      ['/auth/my-menus', ok(['2', '2-2', '99', '99-2'])],
      ['/raw-query', () => ok(reported ? [{ id: 9, kode_laporan: 'LAPBUL', status_lapor: 'Sudah Lapor', tanggal_update: '2025-11-15T10:00:00+07:00', periode: '202510' }] : [])],
      ['/dashboard/pelaporan/status', () => {
        reported = true;
        return json({ responseCode: '00', responseMessage: 'Status berhasil diupdate' });
      }],
      ['/dashboard/pelaporan', json({ responseCode: '00', customReports: [{ id: 4, name: 'Laporan X', kode: 'CUSTOM', periode: 'Nov 2025', due: new Date(2025, 10, 17).toISOString(), status: 'Belum Lapor', tanggal_update: null, color: 'gray' }] })],
    ]);
    renderPage();
    await waitFor(() => expect(screen.getByTestId('deadline-table').querySelectorAll('tbody tr')).toHaveLength(7));
    expect(within(row('OBOX')).getByText('10 Nov - 23 Nov 2025')).toBeInTheDocument();
    expect(within(row('LAPBUL')).getByText('Oktober 2025')).toBeInTheDocument();
    expect(row('CUSTOM')).toHaveTextContent('2 hari lagi');
    expect(screen.getByText('Selamat Pagi, Budi Santoso')).toBeInTheDocument();
    expect(screen.getByText('Periode Pelaporan: November 2025')).toBeInTheDocument();
    expect(screen.getByTestId('compliance-rate')).toHaveTextContent('0%');
    // Due within three days: the custom report (17 Nov); nothing else of November is that close.
    expect(screen.getByTestId('dashboard-reminder')).toHaveTextContent('Perhatian: 1 Pelaporan Mendekati Batas Akhir!');
    expect(screen.getByTestId('dashboard-reminder')).toHaveTextContent('Mohon pastikan validasi dan berkas telah siap untuk: Laporan X.');
    expect(screen.getByTestId('dashboard-zone').textContent).toMatch(/^Waktu Standar Bank \((WIB|WITA|WIT|UTC[+-]\d+(:\d\d)?)\)$/);

    const read = bodyOf(net.calls('/raw-query')[0]).query as string;
    expect(read).toContain("(kode_laporan = 'LAPBUL' AND periode = '202510')");
    expect(read).toContain("(kode_laporan = 'OBOX' AND periode = '20251123')");

    fireEvent.click(within(row('LAPBUL')).getByRole('button', { name: 'Set Lapor' }));
    await waitFor(() => expect(within(row('LAPBUL')).getByText('Sudah Lapor')).toBeInTheDocument());
    expect(within(row('LAPBUL')).getByRole('button', { name: 'Batal' })).toHaveAttribute('title', 'Tandai Belum Lapor');
    const posted = net.calls('/dashboard/pelaporan/status');
    expect(posted).toHaveLength(1);
    expect(bodyOf(posted[0])).toEqual({ kode: 'LAPBUL', periodecode: '202510', status: 'Sudah Lapor' });
    expect(net.calls('/raw-query')).toHaveLength(2);
    expect(screen.getByTestId('compliance-rate')).toHaveTextContent('14%');
  });

  test('the module grid follows the permission store and opens the first child', async () => {
    stubNetwork([
      ['/auth/my-menus', ok(['2', '2-2', '2-3', '99', '99-2'])],
      ['/raw-query', ok([])],
      ['/dashboard/pelaporan', json({ responseCode: '00', customReports: [] })],
    ]);
    renderPage();
    // Two granted top menus and the four every user sees.
    expect(await screen.findByText('6 Modul Terintegrasi')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /Laporan Bulanan BPR/ }));
    expect(location).toBe('/app/lapbul-bpr/proses');
  });

  test('a failed load leaves the list empty; the custom form checks its fields; failures are named', async () => {
    const net = stubNetwork([
      ['/auth/my-menus', ok([])],
      ['/raw-query', json({ responseCode: '99', responseMessage: 'koneksi database (x) belum aktif', responseData: [] })],
      ['/dashboard/pelaporan/custom', json({ responseCode: '99', responseMessage: 'Incorrect date value' })],
      ['/dashboard/pelaporan', json({ responseCode: '00', customReports: [] })],
    ]);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderPage();
    expect(await screen.findByText('Tidak ada data pelaporan yang aktif')).toBeInTheDocument();
    expect(errors.mock.calls.some((c) => c[0] === 'Gagal ambil status pelaporan:')).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: /Kelola Status Lapor/ }));
    fireEvent.click(await screen.findByRole('button', { name: /Laporan Custom/ }));
    fireEvent.change(screen.getByLabelText('Nama Laporan'), { target: { value: 'Laporan X' } });
    fireEvent.click(screen.getByRole('button', { name: 'Simpan Laporan' }));
    expect(await screen.findByText('Lengkapi semua form!')).toBeInTheDocument();
    expect(net.calls('/dashboard/pelaporan/custom')).toHaveLength(0);
    act(() => useAlertStore.getState().clearAlert());

    fireEvent.change(screen.getByLabelText('Periode'), { target: { value: 'Nov 2025' } });
    fireEvent.change(screen.getByLabelText('Deadline'), { target: { value: '2025-11-30' } });
    fireEvent.click(screen.getByRole('button', { name: 'Simpan Laporan' }));
    expect(await screen.findByText('Gagal simpan')).toBeInTheDocument();
    expect(bodyOf(net.calls('/dashboard/pelaporan/custom')[0])).toEqual({ nama_laporan: 'Laporan X', periode: 'Nov 2025', deadline: '2025-11-30' });
    errors.mockRestore();
  });
});
