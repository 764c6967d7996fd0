import { useEffect, useRef, useState } from 'react';
import { DatabaseBackup, Download, Loader2, Upload } from 'lucide-react';
import { streamServerEvents } from '@/lib/authorizedResources';
import { useAlertStore } from '@/stores/alertStore';
import {
  backupProgressUrl,
  downloadFullBackup,
  nativeUploadAvailable,
  pickNativeBackup,
  RESTORE_ACCEPT,
  restoreFromFile,
  restoreNativePick,
  statusTone,
  type BackupProgress,
  type RestoreOutcome,
} from './maintenanceApi';

const TONES = {
  green: 'border-emerald-200 bg-emerald-50 text-emerald-800 dark:border-emerald-500/30 dark:bg-emerald-500/10 dark:text-emerald-300',
  red: 'border-red-200 bg-red-50 text-red-800 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300',
  blue: 'border-blue-200 bg-blue-50 text-blue-800 dark:border-blue-500/30 dark:bg-blue-500/10 dark:text-blue-300',
};

type Busy = 'backup' | 'restore' | null;

// Asks before a restore replaces the reporting database; resolves with the answer.
function confirmRestore(name: string): Promise<boolean> {
  return new Promise((resolve) => {
    useAlertStore.getState().showAlert({
      icon: 'question',
      title: 'Restore Database Pelaporan?',
      text: `Seluruh tabel yang ada di berkas ${name} akan menggantikan isi database pelaporan. Lanjutkan?`,
      showCancelButton: true,
      confirmButtonText: 'Ya, Restore',
      cancelButtonText: 'Batal',
      onResult: (r) => resolve(r.isConfirmed),
    });
  });
}

export function BackupRestorePage() {
  const [status, setStatus] = useState('');
  const [progress, setProgress] = useState<BackupProgress>({ phase: '', table: '', percent: 0, message: '' });
  const [busy, setBusy] = useState<Busy>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  // One stream while the screen is open; an error closes it for good.
  useEffect(() => {
    const abort = new AbortController();
    streamServerEvents(
      backupProgressUrl(),
      (event) => {
        let data: Partial<BackupProgress>;
        try {
          data = JSON.parse(event.data) as Partial<BackupProgress>;
        } catch {
          return;
        }
        const percent = typeof data.percent === 'number' ? data.percent : 0;
        setProgress({ phase: data.phase ?? '', table: data.table ?? '', percent, message: data.message ?? '' });
        setStatus(data.message ?? '');
      },
      abort.signal,
    ).catch(() => {
      /* closed for good until the screen is opened again */
    });
    return () => abort.abort();
  }, []);

  const setPercent = (percent: number) => setProgress((p) => ({ ...p, percent }));

  const download = async () => {
    setStatus('');
    setPercent(0);
    setBusy('backup');
    try {
      const name = await downloadFullBackup();
      setStatus(`✅ Backup berhasil diunduh: ${name}`);
    } catch (err) {
      const message = err instanceof Error && err.message ? err.message : 'Terjadi kesalahan tidak diketahui';
      setStatus(`❌ Gagal membuat backup: ${message}`);
    } finally {
      setPercent(0);
      setBusy(null);
    }
  };

  const finish = (outcome: RestoreOutcome) => {
    if (outcome.ok) setStatus('✅ Restore berhasil!');
    else setStatus(outcome.message ? `❌ Restore gagal. ${outcome.message}` : '❌ Restore gagal.');
  };

  const restore = async (run: () => Promise<RestoreOutcome>) => {
    setBusy('restore');
    setStatus('📤 Mengunggah file backup...');
    try {
      finish(await run());
    } catch (err) {
      finish({ ok: false, message: err instanceof Error ? err.message : '' });
    } finally {
      setBusy(null);
    }
  };

  const chooseRestore = async () => {
    if (!nativeUploadAvailable()) {
      fileInput.current?.click();
      return;
    }
    // Inside the window the file is picked and sent natively: a backup may be far larger than
    // what the page could carry.
    let picked: { name: string } | null = null;
    try {
      picked = await pickNativeBackup();
    } catch (err) {
      finish({ ok: false, message: err instanceof Error ? err.message : '' });
      return;
    }
    if (!picked || !(await confirmRestore(picked.name))) return;
    await restore(restoreNativePick);
  };

  const onFile = async (e: React.ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = ''; // the same file may be chosen again
    if (!file || !(await confirmRestore(file.name))) return;
    await restore(() => restoreFromFile(file));
  };

  const showBar = busy !== null || progress.percent > 0;
  const caption = progress.phase ? `${progress.phase}: ${progress.table} (${progress.percent}%)` : `Progres: ${progress.percent}%`;

  return (
    <div className="mx-auto max-w-3xl px-6 py-8">
      <div className="flex items-center gap-3">
        <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-blue-50 text-blue-600 dark:bg-blue-500/10 dark:text-blue-300">
          <DatabaseBackup className="h-6 w-6" />
        </div>
        <div>
          <h1 className="text-2xl font-semibold text-slate-900 dark:text-white">Backup & Restore Database</h1>
          <p className="text-sm text-slate-500 dark:text-slate-400">Buat salinan penuh database pelaporan dan pulihkan kembali dengan mudah dan aman.</p>
        </div>
      </div>

      <div className="mt-6 flex flex-wrap gap-3">
        <button
          type="button"
          onClick={download}
          disabled={busy !== null}
          className="inline-flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white shadow-sm hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-60"
        >
          {busy === 'backup' ? <Loader2 className="h-4 w-4 animate-spin" /> : <Download className="h-4 w-4" />}
          {busy === 'backup' ? 'Membuat Backup...' : 'Download Full Backup'}
        </button>
        <button
          type="button"
          onClick={chooseRestore}
          disabled={busy !== null}
          className="inline-flex items-center gap-2 rounded-lg bg-emerald-600 px-4 py-2 text-sm font-semibold text-white shadow-sm hover:bg-emerald-700 disabled:cursor-not-allowed disabled:opacity-60"
        >
          {busy === 'restore' ? <Loader2 className="h-4 w-4 animate-spin" /> : <Upload className="h-4 w-4" />}
          {busy === 'restore' ? 'Memulihkan Database...' : 'Restore dari Backup'}
        </button>
        <input ref={fileInput} type="file" accept={RESTORE_ACCEPT} className="hidden" data-testid="restore-file" onChange={onFile} />
      </div>

      {showBar && (
        <div className="mt-6" data-testid="backup-progress">
          <div className="h-3 w-full overflow-hidden rounded-full bg-slate-200 dark:bg-slate-800">
            <div className="h-full rounded-full bg-blue-600 transition-all duration-300" style={{ width: `${progress.percent}%` }} />
          </div>
          <p className="mt-2 text-sm text-slate-600 dark:text-slate-300">{caption}</p>
        </div>
      )}

      {status && (
        <div role="status" data-tone={statusTone(status)} className={`mt-6 rounded-lg border px-4 py-3 text-sm ${TONES[statusTone(status)]}`}>
          {status}
        </div>
      )}
    </div>
  );
}
