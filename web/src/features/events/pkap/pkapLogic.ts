// The PKAP/EKAP worksheet: defaults, the rows its buttons add and the save request by kind.
import type { Option } from '../eventUi';
import { todayJakarta } from '../eventDates';

export const PURPOSES: readonly Option[] = [['1', '1 - Lembaga'], ['2', '2 - Lembaga & Produk'], ['3', '3 - Produk']];
export const MANNERS: readonly Option[] = [['01', '01 - Penunjukan pada RUPS'], ['02', '02 - Penunjukan oleh organ setara RUPS'], ['03', '03 - Penunjukan oleh Dewan Komisaris'], ['04', '04 - Penunjukan oleh dewan pengawas / pihak pengawas']];
export const PARTIES: readonly Option[] = [['01', '01 - Komite Audit'], ['02', '02 - Dewan Komisaris'], ['03', '03 - Dewan Pengawas'], ['04', '04 - Pihak yang melakukan fungsi pengawasan']];
export const ENGAGEMENTS: readonly Option[] = [['01', '01 - Jasa audit atas informasi keuangan historis tahunan']];
export const OPINIONS: readonly Option[] = [['1', '1 - Opini Tanpa Modifikasian (WTP)'], ['2', '2 - Opini Wajar Dengan Pengecualian (WDP)'], ['4', '4 - Opini Tidak Wajar (TW)'], ['5', '5 - Opini Tidak Menyatakan Pendapat (TMP / Disclaimer)']];
export const QUARTERS: readonly Option[] = [['1', '1 - Triwulan I'], ['2', '2 - Triwulan II'], ['3', '3 - Triwulan III'], ['4', '4 - Triwulan IV']];
export const KINDS: readonly Option[] = [['PKAP', 'PKAP - Penunjukan AP & KAP (Insidental)'], ['EKAP', 'EKAP - Evaluasi Komite Audit & Transaksi (Tahunan)']];

export type Row = Record<string, string | number | undefined> & { id?: string };

const yearOf = (now: Date) => todayJakarta(now).slice(0, 4);
export const yearEnd = (now: Date = new Date()): string => `${yearOf(now)}-12-31`;

export function newForm0101(now: Date = new Date()): Row {
  return {
    tujuan_penunjukan: '1', jenis_perikatan: '01', posisi_audit: yearEnd(now), nama_kap: '', nomor_sttd_kap: '', tanggal_sttd_kap: '', tahun_penugasan_kap: 1, cara_penunjukan_kap: '01', tanggal_penunjukan_kap: '',
    nama_ap: '', nomor_registrasi_ap: '', nomor_sttd_ap: '', tanggal_sttd_ap: '', tahun_penugasan_ap: 1, cara_penunjukan_ap: '01', tanggal_penunjukan_ap: '', nomor_sttd_ap_multi: '', tanggal_sttd_ap_multi: '',
    nomor_dokumen_perjanjian: '', tanggal_perjanjian_kerja: '', imbalan_jasa_audit: 0, pihak_rekomendasi: '01',
  };
}

export interface PkapHeader {
  id: string; jenis_laporan: string; periode: string; sektor_ljk: string; sandi_ljk: string; jenis_penyampaian: string; nomor_surat_koreksi: string;
  flag_emiten: string; kode_emiten: string; total_aset: number; tujuan_penunjukan: string; keterangan: string; created_at?: string;
}

export const newHeader = (bank: string, now: Date = new Date()): PkapHeader => ({
  id: '', jenis_laporan: 'PKAP', periode: yearEnd(now), sektor_ljk: '010201', sandi_ljk: bank, jenis_penyampaian: 'R', nomor_surat_koreksi: '', flag_emiten: '0', kode_emiten: '', total_aset: 0, tujuan_penunjukan: '1', keterangan: '',
});

const COPIED = ['nama_kap', 'nomor_sttd_kap', 'tanggal_sttd_kap', 'nama_ap', 'nomor_registrasi_ap', 'nomor_sttd_ap', 'tanggal_sttd_ap', 'tanggal_penunjukan_kap', 'tanggal_penunjukan_ap', 'tanggal_perjanjian_kerja', 'nomor_dokumen_perjanjian'];

/** A product row: the firm, the accountant and the agreement come from form 0101. */
export function newProduct(form0101: Row, now: Date = new Date(), ms = now.getTime()): Row {
  const copied = Object.fromEntries(COPIED.map((k) => [k, form0101[k] ?? '']));
  return { id: `pkap_prod_${ms}`, kode_komponen: '0301', kode_produk: 'PROD-01', nama_produk: 'Produk Tabungan / Kredit', jenis_perikatan: '01', posisi_audit: yearEnd(now), tahun_penugasan_kap: 1, tahun_penugasan_ap: 1, cara_penunjukan_kap: '01', cara_penunjukan_ap: '01', imbalan_jasa_audit: 10_000_000, pihak_rekomendasi: '01', ...copied };
}

export const newEvaluation = (ms = Date.now()): Row => ({ id: `ekap_${ms}`, kode_komponen: '0101', kode_produk: '-', nama_produk: '-', tahun_penugasan_kap: 1, tahun_penugasan_ap: 1, hasil_opini_audit: '1', pihak_evaluasi_audit: '01', nama_kap: '', nomor_sttd_kap: '', tanggal_sttd_kap: '', nama_ap: '', nomor_registrasi_ap: '', nomor_sttd_ap: '', tanggal_sttd_ap: '', tanggal_ttd_lai: '' });

export function newPayment(now: Date = new Date(), ms = now.getTime()): Row {
  const y = yearOf(now);
  return { id: `ekap_tx_${ms}`, kode_komponen: '0103', id_sipo_kap: '1234567890', nomor_kontrak: '001/SPK-KAP/2024', tanggal_kontrak: `${y}-04-01`, tanggal_pembayaran: `${y}-12-20`, triwulan: '4', jumlah_pembayaran_kontrak: 25_000_000 };
}

export interface PkapRows { form0101: Row; pkap0103: Row[]; ekap0101: Row[]; ekap0103: Row[] }

/** The save request: the header, the loaded creation time, and only the kind's own forms. */
export function saveBody(h: PkapHeader, rows: PkapRows): Record<string, unknown> {
  const base = { ...h, total_aset: Number(h.total_aset) || 0 };
  return h.jenis_laporan === 'PKAP'
    ? { ...base, pkap_form_0101: { ...rows.form0101, tujuan_penunjukan: h.tujuan_penunjukan }, pkap_form_0103: rows.pkap0103 }
    : { ...base, ekap_form_0101: rows.ekap0101, ekap_form_0103: rows.ekap0103 };
}

/** What a narrative reply changes beyond its texts: PKAP's recommending party, EKAP's first row. */
export function afterNarrative(kind: string, rows: PkapRows, suggestions: readonly { field_key: string; suggested_text: string }[]): PkapRows {
  if (kind === 'PKAP') {
    const hit = suggestions.some((s) => s.field_key === 'pihak_rekomendasi' && s.suggested_text);
    return hit ? { ...rows, form0101: { ...rows.form0101, pihak_rekomendasi: '01' } } : rows;
  }
  if (rows.ekap0101.length === 0) return rows;
  const [first, ...rest] = rows.ekap0101;
  return { ...rows, ekap0101: [{ ...first, hasil_opini_audit: '1', pihak_evaluasi_audit: '01' }, ...rest] };
}
