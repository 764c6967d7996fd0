// The list of stored soundness-rating reports, its filters, and the dialogs to start and delete one.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Plus, RefreshCw, Trash2 } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { deleteTksLaporan, fetchTksLaporanList } from './tksApi';
import { creationYears, filterLaporan, formatTanggal, periodTitle, plainPeriode, SEMESTERS, statusOf, yearsOf, type StatusFilter } from './tksLogic';
import type { TksLaporanHeader } from './tksTypes';
import { NoticeBanner, messageOf, useNotice } from './TksNotice';

const FIELD = 'rounded-md border border-slate-300 bg-white px-3 py-2 text-sm dark:border-slate-600 dark:bg-slate-800';
const BUTTON = 'inline-flex items-center gap-2 rounded-md px-4 py-2 text-sm font-semibold disabled:opacity-60';

/** What the creation dialog chooses beyond the period: the kind of report and its letter. */
export interface LaporanDraft {
  jenisLaporan: string;
  noSurat: string;
}

const JENIS_PELAPORAN = [
  ['0', '0 - Pelaporan Rutin'],
  ['1', '1 - Koreksi atas Inisiatif BPR'],
  ['2', '2 - Koreksi atas Permintaan Pengawas OJK'],
] as const;

export function TksDaftarLaporan({ onSelectLaporan }: { onSelectLaporan: (periode: string, draft?: LaporanDraft) => void }) {
  const [list, setList] = useState<TksLaporanHeader[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState('');
  const [year, setYear] = useState('all');
  const [status, setStatus] = useState<StatusFilter>('all');
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const { notice, notify } = useNotice();

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setList(await fetchTksLaporanList());
    } catch (err) {
      notify('error', messageOf(err, 'Gagal memuat riwayat laporan TKS'));
    } finally {
      setLoading(false);
    }
  }, [notify]);

  useEffect(() => {
    void load();
  }, [load]);

  const years = useMemo(() => yearsOf(list), [list]);
  const shown = useMemo(() => filterLaporan(list, { search, year, status }), [list, search, year, status]);

  const remove = async (periode: string) => {
    setBusy(true);
    try {
      await deleteTksLaporan(periode);
      setDeleting(null);
      notify('success', `Laporan periode ${periode} berhasil dihapus`);
      await load();
    } catch (err) {
      notify('error', messageOf(err, 'Gagal menghapus laporan'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="space-y-4 p-4" data-testid="tks-list">
      <NoticeBanner notice={notice} />
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="flex items-center gap-2 text-xl font-bold">
            Penilaian Tingkat Kesehatan (TKS)
            <span className="rounded-full bg-indigo-100 px-2 py-0.5 text-xs font-semibold text-indigo-700">POJK 3/2022</span>
          </h1>
          <p className="text-sm text-slate-500">Kelola riwayat penilaian mandiri Tata Kelola (GCG), Analisis Profil Risiko, Kertas Kerja 10 Indikator &amp; Ekspor VOZAV</p>
        </div>
        <button type="button" className={`${BUTTON} bg-indigo-600 text-white`} onClick={() => setCreating(true)}>
          <Plus size={16} /> Buat / Proses Laporan Baru
        </button>
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <input className={`${FIELD} min-w-64 flex-1`} placeholder="Cari periode, nama bank, atau sandi..." value={search} onChange={(e) => setSearch(e.target.value)} />
        <select className={FIELD} aria-label="Tahun" value={year} onChange={(e) => setYear(e.target.value)}>
          <option value="all">Semua Tahun</option>
          {years.map((y) => (
            <option key={y} value={y}>{`Tahun ${y}`}</option>
          ))}
        </select>
        <select className={FIELD} aria-label="Status" value={status} onChange={(e) => setStatus(e.target.value as StatusFilter)}>
          <option value="all">Semua Status</option>
          <option value="draft">Draft</option>
          <option value="final">Selesai / Final</option>
        </select>
        <button type="button" className={`${BUTTON} border border-slate-300`} title="Refresh Riwayat Laporan" onClick={() => void load()}>
          <RefreshCw size={16} />
        </button>
      </div>

      {loading ? (
        <p className="py-10 text-center text-sm text-slate-500">Memuat riwayat laporan Tingkat Kesehatan BPR...</p>
      ) : shown.length === 0 ? (
        <div className="rounded-xl border border-dashed border-slate-300 py-12 text-center">
          <h2 className="text-lg font-semibold">Belum Ada Riwayat Laporan TKS</h2>
          <p className="mb-4 text-sm text-slate-500">Mulai proses penilaian Tingkat Kesehatan BPR untuk periode berjalan atau semester sebelumnya.</p>
          <button type="button" className={`${BUTTON} bg-indigo-600 text-white`} onClick={() => setCreating(true)}>
            Mulai Proses Laporan Pertama
          </button>
        </div>
      ) : (
        <div className="grid gap-3 md:grid-cols-2 xl:grid-cols-3">
          {shown.map((r) => (
            <LaporanCard key={r.periode} r={r} onOpen={() => onSelectLaporan(plainPeriode(r.periode))} onDelete={() => setDeleting(r.periode)} />
          ))}
        </div>
      )}

      {creating && (
        <CreateDialog
          onClose={() => setCreating(false)}
          onStart={(periode, draft) => {
            setCreating(false);
            onSelectLaporan(periode, draft);
          }}
        />
      )}
      {deleting !== null && (
        <Modal
          title="Konfirmasi Hapus Laporan TKS"
          size="sm"
          onClose={() => setDeleting(null)}
          footer={
            <div className="flex justify-end gap-2">
              <button type="button" className={`${BUTTON} border border-slate-300`} onClick={() => setDeleting(null)}>
                Batal
              </button>
              <button type="button" className={`${BUTTON} bg-red-600 text-white`} disabled={busy} onClick={() => void remove(deleting)}>
                {busy ? 'Menghapus...' : 'Hapus Laporan'}
              </button>
            </div>
          }
        >
          <h3 className="font-semibold">Hapus Riwayat Laporan TKS?</h3>
          <p className="text-sm">{`Apakah Anda yakin ingin menghapus data penilaian periode ${deleting}? Tindakan ini tidak dapat dibatalkan.`}</p>
        </Modal>
      )}
    </div>
  );
}

function LaporanCard({ r, onOpen, onDelete }: { r: TksLaporanHeader; onOpen: () => void; onDelete: () => void }) {
  const status = statusOf(r);
  const draft = status.toLowerCase() === 'draft';
  return (
    <div className="rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-700 dark:bg-slate-900" data-testid="tks-card">
      <div className="flex items-start justify-between gap-2">
        <div>
          <p className="text-xs text-slate-500">{`Periode ${plainPeriode(r.periode)}`}</p>
          <p className="font-semibold">{periodTitle(r.periode)}</p>
        </div>
        <span className={`rounded-full px-2 py-0.5 text-xs font-semibold ${draft ? 'bg-amber-100 text-amber-800' : 'bg-emerald-100 text-emerald-800'}`}>{status}</span>
      </div>
      <p className="mt-2 text-sm">{r.namaBank || 'PT BPR'}</p>
      <p className="text-xs text-slate-500">
        {`Jenis: ${r.jenisLaporan === '0' ? 'Rutin' : `Koreksi (${r.noSurat || '-'})`}`} · {`Bobot: ${r.bobotBpr || 'B'}`}
      </p>
      <div className="mt-3 grid grid-cols-2 gap-2 text-xs">
        <div>
          <p className="font-semibold">Komposit GCG</p>
          <p>{`Peringkat ${r.peringkatKompositGcg || 1}`}</p>
          <p>{`Nilai: ${(r.nilaiKompositGcg || 1).toFixed(2)}`}</p>
        </div>
        <div>
          <p className="font-semibold">Profil Risiko</p>
          <p>{`Tingkat ${r.peringkatKompositRisiko || 2}`}</p>
          <p>{r.predikatRisiko || 'Low-Mod'}</p>
        </div>
      </div>
      <div className="mt-3 flex items-center justify-between">
        <span className="text-xs text-slate-500">{`Diperbarui ${formatTanggal(r.updatedAt)}`}</span>
        <div className="flex gap-2">
          <button type="button" className="rounded-md border border-red-200 p-2 text-red-600" title="Hapus riwayat laporan" onClick={onDelete}>
            <Trash2 size={14} />
          </button>
          <button type="button" className={`${BUTTON} bg-indigo-600 text-white`} onClick={onOpen}>
            Buka
          </button>
        </div>
      </div>
    </div>
  );
}

function CreateDialog({ onClose, onStart }: { onClose: () => void; onStart: (periode: string, draft: LaporanDraft) => void }) {
  const years = creationYears();
  const [tahun, setTahun] = useState(String(years[1]));
  const [code, setCode] = useState<string>(SEMESTERS[0].code);
  const [jenisLaporan, setJenisLaporan] = useState('0');
  const [noSurat, setNoSurat] = useState('');
  return (
    <Modal
      title="Proses Laporan TKS Baru"
      subtitle="Inisialisasi lembar kerja penilaian Tingkat Kesehatan BPR"
      size="md"
      onClose={onClose}
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" className={`${BUTTON} border border-slate-300`} onClick={onClose}>
            Batal
          </button>
          <button type="button" className={`${BUTTON} bg-indigo-600 text-white`} onClick={() => onStart(`${tahun}${code}`, { jenisLaporan, noSurat: jenisLaporan === '0' ? '' : noSurat })}>
            Mulai Proses Laporan
          </button>
        </div>
      }
    >
      <div className="space-y-4">
        <label className="block text-sm font-medium">
          Tahun Pelaporan
          <select className={`${FIELD} mt-1 w-full`} aria-label="Tahun Pelaporan" value={tahun} onChange={(e) => setTahun(e.target.value)}>
            {years.map((y) => (
              <option key={y} value={String(y)}>
                {y}
              </option>
            ))}
          </select>
        </label>
        <fieldset>
          <legend className="text-sm font-medium">Periode / Posisi Penilaian (Sesuai POJK)</legend>
          <div className="mt-1 grid grid-cols-2 gap-2">
            {SEMESTERS.map((s) => (
              <button
                key={s.code}
                type="button"
                aria-pressed={code === s.code}
                className={`rounded-lg border p-3 text-left text-sm ${code === s.code ? 'border-indigo-500 bg-indigo-50' : 'border-slate-300'}`}
                onClick={() => setCode(s.code)}
              >
                <span className="block font-semibold">{s.label}</span>
                <span className="block text-xs text-slate-500">{s.posisi}</span>
              </button>
            ))}
          </div>
        </fieldset>
        <label className="block text-sm font-medium">
          Jenis Pelaporan
          <select className={`${FIELD} mt-1 w-full`} aria-label="Jenis Pelaporan" value={jenisLaporan} onChange={(e) => setJenisLaporan(e.target.value)}>
            {JENIS_PELAPORAN.map(([v, label]) => (
              <option key={v} value={v}>
                {label}
              </option>
            ))}
          </select>
        </label>
        {jenisLaporan !== '0' && (
          <label className="block text-sm font-medium">
            Nomor Surat Pengantar Koreksi
            <input className={`${FIELD} mt-1 w-full`} aria-label="Nomor Surat Pengantar Koreksi" placeholder="Contoh: 001/DIR/BPR/2024" value={noSurat} onChange={(e) => setNoSurat(e.target.value)} />
          </label>
        )}
        <div className="rounded-lg bg-sky-50 p-3 text-xs text-sky-900">
          <p className="font-semibold">Integrasi Otomatis Modul Lapbul:</p>
          <p>Profil bank, saldo aset dan modal inti, serta sepuluh rasio keuangan diidentifikasi otomatis dari database pelaporan.</p>
        </div>
      </div>
    </Modal>
  );
}
