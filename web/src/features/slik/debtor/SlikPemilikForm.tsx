// One owner, commissioner or manager of a business debtor (core table slik_pemilik).
import { useState, type ReactNode } from 'react';
import { errorText } from '../slikUi';
import { saveRow } from './debtorApi';
import { IDENTITAS, JABATAN, KELAMIN, STATUS_OPTIONS, pemilikValid, type Code } from './debtorLogic';
import type { Customer } from './nasabahCache';

export interface SlikPemilikFormProps {
  row: Record<string, unknown> | null;
  customer: Customer | null;
  onClose: () => void;
  onSaved: () => void;
}

const field = 'w-full rounded-md border border-slate-300 bg-white px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800';

function newOwner(c: Customer | null): Record<string, unknown> {
  return {
    nasabah_id: c?.nasabah_id ?? '',
    nama_pemilik: '',
    jenis_identitas_pemilik: '1',
    no_identitas_pemilik: '',
    jenis_kelamin_pemilik: 'L',
    alamat_pemilik: c?.alamat ?? '',
    kelurahan_pemilik: '',
    kecamatan_pemilik: '',
    kota_kab_pemilik: '',
    kode_jabatan_pemilik: '01',
    pangsa_kepemilikan: '100',
    status_pemilik: '1',
  };
}

function Section({ no, title, children }: { no: string; title: string; children: ReactNode }) {
  return (
    <section className="rounded-lg border border-slate-200 p-3 dark:border-slate-700">
      <h4 className="mb-2 flex items-center gap-2 text-xs font-bold">
        <span className="flex h-5 w-5 items-center justify-center rounded-full bg-blue-600 text-[10px] text-white">{no}</span>
        {title}
      </h4>
      <div className="grid gap-2 md:grid-cols-2">{children}</div>
    </section>
  );
}

export function SlikPemilikForm({ row, customer, onClose, onSaved }: SlikPemilikFormProps) {
  const editing = row !== null;
  const [form, setForm] = useState<Record<string, unknown>>(() => (row ? { ...row } : newOwner(customer)));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const v = (k: string) => (form[k] === null || form[k] === undefined ? '' : String(form[k]));
  const set = (k: string) => (e: { target: { value: string } }) => setForm((f) => ({ ...f, [k]: e.target.value }));

  const text = (k: string, label: string, placeholder = '', required = false) => (
    <label className="flex flex-col gap-0.5 text-[11px] font-semibold text-slate-600 dark:text-slate-300">
      <span>
        {label}
        {required && <span className="text-red-500"> *</span>}
      </span>
      <input aria-label={label} className={field} placeholder={placeholder} required={required} value={v(k)} onChange={set(k)} />
    </label>
  );
  const choice = (k: string, label: string, list: readonly Code[]) => (
    <label className="flex flex-col gap-0.5 text-[11px] font-semibold text-slate-600 dark:text-slate-300">
      {label}
      <select aria-label={label} className={field} value={v(k)} onChange={set(k)}>
        {list.map((c) => (
          <option key={c.code} value={c.code}>
            {c.option}
          </option>
        ))}
      </select>
    </label>
  );

  const submit = async () => {
    if (!pemilikValid(form) || saving) return;
    setSaving(true);
    setError('');
    try {
      const failure = await saveRow('slik-pemilik', form);
      if (failure === null) {
        onSaved();
        onClose();
      } else {
        setError(failure || 'Gagal menyimpan data pemilik');
      }
    } catch (err) {
      setError(errorText(err, 'Terjadi kesalahan saat menyimpan data'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      className="flex flex-col gap-3"
      data-testid="slik-pemilik-form"
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <div>
        <h3 className="text-base font-bold text-slate-900 dark:text-white">{editing ? 'Edit Data Pemilik / Pengurus' : 'Tambah Data Pemilik / Pengurus'}</h3>
        <p className="text-xs text-slate-500">
          Debitur CIF: <b>{v('nasabah_id') || '-'}</b>
          {customer?.nama_nasabah ? ` — ${customer.nama_nasabah}` : ''}
        </p>
      </div>
      {error && (
        <div role="alert" className="rounded-lg border border-red-300 bg-red-50 p-2 text-xs text-red-700">
          {error}
        </div>
      )}
      <Section no="1" title="Identitas Pribadi / Badan">
        <label className="flex flex-col gap-0.5 text-[11px] font-semibold text-slate-600 dark:text-slate-300">
          Nomor CIF Debitur
          <input aria-label="Nomor CIF Debitur" className={`${field} bg-slate-100`} readOnly value={v('nasabah_id')} />
        </label>
        {text('nama_pemilik', 'Nama Lengkap Pemilik / Pengurus', 'Contoh: Budi Santoso / PT Maju Jaya', true)}
        {choice('jenis_identitas_pemilik', 'Jenis Identitas', IDENTITAS)}
        {text('no_identitas_pemilik', 'Nomor Identitas (NIK / NPWP / Paspor)', 'Masukkan nomor identitas valid...', true)}
        {choice('jenis_kelamin_pemilik', 'Jenis Kelamin / Entitas', KELAMIN)}
      </Section>
      <Section no="2" title="Alamat Domisili Pemilik">
        {text('alamat_pemilik', 'Alamat Lengkap', 'Jalan, No. Bangunan, RT/RW...')}
        {text('kelurahan_pemilik', 'Kelurahan / Desa', 'Kelurahan...')}
        {text('kecamatan_pemilik', 'Kecamatan', 'Kecamatan...')}
        {text('kota_kab_pemilik', 'Kota / Kabupaten', 'Kota / Kode Dati II...')}
      </Section>
      <Section no="3" title="Jabatan & Pangsa Kepemilikan (SLIK F02)">
        {choice('kode_jabatan_pemilik', 'Kode Jabatan Pemilik / Pengurus', JABATAN)}
        <label className="flex flex-col gap-0.5 text-[11px] font-semibold text-slate-600 dark:text-slate-300">
          Pangsa Kepemilikan (%)
          <input aria-label="Pangsa Kepemilikan (%)" type="number" min={0} max={100} step="any" placeholder="0 - 100" className={field} value={v('pangsa_kepemilikan')} onChange={set('pangsa_kepemilikan')} />
        </label>
        {choice('status_pemilik', 'Status Kepemilikan / Jabatan', STATUS_OPTIONS)}
      </Section>
      <div className="flex justify-end gap-2">
        <button type="button" className="rounded-lg border border-slate-300 px-4 py-2 text-sm font-semibold dark:border-slate-600" onClick={onClose}>
          Batal
        </button>
        <button type="submit" disabled={saving} className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50">
          {saving ? 'Menyimpan...' : 'Simpan Data Pemilik'}
        </button>
      </div>
    </form>
  );
}
