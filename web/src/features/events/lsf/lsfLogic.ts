// The LSF report as the worksheet edits it: templates of a new report, the forms each kind
// sends, the codes the regulator accepts in T1/T2, the narrative mapping and the green-loan pull.
import type { Option } from '../eventUi';
import { todayJakarta } from '../eventDates';

export type LsfKind = 'RAKB' | 'LAKB' | 'LSFQ';
export type Row = Record<string, string | number | undefined>;

export const KINDS: readonly { code: LsfKind; label: string; nama: string }[] = [
  { code: 'RAKB', label: 'RAKB - Rencana Aksi Keuangan Berkelanjutan (Tahunan)', nama: 'Rencana Aksi Keuangan Berkelanjutan (Tahunan)' },
  { code: 'LAKB', label: 'LAKB - Laporan Aksi Keuangan Berkelanjutan (Tahunan)', nama: 'Laporan Aksi Keuangan Berkelanjutan (Tahunan)' },
  { code: 'LSFQ', label: 'LSFQ - Kredit Tematik TKBI & Sektor Potensial (Triwulanan)', nama: 'Kredit Tematik TKBI & Sektor Usaha Potensial (Triwulanan)' },
];

export const SECTORS: readonly Option[] = [['SU01', 'SU01 - Pembangkit Listrik Tenaga Surya (PLTS)'], ['SU02', 'SU02 - Kendaraan Bermotor Listrik Berbasis Baterai (KBLBB)'], ['SU03', 'SU03 - Sektor Potensial Lainnya Terkait Keberlanjutan']];
export const CLASSES: readonly Option[] = [['1', '1 - Kategori Hijau (Sesuai Kriteria TKBI)'], ['2', '2 - Kategori Transisi (Proses Menuju Hijau)']];
export const USES: readonly Option[] = [['1', '1 - Modal Kerja'], ['2', '2 - Investasi'], ['3', '3 - Konsumsi']];
export const SEC_STATUS: readonly Option[] = [['1', '1 - Dimiliki Bank'], ['2', '2 - Diterbitkan Bank']];
export const SEC_NATURE: readonly Option[] = [['1', '1 - Konvensional'], ['2', '2 - Syariah']];

export const FORM_KEYS = ['r01', 'r02', 'r03', 'r04', 'r05', 'l01', 'l02', 'l03', 'u01', 't1', 't2'] as const;
export type FormKey = (typeof FORM_KEYS)[number];
export const KIND_FORMS: Record<LsfKind, readonly FormKey[]> = { RAKB: ['r01', 'r02', 'r03', 'r04', 'r05'], LAKB: ['l01', 'l02', 'l03', 'u01'], LSFQ: ['t1', 't2'] };

export const TABS: Record<LsfKind, readonly (readonly [string, string])[]> = {
  RAKB: [['R01', 'Form R01 (Pencapaian Target)'], ['R02', 'Form R02 (Visi & Alokasi SDM)'], ['R03', 'Form R03 (Program Kerja)'], ['R04', 'Form R04 (Faktor Penentu)'], ['R05', 'Form R05 (Evaluasi RAKB)'], ['R06', 'Form R06 (PDF Publikasi)']],
  LAKB: [['L01', 'Form L01 (Kinerja Berkelanjutan)'], ['L02', 'Form L02 (Penjelasan Direksi)'], ['L03', 'Form L03 (Tugas & SDM)'], ['U01', 'Form U01 (Surat Berharga)'], ['L04', 'Form L04 (PDF LAKB)']],
  LSFQ: [['T1', 'Form T1 (Kredit Taksonomi TKBI)'], ['T2', 'Form T2 (Sektor Usaha Potensial)'], ['T3', 'Form T3 (PDF Pendukung)']],
};
export const UPLOAD_TABS = ['R06', 'L04', 'T3'];
export const firstTab = (k: LsfKind): string => TABS[k][0][0];
export const periodCode = (k: string): string => (k === 'LSFQ' ? 'Q' : 'A');

const nums = (keys: string[]) => Object.fromEntries(keys.map((k) => [k, 0]));

export const templateR01 = (): Row[] => [
  ['0101020200', '1. Pembiayaan / Kredit Kegiatan Usaha Berkelanjutan (KKUB)'],
  ['0101030200', '2. Pembiayaan KKUB Sektor UMKM / Ekonomi Produktif'],
  ['0101050000', '3. Total Alokasi Anggaran Pengembangan Keuangan Berkelanjutan'],
].map(([kode_komponen, nama_komponen]) => ({ kode_komponen, nama_komponen, ...nums(['posisi_tahun1', 'realisasi_thn2', 'target_thn2', 'target_thn3']) }));

export const templateL01 = (): Row[] => [
  ['0101020200', '1. Pembiayaan Kegiatan Usaha Berkelanjutan (KKUB)'],
  ['0101030200', '2. Pembiayaan KKUB Sektor UMKM / Ekonomi Produktif'],
  ['0101040201', '3. Rasio Pembiayaan Berkelanjutan thd Total Portofolio (%)'],
  ['0101050000', '4. Total Alokasi Dana untuk Kegiatan Berkelanjutan'],
  ['0101051200', '5. Alokasi Pembiayaan Berkelanjutan Lainnya'],
  ['0102010100', '6. Penggunaan Energi Listrik Operasional (Rupiah)'],
  ['0102010200', '7. Penggunaan BBM / Transportasi Operasional (Rupiah)'],
  ['0102010300', '8. Penggunaan Air Operasional Kantor (Rupiah)'],
  ['0102010400', '9. Penggunaan Kertas Operasional (Rupiah)'],
  ['0104010000', '10. Total Jumlah Pegawai (Orang)'],
  ['0104020000', '11. Pegawai Mengikuti Pelatihan Keberlanjutan (Orang)'],
  ['0105010000', '12. Alokasi Tanggung Jawab Sosial & Lingkungan (CSR / TJSL)'],
  ['0106010000', '13. Pengaduan Terkait Aspek Lingkungan & Sosial (Jumlah)'],
].map(([kode_komponen, nama_komponen]) => ({ kode_komponen, nama_komponen, ...nums(['target_thn1', 'realisasi_thn1', 'realisasi_thn2', 'realisasi_thn3']) }));

export const templateL02 = (): Row[] => [
  ['0201000000', '1. Komitmen & Penjelasan Direksi atas Tata Kelola LSF', 'Direksi berkomitmen penuh menerapkan keuangan berkelanjutan dan mengarahkan pembiayaan hijau sesuai POJK 51.'],
  ['0202000000', '2. Pencapaian Kinerja Keberlanjutan & Integrasi Risiko', 'Portofolio pembiayaan diarahkan kepada usaha kecil produktif yang ramah lingkungan.'],
  ['0203000000', '3. Tanggung Jawab Sosial & Lingkungan (TJSL) BPR', 'BPR secara rutin menjalankan program sosial dan penghijauan di wilayah kerjanya.'],
  ['0204000000', '4. Evaluasi Pelaksanaan LAKB dan Strategi Masa Depan', 'Melakukan peninjauan berkala atas target pembiayaan hijau dan kompetensi pegawai.'],
].map(([kode_komponen, aspek, penjelasan]) => ({ kode_komponen, aspek, penjelasan }));

export const templateL03 = (): Row[] => [
  ['0301010000', '1. Pengembangan Kapasitas SDM - Pelatihan Dewan Komisaris'],
  ['0301020000', '2. Pengembangan Kapasitas SDM - Pelatihan Direksi'],
  ['0301030000', '3. Pengembangan Kapasitas SDM - Pelatihan Pejabat Eksekutif & Satuan Kerja'],
  ['0301040000', '4. Pengembangan Kapasitas SDM - Pelatihan Pegawai Operasional & AO'],
].map(([kode_komponen, aspek]) => ({ kode_komponen, aspek, ...nums(['jumlah_thn1', 'jumlah_thn2', 'jumlah_thn3']) }));

const templateR02 = (): Row[] => [
  { kode_komponen: '01', nama_komponen: 'Visi & Misi Keuangan Berkelanjutan', isian_rakb: 'Mewujudkan BPR yang berdaya tahan dan mendukung pertumbuhan ekonomi hijau inklusif.' },
  { kode_komponen: '02', nama_komponen: 'Alokasi dan Penempatan Sumber Daya Manusia (SDM)', isian_rakb: 'Menugaskan unit kepatuhan dan bisnis untuk verifikasi portofolio ramah lingkungan.' },
];
const templateR04 = (): Row[] => [
  { kode_komponen: '01', nama_komponen: 'Kesesuaian dengan Regulasi OJK / POJK 51', isian_rakb: 'Sesuai dengan ketentuan POJK No. 51/POJK.03/2017.' },
  { kode_komponen: '02', nama_komponen: 'Inisiatif Pasar & Potensi Wilayah Kerja BPR', isian_rakb: 'Peluang pembiayaan UMKM pertanian organik dan efisiensi energi lokal.' },
];

export type LsfReport = { id?: string; kode_laporan: string; periode_data: string; period_code: string; sandi_ljk: string; kode_sektor: string; kode_jenis_usaha: string; jenis_penyampaian: string; nomor_surat: string; keterangan: string; dokumen_list?: Doc[] | null } & { [K in FormKey as `items_${K}`]: Row[] };
export interface Doc { id: string; kode_form?: string; nama_dokumen?: string; file_nama_ojk?: string; file_size_byte?: number }

export function newReport(kind: LsfKind, bank: string, now: Date = new Date()): LsfReport {
  const empty = Object.fromEntries(FORM_KEYS.map((k) => [`items_${k}`, []])) as unknown as Pick<LsfReport, `items_${FormKey}`>;
  return {
    ...empty, kode_laporan: kind, periode_data: todayJakarta(now), period_code: periodCode(kind), sandi_ljk: bank, kode_sektor: '010201', kode_jenis_usaha: '01', jenis_penyampaian: 'R', nomor_surat: '', keterangan: '',
    items_r01: templateR01(), items_r02: templateR02(), items_r04: templateR04(), items_l01: templateL01(), items_l02: templateL02(), items_l03: templateL03(), dokumen_list: [],
  };
}

/** T1's taxonomy class: "2" for the transition class in any spelling, else green ("1"). */
export const classOf = (v: unknown): string => {
  const s = String(v ?? '').trim().toLowerCase();
  return s === '2' || s.includes('transisi') ? '2' : '1';
};
/** Use of the loan by its first digit: investment "2", consumption "3", else working capital "1". */
export const useOf = (v: unknown): string => {
  const c = String(v ?? '').trim().charAt(0);
  return c === '2' || c === '3' ? c : '1';
};

/** The save request: only the active kind's forms carry rows, T1/T2 codes as the regulator takes them. */
export function saveBody(r: LsfReport, kind: LsfKind): LsfReport {
  const out = { ...r, kode_laporan: kind, period_code: periodCode(kind) } as LsfReport;
  for (const k of FORM_KEYS) out[`items_${k}`] = KIND_FORMS[kind].includes(k) ? r[`items_${k}`] ?? [] : [];
  out.items_t1 = out.items_t1.map((x) => ({ ...x, klasifikasi: classOf(x.klasifikasi), jenis_penggunaan: useOf(x.jenis_penggunaan) }));
  out.items_t2 = out.items_t2.map((x) => ({ ...x, jenis_penggunaan: useOf(x.jenis_penggunaan) }));
  delete out.dokumen_list;
  return out;
}

export interface Suggestion { field_key: string; field_label?: string; suggested_text: string }

const setFirst = (rows: Row[], member: string, text: string, index = 0): Row[] => rows.map((x, i) => (i === index ? { ...x, [member]: text } : x));

/** Writes a form's narrative suggestions into its rows, adding the first row where one is needed. */
export function applyNarrative(form: string, r: LsfReport, sg: readonly Suggestion[]): LsfReport {
  const by = (key: string) => sg.find((s) => s.field_key === key)?.suggested_text;
  const fill = (rows: Row[], map: Record<string, string>): Row[] => {
    let first = { ...rows[0] };
    for (const [key, member] of Object.entries(map)) {
      const t = by(key);
      if (t !== undefined) first = { ...first, [member]: t };
    }
    return [first, ...rows.slice(1)];
  };
  switch (form) {
    case 'R02':
    case 'R04': {
      const [a, b] = form === 'R02' ? ['01_visi_misi', '02_sdm'] : ['01_regulasi', '02_pasar'];
      let rows = r[form === 'R02' ? 'items_r02' : 'items_r04'];
      if (by(a) !== undefined) rows = setFirst(rows, 'isian_rakb', by(a)!, 0);
      if (by(b) !== undefined) rows = setFirst(rows, 'isian_rakb', by(b)!, 1);
      return { ...r, [form === 'R02' ? 'items_r02' : 'items_r04']: rows };
    }
    case 'R03': {
      const rows = r.items_r03.length ? r.items_r03 : [{ kode_komponen: 'P01', periode: '2025', target_produk: 'Rp 5.000.000.000,-', indikator_produk: 'Realisasi penyaluran', target_kapasitas: '100% pegawai', indikator_kapasitas: 'Sertifikasi pelatihan', target_organisasi_tata: 'Kebijakan LSF disahkan', indikator_organisasi: 'SK Direksi', nama_kegiatan_lain: '-', target_kegiatan_lain: '-', indikator_kegiatan_lain: '-' }];
      return { ...r, items_r03: fill(rows, { program_produk: 'jenis_produk', program_kapasitas: 'jenis_kapasitas', program_tata_kelola: 'jenis_organisasi_tata' }) };
    }
    case 'R05': {
      const rows = r.items_r05.length ? r.items_r05 : [{ kode_komponen: 'E01', penanggung_jwb: 'Divisi Bisnis & Kepatuhan', waktu_realisasi: 'Semester I & II' }];
      return { ...r, items_r05: fill(rows, { aspek_evaluasi: 'aspek', tindak_lanjut: 'tindak_lanjut', mitigasi_risiko: 'mitigasi_risiko' }) };
    }
    case 'L02': {
      let rows = r.items_l02;
      if (!rows.length) return r;
      for (const s of sg) {
        const key = s.field_key.toLowerCase();
        const label = (s.field_label ?? '').toLowerCase();
        let i = rows.findIndex((x) => (key && String(x.kode_komponen ?? '').toLowerCase().includes(key)) || (label && String(x.aspek ?? '').toLowerCase().includes(label)));
        if (i < 0) i = 0;
        rows = setFirst(rows, 'penjelasan', s.suggested_text, i);
      }
      return { ...r, items_l02: rows };
    }
    default:
      return r;
  }
}

export interface GreenItem { no_rekening?: string; nama_debitur?: string; no_identitas?: string; nomor_cif?: string; sandi_kantor?: string; jenis_penggunaan?: string; sandi_kategori_tkbi?: string; klasifikasi_tkbi?: string; sektor_ekonomi?: string; plafon?: number; baki_debet?: number; suku_bunga?: number }
export interface GreenSummary { total_rekening?: number; total_baki_debet_kkub?: number; periode_lapbul?: string; items?: GreenItem[] | null }

/** A T1 row the regulator needs completed by hand: the pull gives no district and maybe no rate. */
export const needsCompletion = (row: Row): boolean => String(row.kabupaten_kota ?? '').trim() === '' || !(Number(row.suku_bunga) > 0);

/** One T1 row per pulled loan. District and rate are never invented: the staff complete them. */
export function t1FromLapbul(items: readonly GreenItem[]): Row[] {
  return items.map((it, i) => ({
    nomor_rekening: it.no_rekening ?? '', nama_debitur: it.nama_debitur ?? '', id_debitur: it.no_identitas || it.nomor_cif || String(i + 1), npwp: '', jenis_kredit: '1', tanggal_mulai: '', tanggal_jatuh_tempo: '',
    kategori_usaha: '3', kategori_portofolio: '1', sifat_kredit: '1', jenis_penggunaan: useOf(it.jenis_penggunaan), taksonomi: it.sandi_kategori_tkbi || 'TKBI_01', klasifikasi: classOf(it.klasifikasi_tkbi),
    sektor_ekonomi: it.sektor_ekonomi ?? '', kabupaten_kota: '', plafon: Number(it.plafon) || 0, baki_debet: Number(it.baki_debet) || 0, suku_bunga: Number(it.suku_bunga) || 0, kualitas_data_emisi: '1', jumlah_emisi_dihasilkan: 0,
  }));
}

/** The report after a pull: the KKUB totals into R01/L01, and T1 replaced when the pull has loans. */
export function applyGreenPull(r: LsfReport, s: GreenSummary): LsfReport {
  const total = Number(s.total_baki_debet_kkub) || 0;
  const kkub = (x: Row) => x.kode_komponen === '01' || x.kode_komponen === '0101020200';
  const out = { ...r, items_r01: r.items_r01.map((x) => (kkub(x) ? { ...x, posisi_tahun1: total } : x)), items_l01: r.items_l01.map((x) => (kkub(x) ? { ...x, realisasi_thn1: total } : x)) };
  return s.items && s.items.length ? { ...out, items_t1: t1FromLapbul(s.items) } : out;
}

/** The name the archive gives an uploaded document of `form`. */
export function docName(r: Pick<LsfReport, 'kode_laporan' | 'jenis_penyampaian' | 'period_code' | 'periode_data' | 'sandi_ljk' | 'kode_jenis_usaha'>, form: string): string {
  const file = r.kode_laporan === 'RAKB' ? 'RAKBA' : r.kode_laporan === 'LAKB' ? 'LAKBA' : r.kode_laporan;
  return [file, form, r.jenis_penyampaian, r.period_code, r.periode_data.replace(/\D/g, ''), r.sandi_ljk, r.kode_jenis_usaha].join('-') + '.pdf';
}
