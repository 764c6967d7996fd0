import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { ConfigModal, sendsPasswordsInClear, testPayload, validateConfig } from '@/features/shell/ConfigModal';
import { API_CONFIG } from '@/lib/baseUrl';
import { defaultRuntimeConfig, type RuntimeConfig } from '@/lib/runtimeConfig';
import { useAlertStore } from '@/stores/alertStore';

const BASE = API_CONFIG.BASE_URL;

interface Call {
  url: string;
  method: string;
  body?: Record<string, any>;
  signal?: AbortSignal;
}

const reply = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

function serverConfig() {
  const db = (name: string) => ({ host: '10.1.1.1', port: 3307, name, user: 'rep', password: '' });
  return {
    server: { bpr_name: 'PT BPR Uji', port: 44593 },
    database_main: db('bprzed'),
    database_sys: db('bprzed_sys'),
    database_ckpn: { ...db(''), host: '', user: '' },
  };
}

// A stand-in for the REST server: GET /config answers `config`, everything else `answer`.
function stubServer(config: object = serverConfig(), answer: (call: Call) => Response | Promise<Response> = () => reply({ success: true, message: 'Koneksi berhasil ke database' })) {
  const calls: Call[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const call: Call = { url: String(url), method: init.method ?? 'GET', signal: init.signal ?? undefined };
      if (typeof init.body === 'string') call.body = JSON.parse(init.body);
      calls.push(call);
      if (call.method === 'GET' && call.url.endsWith('/config')) return reply(config);
      return answer(call);
    }),
  );
  return calls;
}

const posts = (calls: Call[], suffix: string) => calls.filter((c) => c.method === 'POST' && c.url.endsWith(suffix));
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const alert = () => useAlertStore.getState().alert;
const answerAlert = (isConfirmed: boolean) =>
  act(() => {
    const current = alert()!;
    useAlertStore.getState().clearAlert();
    current.onResult?.({ isConfirmed, isDenied: false, isDismissed: !isConfirmed });
  });

async function openDialog(config?: object, answer?: Parameters<typeof stubServer>[1]) {
  const calls = stubServer(config, answer);
  render(<ConfigModal isOpen onClose={() => {}} />);
  await screen.findByLabelText('Host / IP');
  return calls;
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  useAlertStore.getState().clearAlert();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

test('opens filled from GET /config with empty passwords', async () => {
  await openDialog();
  expect(field('Host / IP').value).toBe('10.1.1.1');
  expect(field('Port').value).toBe('3307');
  expect(field('Username').value).toBe('rep');
  expect(field('Kata Sandi (Password)').value).toBe('');
  expect(field('Kata Sandi (Password)').type).toBe('password');
  expect(field('DB Pelaporan (Main)').value).toBe('bprzed');
  expect(field('DB Sistem (Sys)').value).toBe('bprzed_sys');
  expect(field('Nama BPR / Bank').value).toBe('PT BPR Uji');
  fireEvent.click(screen.getByTitle('Tampilkan sandi'));
  expect(field('Kata Sandi (Password)').type).toBe('text');
});

test('the shared host is written into all three sections and shown on every advanced tab', async () => {
  const calls = await openDialog();
  type('Host / IP', '192.168.5.5');
  type('Kata Sandi (Password)', 'rahasia');
  fireEvent.click(screen.getByText('Mode Pisah Host'));
  expect(screen.getByText('Mode Lanjutan')).toBeInTheDocument();
  for (const tab of ['DB Utama (Main)', 'DB Sistem (Sys)', 'DB CKPN']) {
    fireEvent.click(screen.getByRole('tab', { name: tab }));
    expect(field('Host').value).toBe('192.168.5.5');
    expect(field('Password').type).toBe('password');
  }
  fireEvent.click(screen.getByText('Simpan Konfigurasi'));
  await waitFor(() => expect(posts(calls, '/config')).toHaveLength(1));
  const saved = posts(calls, '/config')[0].body!;
  for (const section of ['database_main', 'database_sys', 'database_ckpn']) {
    expect(saved[section]).toMatchObject({ host: '192.168.5.5', password: 'rahasia' });
  }
});

test('an empty port shows 3306 in both layouts and is not written until typed', async () => {
  const config = serverConfig();
  (config.database_main as { port: unknown }).port = '';
  const calls = await openDialog(config);
  expect(field('Port').value).toBe('3306');
  fireEvent.click(screen.getByText('Mode Pisah Host'));
  expect(field('Port').value).toBe('3306');
  fireEvent.click(screen.getByText('Simpan Konfigurasi'));
  await waitFor(() => expect(posts(calls, '/config')).toHaveLength(1));
  expect(posts(calls, '/config')[0].body!.database_main.port).toBe('');
});

test('"Uji Koneksi" tests main then sys (CKPN unnamed) at the un-normalised address and shows the answers', async () => {
  const config = { ...serverConfig(), PAGE_API_URL: `${BASE}/` };
  const calls = await openDialog(config, (call) =>
    call.body!.database.name === 'bprzed'
      ? reply({ success: true, message: 'Koneksi berhasil ke bprzed' })
      : reply({ success: false, message: "Access denied for user 'rep'" }),
  );
  fireEvent.click(screen.getByText('Uji Koneksi'));
  expect(await screen.findByText("Access denied for user 'rep'")).toBeInTheDocument();
  const tests = posts(calls, '/config/test');
  expect(tests.map((c) => c.body!.database.name)).toEqual(['bprzed', 'bprzed_sys']);
  expect(tests[0].url).toBe(`${BASE}//config/test`);
  expect(tests[0].body).toEqual({ database: { host: '10.1.1.1', port: 3307, name: 'bprzed', user: 'rep', password: '' } });
  expect(screen.getByText('Koneksi berhasil ke bprzed')).toBeInTheDocument();
  expect(screen.getByText('Terkoneksi')).toBeInTheDocument();
  expect(screen.getByText('Gagal')).toBeInTheDocument();
  expect(screen.getByText('Uji Koneksi')).toBeEnabled();
});

test('"Uji Koneksi" includes the CKPN database once it has a name', async () => {
  const calls = await openDialog();
  type('DB CKPN (Opsional)', 'qxb_ckpn');
  fireEvent.click(screen.getByText('Uji Koneksi'));
  await waitFor(() => expect(posts(calls, '/config/test')).toHaveLength(3));
  expect(posts(calls, '/config/test')[2].body!.database).toMatchObject({ name: 'qxb_ckpn', host: '127.0.0.1', user: 'root' });
});

test.each([
  [{ host: '', port: 'abc', name: '', user: '', password: '' }, { host: '127.0.0.1', port: 3306, name: '', user: 'root', password: '' }],
  [{ host: 'db', port: '3310', name: 'x', user: 'u', password: 'p' }, { host: 'db', port: 3310, name: 'x', user: 'u', password: 'p' }],
  [{ host: 'db', port: '33a', name: 'x', user: 'u', password: '' }, { host: 'db', port: 3306, name: 'x', user: 'u', password: '' }],
  [{ host: 'db', port: 3307, name: 'x', user: 'u', password: '' }, { host: 'db', port: 3307, name: 'x', user: 'u', password: '' }],
  [undefined, { host: '127.0.0.1', port: 3306, name: '', user: 'root', password: '' }],
])('test payload of %j', (section, sent) => {
  expect(testPayload(section)).toEqual({ database: sent });
});

test('a new test cancels the running one and drops its answer; an edit clears the badges', async () => {
  let finishMain: (r: Response) => void = () => {};
  const calls = await openDialog(undefined, (call) =>
    call.body!.database.name === 'bprzed'
      ? new Promise<Response>((resolve) => (finishMain = resolve))
      : reply({ success: true, message: 'sys tersambung' }),
  );
  fireEvent.click(screen.getByText('Mode Pisah Host'));
  fireEvent.click(screen.getByText('Uji Koneksi'));
  expect(await screen.findByText('Menguji...')).toBeDisabled();
  fireEvent.click(screen.getByRole('tab', { name: 'DB Sistem (Sys)' }));
  fireEvent.click(screen.getByText('Uji Koneksi'));
  expect(await screen.findByText('sys tersambung')).toBeInTheDocument();
  expect(posts(calls, '/config/test')[0].signal!.aborted).toBe(true);
  await act(async () => finishMain(reply({ success: true, message: 'terlambat' })));
  fireEvent.click(screen.getByRole('tab', { name: 'DB Utama (Main)' }));
  expect(screen.queryByText('terlambat')).toBeNull();
  expect(screen.queryByText('Terkoneksi')).toBeNull();

  fireEvent.click(screen.getByRole('tab', { name: 'DB Sistem (Sys)' }));
  expect(screen.getByText('Terkoneksi')).toBeInTheDocument();
  type('User', 'lain');
  expect(screen.queryByText('Terkoneksi')).toBeNull();
});

test.each([
  [() => Promise.reject(new Error('Failed to fetch')), 'Failed to fetch'],
  [() => reply({ success: false }), 'Koneksi gagal.'],
  [() => reply({ success: true }), 'Koneksi berhasil!'],
])('a test answered by %s shows %j', async (answer, message) => {
  await openDialog(undefined, answer);
  fireEvent.click(screen.getByText('Uji Koneksi'));
  expect(await screen.findAllByText(message)).toHaveLength(2);
});

function validConfig(): RuntimeConfig {
  return { ...defaultRuntimeConfig(), ...serverConfig() } as RuntimeConfig;
}

test.each<[string, (c: RuntimeConfig) => void, string | null]>([
  ['a blank bank name', (c) => (c.server.bpr_name = '  '), 'Nama Lembaga BPR / Bank wajib diisi.'],
  ['an empty system database name', (c) => (c.database_sys.name = ''), 'Field DATABASE_SYS.NAME wajib diisi.'],
  ['a blank main host', (c) => (c.database_main.host = ' '), 'Field DATABASE_MAIN.HOST wajib diisi.'],
  ['a main host and sys user both empty', (c) => ((c.database_main.host = ''), (c.database_sys.user = '')), 'Field DATABASE_MAIN.HOST wajib diisi.'],
  ['a named CKPN without user', (c) => ((c.database_ckpn.name = 'ckpn'), (c.database_ckpn.host = 'h')), 'Field DATABASE_CKPN.USER wajib diisi.'],
  ['an unnamed CKPN', () => {}, null],
  ['an absent CKPN section', (c) => delete (c as Partial<RuntimeConfig>).database_ckpn, null],
])('validation of %s', (_, mutate, message) => {
  const config = validConfig();
  mutate(config);
  expect(validateConfig(config)).toBe(message);
});

test('an empty system database name blocks saving with a warning and sends nothing', async () => {
  const calls = await openDialog();
  type('DB Sistem (Sys)', '');
  fireEvent.click(screen.getByText('Simpan Konfigurasi'));
  expect(alert()).toMatchObject({ icon: 'warning', title: 'Data Belum Lengkap', text: 'Field DATABASE_SYS.NAME wajib diisi.', confirmButtonText: 'OK' });
  expect(posts(calls, '/config')).toHaveLength(0);
});

test.each([
  ['http://127.0.0.1:44593/apis/', 'http://127.0.0.1:44593/api'],
  ['  http://127.0.0.1:44593//  ', 'http://127.0.0.1:44593/api'],
  ['https://bpr.example.id/rovalt/api', 'https://bpr.example.id/rovalt/api'],
])('the API address %j is saved as %j', async (typed, saved) => {
  const calls = await openDialog();
  type('URL API Backend', typed);
  fireEvent.click(screen.getByText('Simpan Konfigurasi'));
  await waitFor(() => expect(posts(calls, '/config')).toHaveLength(1));
  const post = posts(calls, '/config')[0];
  expect(post.url).toBe(`${saved}/config`);
  expect(post.body!.PAGE_API_URL).toBe(saved);
  expect(field('URL API Backend').value).toBe(saved);
});

test('a plain-HTTP address of another machine is warned about before saving and before testing', async () => {
  const calls = await openDialog();
  type('URL API Backend', 'http://10.0.0.9:44593/api');
  const warning = 'Alamat API bukan lokal dan tidak memakai HTTPS: kata sandi database akan dikirim tanpa enkripsi.';

  fireEvent.click(screen.getByText('Simpan Konfigurasi'));
  await waitFor(() => expect(alert()?.text).toBe(warning));
  answerAlert(false);
  fireEvent.click(screen.getByText('Uji Koneksi'));
  await waitFor(() => expect(alert()?.text).toBe(warning));
  answerAlert(false);
  await act(async () => {});
  expect(calls.filter((c) => c.method === 'POST')).toHaveLength(0);

  fireEvent.click(screen.getByText('Simpan Konfigurasi'));
  await waitFor(() => expect(alert()?.text).toBe(warning));
  answerAlert(true);
  await waitFor(() => expect(posts(calls, '/config')).toHaveLength(1));
  expect(posts(calls, '/config')[0].url).toBe('http://10.0.0.9:44593/api/config');
});

test.each([
  ['http://10.0.0.9:44593/api', true],
  ['http://bpr-server/api', true],
  ['https://10.0.0.9/api', false],
  ['http://127.0.0.1:44593/api', false],
  ['http://localhost:44593/api', false],
  ['http://[::1]:44593/api', false],
  ['bukan alamat', false],
])('sendsPasswordsInClear(%j) is %j', (url, warns) => {
  expect(sendsPasswordsInClear(url)).toBe(warns);
});

test('a refused save keeps the dialog open with the typed values', async () => {
  const onClose = vi.fn();
  stubServer(undefined, () => reply({ error: 'Gagal menyimpan konfigurasi' }, 500));
  render(<ConfigModal isOpen onClose={onClose} />);
  await screen.findByLabelText('Host / IP');
  type('Nama BPR / Bank', 'PT BPR Baru');
  fireEvent.click(screen.getByText('Simpan Konfigurasi'));
  await waitFor(() => expect(alert()).toMatchObject({ title: 'Koneksi Database Gagal', text: 'Gagal menyimpan konfigurasi' }));
  expect(await screen.findByText('Simpan Konfigurasi')).toBeEnabled();
  expect(field('Nama BPR / Bank').value).toBe('PT BPR Baru');
  expect(onClose).not.toHaveBeenCalled();
});

test('"Batal" closes; edits survive reopening without a new read', async () => {
  const onClose = vi.fn();
  const calls = stubServer();
  const { rerender } = render(<ConfigModal isOpen onClose={onClose} />);
  await screen.findByLabelText('Host / IP');
  type('Nama BPR / Bank', 'PT BPR Sementara');
  fireEvent.click(screen.getByText('Batal'));
  expect(onClose).toHaveBeenCalled();
  rerender(<ConfigModal isOpen={false} onClose={onClose} />);
  expect(screen.queryByRole('dialog')).toBeNull();
  rerender(<ConfigModal isOpen onClose={onClose} />);
  expect(field('Nama BPR / Bank').value).toBe('PT BPR Sementara');
  expect(calls.filter((c) => c.method === 'GET')).toHaveLength(1);
});
