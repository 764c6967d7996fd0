import { afterEach, expect, test, vi } from 'vitest';
import { json, stubNetwork } from '../fetchStub';
import { bankCodeOf } from '@/features/events/bankCode';
import { draftId, toCompactDate, toIsoDate, todayCompact } from '@/features/events/eventDates';
import { eventCall, eventUrl } from '@/features/events/eventApi';
import { applySuggestions } from '@/features/events/SmartNarrativeButton';

afterEach(() => vi.unstubAllGlobals());

test.each([
  ['20251230', '2025-12-30'],
  ['2025-12-30', '2025-12-30'],
  ['2025/12/30', '2025-12-30'],
  ['30/12/2025', '2025-12-30'],
  ['31-12-2024', '2024-12-31'],
  ['20250230', ''],
  ['31/02/2025', ''],
  ['', ''],
  [null, ''],
  ['kemarin', ''],
])('stored date %j shows as %j', (stored, iso) => {
  expect(toIsoDate(stored)).toBe(iso);
  expect(toCompactDate(stored)).toBe(iso.replace(/-/g, ''));
});

test.each([
  ['2025-12-31T16:59:59Z', '20251231'],
  ['2025-12-31T17:00:00Z', '20260101'],
])('at %s it is %s in Jakarta', (at, day) => expect(todayCompact(new Date(at))).toBe(day));

test('draft ids carry the Jakarta date and eight random hex digits, and do not repeat', () => {
  const at = new Date('2025-06-29T18:30:00Z');
  const ids = new Set(Array.from({ length: 50 }, () => draftId('LINS', at)));
  expect(ids.size).toBe(50);
  for (const id of ids) expect(id).toMatch(/^LINS_20250630_[0-9a-f]{8}$/);
});

test.each([
  [{ LBI_SANDI_BANK: ' 600123 ', APP_SANDI_BANK: '600999' }, '600123'],
  [{ LBI_SANDI_BANK: '  ', APP_SANDI_BANK: '', SANDI_BANK: '600777' }, '600777'],
  [{ SLIK_SANDI_BANK: '600555' }, '600555'],
  [{}, '600000'],
])('bank code of %j is %s', (params, code) => expect(bankCodeOf(params)).toBe(code));

test('a call goes to the server root with its query, and a refusal throws the server words', async () => {
  const net = stubNetwork([
    ['/api/v1/saft/detail', json({ responseCode: '00', responseDesc: 'Sukses', responseData: { id: 'X' } })],
    ['/api/v1/saft/save', json({ responseCode: '40', responseDesc: 'kode_laporan tidak valid: SAFTX', responseData: null }, 400)],
    ['/api/v1/lsf/list', new Response('oops', { status: 500 })],
  ]);
  await expect(eventCall('saft', 'detail', { query: { id: 'A B' }, failure: 'x' })).resolves.toEqual({ id: 'X' });
  expect(net.calls('/detail')[0].url).toBe(eventUrl('saft', 'detail', { id: 'A B' }));
  expect(net.calls('/detail')[0].url).toMatch(/\/api\/v1\/saft\/detail\?id=A\+B$/);
  await expect(eventCall('saft', 'save', { body: { kode_laporan: 'SAFTX' }, failure: 'Gagal menyimpan' })).rejects.toThrow('kode_laporan tidak valid: SAFTX');
  expect(net.calls('/save')[0].method).toBe('POST');
  await expect(eventCall('lsf', 'list', { failure: 'Gagal mengambil daftar' })).rejects.toThrow('Gagal mengambil daftar');
});

test('suggestions fill the members their keys name and leave the rest', () => {
  const item = { alasan: 'lama', status: '1' };
  expect(applySuggestions(item, [{ field_key: 'alasan', suggested_text: 'baru' }, { field_key: 'langkah_perbaikan', suggested_text: 'langkah' }])).toEqual({ alasan: 'baru', status: '1', langkah_perbaikan: 'langkah' });
});
