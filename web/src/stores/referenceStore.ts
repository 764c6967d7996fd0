import { apiFetch } from '@/lib/api';
import { LOADED, createReferenceStore, failureOf, isFresh, type OptionRow } from './referenceCache';

interface ReferenceList {
  key: string;
  sql: string;
}

const plain = (table: string, label = 'deskripsi'): ReferenceList => ({
  key: table,
  sql: `SELECT sandi AS value, ${label} AS label FROM ${table} ORDER BY sandi`,
});

// The code lists behind the report forms' drop-downs, in load order.
export const REFERENCE_LISTS: ReferenceList[] = [
  {
    key: 'app_kode_kantor',
    sql: 'SELECT sandi_kantor AS value, nama_kantor AS label, sandi_kantor AS sandi FROM lbi_2018_00_4 ORDER BY sandi_kantor',
  },
  ...[
    'lbi_ref_24_jenis_identitas', 'lbi_ref_24_wilayah_kerja_ojk', 'lbi_ref_18_kabupatenkota', 'lbi_ref_status_perubahan',
    'lbi_ref_18_jenis_pemilik', 'lbi_ref_18_status_pemegang_saham', 'lbi_ref_18_sandi_jabatan_pengurus',
    'lbi_ref_18_sandi_pendidikan_formal', 'lbi_ref_18_ket_terkait_kepengurusan', 'lbi_ref_18_keanggotaan_komite',
    'lbi_ref_18_ket_terkait_organ_pelasana', 'lbi_ref_18_sandi_jabatan_organ', 'lbi_ref_18_jenis_pihak_yang_terkait',
    'lbi_ref_18_hub_pihak_terkait', 'lbi_ref_18_jenis_setoran_modal', 'lbi_ref_18_jenis_modal',
    'lbi_ref_18_status_kepemilikan_gedung', 'lbi_ref_18_ket_data_kantor', 'lbi_ref_18_jenis_pinjaman',
  ].map((t) => plain(t)),
  plain('lbi_ref_24_sandi_bank', 'nama_ljk'),
  ...[
    'lbi_ref_18_hub_dgn_bank', 'lbi_ref_18_cara_perhitungan', 'lbi_ref_18_jenis_agunan', 'lbi_ref_18_sandi_pihak_lawan',
    'lbi_ref_18_penyebab_berhenti_menjabat', 'lbi_ref_18_jenis_kas', 'lbi_ref_18_jenis_kas_penutupan',
    'lbi_ref_18_ket_data_kantor1', 'lbi_ref_18_jenis_dokumen', 'lbi_ref_18_hub_dgn_bank_kredit',
    'lbi_ref_24_sandi_negara', 'lbi_ref_24_lembaga_pemeringkat',
  ].map((t) => plain(t)),
  plain('lbi_ref_24_peringkat', 'mis'),
  plain('lbi_ref_24_sandi_mata_uang', 'nama_mata_uang'),
  ...[
    'lbi_ref_18_klasifikasi_surat_berharga', 'lbi_ref_24_kualitas_surat_berharga', 'lbi_ref_24_jenis_surat_berharga',
    'lbi_ref_24_jenis_ckpn', 'lbi_ref_24_klas_aset_keuangan', 'lbi_ref_18_status_bmpk', 'lbi_ref_18_alasan_blokir',
    'lbi_ref_18_kualitas_penempatan_pd_bank_lain', 'lbi_ref_18_jenis_penempatan_pd_bank_lain', 'lbi_ref_18_aset_tetap',
    'lbi_ref_18_sumber_perolehan', 'lbi_ref_18_status_aset_tetap', 'lbi_ref_24_metode_pengukuran', 'lbi_ref_24_jenis_pep',
    'lbi_ref_18_jenis_simp_dr_bank_lain', 'lbi_ref_18_jenis_aset_hapus_buku', 'lbi_ref_24_metode_penyertaan',
    'lbi_ref_24_tujuan_penyertaan', 'lbi_ref_24_kualitas_penyertaan', 'lbi_ref_24_jenis_properti',
    'lbi_ref_24_jenis_aset_keuangan', 'lbi_ref_24_jenis_aset_produktif', 'lbi_ref_24_status_kepesertaan',
    'lbi_ref_18_kualitas', 'lbi_ref_18_status_restrukturisasi', 'lbi_ref_18_jenis_penggunaan',
    'lbi_ref_18_periode_pembayaran', 'lbi_ref_18_jenis_usaha', 'lbi_ref_18_sandi_sektor_ekonomi',
    'lbi_ref_24_program_pemerintah', 'lbi_ref_18_sifat_kredit', 'lbi_ref_18_sumber_dana_pelunasan',
    'lbi_ref_24_sifat_kredit', 'lbi_ref_24_sektor_usaha', 'lbi_ref_18_jenis_agunan_diambil_alih',
  ].map((t) => plain(t)),
];

const CHUNK = 5;

type ListAnswer = { rows: OptionRow[] } | { failure: unknown };

async function fetchList(list: ReferenceList, token?: string): Promise<ListAnswer> {
  try {
    const reply = await apiFetch<OptionRow[]>('/raw-query', {
      method: 'POST',
      headers: token ? { Authorization: `Bearer ${token}` } : undefined,
      body: { query: list.sql },
    });
    return { rows: Array.isArray(reply.responseData) ? reply.responseData : [] };
  } catch (failure) {
    console.warn(`⚠️ Gagal load referensi ${list.key}`);
    return { failure };
  }
}

export const useReferenceStore = createReferenceStore('reference-cache-v2', (set, get) => ({
  loadReferences: async (token, force = false) => {
    const started = Date.now();
    if (!force && isFresh(get(), started)) return LOADED;
    set({ isLoading: true });
    try {
      const cached = get().data;
      const data: Record<string, OptionRow[]> = {};
      let answered = false;
      let firstFailure: unknown;
      for (let i = 0; i < REFERENCE_LISTS.length; i += CHUNK) {
        const chunk = REFERENCE_LISTS.slice(i, i + CHUNK);
        const answers = await Promise.all(chunk.map((l) => fetchList(l, token)));
        chunk.forEach((l, j) => {
          const a = answers[j];
          if ('rows' in a) {
            data[l.key] = a.rows;
            answered = true;
          } else {
            // A list the server did not give keeps what the cache had: a failed reload never
            // empties the drop-downs.
            data[l.key] = cached[l.key] ?? [];
            firstFailure ??= a.failure;
          }
        });
      }
      if (!answered) {
        set({ data, isLoading: false });
        return failureOf(firstFailure);
      }
      set({ data, isLoaded: true, isLoading: false, lastLoaded: started });
      return LOADED;
    } catch (err) {
      set({ isLoading: false });
      return failureOf(err);
    }
  },
}));
