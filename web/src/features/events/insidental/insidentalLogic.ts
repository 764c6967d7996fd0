// What the insidental worksheet sends and how its form 0100 events start and are found.
import type { Option } from '../eventUi';
import { todayCompact } from '../eventDates';

export const SECTORS: readonly Option[] = [['010201', '010201 - BPR Konvensional'], ['010202', '010202 - BPR Syariah'], ['010101', '010101 - Bank Umum Konvensional'], ['010102', '010102 - Bank Umum Syariah']];
export const BUSINESS: readonly Option[] = [['01', '01 - Konvensional'], ['02', '02 - Syariah'], ['03', '03 - Unit Usaha Syariah']];
export const SUBMISSION: readonly Option[] = [['R', 'R - Laporan Rutin / Inisiasi'], ['K', 'K - Laporan Koreksi']];
export const POSITIONS: readonly Option[] = [['', '-'], ['1', '1 - Direktur Utama'], ['2', '2 - Direksi'], ['3', '3 - Komisaris Utama'], ['4', '4 - Komisaris'], ['5', '5 - Komisaris Independen'], ['6', '6 - Pemegang Saham Pengendali'], ['7', '7 - Pemegang Saham'], ['8', '8 - Dewan Pengawas Syariah'], ['9', '9 - Pihak Utama Jabat']];
export const OFFICES: readonly Option[] = [['01', '01 - Kantor Pusat'], ['02', '02 - Kantor Wilayah'], ['03', '03 - Kantor Cabang'], ['04', '04 - Kantor Cabang Pembantu (KCP)'], ['05', '05 - Kantor Fungsional / Kas'], ['06', '06 - Sentra Keuangan Khusus'], ['07', '07 - Kantor Perwakilan Luar Negeri'], ['99', '99 - Lainnya']];
export const PRODUCTS: readonly Option[] = [['', '-'], ['01', '01 - Produk Dasar'], ['02', '02 - Produk Dasar Lainnya'], ['03', '03 - Produk Lanjutan Berbasis TI'], ['04', '04 - Produk Terkait Lembaga Nonbank / Profil Risiko'], ['05', '05 - Produk Memerlukan Izin Otoritas Lain'], ['06', '06 - Kegiatan Laku Pandai'], ['99', '99 - Lainnya']];
export const VIOLATIONS: readonly Option[] = [['', '-'], ['1', '1 - Pelanggaran Peraturan Perundang-undangan'], ['2', '2 - Keadaan Membahayakan Kelangsungan Usaha'], ['3', '3 - Memenuhi Pelanggaran dan Kondisi Membahayakan']];
export const ACTION_STATUS: readonly Option[] = [['1', '1 - Rencana tindak / pengawasan telah diselesaikan'], ['2', '2 - Rencana tindak / pengawasan belum diselesaikan']];
export const DOC_STATUS: readonly Option[] = [['1', '1 - Terdapat dokumen pendukung (PDF)'], ['2', '2 - Tidak ada dokumen pendukung']];

export const NARRATIVE_TOPICS = [
  { key: 'gangguan_it', label: 'Gangguan Jaringan & Core Banking' },
  { key: 'pengurus', label: 'Perubahan Pengurus / Direksi / Komisaris' },
  { key: 'kantor_kas', label: 'Relokasi / Pemindahan Kantor Kas' },
  { key: 'bencana', label: 'Force Majeure / Pelanggaran Operasional' },
] as const;

export const ITEM_FIELDS = ['sandi_laporan', 'tanggal_kejadian', 'tanggal_efektif', 'nomor_sk_ojk', 'tanggal_sk_ojk', 'nomor_akta', 'tanggal_akta', 'nama_pihak_utama', 'nik_npwp', 'jabatan', 'jenis_kantor', 'jenis_produk', 'nama_produk', 'pelanggaran', 'alasan', 'langkah_perbaikan', 'realisasi', 'status', 'status_dokumen_pendukung', 'target_waktu', 'nomor_persetujuan', 'tanggal_persetujuan', 'alamat', 'alamat_baru', 'tanggal_selesai', 'nama_pjti', 'register'] as const;

export type InsidentalItem = { id?: string } & Partial<Record<(typeof ITEM_FIELDS)[number], string>> & Record<string, unknown>;

export interface InsidentalHeader {
  periode_data: string;
  tanggal_lapor: string;
  sandi_ljk: string;
  kode_sektor: string;
  kode_jenis_usaha: string;
  jenis_pelaporan: string;
  nomor_surat: string;
}

/** A new event: every member empty except the defaults, the date being today in Jakarta. */
export function newItem(now: Date = new Date()): InsidentalItem {
  const item: InsidentalItem = {};
  for (const f of ITEM_FIELDS) item[f] = '';
  return { ...item, sandi_laporan: 'KL001', tanggal_kejadian: todayCompact(now), jenis_kantor: '01', status: '1', status_dokumen_pendukung: '2' };
}

/** The save request: the header, the selected id when there is one, and every event. */
export function saveBody(id: string, header: InsidentalHeader, items: readonly InsidentalItem[]): Record<string, unknown> {
  return { ...(id ? { id } : {}), ...header, items_0100: items };
}

/** The events matching the search text, as the list's search box keeps them. */
export function searchItems(items: readonly InsidentalItem[], text: string): InsidentalItem[] {
  const q = text.trim().toLowerCase();
  if (!q) return [...items];
  const has = (v: unknown) => String(v ?? '').toLowerCase().includes(q);
  return items.filter((it) => has(it.sandi_laporan) || String(it.tanggal_kejadian ?? '').includes(text.trim()) || has(it.nama_pihak_utama) || has(it.alasan));
}

export { upsertItem } from '../eventRows';
