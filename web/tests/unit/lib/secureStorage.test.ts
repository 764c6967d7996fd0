import { decipher, encipher, secureGet, secureGetJSON, secureSessionGet, secureSessionSet, secureSet } from '@/lib/secureStorage';
import { storeRuntimeConfig, getBackendConfigFromCache } from '@/lib/runtimeConfig';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

test('values round-trip enciphered and are not readable in the storage', () => {
  secureSet('PAGE_API_URL', 'http://10.0.0.5:44593/api');
  secureSet('obj', { a: 'é ✓' });
  secureSessionSet('auth-storage', 'sesi');
  expect(localStorage.getItem('PAGE_API_URL')).not.toContain('10.0.0.5');
  expect(secureGet('PAGE_API_URL')).toBe('http://10.0.0.5:44593/api');
  expect(secureGetJSON('obj')).toEqual({ a: 'é ✓' });
  expect(secureSessionGet('auth-storage')).toBe('sesi');
});

test.each([
  ['plain text', 'http://plain'],
  ['an altered cipher text', encipher('abc').slice(0, -2) + 'zz'],
  ['our prefix with garbage', 'rv1:00000000@@@'],
])('%s is removed and read as missing', (_name, stored) => {
  localStorage.setItem('k', stored);
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  expect(secureGet('k')).toBeNull();
  expect(localStorage.getItem('k')).toBeNull();
  expect(warn).toHaveBeenCalledWith(expect.stringContaining('"k"'));
  warn.mockRestore();
});

test('a value that deciphers but is not JSON is removed by secureGetJSON', () => {
  secureSet('k', 'not json');
  expect(secureGetJSON('k')).toBeNull();
  expect(localStorage.getItem('k')).toBeNull();
  expect(decipher(encipher(''))).toBe('');
});

test('the stored runtime configuration never holds a password', () => {
  storeRuntimeConfig({ server: { bpr_name: 'X' }, database_main: { host: 'h', password: 'rahasia' }, database_sys: { password: 'x' } });
  expect(getBackendConfigFromCache()).toEqual({ server: { bpr_name: 'X' }, database_main: { host: 'h' }, database_sys: {} });
});
