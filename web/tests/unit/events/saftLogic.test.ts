import { expect, test } from 'vitest';
import { amountOf, modeOf, newHeader, newItem01A, newItem01B, saveBody, shownDate, storedDate } from '@/features/events/saft/saftLogic';

test.each([
  ['SAFTS', false, '01A', ['00A', '02A'], '01A, 00A, 02A'],
  ['SAFTA', false, '01A', ['00A', '02A'], '01A, 00A, 02A'],
  ['SAFTI3', true, '01B', ['02B'], '01B, 02B'],
  ['SAFTI6', true, '01B', ['02B'], '01B, 02B'],
])('kind %s: incidental %s, events %s, documents %j, badge %s', (kind, incidental, eventForm, docForms, badge) => {
  expect(modeOf(kind)).toMatchObject({ incidental, eventForm, docForms, badge });
});

test('new events carry their family defaults, dated today in Jakarta', () => {
  const at = new Date('2025-12-31T20:00:00Z');
  expect(newItem01A(at)).toMatchObject({ kode_komponen: '0101000000', kejadian_menurut_pelaku: 'A', id_kejadian_fraud: 'A12026000001', aktivitas_terkait: '302', lokasi_fraud: '01', waktu_awal: '20260101', kelemahan_penyebab: '102', status_penanganan: '001', kerugian_ljk_riil: 0 });
  expect(newItem01B(at)).toMatchObject({ kode_komponen: '0201000000', kejadian_menurut_pelaku: 'AS', id_kejadian_fraud: 'AS12026000011', aktivitas_terkait: '303', lokasi_fraud: '04', waktu_diketahui: '20260101', status_penanganan: '003', jumlah_kerugian_potensial: 0 });
  expect(newHeader('600123', at)).toMatchObject({ kode_laporan: 'SAFTS', periode_data: '2026-01-01', sandi_pjk: '600123' });
});

test.each([
  ['1500000', 1500000],
  ['12.5', 12.5],
  ['abc', 0],
  ['', 0],
  [undefined, 0],
])('typed amount %j is %j', (typed, n) => expect(amountOf(typed)).toBe(n));

test.each([
  ['20260101', '2026-01-01'],
  ['2026-01-01', '2026-01-01'],
  ['', ''],
])('stored %j shows as %j', (stored, shown) => {
  expect(shownDate(stored)).toBe(shown);
  if (shown) expect(storedDate(shown)).toBe('20260101');
});

test('the save sends both event families whatever the kind', () => {
  const body = saveBody('', { ...newHeader('600123'), kode_laporan: 'SAFTI3' }, [{ id: 'a' }], []);
  expect(body).not.toHaveProperty('id');
  expect(body).toMatchObject({ kode_laporan: 'SAFTI3', items_01a: [{ id: 'a' }], items_01b: [] });
});
