import { expect, test } from 'vitest';
import { afterNarrative, newForm0101, newHeader, newPayment, newProduct, saveBody, type PkapRows } from '@/features/events/pkap/pkapLogic';
import { grouped, lsfLapbulPeriod, pkapLapbulPeriod, readLapbulReply } from '@/features/events/lapbulPull';

const at = new Date('2025-12-31T20:00:00Z');

test('a new report is PKAP for the 31 December of the Jakarta year', () => {
  expect(newHeader('600123', at)).toMatchObject({ id: '', jenis_laporan: 'PKAP', periode: '2026-12-31', sandi_ljk: '600123', flag_emiten: '0', total_aset: 0, tujuan_penunjukan: '1' });
  expect(newForm0101(at)).toMatchObject({ posisi_audit: '2026-12-31', tahun_penugasan_kap: 1, cara_penunjukan_ap: '01', pihak_rekomendasi: '01', imbalan_jasa_audit: 0 });
});

test('a product row copies the firm, the accountant and the agreement of form 0101', () => {
  const f = { ...newForm0101(at), nama_kap: 'KAP Uji', nama_ap: 'AP Uji', nomor_dokumen_perjanjian: '9/SPK', imbalan_jasa_audit: 5 };
  expect(newProduct(f, at, 7)).toMatchObject({ id: 'pkap_prod_7', kode_komponen: '0301', kode_produk: 'PROD-01', nama_kap: 'KAP Uji', nama_ap: 'AP Uji', nomor_dokumen_perjanjian: '9/SPK', imbalan_jasa_audit: 10000000 });
  expect(newPayment(at, 8)).toMatchObject({ id: 'ekap_tx_8', tanggal_kontrak: '2026-04-01', tanggal_pembayaran: '2026-12-20', triwulan: '4', jumlah_pembayaran_kontrak: 25000000 });
});

const rows: PkapRows = { form0101: newForm0101(at), pkap0103: [{ id: 'p' }], ekap0101: [{ id: 'e', hasil_opini_audit: '2', pihak_evaluasi_audit: '03' }], ekap0103: [{ id: 't' }] };

test.each([
  ['PKAP', ['pkap_form_0101', 'pkap_form_0103'], ['ekap_form_0101', 'ekap_form_0103']],
  ['EKAP', ['ekap_form_0101', 'ekap_form_0103'], ['pkap_form_0101', 'pkap_form_0103']],
])('a %s save sends %j and leaves out %j', (kind, sent, left) => {
  const body = saveBody({ ...newHeader('600123', at), jenis_laporan: kind, tujuan_penunjukan: '2', created_at: '2025-01-02 03:04:05', total_aset: '12' as unknown as number }, rows);
  for (const k of sent) expect(body).toHaveProperty(k);
  for (const k of left) expect(body).not.toHaveProperty(k);
  expect(body).toMatchObject({ created_at: '2025-01-02 03:04:05', total_aset: 12 });
  if (kind === 'PKAP') expect(body.pkap_form_0101).toMatchObject({ tujuan_penunjukan: '2' });
});

test.each([
  ['PKAP', [{ field_key: 'pihak_rekomendasi', suggested_text: 'Komite Audit' }], '01', '2'],
  ['PKAP', [{ field_key: 'keterangan', suggested_text: 'x' }], '04', '2'],
  ['EKAP', [{ field_key: 'x', suggested_text: 'y' }], '04', '1'],
])('%s narrative %j: party %s, first EKAP opinion %s', (kind, sg, party, opinion) => {
  const start = { ...rows, form0101: { ...rows.form0101, pihak_rekomendasi: '04' }, ekap0101: [{ id: 'e', hasil_opini_audit: '2', pihak_evaluasi_audit: '03' }] };
  const out = afterNarrative(kind, start, sg);
  expect(out.form0101.pihak_rekomendasi).toBe(party);
  expect(out.ekap0101[0].hasil_opini_audit).toBe(opinion);
});

test.each([
  [true, { success: true, data: { total_aset: 5 } }, true, { total_aset: 5 }, ''],
  [true, { responseCode: '00', responseData: { total_aset: 6 } }, true, { total_aset: 6 }, ''],
  [true, { response_code: '00', response_data: { total_aset: 7 } }, true, { total_aset: 7 }, ''],
  [false, { success: true, data: {} }, false, null, 'gagal'],
  [true, { success: false, message: 'periode kosong' }, false, null, 'periode kosong'],
  [true, { responseCode: '50', responseDesc: 'db mati' }, false, null, 'db mati'],
  [true, { response_desc: 'x' }, false, null, 'x'],
  [true, null, false, null, 'gagal'],
])('LAPBUL reply (http ok %s) %j: ok %s', (httpOk, body, ok, data, message) => {
  expect(readLapbulReply(httpOk, body, 'gagal')).toEqual({ ok, data, message });
});

test.each([
  ['2025-12-31', '202512', '202512'],
  ['31/12/2025', '31/12/', '202512'],
  ['31-12-2025', '311220', '202512'],
  ['202512', '202512', '202512'],
])('period %s pulls %s for PKAP and %s for LSF', (p, pkap, lsf) => {
  expect(pkapLapbulPeriod(p)).toBe(pkap);
  expect(lsfLapbulPeriod(p)).toBe(lsf);
});

test('amounts are grouped the Indonesian way', () => expect(grouped(1234567890)).toBe('1.234.567.890'));
