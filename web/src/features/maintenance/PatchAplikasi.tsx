import { useEffect, useMemo, useRef, useState } from 'react';
import { Loader2, Search, Wrench } from 'lucide-react';
import { useAlertStore } from '@/stores/alertStore';
import { filterPatchResults, readPatchProgress, runPatch, type PatchFilter, type PatchProgress, type PatchResult } from './maintenanceApi';

const POLL_MS = 400;

/** The server's step text without a percentage of its own: the bar's figure is the one shown. */
export function withoutFigure(message: string | undefined): string {
  return (message ?? '').replace(/\s*\(\s*\d+(?:[.,]\d+)?\s*%\s*\)/g, '').trim();
}

export function PatchAplikasi() {
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<PatchProgress | null>(null);
  const [results, setResults] = useState<PatchResult[]>([]);
  const [filter, setFilter] = useState<PatchFilter>('all');
  const [search, setSearch] = useState('');
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);

  const stopPolling = () => {
    if (timer.current) clearInterval(timer.current);
    timer.current = null;
  };
  useEffect(() => stopPolling, []);

  // A schema patch runs DDL statements on the bank's databases: it asks first.
  const confirmStart = () =>
    useAlertStore.getState().showAlert({
      icon: 'warning',
      title: 'Jalankan Patch Skema?',
      text: 'Patch akan menjalankan pembaruan struktur tabel (DDL) pada database pelaporan. Pastikan tidak ada proses lain yang sedang berjalan. Lanjutkan?',
      showCancelButton: true,
      confirmButtonText: 'Ya, Jalankan Patch',
      cancelButtonText: 'Batal',
      onResult: ({ isConfirmed }) => {
        if (isConfirmed) void start();
      },
    });

  const start = async () => {
    setResults([]);
    setProgress({ status: 'processing', progress: 0, message: 'Menghubungi server dan menginisialisasi skema...' });
    setRunning(true);
    stopPolling();
    timer.current = setInterval(() => {
      readPatchProgress()
        .then((p) => {
          if (p) setProgress(p);
        })
        .catch(() => {});
    }, POLL_MS);
    const { showAlert } = useAlertStore.getState();
    try {
      const reply = await runPatch();
      stopPolling();
      setResults(Array.isArray(reply.results) ? reply.results : []);
      const ok = reply.success === true;
      setProgress({ status: ok ? 'done' : 'error', progress: 100, message: reply.message || 'Proses patch selesai dijalankan.' });
      showAlert({
        icon: ok ? 'success' : 'warning',
        title: ok ? 'Patch Berhasil!' : 'Patch Selesai dengan Catatan',
        text: reply.message || 'Proses pembaruan skema database telah selesai dieksekusi.',
      });
    } catch (err) {
      stopPolling();
      const message = err instanceof Error ? err.message : '';
      setProgress({ status: 'error', progress: 100, message: message || 'Terjadi kesalahan saat mengeksekusi patch.' });
      showAlert({ icon: 'error', title: 'Koneksi Gagal', text: message || 'Gagal menghubungi server aplikasi backend.' });
    } finally {
      stopPolling();
      setRunning(false);
    }
  };

  const shown = useMemo(() => filterPatchResults(results, filter, search), [results, filter, search]);
  const okCount = results.filter((r) => r.success).length;
  const failCount = results.length - okCount;

  return (
    <div className="mx-auto max-w-5xl px-6 py-8">
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-2xl font-semibold text-slate-900 dark:text-white">Patch & Pembaruan Aplikasi</h1>
        {running && (
          <span className="rounded-full bg-amber-100 px-3 py-1 text-xs font-semibold text-amber-800 dark:bg-amber-500/10 dark:text-amber-300">
            Sedang Memproses Database...
          </span>
        )}
      </div>
      <p className="mt-1 text-sm text-slate-500 dark:text-slate-400">
        Sinkronisasi skema database pelaporan, pembaruan tabel referensi LPS/OBOX/LBI, dan optimasi engine InnoDB.
      </p>

      <section className="mt-6 rounded-2xl border border-slate-200 bg-white p-5 shadow-sm dark:border-slate-800 dark:bg-slate-900">
        <h2 className="flex items-center gap-2 text-base font-semibold text-slate-800 dark:text-slate-100">
          <Wrench className="h-4 w-4" /> Sinkronisasi Master Database
        </h2>
        <p className="mt-2 text-sm text-slate-600 dark:text-slate-300">
          Sistem akan menjalankan pembaruan skema DDL (LBI, OBOX, LTBPR, SCV LPS 2025–2027) secara bertahap dan aman tanpa mengunci database core banking.
        </p>
        <button
          type="button"
          onClick={confirmStart}
          disabled={running}
          className="mt-4 inline-flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white shadow-sm hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-60"
        >
          {running ? (
            <>
              <Loader2 className="h-4 w-4 animate-spin" /> Menjalankan Patch...
            </>
          ) : (
            'Jalankan Patch Sekarang'
          )}
        </button>
      </section>

      {running && progress && (
        <section className="mt-6 rounded-2xl border border-slate-200 bg-white p-5 dark:border-slate-800 dark:bg-slate-900" data-testid="patch-progress">
          <div className="flex items-center justify-between">
            <h3 className="text-sm font-semibold text-slate-800 dark:text-slate-100">Progres Eksekusi</h3>
            <span className="rounded-full bg-blue-100 px-2 py-0.5 text-xs font-semibold text-blue-800 dark:bg-blue-500/10 dark:text-blue-300">{progress.progress}%</span>
          </div>
          <div className="mt-3 h-2 w-full overflow-hidden rounded-full bg-slate-200 dark:bg-slate-800">
            <div className="h-full rounded-full bg-blue-600 transition-all duration-300" style={{ width: `${progress.progress}%` }} />
          </div>
          <p className="mt-2 text-sm text-slate-600 dark:text-slate-300">{withoutFigure(progress.message) || 'Mempersiapkan instruksi pembaruan...'}</p>
        </section>
      )}

      {results.length > 0 && (
        <section className="mt-6">
          <div className="grid gap-3 sm:grid-cols-3">
            <Counter label="Total Query" value={results.length} tone="text-slate-800 dark:text-slate-100" />
            <Counter label="Berhasil / Sukses" value={okCount} tone="text-emerald-600" />
            <Counter label="Peringatan / Gagal" value={failCount} tone="text-red-600" />
          </div>
          <div className="mt-4 flex flex-wrap items-center gap-2">
            {(
              [
                ['all', `Semua (${results.length})`],
                ['success', `Sukses (${okCount})`],
                ['failed', `Gagal (${failCount})`],
              ] as Array<[PatchFilter, string]>
            ).map(([key, label]) => (
              <button
                key={key}
                type="button"
                onClick={() => setFilter(key)}
                aria-pressed={filter === key}
                className={`rounded-full px-3 py-1 text-xs font-semibold ${filter === key ? 'bg-blue-600 text-white' : 'bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200'}`}
              >
                {label}
              </button>
            ))}
            <label className="ml-auto flex items-center gap-2 rounded-lg border border-slate-200 px-3 py-1.5 dark:border-slate-700">
              <Search className="h-4 w-4 text-slate-400" />
              <input
                value={search}
                onChange={(e) => setSearch(e.target.value)}
                placeholder="Cari tabel / query..."
                className="w-64 bg-transparent text-sm outline-none"
              />
            </label>
          </div>
          <ul className="mt-4 space-y-2">
            {shown.map((r, i) => (
              <li
                key={i}
                data-testid="patch-result"
                className={`rounded-lg border-l-4 bg-white p-3 text-sm shadow-sm dark:bg-slate-900 ${r.success ? 'border-emerald-500' : 'border-red-500'}`}
              >
                <div className="flex items-start justify-between gap-3">
                  <code className="select-all truncate font-mono text-xs text-slate-700 dark:text-slate-200">{r.query}</code>
                  <span className={`shrink-0 rounded px-2 py-0.5 text-xs font-semibold ${r.success ? 'bg-emerald-100 text-emerald-800' : 'bg-red-100 text-red-800'}`}>
                    {r.success ? 'Sukses' : 'Gagal'}
                  </span>
                </div>
                {r.info && <p className="mt-1 text-xs text-slate-500">ℹ️ {r.info}</p>}
                {r.error && <p className="mt-1 text-xs text-red-600">⚠️ {r.error}</p>}
              </li>
            ))}
            {shown.length === 0 && <li className="text-sm text-slate-500">Tidak ada baris query yang cocok dengan filter.</li>}
          </ul>
        </section>
      )}
    </div>
  );
}

function Counter({ label, value, tone }: { label: string; value: number; tone: string }) {
  return (
    <div className="rounded-xl border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900" data-testid={`counter-${label}`}>
      <p className="text-xs text-slate-500">{label}</p>
      <p className={`text-2xl font-semibold ${tone}`}>{value}</p>
    </div>
  );
}
