import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { BackupRestorePage } from '@/features/maintenance/BackupRestorePage';
import { PatchAplikasi, withoutFigure } from '@/features/maintenance/PatchAplikasi';
import { filterPatchResults, statusTone } from '@/features/maintenance/maintenanceApi';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { json, stubNetwork } from '../fetchStub';

// The progress stream: each test drives the events itself.
const stream = vi.hoisted(() => ({
  onEvent: null as null | ((e: { event: string; data: string }) => void),
  fail: null as null | ((err: Error) => void),
  opened: 0,
}));
vi.mock('@/lib/authorizedResources', () => ({
  streamServerEvents: (_url: string, onEvent: (e: { event: string; data: string }) => void) => {
    stream.opened += 1;
    stream.onEvent = onEvent;
    return new Promise<void>((_resolve, reject) => {
      stream.fail = reject;
    });
  },
}));

const send = (data: unknown) => act(() => stream.onEvent?.({ event: 'message', data: typeof data === 'string' ? data : JSON.stringify(data) }));
const statusText = () => screen.queryByRole('status')?.textContent ?? '';

beforeEach(() => {
  stream.onEvent = null;
  stream.opened = 0;
  useAlertStore.setState({ alert: null });
  useAuthStore.setState({ user: { user_id: 1, username: 'ADMIN', token: 'tok-admin', menus: [] } as unknown as AuthUser });
  delete (window as { rovaltApp?: unknown }).rovaltApp;
  URL.createObjectURL = vi.fn(() => 'blob:x');
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {}); // jsdom cannot navigate
});

describe('backup screen', () => {
  test('the stream sets the bar and the caption; bad events are ignored and an error closes it for good', async () => {
    stubNetwork([]);
    render(<BackupRestorePage />);
    expect(stream.opened).toBe(1);
    send({ phase: 'Restore', table: 't_a', percent: 40, message: 'Restore t_a' });
    expect(screen.getByText('Restore: t_a (40%)')).toBeInTheDocument();
    expect(statusText()).toBe('Restore t_a');
    send('not json');
    expect(screen.getByText('Restore: t_a (40%)')).toBeInTheDocument();
    send({ phase: 'Restore', table: '', percent: 100, message: 'Restore selesai' });
    expect(statusText()).toBe('Restore selesai');
    expect(screen.getByRole('status')).toHaveAttribute('data-tone', 'green');
    await act(async () => stream.fail?.(new Error('gone')));
    expect(stream.opened).toBe(1);
  });

  test('a download saves the reply under its Content-Disposition name; a failure shows the server message', async () => {
    const net = stubNetwork([
      [
        '/backup/dbpelaporan-full-backup',
        new Response('{}', { status: 200, headers: { 'Content-Disposition': 'attachment; filename="dbpelaporan-full-1700000000000.zo4vezeve"' } }),
      ],
    ]);
    render(<BackupRestorePage />);
    fireEvent.click(screen.getByText('Download Full Backup'));
    await waitFor(() => expect(statusText()).toBe('✅ Backup berhasil diunduh: dbpelaporan-full-1700000000000.zo4vezeve'));
    expect(net.calls('/backup/dbpelaporan-full-backup')[0].headers.get('Authorization')).toBe('Bearer tok-admin');

    stubNetwork([['/backup/dbpelaporan-full-backup', json({ message: 'Gagal full backup pelaporan: koneksi database utama belum aktif', success: false }, 500)]]);
    fireEvent.click(screen.getByText('Download Full Backup'));
    await waitFor(() => expect(statusText()).toBe('❌ Gagal membuat backup: Gagal full backup pelaporan: koneksi database utama belum aktif'));
    expect(screen.getByRole('status')).toHaveAttribute('data-tone', 'red');

    stubNetwork([['/backup/dbpelaporan-full-backup', new Response('boom', { status: 502, statusText: 'Bad Gateway' })]]);
    fireEvent.click(screen.getByText('Download Full Backup'));
    await waitFor(() => expect(statusText()).toBe('❌ Gagal membuat backup: Gagal backup: Bad Gateway'));
  });

  test('a restore asks first: "Batal" sends nothing, "Ya, Restore" posts the file and shows the outcome', async () => {
    const net = stubNetwork([['/backup/dbpelaporan-full-restore', json({ message: 'Restore database pelaporan berhasil', success: true })]]);
    render(
      <>
        <BackupRestorePage />
        <GlobalAlertListener />
      </>,
    );
    const input = screen.getByTestId('restore-file') as HTMLInputElement;
    expect(input.accept).toBe('.zo4vezeve,.json,.txt');
    const file = new File(['{}'], 'cadangan.zo4vezeve');
    fireEvent.change(input, { target: { files: [file] } });
    await waitFor(() => expect(useAlertStore.getState().alert?.title).toBe('Restore Database Pelaporan?'));
    expect(useAlertStore.getState().alert?.text).toBe(
      'Seluruh tabel yang ada di berkas cadangan.zo4vezeve akan menggantikan isi database pelaporan. Lanjutkan?',
    );
    fireEvent.click(await screen.findByText('Batal'));
    await waitFor(() => expect(useAlertStore.getState().alert).toBeNull());
    expect(net.calls('/backup/dbpelaporan-full-restore')).toHaveLength(0);

    fireEvent.change(input, { target: { files: [file] } });
    fireEvent.click(await screen.findByText('Ya, Restore'));
    await waitFor(() => expect(statusText()).toBe('✅ Restore berhasil!'));
    const post = net.calls('/backup/dbpelaporan-full-restore')[0];
    expect(post.method).toBe('POST');
    expect(post.headers.get('Authorization')).toBe('Bearer tok-admin');

    stubNetwork([['/backup/dbpelaporan-full-restore', json({ message: 'Gagal restore database pelaporan: 1 entri gagal: t_b', success: false }, 500)]]);
    fireEvent.change(input, { target: { files: [file] } });
    fireEvent.click(await screen.findByText('Ya, Restore'));
    await waitFor(() => expect(statusText()).toBe('❌ Restore gagal. Gagal restore database pelaporan: 1 entri gagal: t_b'));
  });

  test('inside the window the file streams natively: pick, confirm, send, and the download goes straight to Downloads', async () => {
    const net = stubNetwork([]);
    const upload = vi.fn(async (url: string) => (url === '' ? { name: 'besar.zo4vezeve', size: 5e9 } : { status: 200, body: '{"message":"Restore database pelaporan berhasil","success":true}\n' }));
    const toDownloads = vi.fn(async () => '/home/u/Downloads/dbpelaporan-full-1700000000000_101010.zo4vezeve');
    (window as { rovaltApp?: unknown }).rovaltApp = { UploadPickedFile: upload, DownloadToDownloads: toDownloads };
    render(
      <>
        <BackupRestorePage />
        <GlobalAlertListener />
      </>,
    );
    fireEvent.click(screen.getByText('Restore dari Backup'));
    await waitFor(() => expect(useAlertStore.getState().alert?.text).toContain('berkas besar.zo4vezeve'));
    expect(upload).toHaveBeenCalledTimes(1);
    fireEvent.click(await screen.findByText('Ya, Restore'));
    await waitFor(() => expect(statusText()).toBe('✅ Restore berhasil!'));
    expect(upload).toHaveBeenLastCalledWith(expect.stringMatching(/\/backup\/dbpelaporan-full-restore$/), '.zo4vezeve,.json,.txt', 'Bearer tok-admin');

    fireEvent.click(screen.getByText('Download Full Backup'));
    await waitFor(() => expect(statusText()).toBe('✅ Backup berhasil diunduh: dbpelaporan-full-1700000000000_101010.zo4vezeve'));
    expect(toDownloads).toHaveBeenCalledWith(expect.stringMatching(/\/backup\/dbpelaporan-full-backup$/), 'dbpelaporan-full-backup.zo4vezeve', 'Bearer tok-admin');
    expect(net.seen.filter((r) => r.url.includes('/backup/dbpelaporan'))).toHaveLength(0);
  });

  test('the status colour follows its words', () => {
    expect(statusTone('✅ Restore berhasil!')).toBe('green');
    expect(statusTone('Backup selesai')).toBe('green');
    expect(statusTone('❌ Restore gagal.')).toBe('red');
    expect(statusTone('❌ Gagal membuat backup: x')).toBe('red');
    expect(statusTone('📤 Mengunggah file backup...')).toBe('blue');
  });
});

describe('patch screen', () => {
  const results = [
    { query: 'CREATE TABLE IF NOT EXISTS `OBX_MAPPING` (...)', success: true },
    { query: 'ALTER TABLE lbi_2018_01 ADD x', success: false, error: "Duplicate column name 'x'" },
    { query: 'INSERT INTO ref', success: true, info: 'lihat obx_mapping' },
    { query: 'UPDATE scv', success: false, error: 'Table missing' },
  ];

  /** "Jalankan Patch Sekarang" asks first; the answer given here. */
  const startPatch = (yes = true) => {
    fireEvent.click(screen.getByText('Jalankan Patch Sekarang'));
    const ask = useAlertStore.getState().alert;
    expect(ask).toMatchObject({ title: 'Jalankan Patch Skema?', showCancelButton: true });
    act(() => ask!.onResult!({ isConfirmed: yes, isDismissed: !yes } as never));
  };

  test('the DDL patch asks first: "Batal" sends nothing; the step text loses its own percentage, the bar keeps the one figure', async () => {
    const net = stubNetwork([['/patch-aplikasi', () => json({ success: true, message: 'ok', results: [] })]]);
    render(<PatchAplikasi />);
    startPatch(false);
    expect(net.calls('/patch-aplikasi')).toHaveLength(0);
    expect(withoutFigure('Query 1030/1260 (82 %)')).toBe('Query 1030/1260');
    expect(withoutFigure('Menjalankan 55')).toBe('Menjalankan 55');
    startPatch(true);
    await waitFor(() => expect(net.calls('/patch-aplikasi').filter((r) => r.method === 'POST')).toHaveLength(1));
    expect(net.calls('/patch-aplikasi').find((r) => r.method === 'POST')!.headers.get('X-Silent')).toBe('true');
  });

  test('a run with notes shows the warning, counts the failures and filters by search and status', async () => {
    let polls = 0;
    let finish: (r: Response) => void = () => {};
    stubNetwork([
      [
        '/patch-aplikasi/progress',
        () => {
          polls += 1;
          return json(polls === 1 ? { status: 'processing', progress: 'x', message: 'abaikan' } : { status: 'processing', progress: 55, message: 'Menjalankan 55' });
        },
      ],
      ['/patch-aplikasi', () => new Promise<Response>((r) => (finish = r))],
    ]);
    render(<PatchAplikasi />);
    startPatch();
    expect(screen.getByText('Sedang Memproses Database...')).toBeInTheDocument();
    expect(screen.getByText('Menghubungi server dan menginisialisasi skema...')).toBeInTheDocument();
    await waitFor(() => expect(screen.getByText('Menjalankan 55')).toBeInTheDocument(), { timeout: 3000 });
    expect(screen.queryByText('abaikan')).toBeNull();
    await act(async () => finish(json({ success: false, message: 'Patch dijalankan dengan beberapa peringatan.', results })));
    await waitFor(() => expect(useAlertStore.getState().alert).toMatchObject({ icon: 'warning', title: 'Patch Selesai dengan Catatan', text: 'Patch dijalankan dengan beberapa peringatan.' }));
    expect(screen.getByTestId('counter-Peringatan / Gagal')).toHaveTextContent('2');
    expect(screen.getByTestId('counter-Total Query')).toHaveTextContent('4');
    expect(screen.getByText('Gagal (2)')).toBeInTheDocument();

    fireEvent.change(screen.getByPlaceholderText('Cari tabel / query...'), { target: { value: 'obx_mapping' } });
    expect(screen.getAllByTestId('patch-result')).toHaveLength(2);
    fireEvent.click(screen.getByText('Gagal (2)'));
    expect(screen.getByText('Tidak ada baris query yang cocok dengan filter.')).toBeInTheDocument();
    expect(screen.getByText('Jalankan Patch Sekarang')).not.toBeDisabled();
  });

  test('a failed request shows "Koneksi Gagal"', async () => {
    stubNetwork([]);
    render(<PatchAplikasi />);
    startPatch();
    await waitFor(() => expect(useAlertStore.getState().alert).toMatchObject({ icon: 'error', title: 'Koneksi Gagal' }));
  });

  test('the filter keeps results by query, error or info in any letter case', () => {
    expect(filterPatchResults(results, 'all', ' OBX_mapping ')).toHaveLength(2);
    expect(filterPatchResults(results, 'failed', 'missing')).toEqual([results[3]]);
    expect(filterPatchResults(results, 'success', '')).toHaveLength(2);
    expect(filterPatchResults(results, 'all', '   ')).toHaveLength(4);
  });
});
