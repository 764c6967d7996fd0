import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { ArrowRight, CheckCircle2, Download, Loader2, RefreshCw, RotateCcw, ShieldCheck, WifiOff, X } from 'lucide-react';
import { useBackdropClick } from '@/components/backdropClick';
import { UPDATE_NOT_CONFIGURED, manualDownloadLink, useUpdaterStore } from '@/stores/updaterStore';

const DEFAULT_CURRENT_NOTE = 'Semua modul kepatuhan OJK, SLIK, Lapbul, SCV, dan utilitas telah tervalidasi.';
const DEFAULT_RELEASE_NOTE = 'Peningkatan performa, optimasi query, dan stabilitas modul pelaporan.';

function CloseButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" title="Tutup" aria-label="Tutup" onClick={onClick} className="rounded-lg p-1.5 text-white/80 transition hover:bg-white/15 hover:text-white">
      <X size={16} />
    </button>
  );
}

function Lines({ lines, fallback }: { lines: string[] | null | undefined; fallback: string }) {
  const shown = lines && lines.length > 0 ? lines : [fallback];
  return (
    <ul className="space-y-1.5 text-[13px] text-slate-600 dark:text-slate-300">
      {shown.map((line, i) => (
        <li key={i} className="flex gap-2">
          <CheckCircle2 size={14} className="mt-0.5 shrink-0 text-emerald-500" />
          <span>{line}</span>
        </li>
      ))}
    </ul>
  );
}

const primary = 'inline-flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white shadow hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-70';
const secondary = 'inline-flex items-center gap-2 rounded-lg border border-slate-300 px-4 py-2 text-sm font-semibold text-slate-700 hover:bg-slate-100 dark:border-slate-600 dark:text-slate-200 dark:hover:bg-slate-800';

/** The self-updater's dialog; the layout draws it, the updater store drives it. */
export function UpdateModal() {
  const isOpen = useUpdaterStore((s) => s.isModalOpen);
  const isChecking = useUpdaterStore((s) => s.isChecking);
  const checkError = useUpdaterStore((s) => s.checkError);
  const info = useUpdaterStore((s) => s.updateInfo);
  const progress = useUpdaterStore((s) => s.downloadProgress);
  const setOpen = useUpdaterStore((s) => s.setIsModalOpen);
  const checkUpdate = useUpdaterStore((s) => s.checkUpdate);
  const startDownload = useUpdaterStore((s) => s.startDownload);
  const restartApp = useUpdaterStore((s) => s.restartApp);

  const isDownloading = progress.status === 'downloading' || progress.status === 'applying';
  const isDone = progress.status === 'done';
  const isError = progress.status === 'error';
  const close = () => setOpen(false);

  let body: ReactNode = null;
  // A newer release that must be installed, or one being installed, holds the dialog open.
  let dismissable = true;

  if (isChecking) {
    dismissable = false;
    body = (
      <div className="flex flex-col items-center gap-3 px-8 py-10 text-center">
        <Loader2 size={36} className="animate-spin text-blue-600" />
        <p className="text-base font-semibold">Memeriksa Pembaruan Sistem...</p>
        <p className="text-[13px] text-slate-500 dark:text-slate-400">Menghubungi portal pembaruan resmi sistem untuk memeriksa versi terbaru.</p>
      </div>
    );
  } else if (checkError) {
    body = (
      <>
        <header className="flex items-center gap-3 bg-red-600 px-5 py-3 text-white">
          <WifiOff size={18} />
          <h2 className="flex-1 text-[15px] font-semibold">Koneksi Server Pembaruan Gagal</h2>
          <CloseButton onClick={close} />
        </header>
        <div className="space-y-2 px-5 py-4">
          <p className="text-sm font-medium">Tidak dapat memverifikasi pembaruan saat ini.</p>
          <p className="whitespace-pre-wrap break-words rounded-lg bg-red-50 px-3 py-2 text-[13px] text-red-700 dark:bg-red-500/10 dark:text-red-300" data-testid="update-check-error">
            {checkError}
          </p>
        </div>
        <footer className="flex justify-end gap-2 border-t border-slate-200 px-5 py-3 dark:border-slate-700">
          <button type="button" className={secondary} onClick={close}>
            Tutup
          </button>
          <button type="button" className={primary} onClick={() => void checkUpdate(false)}>
            <RefreshCw size={14} />
            Coba Periksa Lagi
          </button>
        </footer>
      </>
    );
  } else if (info && info.state === UPDATE_NOT_CONFIGURED) {
    body = (
      <>
        <header className="flex items-center gap-3 bg-slate-700 px-5 py-3 text-white">
          <ShieldCheck size={18} />
          <h2 className="flex-1 text-[15px] font-semibold">Pembaruan Sistem</h2>
          <CloseButton onClick={close} />
        </header>
        <div className="space-y-2 px-5 py-4" data-testid="update-not-configured">
          <p className="text-sm font-semibold">Layanan pembaruan belum diatur oleh administrator</p>
          <p className="text-[13px] text-slate-600 dark:text-slate-300">
            Versi Aktif: <span className="font-semibold">v{info.current_version}</span>. Pembaruan dapat diperiksa setelah alamat layanan pembaruan diatur.
          </p>
        </div>
        <footer className="flex justify-end border-t border-slate-200 px-5 py-3 dark:border-slate-700">
          <button type="button" className={primary} onClick={close}>
            Tutup
          </button>
        </footer>
      </>
    );
  } else if (info && !info.has_update) {
    body = (
      <>
        <header className="flex items-center gap-3 bg-emerald-600 px-5 py-3 text-white">
          <ShieldCheck size={18} />
          <h2 className="flex-1 text-[15px] font-semibold">Sistem Terverifikasi Mutakhir</h2>
          <CloseButton onClick={close} />
        </header>
        <div className="space-y-3 px-5 py-4">
          <p className="text-base font-semibold">Aplikasi Sudah Versi Terbaru!</p>
          <p className="text-[13px] text-slate-600 dark:text-slate-300">
            Versi Aktif: <span className="font-semibold">v{info.current_version}</span> <span className="mx-1 text-slate-400">|</span> Build Terkini
          </p>
          <p className="text-[13px] font-semibold">Fitur Unggulan Aktif di Versi Ini:</p>
          <Lines lines={info.changelog} fallback={DEFAULT_CURRENT_NOTE} />
        </div>
        <footer className="flex justify-end border-t border-slate-200 px-5 py-3 dark:border-slate-700">
          <button type="button" className={primary} onClick={close}>
            Selesai &amp; Mengerti
          </button>
        </footer>
      </>
    );
  } else if (info && info.has_update) {
    const mandatory = info.mandatory === true;
    dismissable = !mandatory && !isDownloading;
    const errorText = progress.error || 'Gagal menerapkan pembaruan';
    const lowered = errorText.toLowerCase();
    const windowsHint = isError && (lowered.includes('access is denied') || lowered.includes('program files'));
    const manual = manualDownloadLink(info);
    const bar = isError ? 'bg-red-500' : isDone ? 'bg-emerald-500' : 'bg-blue-600';
    body = (
      <>
        <header className="flex items-center gap-3 bg-blue-600 px-5 py-3 text-white">
          <Download size={18} />
          <div className="min-w-0 flex-1">
            <h2 className="text-[15px] font-semibold">Pembaruan Sistem Tersedia</h2>
            <p className="truncate text-[12px] text-white/85">{info.title || `ROVALT Versi ${info.latest_version}`}</p>
          </div>
          {dismissable && <CloseButton onClick={close} />}
        </header>
        <div className="space-y-3 px-5 py-4">
          <div className="flex flex-wrap items-center gap-2 text-[13px]">
            <span>Versi Saat Ini:</span>
            <span className="font-semibold">{info.current_version}</span>
            <ArrowRight size={14} className="text-slate-400" />
            <span className="font-semibold text-blue-700 dark:text-blue-300">{info.latest_version}</span>
            {mandatory && <span className="rounded-full bg-red-100 px-2 py-0.5 text-[11px] font-bold text-red-700 dark:bg-red-500/15 dark:text-red-300">Wajib Diperbarui</span>}
          </div>
          <p className="text-[13px] font-semibold">Catatan Pembaruan &amp; Regulasi:</p>
          <Lines lines={info.changelog} fallback={DEFAULT_RELEASE_NOTE} />
          {(isDownloading || isDone || isError) && (
            <div className="space-y-2 rounded-lg border border-slate-200 p-3 dark:border-slate-700" data-testid="update-progress">
              <div className="flex items-center justify-between text-[13px]">
                <span>{progress.message}</span>
                <span className="font-semibold">{progress.progress}%</span>
              </div>
              <div className="h-2 overflow-hidden rounded-full bg-slate-200 dark:bg-slate-700">
                <div className={`h-full ${bar} transition-all`} style={{ width: `${progress.progress}%` }} />
              </div>
              {isError && <p className="whitespace-pre-wrap break-words text-[12px] text-red-600 dark:text-red-300">{errorText}</p>}
              {windowsHint && (
                <p className="text-[12px] text-amber-700 dark:text-amber-300">
                  {'💡 '}
                  <b>Perhatian Windows:</b>
                  {' Aplikasi ROVALT terpasang di folder sistem '}
                  <b>Program Files</b>
                  {'. Anda dapat menutup aplikasi lalu jalankan dengan '}
                  <b>Run as administrator</b>
                  {', atau unduh paket Setup Installer resmi di bawah ini.'}
                </p>
              )}
            </div>
          )}
        </div>
        <footer className="flex items-center justify-between gap-2 border-t border-slate-200 px-5 py-3 dark:border-slate-700">
          <div>
            {!mandatory && !isDownloading && !isDone && (
              <button type="button" className={secondary} onClick={close}>
                Nanti Saja
              </button>
            )}
          </div>
          <div className="flex items-center gap-2">
            {isDone ? (
              <button type="button" className={primary} onClick={() => void restartApp()}>
                <RotateCcw size={14} />
                Restart Aplikasi Sekarang
              </button>
            ) : isDownloading ? (
              <button type="button" className={primary} disabled>
                <Loader2 size={14} className="animate-spin" />
                Mengunduh...
              </button>
            ) : isError ? (
              <>
                {manual && (
                  <a href={manual.href} target="_blank" rel="noopener noreferrer" className={secondary}>
                    {manual.label}
                  </a>
                )}
                <button type="button" className={primary} onClick={() => void startDownload()}>
                  <RefreshCw size={14} />
                  Coba Lagi
                </button>
              </>
            ) : (
              <button type="button" className={primary} onClick={() => void startDownload()}>
                <Download size={14} />
                Perbarui Sekarang
              </button>
            )}
          </div>
        </footer>
      </>
    );
  }

  const backdrop = useBackdropClick(() => {
    if (dismissable) close();
  });
  if (!isOpen) return null;
  return createPortal(
    <div className="fixed inset-0 z-[1100] flex items-center justify-center bg-slate-950/55 p-4 backdrop-blur-sm" {...backdrop} data-testid="update-backdrop">
      <div role="dialog" aria-modal="true" aria-label="Pembaruan Sistem" className="w-full max-w-lg overflow-hidden rounded-2xl border border-slate-200 bg-white text-slate-900 shadow-2xl dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100">
        {body}
      </div>
    </div>,
    document.body,
  );
}
