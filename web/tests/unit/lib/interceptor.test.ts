import { detectLoaderText } from '@/lib/loaderText';
import { setupApiInterceptor } from '@/lib/interceptor';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { useLoaderStore } from '@/stores/loaderStore';
import { ok, stubNetwork } from '../fetchStub';

test.each<[string, string, string | null]>([
  ['GET', '/api/slik/export?id=3', 'Menyiapkan & mengunduh berkas...'],
  ['GET', '/api/backup/db-backup-file', 'Menyiapkan & mengunduh berkas...'],
  ['GET', '/files/laporan.ZIP', 'Menyiapkan & mengunduh berkas...'],
  ['GET', '/files/arsip.zo4vezeve', 'Menyiapkan & mengunduh berkas...'],
  ['POST', '/api/lapbul/hitung', 'Menghitung data laporan...'],
  ['POST', '/api/scv/calculate', 'Menghitung data laporan...'],
  ['DELETE', '/api/users/5', 'Menghapus data...'],
  ['POST', '/api/slik/hapus-data', 'Menghapus data...'],
  ['POST', '/api/upload/import', 'Mengunggah & memproses berkas...'],
  ['POST', '/api/lapbul/duplikat', 'Menduplikasi pelaporan...'],
  ['POST', '/api/slik/generate', 'Men-generate data & berkas laporan...'],
  ['POST', '/api/audit/apply', null],
  ['POST', '/api/adjust/apply', 'Menerapkan penyesuaian data...'],
  ['POST', '/api/system/backup', 'Membuat berkas backup database...'],
  ['POST', '/api/system/restore', 'Memulihkan database dari backup...'],
  ['POST', '/api/patch', 'Menerapkan patch sistem...'],
  ['POST', '/api/auth/login', 'Melakukan verifikasi akun...'],
  ['POST', '/api/auth/logout?userid=1', 'Memproses logout...'],
  ['PUT', '/api/users/5', 'Menyimpan data...'],
  ['POST', '/api/raw-query', 'Menyimpan data...'],
  ['GET', '/api/slik/progress/abc', null],
  ['GET', '/api/lapbul/status', null],
  ['POST', '/api/lapbul/hitung/progress', null],
  ['POST', '/api/raw-query-sys', null],
  ['POST', '/api/slik/generate-txt', null],
  ['GET', '/api/users', null],
])('%s %s', (method, url, expected) => {
  expect(detectLoaderText(method, url)).toBe(expected);
});

describe('the installed interceptor', () => {
  let net: ReturnType<typeof stubNetwork>;
  // Installed once over one stub, as on the page: the wrapper keeps the fetch it found.
  beforeAll(() => {
    net = stubNetwork([
      ['/save', () => new Promise((r) => setTimeout(() => r(ok()), 10))],
      ['', ok()],
    ]);
    setupApiInterceptor();
  });
  beforeEach(() => {
    net.seen.length = 0;
    useLoaderStore.setState({ isLoading: false, activeCount: 0 });
    useAuthStore.setState({ user: null });
  });

  test('a request marked X-Silent shows nothing', async () => {
    const seen: boolean[] = [];
    const off = useLoaderStore.subscribe((s) => seen.push(s.isLoading));
    await window.fetch('http://localhost:44593/api/save', { method: 'POST', headers: { 'x-silent': 'true' } });
    await window.fetch('http://localhost:44593/api/save', { method: 'POST', headers: [['X-Silent', 'true']] });
    off();
    expect(seen).not.toContain(true);
  });

  test('two overlapping saves keep the indicator until both end, never below zero', async () => {
    const first = window.fetch('http://localhost:44593/api/save', { method: 'POST' });
    const second = window.fetch('http://localhost:44593/api/save', { method: 'POST' });
    expect(useLoaderStore.getState()).toMatchObject({ isLoading: true, activeCount: 2, text: 'Menyimpan data...' });
    await first;
    expect(useLoaderStore.getState().isLoading).toBe(true);
    await second;
    expect(useLoaderStore.getState()).toMatchObject({ isLoading: false, activeCount: 0 });
    useLoaderStore.getState().hideLoader();
    expect(useLoaderStore.getState().activeCount).toBe(0);
  });

  test('the session goes with every request to the API base, and only there', async () => {
    await window.fetch('http://localhost:44593/api/auth/login', { method: 'POST' });
    useAuthStore.setState({ user: { token: 'tok-9' } as AuthUser });
    await window.fetch('http://localhost:44593/api/slik/progress/1');
    await window.fetch('http://localhost:44593/api/x', { headers: { Authorization: 'Bearer own' } });
    await window.fetch('http://localhost:44593/apix/other');
    await window.fetch('https://elsewhere.example/api/x');
    expect(net.seen.map((r) => r.headers.get('Authorization'))).toEqual([null, 'Bearer tok-9', 'Bearer own', null, null]);
  });
});
