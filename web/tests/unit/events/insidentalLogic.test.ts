import { expect, test } from 'vitest';
import { newItem, saveBody, searchItems, upsertItem, type InsidentalItem } from '@/features/events/insidental/insidentalLogic';


test('a new event starts with the fixed codes and the Jakarta date, every other member empty', () => {
  const it = newItem(new Date('2025-12-31T20:00:00Z'));
  expect(it).toMatchObject({ sandi_laporan: 'KL001', tanggal_kejadian: '20260101', jenis_kantor: '01', status: '1', status_dokumen_pendukung: '2' });
  expect(it.alasan).toBe('');
  expect(it.register).toBe('');
});

const header = { periode_data: '2026-01-01', tanggal_lapor: '2026-01-01', sandi_ljk: '600123', kode_sektor: '010201', kode_jenis_usaha: '01', jenis_pelaporan: 'R', nomor_surat: '' };

test.each([
  ['', false],
  ['LINS_20260101_0a1b2c3d', true],
])('the save body with id %j carries the id: %s, and all events', (id, hasId) => {
  const body = saveBody(id, header, [{ id: 'item_1', sandi_laporan: 'KL001' }]);
  expect('id' in body).toBe(hasId);
  expect(body).toMatchObject({ ...header, items_0100: [{ id: 'item_1', sandi_laporan: 'KL001' }] });
});

const items: InsidentalItem[] = [
  { id: 'a', sandi_laporan: 'KL001', tanggal_kejadian: '20260101', nama_pihak_utama: 'Budi', alasan: 'Relokasi kantor' },
  { id: 'b', sandi_laporan: 'PR002', tanggal_kejadian: '20251215', nama_pihak_utama: 'Sari', alasan: 'Gangguan jaringan' },
];

test.each([
  ['', ['a', 'b']],
  ['kl0', ['a']],
  ['202512', ['b']],
  ['SARI', ['b']],
  ['jaringan', ['b']],
  ['tidak ada', []],
])('search %j keeps %j', (q, ids) => expect(searchItems(items, q).map((i) => i.id)).toEqual(ids));

test('an edited event replaces its own line; a new one is appended under a fresh id', () => {
  const edited = upsertItem(items, { ...items[1], alasan: 'baru' }, 7);
  expect(edited.map((i) => i.alasan)).toEqual(['Relokasi kantor', 'baru']);
  const added = upsertItem(items, { sandi_laporan: 'KL009' }, 42);
  expect(added).toHaveLength(3);
  expect(added[2].id).toBe('item_42');
});
