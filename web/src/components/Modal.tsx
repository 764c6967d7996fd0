import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { X } from 'lucide-react';
import { isAlertOpen } from '@/stores/alertStore';
import { useEscapeLayer } from './escapeLayers';
import { useBackdropClick } from './backdropClick';

export type ModalSize = 'sm' | 'md' | 'lg' | 'xl' | '2xl' | '3xl' | 'full';

const WIDTH: Record<ModalSize, string> = {
  sm: '28rem',
  md: '36rem',
  lg: '48rem',
  xl: '64rem',
  '2xl': '72rem',
  '3xl': '80rem',
  full: 'calc(100vw - 2.5rem)',
};

export interface ModalProps {
  onClose: () => void;
  title?: ReactNode;
  subtitle?: ReactNode;
  icon?: ReactNode;
  size?: ModalSize | string;
  footer?: ReactNode;
  /** Controls drawn in the header before the close button. */
  actions?: ReactNode;
  className?: string;
  children?: ReactNode;
}

/**
 * The general form dialog, shown for as long as the caller draws it. Escape and a click on
 * the backdrop close it, except while an alert dialog is open above it: the alert owns the
 * user's attention then, and closing the form underneath would lose its edits.
 */
export function Modal({ onClose, title = 'Formulir Data', subtitle, icon, size = '2xl', footer, actions, className = '', children }: ModalProps) {
  const closeUnlessAlert = () => {
    if (!isAlertOpen()) onClose();
  };
  useEscapeLayer(closeUnlessAlert, true);
  const backdrop = useBackdropClick(closeUnlessAlert);
  const maxWidth = WIDTH[size as ModalSize] ?? WIDTH.xl;

  return createPortal(
    <div
      {...backdrop}
      className="fixed inset-0 z-[1000] flex items-center justify-center bg-slate-950/55 p-4 backdrop-blur-sm"
    >
      <div
        role="dialog"
        aria-modal="true"
        style={{ maxWidth }}
        className={`flex max-h-[92vh] w-full flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white text-slate-900 shadow-2xl dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100 ${className}`}
      >
        <header className="flex items-center gap-3 border-b border-slate-200 px-5 py-3.5 dark:border-slate-700/80">
          {icon ? (
            <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">
              {icon}
            </div>
          ) : (
            <span className="h-2 w-2 shrink-0 rounded-full bg-blue-500" />
          )}
          <div className="min-w-0 flex-1">
            <h2 className="text-[15px] font-semibold leading-tight">{title}</h2>
            {subtitle && <p className="mt-0.5 text-xs text-slate-500 dark:text-slate-400">{subtitle}</p>}
          </div>
          {actions}
          <button
            type="button"
            title="Tutup (Esc)"
            aria-label="Tutup (Esc)"
            onClick={onClose}
            className="flex shrink-0 items-center gap-1.5 rounded-lg border border-slate-200 px-2 py-1 text-slate-500 transition hover:border-red-200 hover:bg-red-50 hover:text-red-600 dark:border-slate-700 dark:text-slate-400 dark:hover:border-red-500/30 dark:hover:bg-red-500/10 dark:hover:text-red-400"
          >
            <span className="font-mono text-[10px] font-semibold">Esc</span>
            <X size={15} />
          </button>
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">{children}</div>
        {footer && (
          <footer className="flex items-center justify-end gap-2 border-t border-slate-200 bg-slate-50 px-5 py-3 dark:border-slate-700/80 dark:bg-slate-900/60">
            {footer}
          </footer>
        )}
      </div>
    </div>,
    document.body,
  );
}
