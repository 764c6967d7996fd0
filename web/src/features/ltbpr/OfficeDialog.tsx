// The details of one office of the month's office form, opened from the office views; coded
// fields show the words of their reference list.
import { Modal } from '@/components/Modal';
import type { OptionRow } from '@/stores/referenceCache';
import { useReferenceStore } from '@/stores/referenceStore';

interface Field {
  label: string;
  column: string;
  /** The reference list whose label the stored code shows. */
  list?: string;
}

interface Group {
  title?: string;
  fields: readonly Field[];
}

const f = (label: string, column: string, list?: string): Field => ({ label, column, list });

const staff = (kind: 'tetap' | 'tidak_tetap'): Field[] => [
  f('S3', `jml_kary_${kind}_s3`),
  f('S2', `jml_kary_${kind}_s2`),
  f('S1', `jml_kary_${kind}_s1`),
  f('D3', `jml_kary_${kind}_d3`),
  f('SLTA', `jml_kary_${kind}_slta`),
  f('Lainnya', `jml_kary_${kind}_lainnya`),
  f('Pemasaran', `jml_kary_${kind}_pemasaran`),
  f('Pelayanan', `jml_kary_${kind}_pelayanan`),
  f('Lainnya', `jml_kary_${kind}_lainnya1`),
];

export const OFFICE_GROUPS: readonly Group[] = [
  {
    fields: [
      f('Flag', 'flag_detail'),
      f('Sandi Kantor', 'sandi_kantor'),
      f('Nama Kantor', 'nama_kantor'),
      f('Koordinat Kantor', 'koordinat_kantor'),
      f('Nama Jalan dan No.', 'alamat_kantor_nama_jalan'),
      f('Desa/Kecamatan', 'alamat_kantor_kec'),
      f('Kab/Kota', 'alamat_kantor_kota', 'lbi_ref_18_kabupatenkota'),
      f('Kode Pos', 'alamat_kantor_kode_pos'),
      f('Nama Pimpinan', 'nama_pimpinan'),
      f('No Telepon', 'no_telepon'),
    ],
  },
  { title: 'Pegawai Tetap', fields: staff('tetap') },
  { title: 'Pegawai Tidak Tetap', fields: staff('tidak_tetap') },
  {
    title: 'Usia',
    fields: [
      f('<=25', 'jml_kary_usia_25_down'),
      f('>25-35', 'jml_kary_usia_26_35'),
      f('>35-45', 'jml_kary_usia_36_45'),
      f('>45-55', 'jml_kary_usia_46_55'),
      f('>55', 'jml_kary_usia_56_up'),
      f('Keseluruhan', 'jml_kary_seluruh'),
      f('Laki-laki', 'jml_kary_laki_laki'),
      f('Perempuan', 'jml_kary_perempuan'),
    ],
  },
  {
    fields: [
      f('Jumlah Kantor Kas', 'jumlah_kantor_kas'),
      f('Status Kepemilikan Gedung', 'status_kepemilikan_gedung', 'lbi_ref_18_status_kepemilikan_gedung'),
      f('Jumlah Kas Mobil/Kas Terapan', 'jumlah_kas_mobil'),
      f('EDC Milik Sendiri', 'jumlah_edc_milik_sendiri'),
      f('EDC Milik BU', 'jumlah_edc_milik_bu'),
      f('EDC Milik BPR Lain', 'jumlah_edc_milik_bpr_lain'),
      f('ATM Sendiri', 'jumlah_atm_sendiri'),
      f('ATM Kerjasama', 'jumlah_atm_kerjasama'),
      f('Nama Pihak Bekerja Sama ATM', 'atm_nama_pihak_bekerja_sama'),
      f('Keterangan Data Kantor', 'ket_data_kantor', 'lbi_ref_18_ket_data_kantor'),
      f('No. Surat Persetujuan', 'sp_no'),
      f('Tanggal Surat Persetujuan', 'sp_tanggal'),
      f('Alamat Sebelumnya', 'alamat_sebelumnya'),
      f('Tanggal Pelaksanaan', 'tanggal_pelaksanaan'),
      f('Kode Kantor Gabung', 'kode_kantor_gabung'),
      f('Kode Kantor', 'kode_kantor'),
    ],
  },
];

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v).trim());

/** The shown value of a field: a coded one in its list's words, the code itself when no entry matches. */
export function officeValue(row: Record<string, unknown>, field: Field, lists: Record<string, readonly OptionRow[] | undefined>): string {
  const code = text(row[field.column]);
  if (!field.list || code === '') return code;
  const hit = (lists[field.list] ?? []).find((o) => text(o.value) === code);
  return hit ? text(hit.label) || code : code;
}

export function OfficeDialog({ office, onClose }: { office: Record<string, unknown>; onClose: () => void }) {
  const lists = useReferenceStore((s) => s.data) ?? {};
  return (
    <Modal
      title="Rincian Kantor"
      subtitle={`${text(office.sandi_kantor)} ${text(office.nama_kantor)}`.trim()}
      size="xl"
      onClose={onClose}
      footer={
        <button type="button" className="rounded-lg bg-purple-600 px-4 py-2 text-sm font-semibold text-white hover:bg-purple-700" onClick={onClose}>
          Tutup
        </button>
      }
    >
      <div className="flex flex-col gap-4 text-sm" data-testid="ltbpr-office-dialog">
        {OFFICE_GROUPS.map((g, i) => (
          <section key={g.title ?? i}>
            {g.title && <h4 className="mb-1 text-xs font-bold uppercase text-slate-500">{g.title}</h4>}
            <dl className="grid grid-cols-1 gap-x-6 gap-y-1 sm:grid-cols-2 lg:grid-cols-3">
              {g.fields.map((field) => (
                <div key={field.column} className="flex justify-between gap-3 border-b border-slate-100 py-1 dark:border-slate-800">
                  <dt className="text-slate-500">{field.label}</dt>
                  <dd className="text-right font-medium text-slate-800 dark:text-slate-100">{officeValue(office, field, lists) || '-'}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </Modal>
  );
}
