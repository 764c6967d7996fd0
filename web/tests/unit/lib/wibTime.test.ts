// Times of day in WIB whatever the zone the browser runs in, and the server's lines moved into it.
import { serverClockToWib, wibClock } from '@/lib/wibTime';

test('the page clock is WIB (UTC+7), with the separator asked for', () => {
  expect(wibClock(new Date(Date.UTC(2025, 11, 31, 0, 9, 4)))).toBe('07:09:04');
  expect(wibClock(new Date(Date.UTC(2025, 11, 31, 17, 0, 0)), '.')).toBe('00.00.00');
});

test.each([
  // A server in UTC, the line read two seconds later.
  ['00:09:04', '07:09:06', '07:09:04'],
  // A server already in WIB.
  ['07:09:04', '07:09:05', '07:09:04'],
  // A server in UTC, across WIB midnight.
  ['16:59:59', '00:00:01', '23:59:59'],
  // A server in Central Indonesian Time, an hour ahead.
  ['08:09:04', '07:09:05', '07:09:04'],
  // A zone off by half an hour, the line read after a slow poll.
  ['01:39:00', '07:09:03', '07:09:00'],
  // Not a time: left as it is.
  ['--:--', '07:09:05', '--:--'],
])('server %s read at %s WIB is %s', (server, received, wib) => {
  expect(serverClockToWib(server, received)).toBe(wib);
});

test('the Indonesian form reads and writes dots', () => {
  expect(serverClockToWib('00.09.04', '07.09.06', '.')).toBe('07.09.04');
});
