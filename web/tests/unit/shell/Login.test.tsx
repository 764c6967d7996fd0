import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useNavigate, type NavigateFunction } from 'react-router';
import { act } from 'react';
import { Login, SAVED_USERNAME_KEY } from '@/features/shell/Login';
import { greetingFor, loginErrorMessage } from '@/features/shell/loginMessages';
import { LoginError, useAuthStore } from '@/stores/authStore';
import { resetRuntimeConfigCache } from '@/lib/runtimeConfig';
import { secureGet } from '@/lib/secureStorage';
import { useAlertStore } from '@/stores/alertStore';
import { json, stubNetwork } from '../fetchStub';

test.each<[string, unknown, string]>([
  ['an unreachable server', new TypeError('Failed to fetch'), 'Tidak dapat terhubung ke server ROVALT.'],
  ['a refused password', new Error('Username atau password salah'), 'Username atau kata sandi tidak valid.'],
  ['an HTTP 401 text', new Error('HTTP 401'), 'Username atau kata sandi tidak valid.'],
  ['a 401 status', new LoginError('apa pun', 401), 'Username atau kata sandi tidak valid.'],
  ['a token that is not valid', new Error('Token TIDAK VALID'), 'Username atau kata sandi tidak valid.'],
  ['an HTTP 500 text', new Error('HTTP 500'), 'Server pelaporan sedang mengalami kendala pada database.'],
  ['a 503 status', new LoginError('Gagal login: database error', 503), 'Server pelaporan sedang mengalami kendala pada database.'],
  ['the server\'s own word', new LoginError('Sistem sedang menyiapkan database. Silakan coba lagi sebentar.', 503, true), 'Sistem sedang menyiapkan database. Silakan coba lagi sebentar.'],
  ['no text', new Error(''), 'Terjadi kesalahan tak terduga.'],
  ['another text', new Error('Data user tidak ditemukan di response'), 'Data user tidak ditemukan di response'],
])('%s reads as the screen text', (_name, err, text) => {
  expect(loginErrorMessage(err)).toBe(text);
});

test.each([
  [6, 'Selamat Pagi'],
  [10, 'Selamat Pagi'],
  [11, 'Selamat Siang'],
  [15, 'Selamat Sore'],
  [18, 'Selamat Malam'],
])('at %i the greeting is %s', (hour, text) => expect(greetingFor(hour)).toBe(text));

describe('the sign-in screen', () => {
  let net: ReturnType<typeof stubNetwork>;
  beforeEach(() => {
    resetRuntimeConfigCache();
    localStorage.clear();
    useAlertStore.setState({ alert: null });
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    net = stubNetwork([['/config', json({ server: { bpr_name: 'PT BPR Uji', port: 44593 } })]]);
  });

  afterEach(() => vi.restoreAllMocks());

  const draw = async () => {
    render(
      <MemoryRouter>
        <Login />
      </MemoryRouter>,
    );
    return screen.findByText('Masuk ke Dashboard');
  };

  test('it shows the bank from the configuration and records the web version', async () => {
    await draw();
    // The bank's name comes with the configuration, after the screen's first draw.
    await waitFor(() => expect(document.title).toBe('ROVALT • PT BPR Uji'));
    expect(screen.getAllByText('PT BPR Uji').length).toBeGreaterThan(0);
    expect(secureGet('appVersion')).toBe('1.3.0-web');
  });

  test('empty fields are reported before the captcha is looked at', async () => {
    await draw();
    fireEvent.click(screen.getByText('Masuk ke Dashboard'));
    expect(await screen.findByText('Peringatan')).toBeInTheDocument();
    expect(screen.getByText('Silakan isi username dan kata sandi terlebih dahulu.')).toBeInTheDocument();
  });

  test('a wrong captcha sends nothing and is emptied', async () => {
    await draw();
    fireEvent.change(screen.getByLabelText('Username'), { target: { value: 'admin' } });
    fireEvent.change(screen.getByLabelText('Kata Sandi'), { target: { value: 'secret' } });
    const captcha = screen.getByLabelText('Kode Verifikasi');
    fireEvent.change(captcha, { target: { value: '11111' } });
    fireEvent.click(screen.getByText('Masuk ke Dashboard'));
    expect(await screen.findByText('Kode Captcha Tidak Sesuai')).toBeInTheDocument();
    expect((captcha as HTMLInputElement).value).toBe('');
    expect(net.calls('/auth/login')).toHaveLength(0);
  });

  test('a captcha typed in lower case is accepted and the unreachable server is named', async () => {
    // Zero bytes draw the first letter five times: the code is AAAAA.
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView>(a: T) => a);
    await draw();
    fireEvent.change(screen.getByLabelText('Username'), { target: { value: 'admin' } });
    fireEvent.change(screen.getByLabelText('Kata Sandi'), { target: { value: 'secret' } });
    fireEvent.change(screen.getByLabelText('Kode Verifikasi'), { target: { value: 'aaaaa' } });
    expect(screen.getByLabelText('Kode sesuai')).toBeInTheDocument();
    fireEvent.click(screen.getByText('Masuk ke Dashboard'));
    expect(await screen.findByText('Gagal Masuk')).toBeInTheDocument();
    expect(screen.getByText('Tidak dapat terhubung ke server ROVALT.')).toBeInTheDocument();
    expect(net.calls('/auth/login')).toHaveLength(1);
    expect(screen.getByLabelText('Kode Verifikasi')).toHaveValue('');
  });

  test('a server still preparing its database is quoted, not called faulty', async () => {
    const preparing = 'Sistem sedang menyiapkan database. Silakan coba lagi sebentar.';
    net = stubNetwork([
      ['/config', json({ server: { bpr_name: 'PT BPR Uji', port: 44593 } })],
      ['/auth/login', json({ responseCode: '99', responseMessage: preparing, responseData: null }, 503)],
    ]);
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView>(a: T) => a);
    await draw();
    fireEvent.change(screen.getByLabelText('Username'), { target: { value: 'admin' } });
    fireEvent.change(screen.getByLabelText('Kata Sandi'), { target: { value: 'secret' } });
    fireEvent.change(screen.getByLabelText('Kode Verifikasi'), { target: { value: 'AAAAA' } });
    fireEvent.click(screen.getByText('Masuk ke Dashboard'));
    expect(await screen.findByText('Gagal Masuk')).toBeInTheDocument();
    expect(screen.getByText(preparing)).toBeInTheDocument();
    expect(screen.queryByText('Server pelaporan sedang mengalami kendala pada database.')).not.toBeInTheDocument();
    expect(net.calls('/auth/login')).toHaveLength(1);
  });

  test('a remembered name fills the field and ticks the box', async () => {
    localStorage.setItem(SAVED_USERNAME_KEY, 'KASIR01');
    await draw();
    expect(screen.getByLabelText('Username')).toHaveValue('KASIR01');
    expect(screen.getByLabelText('Ingat username di perangkat ini')).toBeChecked();
    await waitFor(() => expect(net.calls('/config').length).toBeGreaterThan(0));
  });
  test('a screen opened while the lists still load is not left for the start screen', async () => {
    let finish: () => void = () => {};
    const login = vi.fn(() => new Promise<void>((r) => (finish = r)));
    const realLogin = useAuthStore.getState().login;
    useAuthStore.setState({ login });
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView>(a: T) => a);
    let go: NavigateFunction = () => {};
    const Nav = () => {
      go = useNavigate();
      return null;
    };
    try {
      render(
        <MemoryRouter initialEntries={['/login']}>
          <Nav />
          <Routes>
            <Route path="/login" element={<Login />} />
            <Route path="/app" element={<p>layar awal</p>} />
            <Route path="/app/slik/proses" element={<p>layar slik</p>} />
          </Routes>
        </MemoryRouter>,
      );
      await screen.findByText('Masuk ke Dashboard');
      fireEvent.change(screen.getByLabelText('Username'), { target: { value: 'admin' } });
      fireEvent.change(screen.getByLabelText('Kata Sandi'), { target: { value: 'secret' } });
      fireEvent.change(screen.getByLabelText('Kode Verifikasi'), { target: { value: 'AAAAA' } });
      fireEvent.click(screen.getByText('Masuk ke Dashboard'));
      await waitFor(() => expect(login).toHaveBeenCalled());
      act(() => {
        go('/app/slik/proses');
      });
      expect(await screen.findByText('layar slik')).toBeInTheDocument();
      await act(async () => finish());
      expect(screen.getByText('layar slik')).toBeInTheDocument();
      expect(screen.queryByText('layar awal')).not.toBeInTheDocument();
    } finally {
      useAuthStore.setState({ login: realLogin });
    }
  });
});
