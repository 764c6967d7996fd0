import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { AlertCircle, AlertTriangle, CheckCircle2, HelpCircle, Info, X, type LucideIcon } from 'lucide-react';
import { useAlertStore, type AlertIcon, type AlertState } from '@/stores/alertStore';

const ICONS: Record<AlertIcon, { Icon: LucideIcon; tint: string; button: string }> = {
  success: { Icon: CheckCircle2, tint: 'text-emerald-500 bg-emerald-50 dark:bg-emerald-500/10', button: 'bg-emerald-600 hover:bg-emerald-700' },
  error: { Icon: AlertCircle, tint: 'text-rose-500 bg-rose-50 dark:bg-rose-500/10', button: 'bg-rose-600 hover:bg-rose-700' },
  warning: { Icon: AlertTriangle, tint: 'text-amber-500 bg-amber-50 dark:bg-amber-500/10', button: 'bg-amber-500 hover:bg-amber-600' },
  question: { Icon: HelpCircle, tint: 'text-sky-500 bg-sky-50 dark:bg-sky-500/10', button: 'bg-sky-600 hover:bg-sky-700' },
  info: { Icon: Info, tint: 'text-blue-500 bg-blue-50 dark:bg-blue-500/10', button: 'bg-blue-600 hover:bg-blue-700' },
};
const DANGER = 'bg-red-600 hover:bg-red-700';

export function isDangerAlert(a: Pick<AlertState, 'icon' | 'title' | 'text' | 'confirmButtonText'>): boolean {
  if (a.icon !== 'warning' && a.icon !== 'error' && a.icon !== 'question') return false;
  return [a.title, a.confirmButtonText, a.text].some((t) => (t ?? '').toLowerCase().includes('hapus'));
}

// The page's one dialog for messages, confirmations and prompts; it lies above every modal.
export function GlobalAlertListener() {
  const alert = useAlertStore((s) => s.alert);
  return alert ? <AlertDialog key={alert.id} alert={alert} /> : null;
}

function AlertDialog({ alert }: { alert: AlertState }) {
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);
  const inputRef = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const done = useRef(false);

  // The store may already hold a newer dialog when a callback finishes: close only our own.
  const close = () => {
    if (useAlertStore.getState().alert?.id === alert.id) useAlertStore.getState().clearAlert();
  };

  useEffect(() => {
    alert.didOpen?.();
    const t = alert.input ? setTimeout(() => inputRef.current?.focus(), 100) : undefined;
    return () => clearTimeout(t);
    // Runs once per dialog: the component is keyed by the dialog's id.
  }, []);

  const confirm = async () => {
    if (busy || done.current) return;
    let result: unknown = alert.input ? value : undefined;
    if (alert.preConfirm) {
      setBusy(true);
      try {
        const out = await alert.preConfirm(value);
        if (out === false) return;
        if (out !== undefined && out !== true) result = out;
      } catch {
        return;
      } finally {
        setBusy(false);
      }
    }
    done.current = true;
    await alert.onConfirm?.();
    alert.onResult?.({ isConfirmed: true, isDenied: false, isDismissed: false, value: result });
    close();
  };

  const cancel = async () => {
    if (busy || done.current) return;
    done.current = true;
    await alert.onCancel?.();
    alert.onResult?.({ isConfirmed: false, isDenied: false, isDismissed: true });
    close();
  };

  const dismissable = alert.allowOutsideClick;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && dismissable) {
        e.stopPropagation();
        void cancel();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  });

  const onKeyDown = (e: ReactKeyboardEvent) => {
    if (e.key !== 'Enter' || e.shiftKey) return;
    if (alert.input === 'textarea' || document.activeElement === cancelRef.current) return;
    e.preventDefault();
    void confirm();
  };

  const { Icon, tint, button } = ICONS[alert.icon] ?? ICONS.info;
  const confirmClass = isDangerAlert(alert) ? DANGER : button;
  const dark = alert.theme === 'dark';
  const inputClass =
    'mt-4 w-full rounded-lg border border-slate-300 bg-white px-3 py-2 text-sm text-slate-800 outline-none focus:border-blue-500 focus:ring-2 focus:ring-blue-500/30 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100';

  return (
    <div
      className={`fixed inset-0 z-[10000] flex items-center justify-center bg-slate-900/60 p-4 backdrop-blur-sm ${dark ? 'dark' : ''}`}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && dismissable) void cancel();
      }}
      onKeyDown={onKeyDown}
    >
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="rovalt-alert-title"
        className="relative w-full max-w-md rounded-2xl border border-slate-200 bg-white p-6 text-center shadow-2xl dark:border-slate-700 dark:bg-slate-900"
      >
        {dismissable && (
          <button
            type="button"
            aria-label="Tutup"
            onClick={() => void cancel()}
            className="absolute right-3 top-3 rounded-md p-1 text-slate-400 hover:bg-slate-100 hover:text-slate-600 dark:hover:bg-slate-800"
          >
            <X className="h-4 w-4" />
          </button>
        )}
        <div className={`mx-auto flex h-14 w-14 items-center justify-center rounded-full ${tint}`}>
          <Icon className="h-8 w-8" />
        </div>
        {alert.title && (
          <h2 id="rovalt-alert-title" className="mt-4 text-lg font-semibold text-slate-900 dark:text-slate-100">
            {alert.title}
          </h2>
        )}
        {alert.text && (
          <div className="mt-2 max-h-60 overflow-y-auto whitespace-pre-line text-sm leading-relaxed text-slate-600 dark:text-slate-300">{alert.text}</div>
        )}
        {alert.input === 'textarea' ? (
          <textarea ref={inputRef} rows={3} value={value} placeholder={alert.inputPlaceholder} onChange={(e) => setValue(e.target.value)} className={inputClass} />
        ) : alert.input ? (
          <input
            ref={inputRef}
            type={alert.input === 'password' ? 'password' : 'text'}
            value={value}
            placeholder={alert.inputPlaceholder}
            onChange={(e) => setValue(e.target.value)}
            className={inputClass}
          />
        ) : null}
        <div className={`mt-6 flex justify-center gap-3 ${alert.reverseButtons ? 'flex-row-reverse' : ''}`}>
          {alert.showCancelButton && (
            <button
              ref={cancelRef}
              type="button"
              disabled={busy}
              onClick={() => void cancel()}
              style={alert.cancelButtonColor ? { backgroundColor: alert.cancelButtonColor, borderColor: alert.cancelButtonColor, color: '#fff' } : undefined}
              className="min-w-[6rem] rounded-lg border border-slate-300 bg-white px-4 py-2 text-sm font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-60 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700"
            >
              {busy ? 'Memproses...' : alert.cancelButtonText || 'Batal'}
            </button>
          )}
          <button
            type="button"
            autoFocus={!alert.input}
            disabled={busy}
            onClick={() => void confirm()}
            style={alert.confirmButtonColor ? { backgroundColor: alert.confirmButtonColor } : undefined}
            className={`min-w-[6rem] rounded-lg px-4 py-2 text-sm font-semibold text-white shadow-sm disabled:opacity-60 ${confirmClass}`}
          >
            {busy ? 'Memproses...' : alert.confirmButtonText || 'OK'}
          </button>
        </div>
      </div>
    </div>
  );
}
