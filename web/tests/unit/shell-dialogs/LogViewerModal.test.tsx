import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { LogViewerModal, filterLogLines, lineTone, type LogLevel } from '@/features/shell/LogViewerModal';
import type { DesktopApp } from '@/lib/desktop';
import { useAlertStore } from '@/stores/alertStore';

const reply = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const shownLines = () => screen.queryAllByTestId('log-line').map((l) => l.textContent);
const alert = () => useAlertStore.getState().alert;

function withDesktop(app: DesktopApp) {
  window.rovaltApp = app;
}

function stubEndpoint(answer: (url: string, init: RequestInit) => Response | Promise<Response>) {
  const fetchMock = vi.fn(async (url: string, init: RequestInit = {}) => answer(String(url), init));
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

async function openViewer(onClose = () => {}) {
  const view = render(<LogViewerModal isOpen onClose={onClose} />);
  await waitFor(() => expect(screen.getByTitle('Muat Ulang')).toBeEnabled());
  return view;
}

afterEach(() => {
  delete window.rovaltApp;
  useAlertStore.getState().clearAlert();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

test('inside the window the desktop lines are shown numbered, with the counts', async () => {
  const fetchMock = stubEndpoint(() => reply({}));
  withDesktop({ GetLogs: vi.fn(async () => ['🚀 Server siap', 'ERROR koneksi', '✅ berhasil']) });
  await openViewer();
  expect(shownLines()).toEqual(['001🚀 Server siap', '002ERROR koneksi', '003✅ berhasil']);
  expect(screen.getByText('Menampilkan 3 baris (Total: 3)')).toBeInTheDocument();
  expect(fetchMock).not.toHaveBeenCalled();
});

test('an empty log inside the window, with an empty endpoint too, shows the three placeholder lines', async () => {
  const fetchMock = stubEndpoint(() => reply({ success: true, logs: [] }));
  withDesktop({ GetLogs: vi.fn(async () => []) });
  await openViewer();
  const lines = shownLines();
  expect(lines).toHaveLength(3);
  expect(lines[0]).toMatch(/^001\[INFO\] \d\d:\d\d:\d\d Mengakses UI Log ROVALT$/);
  expect(lines[1]).toBe('002[INFO] Rotasi aktif: Otomatis diatur di background Engine (5 MB per file, 5 backup arsip)');
  expect(lines[2]).toBe('003[INFO] Menunggu pencatatan proses atau operasi data berikutnya...');
  expect(fetchMock).toHaveBeenCalledWith('/api/system/logs?limit=1000');
});

test('a log file that does not exist yet shows its explanatory line', async () => {
  stubEndpoint(() => reply({}));
  withDesktop({ GetLogs: vi.fn(async () => ['Belum ada catatan log di: /home/u/.rovalt/logs/rovalt.log']) });
  await openViewer();
  expect(shownLines()).toEqual(['001Belum ada catatan log di: /home/u/.rovalt/logs/rovalt.log']);
});

test('in a browser the endpoint is read and refreshed every 3.5 s; an unreachable one keeps the lines', async () => {
  vi.useFakeTimers();
  let answer: () => Response | Promise<Response> = () => reply({ success: true, logs: ['baris satu', 'baris dua'] });
  const fetchMock = stubEndpoint(() => answer());
  render(<LogViewerModal isOpen onClose={() => {}} />);
  await act(async () => {});
  expect(shownLines()).toEqual(['001baris satu', '002baris dua']);
  answer = () => Promise.reject(new TypeError('Failed to fetch'));
  await act(async () => vi.advanceTimersByTime(3500));
  expect(fetchMock).toHaveBeenCalledTimes(2);
  expect(shownLines()).toEqual(['001baris satu', '002baris dua']);
  answer = () => reply({ success: true, logs: ['baris baru'] });
  await act(async () => vi.advanceTimersByTime(3500));
  expect(shownLines()).toEqual(['001baris baru']);
});

test('closing stops the refresh', async () => {
  vi.useFakeTimers();
  const fetchMock = stubEndpoint(() => reply({ success: true, logs: ['x'] }));
  const { rerender } = render(<LogViewerModal isOpen onClose={() => {}} />);
  await act(async () => {});
  rerender(<LogViewerModal isOpen={false} onClose={() => {}} />);
  await act(async () => vi.advanceTimersByTime(10_000));
  expect(fetchMock).toHaveBeenCalledTimes(1);
  expect(screen.queryByRole('dialog')).toBeNull();
});

test('a failing desktop read appends the error line', async () => {
  stubEndpoint(() => reply({}));
  withDesktop({ GetLogs: vi.fn(async () => Promise.reject(new Error('binding hilang'))) });
  await openViewer();
  expect(shownLines()).toEqual(['001[ERROR] Gagal memuat log sistem: binding hilang']);
});

test.each<[LogLevel, string, string[]]>([
  ['all', '', ['Gagal simpan', 'ERR Gagal simpan', '❌ Gagal', 'WARN disk', '⚠️ perhatian', 'info biasa', 'FATAL crash']],
  ['error', '', ['Gagal simpan', 'ERR Gagal simpan', '❌ Gagal', 'FATAL crash']],
  ['warn', '', ['WARN disk', '⚠️ perhatian']],
  ['info', '', ['Gagal simpan', 'WARN disk', '⚠️ perhatian', 'info biasa', 'FATAL crash']],
  ['error', 'SIMPAN', ['Gagal simpan', 'ERR Gagal simpan']],
  ['all', 'disk', ['WARN disk']],
])('level %j with search %j keeps %j', (level, search, kept) => {
  const lines = ['Gagal simpan', 'ERR Gagal simpan', '❌ Gagal', 'WARN disk', '⚠️ perhatian', 'info biasa', 'FATAL crash'];
  expect(filterLogLines(lines, level, search)).toEqual(kept);
});

test.each([
  ['❌ koneksi putus', 'text-red-300'],
  ['Proses GAGAL', 'text-red-300'],
  ['warning: disk 90%', 'text-amber-300'],
  ['✅ selesai', 'text-emerald-300'],
  ['Sukses: Success', 'text-emerald-300'],
  ['✨ siap', 'text-cyan-300 font-bold'],
  ['biasa saja', 'text-slate-300'],
  ['error lalu berhasil', 'text-red-300'],
])('line %j is coloured %j', (line, tone) => {
  expect(lineTone(line)).toContain(tone);
});

test('the level buttons and the search filter the list; the footer counts against all lines', async () => {
  stubEndpoint(() => reply({}));
  withDesktop({ GetLogs: vi.fn(async () => ['mysql ok', 'ERROR mysql', 'port 44593']) });
  await openViewer();
  fireEvent.click(screen.getByRole('button', { name: 'error' }));
  expect(shownLines()).toEqual(['001ERROR mysql']);
  expect(screen.getByText('Menampilkan 1 baris (Total: 3)')).toBeInTheDocument();
  fireEvent.click(screen.getByRole('button', { name: 'all' }));
  fireEvent.change(screen.getByPlaceholderText(/mysql, error, port/), { target: { value: 'PORT' } });
  expect(shownLines()).toEqual(['001port 44593']);
  fireEvent.change(screen.getByPlaceholderText(/mysql, error, port/), { target: { value: 'tidak ada' } });
  expect(screen.getByText('Tidak ada catatan log yang cocok dengan filter.')).toBeInTheDocument();
  fireEvent.click(screen.getByTitle('Hapus pencarian'));
  expect(shownLines()).toHaveLength(3);
});

test('"Salin Log" copies the filtered lines and confirms for 2 seconds', async () => {
  stubEndpoint(() => reply({}));
  const writeText = vi.fn(async () => {});
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  withDesktop({ GetLogs: vi.fn(async () => ['a info', 'b ERROR', 'c info']) });
  await openViewer();
  vi.useFakeTimers();
  fireEvent.click(screen.getByRole('button', { name: 'info' }));
  await act(async () => fireEvent.click(screen.getByText('Salin Log')));
  expect(writeText).toHaveBeenCalledWith('a info\nc info');
  expect(screen.getByText('Tersalin!')).toBeInTheDocument();
  await act(async () => vi.advanceTimersByTime(2000));
  expect(screen.getByText('Salin Log')).toBeInTheDocument();
});

test('emptying inside the window asks first, then calls ClearLogs and empties the list', async () => {
  stubEndpoint(() => reply({}));
  const ClearLogs = vi.fn(async () => {});
  withDesktop({ GetLogs: vi.fn(async () => ['satu']), ClearLogs });
  await openViewer();
  fireEvent.click(screen.getByTitle('Kosongkan Catatan Log'));
  expect(alert()?.text).toBe('Apakah Anda yakin ingin mengosongkan log aktif?');
  const cancel = alert()!;
  act(() => cancel.onResult?.({ isConfirmed: false, isDenied: false, isDismissed: true }));
  expect(ClearLogs).not.toHaveBeenCalled();
  fireEvent.click(screen.getByTitle('Kosongkan Catatan Log'));
  const confirm = alert()!;
  await act(async () => confirm.onResult?.({ isConfirmed: true, isDenied: false, isDismissed: false }));
  expect(ClearLogs).toHaveBeenCalledTimes(1);
  expect(shownLines()).toEqual([]);
});

test.each([
  [500, 'Gagal membersihkan log: Gagal mengosongkan log via API', ['001satu']],
  [200, undefined, []],
])('emptying in a browser answered %j', async (status, message, left) => {
  const fetchMock = stubEndpoint((_url, init) => (init.method === 'DELETE' ? new Response('', { status }) : reply({ success: true, logs: ['satu'] })));
  await openViewer();
  fireEvent.click(screen.getByTitle('Kosongkan Catatan Log'));
  const confirm = alert()!;
  useAlertStore.getState().clearAlert();
  await act(async () => confirm.onResult?.({ isConfirmed: true, isDenied: false, isDismissed: false }));
  expect(fetchMock).toHaveBeenCalledWith('/api/system/logs', { method: 'DELETE' });
  expect(alert()?.text).toBe(message);
  expect(shownLines()).toEqual(left);
});

test('"Folder Log" opens the folder inside the window, downloads the log in a browser, and reports a failure', async () => {
  stubEndpoint(() => reply({}));
  const open = vi.spyOn(window, 'open').mockImplementation(() => null);
  const { unmount } = await openViewer();
  fireEvent.click(screen.getByText('Folder Log'));
  expect(open).toHaveBeenCalledWith('/api/system/logs/download', '_blank');
  unmount();

  const OpenLogFolder = vi.fn(async () => Promise.reject(new Error('explorer tidak ada')));
  withDesktop({ GetLogs: vi.fn(async () => ['x']), OpenLogFolder });
  await openViewer();
  await act(async () => fireEvent.click(screen.getByText('Folder Log')));
  expect(OpenLogFolder).toHaveBeenCalled();
  expect(alert()?.text).toBe('Gagal membuka / mengunduh log: explorer tidak ada');
  expect(open).toHaveBeenCalledTimes(1);
  open.mockRestore();
});

test('Escape and the backdrop close the viewer, but not under an alert dialog', async () => {
  stubEndpoint(() => reply({}));
  const onClose = vi.fn();
  await openViewer(onClose);
  useAlertStore.getState().showAlert({ title: 'Kosongkan Log' });
  fireEvent.keyDown(document.body, { key: 'Escape' });
  expect(onClose).not.toHaveBeenCalled();
  useAlertStore.getState().clearAlert();
  fireEvent.keyDown(document.body, { key: 'Escape' });
  const backdrop = screen.getByRole('dialog').parentElement!;
  fireEvent.mouseDown(backdrop);
  fireEvent.click(backdrop);
  fireEvent.click(screen.getByText('Tutup'));
  expect(onClose).toHaveBeenCalledTimes(3);
});
