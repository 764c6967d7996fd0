// The nine transparency forms, the rows a new entry starts with, and the officer pull's split
// of LAPBUL officers into the three board lists.
import type { TransparansiRow } from './tksTypes';

export interface FormDef {
  code: string;
  label: string;
  komponen: string;
  defaults: Record<string, string | number>;
}

// prettier-ignore
export const TRANSPARANSI_FORMS: readonly FormDef[] = [
  { code: 'A0110', label: 'Direksi',              komponen: '011000000000', defaults: { nama: '', nik: '', jabatan: '0100', tugas: '' } },
  { code: 'A0120', label: 'Dewan Komisaris',      komponen: '012000000000', defaults: { nama: '', nik: '', jabatan: '0100', tugas: '' } },
  { code: 'A0132', label: 'Anggota Komite',       komponen: '013200000000', defaults: { nama: '', nik: '', komite: 'Komite Audit', jabatan: 'Ketua', keahlian: 'Keuangan/Perbankan', independensi: '1' } },
  { code: 'A0610', label: 'Remunerasi',           komponen: '061000000000', defaults: { jenis: 'Gaji dan Tunjangan', jumlah_direksi: 0, nominal_direksi: 0, jumlah_komisaris: 0, nominal_komisaris: 0 } },
  { code: 'A0810', label: 'Rapat Komisaris',      komponen: '081000000000', defaults: { tanggal_rapat: '', agenda: '', kehadiran: 0 } },
  { code: 'A0900', label: 'Fraud Internal',       komponen: '090000000000', defaults: { jenis_fraud: 'Penyalahgunaan Dana', jumlah_kasus: 0, diselesaikan: 0, proses_hukum: 0, tindak_lanjut: '' } },
  { code: 'A1000', label: 'Masalah Hukum',        komponen: '100000000000', defaults: { uraian: '', status: 'Selesai' } },
  { code: 'A1100', label: 'Benturan Kepentingan', komponen: '110000000000', defaults: { pihak: '', transaksi: '', nominal: 0, keterangan: '' } },
  { code: 'A1200', label: 'Dana Sosial/Politik',  komponen: '120000000000', defaults: { tanggal: '', kegiatan: '', nominal: 0, penerima: '' } },
];

export function newRow(form: FormDef, now = Date.now()): TransparansiRow {
  return { id: String(now), kode_komponen: form.komponen, ...form.defaults };
}

export interface Officer {
  nama?: string;
  nik?: string;
  jabatan?: string;
  sandi_jabatan?: string;
  kategori?: string;
  tugas?: string;
}

const text = (v: unknown) => (typeof v === 'string' ? v : v == null ? '' : String(v));

/**
 * An officer goes to one list: by its category when the service names one, by its position code
 * (a "2" first means commissioner) only when it names none.
 */
export function splitOfficers(list: Officer[], now = Date.now()) {
  const direksi: TransparansiRow[] = [];
  const komisaris: TransparansiRow[] = [];
  const komite: TransparansiRow[] = [];
  for (const o of list) {
    const kategori = text(o.kategori).trim();
    const sandi = text(o.sandi_jabatan).trim();
    const role = kategori !== '' ? kategori : sandi === '' ? '' : sandi.startsWith('2') ? 'Dewan Komisaris' : 'Direksi';
    const base = { nama: text(o.nama), nik: text(o.nik) };
    if (role === 'Direksi')
      direksi.push({ id: `dir-${now}-${direksi.length}`, kode_komponen: '011000000000', ...base, jabatan: sandi || '0100', tugas: text(o.tugas) || text(o.jabatan) || 'Direksi' });
    else if (role === 'Dewan Komisaris')
      komisaris.push({ id: `kom-${now}-${komisaris.length}`, kode_komponen: '012000000000', ...base, jabatan: sandi || '0200', tugas: text(o.tugas) || text(o.jabatan) || 'Komisaris' });
    else if (role === 'Organ Pelaksana')
      komite.push({ id: `komite-${now}-${komite.length}`, kode_komponen: '013200000000', ...base, komite: text(o.tugas) || 'Komite Audit', jabatan: 'Anggota', keahlian: 'Keuangan/Perbankan', independensi: '1' });
  }
  return { direksi, komisaris, komite };
}
