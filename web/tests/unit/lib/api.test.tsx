import { render, screen, waitFor } from '@testing-library/react';
import { apiFetch, joinApiUrl, SESSION_ENDED } from '@/lib/api';
import { API_CONFIG } from '@/lib/baseUrl';
import { resetRuntimeConfigCache } from '@/lib/runtimeConfig';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { json, ok, stubNetwork } from '../fetchStub';

const user = { user_id: 7, username: 'ADMIN', token: 'tok-123', menus: [] } as unknown as AuthUser;

beforeEach(() => {
  resetRuntimeConfigCache();
  localStorage.clear();
  useAlertStore.setState({ alert: null });
  useAuthStore.setState({ user: null });
});

test('the page base ends in /api', () => {
  expect(API_CONFIG.BASE_URL).toBe('http://localhost:44593/api');
});

test('a path beginning with /api never doubles the prefix', async () => {
  const net = stubNetwork([['/users', ok([])]]);
  await apiFetch('/api/users');
  expect(net.calls('/users').map((r) => r.url)).toEqual(['http://localhost:44593/api/users']);
  expect(joinApiUrl('http://h/api', 'users')).toBe('http://h/api/users');
  expect(joinApiUrl('http://h/api', 'http://other/x')).toBe('http://other/x');
});

test('the configuration is asked once per page load, not before every call', async () => {
  const net = stubNetwork([['/users', ok([])]]);
  await apiFetch('/users');
  await apiFetch('/users');
  expect(net.calls('/config')).toHaveLength(1);
});

test('a JSON body is sent with lower-case keys and null turned into ""', async () => {
  const text = stubNetwork([['/users', ok()]]);
  await apiFetch('/users', { method: 'POST', body: '{"KodeKantor":null}' });
  expect(text.calls('/users')[0].body).toBe('{"kodekantor":""}');

  const net = stubNetwork([['/users', ok()]]);
  resetRuntimeConfigCache();
  await apiFetch('/users', { method: 'POST', body: { KodeKantor: null, Nested: { A: undefined, List: [{ B: null }] } } });
  expect(JSON.parse(net.calls('/users')[0].body!)).toEqual({ kodekantor: '', nested: { a: '', list: [{ b: '' }] } });
});

test('the token goes out as a Bearer header and the caller may override headers', async () => {
  useAuthStore.setState({ user });
  const net = stubNetwork([['/users', ok()]]);
  await apiFetch('/users', { headers: { 'content-type': 'text/plain' }, method: 'POST', body: '{"A":null}' });
  const req = net.calls('/users')[0];
  expect(req.headers.get('Authorization')).toBe('Bearer tok-123');
  expect(req.headers.get('Content-Type')).toBe('text/plain');
  expect(req.body).toBe('{"A":null}');
});

test('a 401 asks to confirm the logout and fails with the session text', async () => {
  useAuthStore.setState({ user });
  render(<GlobalAlertListener />);
  stubNetwork([['/users', json({ responseCode: '01' }, 401)]]);
  await expect(apiFetch('/users')).rejects.toThrow(SESSION_ENDED);
  await waitFor(() => expect(screen.getByText('Konfirmasi Logout')).toBeInTheDocument());
  expect(useAuthStore.getState().user).not.toBeNull();
});

test.each<[string, Response, string | { responseCode: string; responseMessage: string }]>([
  ['plain OK text with 200', new Response('OK', { status: 200 }), { responseCode: '00', responseMessage: 'OK' }],
  ['500 with an empty body', new Response('', { status: 500, statusText: 'Internal Server Error' }), 'Terjadi kesalahan pada API (500 Internal Server Error)'],
  ['plain text with 502', new Response('Bad gateway', { status: 502 }), 'Bad gateway'],
  ['an envelope with another code', json({ responseCode: '99', responseMessage: 'Gagal simpan' }), 'Gagal simpan'],
  ['a refusal worded in responseDesc only', json({ responseCode: '02', responseDesc: 'tahun tidak valid: x' }, 400), 'tahun tidak valid: x'],
])('%s', async (_name, reply, expected) => {
  stubNetwork([['/thing', reply]]);
  const call = apiFetch('/thing');
  if (typeof expected === 'string') await expect(call).rejects.toThrow(expected);
  else await expect(call).resolves.toEqual(expected);
});

test('an unreachable server fails with the network text', async () => {
  stubNetwork([]);
  await expect(apiFetch('/nowhere')).rejects.toThrow('Tidak dapat terhubung ke server. Periksa jaringan atau konfigurasi API URL.');
});
