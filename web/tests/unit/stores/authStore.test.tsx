import { createHash } from 'node:crypto';
import { act, render, screen, fireEvent } from '@testing-library/react';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { resetRuntimeConfigCache } from '@/lib/runtimeConfig';
import { secureSessionGet } from '@/lib/secureStorage';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { useParameterStore } from '@/stores/parameterStore';
import { useReferenceStore } from '@/stores/referenceStore';
import { json, ok, stubNetwork } from '../fetchStub';

const sha1 = (s: string) => createHash('sha1').update(s, 'utf8').digest('hex');
const row = { user_id: 3, username: 'ADMIN', user_name: 'ADMIN', nama_lengkap: 'Admin', role_id: 1, token: 't'.repeat(64) };

// The store marks itself initialized on a timer after restoring the stored session; a logout
// that ended before it would see that timer undo its own reset.
beforeAll(async () => {
  await vi.waitFor(() => expect(useAuthStore.getState().initialized).toBe(true), { timeout: 10_000 });
});

beforeEach(() => {
  resetRuntimeConfigCache();
  useAuthStore.setState({ user: null, loading: false });
  useAlertStore.setState({ alert: null });
  useReferenceStore.setState({ data: {}, isLoaded: false, lastLoaded: null });
  useParameterStore.setState({ parameters: {}, list: [], isLoaded: false });
});

test('login sends the upper-cased name and the SHA-1 of the upper-cased password, without a token', async () => {
  const net = stubNetwork([
    ['/auth/login', ok([row])],
    ['/raw-query', ok([])],
    ['/setting-parameter', ok([{ KEYNAME: 'APP_A', KEYVALUE: null }, { KEYNAME: 'APP_B', KEYVALUE: '2' }])],
  ]);
  await useAuthStore.getState().login('admin', 'secret');
  const sent = net.calls('/auth/login')[0];
  expect(JSON.parse(sent.body!)).toEqual({ username: 'ADMIN', password: sha1('SECRET') });
  expect(sent.headers.get('Authorization')).toBeNull();
  expect(useAuthStore.getState().user).toMatchObject({ ...row, menus: [] });
  expect(secureSessionGet('auth-storage')).toContain(row.token);
  // The lists, the users and the parameters follow, each with the new token.
  expect(net.calls('/raw-query')).toHaveLength(71);
  expect(net.calls('/raw-query').every((r) => r.headers.get('Authorization') === `Bearer ${row.token}`)).toBe(true);
  expect(useParameterStore.getState().getParameter('APP_A')).toBe('');
  expect(useParameterStore.getState().getParameter('APP_B')).toBe('2');
  expect(useParameterStore.getState().getParameter('NOPE')).toBeUndefined();
});

test.each<[string, Response, string, number | undefined]>([
  ['a refused password', json({ responseCode: '01', responseMessage: 'Username atau password salah', responseData: null }, 401), 'Username atau password salah', 401],
  ['a detail in the first row', json({ responseCode: '99', responseData: [{ detail: 'db mati' }] }, 500), 'db mati', 500],
  ['a reply that is not JSON', new Response('<html>', { status: 404 }), 'HTTP 404', 404],
  ['a success without a user', ok([]), 'Data user tidak ditemukan di response', 200],
])('login fails on %s', async (_name, reply, message, status) => {
  stubNetwork([['/auth/login', reply]]);
  const err = await useAuthStore.getState().login('a', 'b').catch((e) => e);
  expect(err.message).toBe(message);
  expect(err.status).toBe(status);
  expect(useAuthStore.getState()).toMatchObject({ user: null, loading: false });
});

test('cancelling the logout keeps the user; confirming signs out and tells the server', async () => {
  const user = { ...row, menus: [] } as unknown as AuthUser;
  useAuthStore.setState({ user });
  sessionStorage.setItem('other', 'x');
  const net = stubNetwork([['/auth/logout', ok()]]);
  render(<GlobalAlertListener />);

  let done = useAuthStore.getState().logout();
  fireEvent.click(await screen.findByText('Batal'));
  await act(() => done);
  expect(useAuthStore.getState().user).toEqual(user);
  expect(net.calls('/auth/logout')).toHaveLength(0);

  done = useAuthStore.getState().logout();
  expect(await screen.findByText('Anda yakin ingin logout dari aplikasi?')).toBeInTheDocument();
  fireEvent.click(screen.getByText('Logout'));
  await act(() => done);
  expect(useAuthStore.getState()).toMatchObject({ user: null, loading: false, initialized: false });
  expect(net.calls('/auth/logout')[0].url).toBe('http://localhost:44593/api/auth/logout?userid=3');
  expect(sessionStorage.length).toBe(0);
});
