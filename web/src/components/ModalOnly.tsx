import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { X } from 'lucide-react';
import { useAlertStore } from '@/stores/alertStore';
import { useEscapeLayer } from './escapeLayers';

export interface ModalOnlyProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  /** Any CSS length. */
  maxWidth?: string;
  children?: ReactNode;
}

/**
 * The frame of a running step (calculation, file generation). The backdrop does not close it,
 * so a stray click cannot hide a step in progress; Escape does, unless the alert dialog on top
 * takes Escape itself.
 */
export function ModalOnly({ open, onClose, title = 'Modal', maxWidth = '64rem', children }: ModalOnlyProps) {
  useEscapeLayer(() => {
    if (!useAlertStore.getState().alert?.allowOutsideClick) onClose();
  }, open);
  if (!open) return null;

  return createPortal(
    <div className="fixed inset-0 z-[1000] flex items-center justify-center bg-slate-950/55 p-4 backdrop-blur-sm">
      <div
        role="dialog"
        aria-modal="true"
        style={{ maxWidth }}
        className="flex max-h-[92vh] w-full flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white text-slate-900 shadow-2xl dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100"
      >
        <header className="flex items-center gap-3 border-b border-slate-200 px-5 py-3 dark:border-slate-700/80">
          <h2 className="min-w-0 flex-1 truncate text-[15px] font-semibold">{title}</h2>
          <button
            type="button"
            title="Tutup (Esc)"
            aria-label="Tutup (Esc)"
            onClick={onClose}
            className="rounded-lg p-1.5 text-slate-500 transition hover:bg-red-50 hover:text-red-600 dark:text-slate-400 dark:hover:bg-red-500/10 dark:hover:text-red-400"
          >
            <X size={16} />
          </button>
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">{children}</div>
      </div>
    </div>,
    document.body,
  );
}
