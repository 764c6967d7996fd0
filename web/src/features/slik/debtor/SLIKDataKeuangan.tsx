// A debtor's balance sheet and profit and loss, with totals recomputed as amounts are typed.
import { useMemo, useState, type ReactNode } from 'react';
import { AlertTriangle, CheckCircle2, X } from 'lucide-react';
import { errorText } from '../slikUi';
import { saveRow } from './debtorApi';
import {
  ASSET_CURRENT,
  ASSET_NONCURRENT,
  EXPENSE,
  INCOME,
  LIAB_LONG,
  LIAB_SHORT,
  keuanganBody,
  localToday,
  rp,
  totals,
} from './debtorLogic';
import { MoneyInput } from './MoneyInput';

export interface SLIKDataKeuanganProps {
  /** The loaded row when editing; null for a new entry. */
  row: Record<string, unknown> | null;
  customer: { nasabah_id?: string; nama_nasabah?: string } | null;
  onClose: () => void;
  onSaved: () => void;
}

const LABELS: Record<string, string> = {
  kas: 'Kas & Setara Kas',
  piutang_lancar: 'Piutang Lancar',
  investasi_lancar: 'Investasi Lancar',
  aset_lancar_lain: 'Aset Lancar Lainnya',
  piutang_tidak_lancar: 'Piutang Tidak Lancar',
  investasi_tidak_lancar: 'Investasi Tidak Lancar',
  aset_tidak_lancar_lain: 'Aset Tidak Lancar Lainnya',
  pinjaman_jnk_pendek: 'Pinjaman Jangka Pendek',
  utang_jnk_pendek: 'Utang Jangka Pendek',
  liabilitas_jnk_pendek_lain: 'Liabilitas Pendek Lainnya',
  pinjaman_jnk_panjang: 'Pinjaman Jangka Panjang',
  utang_jnk_panjang: 'Utang Jangka Panjang',
  liablitas_jnk_panjang_lain: 'Liabilitas Panjang Lainnya',
  ekuitas: 'Ekuitas (Modal Sendiri)',
  pendapatan_operasional: 'Pendapatan Operasional',
  pendapatan_non_operasional: 'Pendapatan Non Operasional',
  beban_operasional: 'Beban Operasional',
  beban_lain_lain: 'Beban Lain-lain',
};

function Group({ title, children, footer }: { title: string; children: ReactNode; footer?: ReactNode }) {
  return (
    <div className="rounded-lg border border-slate-200 p-3 dark:border-slate-700">
      <h5 className="mb-2 text-xs font-bold text-slate-700 dark:text-slate-200">{title}</h5>
      <div className="grid grid-cols-2 gap-2">{children}</div>
      {footer && <p className="mt-2 text-right text-[11px] font-semibold text-slate-500">{footer}</p>}
    </div>
  );
}

export function SLIKDataKeuangan({ row, customer, onClose, onSaved }: SLIKDataKeuanganProps) {
  const editing = row !== null;
  const [form, setForm] = useState<Record<string, unknown>>(() => (row ? { ...row } : { tgl_laporan: localToday() }));
  const [typed, setTyped] = useState<Set<string>>(new Set());
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const t = useMemo(() => totals(form), [form]);
  const cif = String(customer?.nasabah_id ?? form.nasabah_id ?? '');

  const set = (key: string, value: unknown) => {
    setForm((f) => ({ ...f, [key]: value }));
    setTyped((s) => (s.has(key) ? s : new Set(s).add(key)));
  };
  const money = (keys: readonly string[]) => keys.map((k) => <MoneyInput key={k} label={LABELS[k]} name={k} value={form[k]} onChange={(v) => set(k, v)} />);

  const save = async () => {
    if (!t.balanced || saving) return;
    setSaving(true);
    setError('');
    try {
      const failure = await saveRow('slik-keuangan', keuanganBody(form, { editing, typed, nasabahId: String(customer?.nasabah_id ?? '') }));
      if (failure === null) {
        onSaved();
        onClose();
      } else {
        setError(failure || 'Gagal menyimpan data keuangan');
      }
    } catch (err) {
      setError(errorText(err, 'Terjadi kesalahan saat menyimpan data'));
    } finally {
      setSaving(false);
    }
  };

  const diff = Math.abs(t.selisih);
  const title = `${editing ? `Edit Data Keuangan — ${cif}` : `Tambah Data Keuangan — ${cif || 'Debitur'}`}${customer?.nama_nasabah ? ` (${customer.nama_nasabah})` : ''}`;
  return (
    <div className="flex flex-col gap-3 text-sm" data-testid="slik-keuangan-form">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div>
          <h3 className="text-base font-bold text-slate-900 dark:text-white">{title}</h3>
          <p className="text-xs text-slate-500">{`CIF: ${cif || '-'}`}</p>
        </div>
        <div className="flex items-center gap-2 text-xs">
          <label className="flex items-center gap-1 font-semibold">
            Tgl Laporan:
            <input
              type="date"
              aria-label="Tgl Laporan"
              className="rounded-md border border-slate-300 px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800"
              value={String(form.tgl_laporan ?? '').slice(0, 10)}
              onChange={(e) => setForm((f) => ({ ...f, tgl_laporan: e.target.value }))}
            />
          </label>
          <button type="button" title="Tutup Form" aria-label="Tutup Form" className="rounded-md border border-slate-300 p-1 dark:border-slate-700" onClick={onClose}>
            <X size={14} />
          </button>
        </div>
      </div>

      {error && (
        <div role="alert" className="rounded-lg border border-red-300 bg-red-50 p-2 text-xs text-red-700">
          {error}
        </div>
      )}

      <div className={`flex flex-wrap items-center justify-between gap-2 rounded-lg p-3 text-xs ${t.balanced ? 'bg-emerald-50 text-emerald-800' : 'bg-amber-50 text-amber-800'}`} data-testid="slik-keuangan-banner">
        {t.balanced ? (
          <span className="flex items-center gap-2">
            <CheckCircle2 size={16} />
            <b>Neraca Seimbang (Balance)</b> <span>Aset = Liabilitas + Ekuitas</span>
          </span>
        ) : (
          <span className="flex items-center gap-2">
            <AlertTriangle size={16} />
            <b>Neraca Belum Seimbang!</b>
            <span>{`Selisih: ${rp(diff)} (${t.selisih > 0 ? 'Aset > Liab+Ekuitas' : 'Liab+Ekuitas > Aset'})`}</span>
          </span>
        )}
        {t.balanced ? (
          <span className="font-semibold">Modal Bersih</span>
        ) : (
          <button
            type="button"
            title="Otomatis samakan Ekuitas agar Neraca seimbang (Aset - Liabilitas)"
            className="inline-flex items-center gap-1 rounded-md bg-amber-600 px-2 py-1 font-semibold text-white hover:bg-amber-700"
            onClick={() => set('ekuitas', t.aset - t.liabilitas)}
          >
            ⚡ Auto-Balance Neraca
          </button>
        )}
      </div>

      <div className="grid gap-3 lg:grid-cols-2">
        <section className="flex flex-col gap-2">
          <h4 className="text-sm font-bold">Aset (Aktiva)</h4>
          <Group title="Aset Lancar" footer={`Subtotal: ${rp(t.aset_lancar)}`}>
            {money(ASSET_CURRENT)}
          </Group>
          <Group title="Aset Tidak Lancar" footer={`Subtotal: ${rp(t.aset_tidak_lancar)}`}>
            {money(ASSET_NONCURRENT)}
          </Group>
          <div className="rounded-lg bg-blue-600 p-3 text-white">
            <p className="text-xs font-semibold">TOTAL ASET</p>
            <p className="text-lg font-bold" data-testid="slik-keuangan-aset">
              {rp(t.aset)}
            </p>
            <p className="text-[11px] opacity-80">Total Keseluruhan · Lancar + Tidak Lancar</p>
          </div>
        </section>
        <section className="flex flex-col gap-2">
          <h4 className="text-sm font-bold">Liabilitas & Ekuitas (Pasiva)</h4>
          <Group title="Liabilitas Jangka Pendek" footer={`Subtotal: ${rp(t.liabilitas_jnk_pendek)}`}>
            {money(LIAB_SHORT)}
          </Group>
          <Group title="Liabilitas Jangka Panjang" footer={`Subtotal: ${rp(t.liabilitas_jnk_panjang)}`}>
            {money(LIAB_LONG)}
          </Group>
          <Group title="Modal Sendiri / Ekuitas">{money(['ekuitas'])}</Group>
          <div className="rounded-lg bg-indigo-600 p-3 text-white">
            <p className="text-xs font-semibold">TOTAL LIABILITAS + EKUITAS</p>
            <p className="text-lg font-bold">{rp(t.pasiva)}</p>
            <p className="text-[11px] opacity-80">Total Pasiva · {t.balanced ? '✓ Neraca Seimbang' : `⚠ Selisih ${rp(diff)}`}</p>
          </div>
        </section>
      </div>

      <section className="flex flex-col gap-2">
        <h4 className="text-sm font-bold">
          Laporan Laba Rugi <span className="text-xs font-normal text-slate-500">Perhitungan Pendapatan dan Beban Usaha</span>
        </h4>
        <div className="grid gap-3 lg:grid-cols-2">
          <Group title="Pendapatan" footer={`Total: ${rp(t.pendapatan)}`}>
            {money(INCOME)}
          </Group>
          <Group title="Beban & Biaya" footer={`Total: ${rp(t.beban)}`}>
            {money(EXPENSE)}
          </Group>
        </div>
        <div className="flex flex-wrap gap-4 rounded-lg bg-slate-50 p-2 text-xs dark:bg-slate-800">
          <span>{`Laba/Rugi Bruto: ${rp(t.laba_rugi_bruto)}`}</span>
          <span>{`Laba/Rugi Sebelum Pajak: ${t.laba_rugi_sebelum_pajak >= 0 ? '+' : '-'}${rp(Math.abs(t.laba_rugi_sebelum_pajak))}`}</span>
          <span className="font-bold">{`${t.laba_rugi_sebelum_pajak >= 0 ? 'Laba Bersih:' : 'Rugi Bersih:'} ${rp(Math.abs(t.laba_rugi_sebelum_pajak))}`}</span>
        </div>
      </section>

      <div className="flex flex-wrap items-center justify-between gap-3 border-t border-slate-200 pt-3 text-xs dark:border-slate-700">
        <span className="flex gap-3">
          <span>{`Aset: ${rp(t.aset)}`}</span>
          <span>{`Liab + Ekuitas: ${rp(t.pasiva)}`}</span>
          <span>{`Status: ${t.balanced ? 'Balance' : `Selisih ${rp(diff)}`}`}</span>
        </span>
        <span className="flex gap-2">
          <button type="button" className="rounded-lg border border-slate-300 px-4 py-2 text-sm font-semibold dark:border-slate-600" onClick={onClose}>
            Batal
          </button>
          <button
            type="button"
            disabled={!t.balanced || saving}
            onClick={() => void save()}
            className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {saving ? 'Menyimpan...' : t.balanced ? 'Simpan Data Keuangan' : 'Belum Seimbang (Selisih)'}
          </button>
        </span>
      </div>
    </div>
  );
}
