// The LPS guarantee rates: the period active today, the list with its status filter, the editor,
// deletion and the synchronisation of the official periods, all through the SQL console.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Pencil, Plus, RefreshCw, Save, Search, ShieldCheck, Trash2 } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { jsonCall } from '@/lib/jsonCall';
import { useAlertStore } from '@/stores/alertStore';
import {
  activeRate,
  checkRateForm,
  formatIndoDate,
  localDateText,
  NEW_RATE_FORM,
  nextRateId,
  OFFICIAL_LPS_RATES,
  rateMatches,
  rateRows,
  rateSql,
  rateStatus,
  showRate,
  STATUS_TEXT,
  type RateForm,
  type RateRow,
  type RateStatus,
} from './scvRates';

interface Envelope {
  responseCode?: string;
  responseMessage?: string;
  responseData?: unknown;
}

const runQuery = (query: string) => jsonCall<Envelope>('/raw-query', 'POST', { query });

const card = 'rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900';
const input = 'w-full rounded-md border border-slate-300 bg-white px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800';
const btn = 'inline-flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-xs font-semibold shadow-sm disabled:opacity-50';
const blue = `${btn} bg-blue-600 text-white hover:bg-blue-700`;
const plain = `${btn} border border-slate-300 text-slate-700 hover:bg-slate-50 dark:border-slate-700 dark:text-slate-200`;
const FILTERS: readonly (RateStatus | 'all')[] = ['all', 'active', 'upcoming', 'past'];
const BADGE: Record<RateStatus, string> = {
  active: 'bg-emerald-100 text-emerald-700',
  upcoming: 'bg-amber-100 text-amber-700',
  past: 'bg-slate-100 text-slate-600',
};

export function ScvTingkatBungaLps() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [rows, setRows] = useState<RateRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<RateStatus | 'all'>('all');
  const [editing, setEditing] = useState<{ id: number | null; form: RateForm } | null>(null);
  const [saving, setSaving] = useState(false);
  const today = localDateText(new Date());

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const reply = await runQuery(rateSql.list);
      if (reply?.responseCode !== '00') throw new Error(reply?.responseMessage);
      setRows(rateRows(reply.responseData));
    } catch {
      showAlert({ icon: 'error', title: 'Gagal Mengambil Data', text: 'Terjadi kesalahan saat memuat daftar suku bunga LPS.' });
    } finally {
      setLoading(false);
    }
  }, [showAlert]);

  useEffect(() => {
    void load();
  }, [load]);

  const active = activeRate(rows, today);
  const shown = useMemo(() => rows.filter((r) => (filter === 'all' || rateStatus(r, today) === filter) && rateMatches(r, search)), [rows, filter, search, today]);

  const save = async () => {
    if (!editing) return;
    const checked = checkRateForm(editing.form);
    if ('refusal' in checked) {
      showAlert({ icon: 'warning', ...checked.refusal });
      return;
    }
    setSaving(true);
    try {
      const query = editing.id === null ? rateSql.insert(nextRateId(rows), checked.period) : rateSql.update(editing.id, checked.period);
      const reply = await runQuery(query);
      if (reply?.responseCode === '00') {
        showAlert({ icon: 'success', title: 'Berhasil', text: editing.id === null ? 'Periode baru berhasil ditambahkan!' : 'Data suku bunga berhasil diperbarui!' });
        setEditing(null);
        await load();
      } else {
        showAlert({ icon: 'error', title: 'Gagal Menyimpan', text: reply?.responseMessage || 'Terjadi kesalahan pada database.' });
      }
    } catch {
      showAlert({ icon: 'error', title: 'Error', text: 'Gagal menghubungi server.' });
    } finally {
      setSaving(false);
    }
  };

  const remove = (r: RateRow) =>
    showAlert({
      icon: 'warning',
      title: 'Hapus Periode?',
      text: `Yakin ingin menghapus periode ${formatIndoDate(r.periode_awal)} s/d ${formatIndoDate(r.periode_akhir)} (BPR: ${showRate(r.bpr)}%)?`,
      showCancelButton: true,
      confirmButtonText: 'Ya, Hapus',
      cancelButtonText: 'Batal',
      onConfirm: async () => {
        try {
          const reply = await runQuery(rateSql.remove(r.id));
          if (reply?.responseCode === '00') {
            showAlert({ icon: 'success', title: 'Terhapus', text: 'Data periode suku bunga berhasil dihapus.' });
            await load();
          } else {
            showAlert({ icon: 'error', title: 'Gagal Menghapus', text: reply?.responseMessage || 'Gagal menghapus data.' });
          }
        } catch {
          showAlert({ icon: 'error', title: 'Error', text: 'Gagal menghapus data dari server.' });
        }
      },
    });

  const sync = () =>
    showAlert({
      icon: 'question',
      title: 'Sinkronkan Data Resmi LPS?',
      text: 'Tindakan ini akan memperbarui dan memastikan seluruh riwayat suku bunga penjaminan LPS (2024 s/d 2027) sesuai dengan ketetapan resmi RDK LPS.',
      showCancelButton: true,
      confirmButtonText: 'Ya, Sinkronkan',
      cancelButtonText: 'Batal',
      onConfirm: async () => {
        try {
          let failed = '';
          for (const r of OFFICIAL_LPS_RATES) {
            const reply = await runQuery(rateSql.sync(r));
            if (reply?.responseCode !== '00' && !failed) failed = reply?.responseMessage || `periode ${r.periode_awal} tidak tersimpan`;
          }
          // A refused period is a failure, not a success the user cannot see through.
          if (failed) showAlert({ icon: 'error', title: 'Gagal', text: failed });
          else showAlert({ icon: 'success', title: 'Sinkronisasi Berhasil!', text: 'Data suku bunga LPS resmi berhasil disinkronkan ke database.' });
        } catch {
          showAlert({ icon: 'error', title: 'Gagal', text: 'Terjadi kesalahan saat sinkronisasi data.' });
        }
        await load();
      },
    });

  const field = (key: keyof RateForm) => ({
    value: editing?.form[key] ?? '',
    onChange: (e: { target: { value: string } }) => setEditing((cur) => (cur ? { ...cur, form: { ...cur.form, [key]: e.target.value } } : cur)),
  });

  return (
    <section className="flex flex-col gap-3" data-testid="scv-rates">
      <div className={`${card} flex flex-wrap items-start justify-between gap-3`}>
        <div>
          <h3 className="text-base font-bold text-slate-900 dark:text-white">Pengaturan Tingkat Bunga Penjaminan LPS</h3>
          <p className="text-xs text-slate-500">Master batasan suku bunga wajar simpanan nasabah untuk perhitungan SCV Simpanan.</p>
        </div>
        <div className="flex items-center gap-2">
          <button type="button" className={plain} title="Muat data suku bunga resmi LPS 2024 - 2027" onClick={sync}>
            <ShieldCheck size={13} /> Sinkronkan Data LPS
          </button>
          <button type="button" className={plain} aria-label="Refresh Data" title="Refresh Data" onClick={() => void load()}>
            <RefreshCw size={13} />
          </button>
          <button type="button" className={blue} onClick={() => setEditing({ id: null, form: { ...NEW_RATE_FORM } })}>
            <Plus size={13} /> Tambah Periode
          </button>
        </div>
      </div>

      {active ? (
        <div className={card} data-testid="scv-rate-active">
          <span className="rounded-full bg-blue-100 px-2 py-0.5 text-[11px] font-semibold text-blue-700">Tingkat Bunga LPS Periode Aktif</span>
          <p className="mt-2 text-xs text-slate-500">Posisi: {formatIndoDate(today)}</p>
          <p className="text-sm font-semibold">
            {formatIndoDate(active.periode_awal)} s/d {formatIndoDate(active.periode_akhir)}
          </p>
          <div className="mt-2 grid grid-cols-2 gap-3">
            {(
              [
                ['BPR (Rupiah)', 'Wajib BPR', active.bpr],
                ['Bank Umum (Rupiah)', 'Bank Umum', active.umum],
              ] as const
            ).map(([label, badge, rate]) => (
              <div key={label} className="rounded-lg border border-slate-200 p-3 dark:border-slate-700">
                <div className="flex items-center justify-between text-xs font-semibold">
                  {label} <span className="rounded bg-slate-100 px-1.5 text-[10px] dark:bg-slate-800">{badge}</span>
                </div>
                <p className="text-[11px] text-slate-500">Batas penjaminan simpanan IDR</p>
                <p className="text-xl font-bold">{showRate(rate)}%</p>
              </div>
            ))}
          </div>
          <p className="mt-2 text-[11px] text-slate-600 dark:text-slate-300">
            <b>Aturan Penjaminan 3T LPS:</b> Rekening simpanan nasabah dengan suku bunga melebihi <b>{showRate(active.bpr)}%</b> pada tanggal registrasi / perpanjangan akan otomatis
            diklasifikasikan sebagai <b>Kategori 2.B (Bunga di atas LPS Rate / Tidak Dijamin)</b> pada pelaporan SCV Form DSN.
          </p>
        </div>
      ) : null}

      <div className={card}>
        <div className="mb-2 flex flex-wrap items-center gap-2">
          <div className="relative">
            <Search size={12} className="absolute left-2 top-2 text-slate-400" />
            <input className={`${input} w-56 pl-6`} placeholder="Cari tahun atau tanggal..." value={search} onChange={(e) => setSearch(e.target.value)} />
          </div>
          {FILTERS.map((f) => (
            <button key={f} type="button" aria-pressed={filter === f} className={filter === f ? blue : plain} onClick={() => setFilter(f)}>
              {f === 'all' ? `Semua (${rows.length})` : f === 'past' ? 'Riwayat' : STATUS_TEXT[f]}
            </button>
          ))}
          <span className="ml-auto text-xs text-slate-500">Menampilkan {shown.length} periode</span>
        </div>
        {loading && rows.length === 0 ? (
          <p className="py-6 text-center text-xs text-slate-500">Memuat data suku bunga LPS...</p>
        ) : shown.length === 0 ? (
          <p className="py-6 text-center text-xs text-slate-500">Tidak ada periode yang sesuai dengan filter.</p>
        ) : (
          <table className="w-full text-xs" data-testid="scv-rate-grid">
            <thead>
              <tr className="border-b border-slate-200 text-left text-slate-500 dark:border-slate-700">
                <th className="px-1 py-1.5">#</th>
                <th className="px-1 py-1.5">Rentang Periode Berlaku</th>
                <th className="px-1 py-1.5">BPR (Rupiah)</th>
                <th className="px-1 py-1.5">Bank Umum (Rupiah)</th>
                <th className="px-1 py-1.5">Status</th>
                <th className="px-1 py-1.5">Aksi</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((r, i) => {
                const status = rateStatus(r, today);
                return (
                  <tr key={r.id} className="border-b border-slate-100 dark:border-slate-800" data-testid="scv-rate-row" data-id={r.id}>
                    <td className="px-1 py-1">{i + 1}</td>
                    <td className="px-1 py-1">
                      <div className="font-semibold">
                        {formatIndoDate(r.periode_awal)} s/d {formatIndoDate(r.periode_akhir)}
                      </div>
                      <div className="text-[10px] text-slate-500" data-testid="scv-rate-raw">
                        {r.periode_awal} … {r.periode_akhir}
                      </div>
                    </td>
                    <td className="px-1 py-1">{showRate(r.bpr)}%</td>
                    <td className="px-1 py-1">{showRate(r.umum)}%</td>
                    <td className="px-1 py-1">
                      <span className={`rounded-full px-2 py-0.5 text-[11px] font-semibold ${BADGE[status]}`} data-testid="scv-rate-status">
                        {STATUS_TEXT[status]}
                      </span>
                    </td>
                    <td className="flex gap-1 px-1 py-1">
                      <button
                        type="button"
                        className={plain}
                        title="Edit Periode"
                        aria-label="Edit Periode"
                        onClick={() => setEditing({ id: r.id, form: { periode_awal: r.periode_awal, periode_akhir: r.periode_akhir, bpr: showRate(r.bpr), umum: showRate(r.umum) } })}
                      >
                        <Pencil size={12} />
                      </button>
                      <button type="button" className={plain} title="Hapus Periode" aria-label="Hapus Periode" onClick={() => remove(r)}>
                        <Trash2 size={12} />
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </div>

      {editing ? (
        <Modal
          size="md"
          title={editing.id === null ? 'Tambah Tingkat Bunga LPS' : 'Edit Tingkat Bunga LPS'}
          subtitle="Tentukan periode tanggal berlaku serta tingkat bunga maksimum untuk BPR dan Bank Umum."
          onClose={() => !saving && setEditing(null)}
          footer={
            <div className="flex justify-end gap-2">
              <button type="button" className={plain} disabled={saving} onClick={() => setEditing(null)}>
                Batal
              </button>
              <button type="button" className={blue} disabled={saving} onClick={() => void save()}>
                <Save size={13} /> {saving ? 'Menyimpan...' : 'Simpan Data'}
              </button>
            </div>
          }
        >
          <div className="grid grid-cols-2 gap-3 text-xs" data-testid="scv-rate-editor">
            <label className="flex flex-col gap-1">
              Periode Awal
              <input type="date" className={input} {...field('periode_awal')} />
            </label>
            <label className="flex flex-col gap-1">
              Periode Akhir
              <input type="date" className={input} {...field('periode_akhir')} />
            </label>
            <label className="flex flex-col gap-1">
              Suku Bunga BPR (Rupiah)
              <input type="number" step="0.01" min="0" placeholder="Contoh: 6.25" className={input} {...field('bpr')} />
              <span className="text-[10px] text-slate-500">Standar BPR saat ini: 6.25%</span>
            </label>
            <label className="flex flex-col gap-1">
              Suku Bunga Bank Umum (Rupiah)
              <input type="number" step="0.01" min="0" placeholder="Contoh: 3.75" className={input} {...field('umum')} />
              <span className="text-[10px] text-slate-500">Standar Umum saat ini: 3.75%</span>
            </label>
            <p className="col-span-2 text-[11px] text-slate-600 dark:text-slate-300">
              <b>Catatan:</b> Format tanggal wajib valid. Jika rentang periode bertabrakan dengan periode lain, sistem SCV akan mengambil tingkat bunga dengan tanggal awal terbaru yang
              mencakup posisi pelaporan.
            </p>
          </div>
        </Modal>
      ) : null}
    </section>
  );
}
