import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { UpdateModal } from '@/features/maintenance/UpdateModal';
import { manualDownloadLink, useUpdaterStore, type CheckUpdateResponse, type DownloadProgress } from '@/stores/updaterStore';
import { json, stubNetwork } from '../fetchStub';

const initial = useUpdaterStore.getState();
afterEach(() => {
  // The dialog goes before the store is reset under it.
  cleanup();
  useUpdaterStore.setState(initial, true);
  vi.unstubAllGlobals();
});

const release = (over: Partial<CheckUpdateResponse> = {}): CheckUpdateResponse => ({
  has_update: true,
  current_version: '1.3.0',
  latest_version: 'v1.3.1',
  release_date: '2026-12-01',
  title: 'Rilis Desember',
  changelog: ['Perbaikan kalkulasi'],
  mandatory: false,
  download_url: '',
  binary_url: 'https://updates.example/rovalt',
  installer_url: '',
  platform_key: 'linux-amd64',
  ...over,
});
const checkReply = (data: CheckUpdateResponse) => json({ data, success: true });
const refusal = json({ responseCode: '99', responseMessage: 'Gagal memeriksa pembaruan: gagal menghubungi update server: timeout', responseData: null }, 500);

describe('checkUpdate', () => {
  test('a silent check that finds a release opens the dialog and lights the badge; it is sent silent', async () => {
    const net = stubNetwork([['/updater/check', checkReply(release())]]);
    const data = await useUpdaterStore.getState().checkUpdate(true);
    expect(data?.latest_version).toBe('v1.3.1');
    const s = useUpdaterStore.getState();
    expect([s.isModalOpen, s.hasNewVersionBadge, s.isChecking, s.checkError]).toEqual([true, true, false, null]);
    expect(net.calls('/updater/check')[0].headers.get('X-Silent')).toBe('true');
  });

  test('a silent check that finds nothing closes an open dialog', async () => {
    stubNetwork([['/updater/check', checkReply(release({ has_update: false }))]]);
    useUpdaterStore.setState({ isModalOpen: true });
    await useUpdaterStore.getState().checkUpdate(true);
    expect(useUpdaterStore.getState().isModalOpen).toBe(false);
    expect(useUpdaterStore.getState().hasNewVersionBadge).toBe(false);
  });

  test.each([
    ['the server refuses', refusal, 'Gagal memeriksa pembaruan: gagal menghubungi update server: timeout'],
    ['a reply without text', json({ success: false }, 200), 'Gagal mendapatkan data versi.'],
    ['a reply with its own message', json({ success: false, message: 'Manifest rusak' }, 200), 'Manifest rusak'],
  ])('when %s, a silent check changes nothing visible and a manual one shows the text', async (_, reply, text) => {
    stubNetwork([['/updater/check', reply]]);
    useUpdaterStore.setState({ hasNewVersionBadge: true, updateInfo: release() });
    expect(await useUpdaterStore.getState().checkUpdate(true)).toBeUndefined();
    let s = useUpdaterStore.getState();
    expect([s.isModalOpen, s.hasNewVersionBadge, s.updateInfo?.latest_version]).toEqual([false, true, 'v1.3.1']);

    await useUpdaterStore.getState().checkUpdate(false);
    s = useUpdaterStore.getState();
    expect([s.isModalOpen, s.checkError, s.isChecking]).toEqual([true, text, false]);
  });

  test('a network failure reads "Tidak dapat terhubung ke server pembaruan."', async () => {
    stubNetwork([]);
    await useUpdaterStore.getState().checkUpdate(false);
    expect(useUpdaterStore.getState().checkError).toBe('Tidak dapat terhubung ke server pembaruan.');
  });
});

describe('startDownload', () => {
  test('posts once without X-Silent, then polls the progress silently until it is done', async () => {
    const steps: DownloadProgress[] = [
      { status: 'downloading', progress: 55, message: 'Mengunduh pembaruan... (50%)' },
      { status: 'applying', progress: 92, message: 'Memasang pembaruan ke sistem...' },
      { status: 'done', progress: 100, message: 'Pembaruan berhasil dipasang. Silakan restart aplikasi.' },
    ];
    let i = 0;
    const net = stubNetwork([
      ['/updater/download', json({ responseCode: '00', responseMessage: 'ok', responseData: { status: 'started' } })],
      ['/updater/progress', () => json(steps[Math.min(i++, steps.length - 1)])],
    ]);
    await useUpdaterStore.getState().startDownload();
    expect(useUpdaterStore.getState().downloadProgress).toEqual({ status: 'downloading', progress: 10, message: 'Memulai pengunduhan...' });
    await waitFor(() => expect(useUpdaterStore.getState().downloadProgress.status).toBe('done'));
    const polls = net.calls('/updater/progress').length;
    await new Promise((r) => setTimeout(r, 900));
    expect(net.calls('/updater/progress').length).toBe(polls);
    expect(net.calls('/updater/download')[0].method).toBe('POST');
    expect(net.calls('/updater/download')[0].headers.get('X-Silent')).toBeNull();
    expect(net.calls('/updater/progress').every((r) => r.headers.get('X-Silent') === 'true')).toBe(true);
  });

  test('a request that cannot be sent ends in the error state', async () => {
    stubNetwork([]);
    await useUpdaterStore.getState().startDownload();
    expect(useUpdaterStore.getState().downloadProgress).toMatchObject({ status: 'error', progress: 0, message: 'Gagal memulai unduhan' });
  });
});

test.each([
  [{ installer_url: 'https://dl.example/setup.exe', platform_key: 'windows-amd64' }, { href: 'https://dl.example/setup.exe', label: 'Unduh Manual (.exe)' }],
  [{ download_url: 'https://dl.example/rovalt' }, { href: 'https://dl.example/rovalt', label: 'Unduh Manual' }],
  [{ download_url: 'http://dl.example/rovalt' }, null],
  [{}, null],
])('the manual download link of %j is %j', (over, want) => {
  expect(manualDownloadLink(release(over))).toEqual(want);
});

describe('UpdateModal', () => {
  const show = (state: Partial<ReturnType<typeof useUpdaterStore.getState>>) => {
    useUpdaterStore.setState({ isModalOpen: true, ...state });
    render(<UpdateModal />);
  };
  const clickBackdrop = () => {
    const backdrop = screen.getByTestId('update-backdrop');
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
  };

  test('the check that runs comes first, then its failure with the server text', () => {
    show({ isChecking: true, checkError: 'lama', updateInfo: release() });
    expect(screen.getByText('Memeriksa Pembaruan Sistem...')).toBeInTheDocument();
    act(() => useUpdaterStore.setState({ isChecking: false }));
    expect(screen.getByText('Koneksi Server Pembaruan Gagal')).toBeInTheDocument();
    expect(screen.getByText('lama')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Coba Periksa Lagi' })).toBeInTheDocument();
  });

  test('a mandatory release offers no way out before or during the download', () => {
    show({ updateInfo: release({ mandatory: true, title: '' }) });
    expect(screen.getByText('Pembaruan Sistem Tersedia')).toBeInTheDocument();
    expect(screen.getByText('ROVALT Versi v1.3.1')).toBeInTheDocument();
    expect(screen.getByText('Wajib Diperbarui')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Tutup' })).toBeNull();
    expect(screen.queryByText('Nanti Saja')).toBeNull();
    clickBackdrop();
    expect(useUpdaterStore.getState().isModalOpen).toBe(true);
    act(() => useUpdaterStore.setState({ downloadProgress: { status: 'downloading', progress: 40, message: 'Mengunduh pembaruan... (28%)' } }));
    expect(screen.getByRole('button', { name: /Mengunduh\.\.\./ })).toBeDisabled();
    expect(screen.queryByText('Nanti Saja')).toBeNull();
  });

  test('an optional release closes by "Nanti Saja", its close button and a click outside, but not while downloading', () => {
    show({ updateInfo: release() });
    fireEvent.click(screen.getByText('Nanti Saja'));
    expect(useUpdaterStore.getState().isModalOpen).toBe(false);
    act(() => useUpdaterStore.setState({ isModalOpen: true }));
    clickBackdrop();
    expect(useUpdaterStore.getState().isModalOpen).toBe(false);
    act(() => useUpdaterStore.setState({ isModalOpen: true, downloadProgress: { status: 'applying', progress: 92, message: 'Memasang pembaruan ke sistem...' } }));
    expect(screen.queryByRole('button', { name: 'Tutup' })).toBeNull();
    expect(screen.queryByText('Nanti Saja')).toBeNull();
    clickBackdrop();
    expect(useUpdaterStore.getState().isModalOpen).toBe(true);
  });

  test('done offers the restart, which posts the request', async () => {
    const net = stubNetwork([['/updater/restart', json({ responseCode: '00', responseMessage: 'Aplikasi sedang di-restart...' })]]);
    show({ updateInfo: release(), downloadProgress: { status: 'done', progress: 100, message: 'Pembaruan berhasil dipasang. Silakan restart aplikasi.' } });
    expect(screen.getByText('100%')).toBeInTheDocument();
    expect(screen.queryByText('Nanti Saja')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Restart Aplikasi Sekarang/ }));
    await waitFor(() => expect(net.calls('/updater/restart')).toHaveLength(1));
    expect(net.calls('/updater/restart')[0].method).toBe('POST');
  });

  test('a failed download shows its cause, the Windows hint for access denied, the manual link and "Coba Lagi"', () => {
    show({
      updateInfo: release({ installer_url: 'https://dl.example/setup.exe', platform_key: 'windows-amd64' }),
      downloadProgress: { status: 'error', progress: 0, message: 'Gagal memasang binary update', error: 'open C:\\Program Files\\ROVALT: Access is denied.' },
    });
    expect(screen.getByText('open C:\\Program Files\\ROVALT: Access is denied.')).toBeInTheDocument();
    expect(screen.getByText('Perhatian Windows:')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Unduh Manual (.exe)' })).toHaveAttribute('href', 'https://dl.example/setup.exe');
    expect(screen.getByRole('button', { name: /Coba Lagi/ })).toBeInTheDocument();
  });

  test('the current version case lists the notes or the default line and closes by its button', () => {
    show({ updateInfo: release({ has_update: false, changelog: null }) });
    expect(screen.getByText('Aplikasi Sudah Versi Terbaru!')).toBeInTheDocument();
    expect(screen.getByText('Semua modul kepatuhan OJK, SLIK, Lapbul, SCV, dan utilitas telah tervalidasi.')).toBeInTheDocument();
    fireEvent.click(screen.getByText('Selesai & Mengerti'));
    expect(useUpdaterStore.getState().isModalOpen).toBe(false);
  });
});
