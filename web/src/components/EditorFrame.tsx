// The row editor's window. A double click opens both the data table's row inspector and this
// editor; the editor is what the user asked for, so it stands above the inspector.
import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { X } from 'lucide-react';
import { useBackdropClick } from './backdropClick';
import { useEscapeLayer } from './escapeLayers';
import { isAlertOpen } from '@/stores/alertStore';

export function EditorFrame({ title, tag, onClose, footer, children }: { title: string; tag?: string | null; onClose: () => void; footer: ReactNode; children: ReactNode }) {
  const closeUnlessAlert = () => {
    if (!isAlertOpen()) onClose();
  };
  useEscapeLayer(closeUnlessAlert, true);
  const backdrop = useBackdropClick(closeUnlessAlert);
  return createPortal(
    <div {...backdrop} className="fixed inset-0 z-[1200] flex items-center justify-center bg-slate-950/55 p-4 backdrop-blur-sm">
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className="flex max-h-[92vh] w-full max-w-[80rem] flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white text-slate-900 shadow-2xl dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100"
      >
        <header className="flex items-center gap-3 border-b border-slate-200 px-5 py-3.5 dark:border-slate-700/80">
          <h2 className="flex-1 text-[15px] font-semibold leading-tight">{title}</h2>
          {tag && <span className="rounded-md bg-blue-50 px-2 py-0.5 text-xs font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">{tag}</span>}
          <button type="button" title="Tutup" aria-label="Tutup" onClick={onClose} className="rounded-lg border border-slate-200 p-1 text-slate-500 hover:bg-red-50 hover:text-red-600 dark:border-slate-700">
            <X size={15} />
          </button>
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">{children}</div>
        <footer className="flex items-center justify-end gap-2 border-t border-slate-200 bg-slate-50 px-5 py-3 dark:border-slate-700/80 dark:bg-slate-900/60">{footer}</footer>
      </div>
    </div>,
    document.body,
  );
}
