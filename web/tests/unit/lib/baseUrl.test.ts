import { cleanApiUrl, normalizeApiUrl, resolveBaseUrl, type PageEnvironment } from '@/lib/baseUrl';

const browser = (over: Partial<PageEnvironment>): PageEnvironment => ({
  hasWindow: true,
  protocol: 'http:',
  hostname: '127.0.0.1',
  port: '8080',
  origin: 'http://127.0.0.1:8080',
  insideDesktop: false,
  savedUrl: null,
  ...over,
});
const desktop = (over: Partial<PageEnvironment>) =>
  browser({ protocol: 'rovalt:', hostname: 'app', port: '', origin: 'null', insideDesktop: true, ...over });

test.each<[string, PageEnvironment, string]>([
  ['window: a saved remote address ending in /apis/ is used with /api', desktop({ savedUrl: ' http://10.1.2.3:44593/apis/ ' }), 'http://10.1.2.3:44593/api'],
  ['window: a saved localhost address is ignored', desktop({ savedUrl: 'http://localhost:5000/api' }), 'http://localhost:44593/api'],
  ['window: a saved 127.0.0.1 address is ignored', desktop({ savedUrl: 'http://127.0.0.1:5000/api' }), 'http://localhost:44593/api'],
  ['window: a saved address on the window scheme is ignored', desktop({ savedUrl: 'rovalt://app/api' }), 'http://localhost:44593/api'],
  ['window: the port the window names wins over the fixed one', desktop({ desktopApiBase: 'http://127.0.0.1:45001/api/' }), 'http://127.0.0.1:45001/api'],
  ['browser: a saved address is used, cleaned', browser({ savedUrl: 'https://core.bank.local/api//' }), 'https://core.bank.local/api'],
  ['browser: a development server on localhost goes to 44593', browser({ hostname: 'localhost', port: '5173', origin: 'http://localhost:5173' }), 'http://localhost:44593/api'],
  ['browser: localhost on 44593 uses its origin', browser({ hostname: 'localhost', port: '44593', origin: 'http://localhost:44593' }), 'http://localhost:44593/api'],
  ['browser: another host uses its origin', browser({}), 'http://127.0.0.1:8080/api'],
  ['file: origin, plain http', browser({ protocol: 'file:', hostname: '', port: '', origin: 'null' }), 'http://localhost:44593/api'],
  ['https page without a usable origin', browser({ protocol: 'https:', hostname: 'intra', origin: 'null' }), 'https://intra:44593/api'],
  ['no window at all', { ...browser({}), hasWindow: false }, 'http://localhost:44593/api'],
])('%s', (_name, env, expected) => {
  expect(resolveBaseUrl(env)).toBe(expected);
});

test.each([
  ['http://h/apis', 'http://h/api', 'http://h/api'],
  ['http://h/apis/', 'http://h/api', 'http://h/api'],
  ['http://h:44593', 'http://h:44593', 'http://h:44593/api'],
  ['  http://h/api/// ', 'http://h/api', 'http://h/api'],
])('%s is cleaned to %s and saved as %s', (input, clean, saved) => {
  expect(cleanApiUrl(input)).toBe(clean);
  expect(normalizeApiUrl(input)).toBe(saved);
});
