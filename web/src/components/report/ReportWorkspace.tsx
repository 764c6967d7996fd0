// The frame of one report's workspace that the report modules share: the bar back to the
// register with the report's heading, the form list beside the chosen form's pane, the searchable
// form list with Alt and an arrow to move, and the dialogs opened from the whole-report actions.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type ComponentType, type ReactNode } from 'react';
import { ArrowLeft, Search } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { AuditAdjustmentModal } from '@/components/audit/AuditAdjustmentModal';
import { ReportControls } from '@/components/report/ReportFrame';
import { toolbarButton } from '@/components/report/ReportToolbar';
import { useFormStepKeys } from '@/lib/useFormStepKeys';

const panel = 'rounded-xl border border-slate-200 bg-white dark:border-slate-700 dark:bg-slate-900';

/**
 * The report's card above the workspace: back to the register, then the report's heading and
 * its whole-report actions (children), in as few lines as the width allows.
 */
export function ReportWorkspaceBar({ onBack, children }: { onBack: () => void; children: ReactNode }) {
  return (
    <ReportControls boxed>
      <button type="button" className={toolbarButton} onClick={onBack}>
        <ArrowLeft size={14} /> Kembali ke Daftar Pelaporan
      </button>
      {children}
    </ReportControls>
  );
}

/**
 * The form list (`side`) beside the chosen form's pane. The pane sets the height (its table
 * takes what the window leaves): a list longer than the pane scrolls by itself, so a long list
 * never makes the page scroll around the table.
 */
export function ReportWorkspaceBody({ side, children, padded = false, paneTestId, paneClassName = panel }: { side: ReactNode; children: ReactNode; padded?: boolean; paneTestId?: string; paneClassName?: string }) {
  const pane = useRef<HTMLDivElement>(null);
  const [paneHeight, setPaneHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = pane.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => setPaneHeight(el.offsetHeight || null));
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  return (
    <div className="flex min-h-0 items-start gap-3">
      <div className="flex shrink-0 flex-col overflow-y-auto" style={paneHeight ? { maxHeight: paneHeight } : undefined} data-testid="workspace-side">
        {side}
      </div>
      <div ref={pane} className={`min-w-0 flex-1 ${paneClassName}${padded ? ' p-3' : ''}`} data-testid={paneTestId}>
        {children}
      </div>
    </div>
  );
}

/** A key that changes on demand, so a screen keyed by it is built again (after a calculation, a restore). */
export function useRebuildKey(): [number, () => void] {
  const [key, setKey] = useState(0);
  const rebuild = useCallback(() => setKey((k) => k + 1), []);
  return [key, rebuild];
}

// Tailwind keeps only classes it sees written out, so each theme spells its own.
const SIDEBAR_THEME = {
  blue: { focus: 'focus:ring-blue-500', on: 'bg-blue-600 text-white', onNote: 'text-blue-50' },
  emerald: { focus: 'focus:ring-emerald-500', on: 'bg-emerald-600 text-white', onNote: 'text-emerald-50' },
} as const;

export type FormSidebarTheme = keyof typeof SIDEBAR_THEME;

export interface FormSidebarProps<T> {
  testId: string;
  theme: FormSidebarTheme;
  /** The list's heading row. */
  header: ReactNode;
  /** The search's accessible name; its placeholder is the same with an ellipsis. */
  searchLabel: string;
  search: (needle: string) => T[];
  /** The key after (1) or before (-1) the selected one among those shown. */
  step: (shown: T[], selected: string, step: 1 | -1) => string;
  selected: string;
  onSelect: (key: string) => void;
  /** The list of the forms shown. */
  children: (shown: T[]) => ReactNode;
}

export function FormSidebar<T>({ testId, theme, header, searchLabel, search, step, selected, onSelect, children }: FormSidebarProps<T>) {
  const [needle, setNeedle] = useState('');
  const shown = useMemo(() => search(needle), [search, needle]);
  const next = useCallback((s: 1 | -1) => step(shown, selected, s), [step, shown, selected]);
  useFormStepKeys(next, onSelect);

  return (
    <aside className={`flex w-72 shrink-0 flex-col gap-2 p-3 ${panel}`} data-testid={testId}>
      {header}
      <div className="relative">
        <Search className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-slate-400" />
        <input
          type="search"
          value={needle}
          onChange={(e) => setNeedle(e.target.value)}
          placeholder={`${searchLabel}...`}
          aria-label={searchLabel}
          className={`h-9 w-full rounded-lg border border-slate-300 bg-white pl-8 pr-2 text-sm outline-none focus:ring-2 ${SIDEBAR_THEME[theme].focus} dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100`}
        />
      </div>
      {children(shown)}
    </aside>
  );
}

export interface FormSidebarItemProps {
  theme: FormSidebarTheme;
  on: boolean;
  testId: string;
  /** How the button lays out its lines. */
  layout: string;
  onClick: () => void;
  children: (noteClass: string) => ReactNode;
}

/** One form of the list; `children` gets the class of the second line, lighter when chosen. */
export function FormSidebarItem({ theme, on, testId, layout, onClick, children }: FormSidebarItemProps) {
  const t = SIDEBAR_THEME[theme];
  return (
    <li>
      <button
        type="button"
        role="tab"
        aria-selected={on}
        data-testid={testId}
        onClick={onClick}
        className={`flex w-full ${layout} rounded-lg px-2.5 py-1.5 text-left ${on ? t.on : 'text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800'}`}
      >
        {children(on ? t.onNote : 'text-slate-500 dark:text-slate-400')}
      </button>
    </li>
  );
}

/** The TXT import form in its dialog; closing it lets the workspace read its rows again. */
export function TxtImportDialog({ onClose, children }: { onClose: () => void; children: ReactNode }) {
  return (
    <Modal title="Import TXT" size="lg" onClose={onClose}>
      {children}
    </Modal>
  );
}

export type WorkspaceDialog = 'hitung' | 'generate' | 'audit' | 'import';

export interface ReportWorkspaceReport {
  periode: string;
  prefixTable: string;
}

export interface WorkspaceDialogsProps<R extends ReportWorkspaceReport> {
  /** "OBOX", "SCV": the audit viewer's module and its title's words. */
  module: string;
  report: R;
  dialog: WorkspaceDialog | null;
  onClose: () => void;
  /** The form's rows are stale: after the calculation dialog closes. */
  onChanged: () => void;
  Hitung: ComponentType<{ periode: string; prefixTable: string; onClose: () => void }>;
  Generate: ComponentType<{ report: R; onClose: () => void }>;
}

/** The calculation, upload archive and audit dialogs of the whole-report actions. */
export function WorkspaceDialogs<R extends ReportWorkspaceReport>({ module, report, dialog, onClose, onChanged, Hitung, Generate }: WorkspaceDialogsProps<R>) {
  return (
    <>
      {dialog === 'hitung' && (
        <Hitung
          periode={report.periode}
          prefixTable={report.prefixTable}
          onClose={() => {
            onClose();
            onChanged();
          }}
        />
      )}
      {dialog === 'generate' && <Generate report={report} onClose={onClose} />}
      <AuditAdjustmentModal
        isOpen={dialog === 'audit'}
        onClose={onClose}
        modul={module}
        periode={report.periode}
        prefixTable={report.prefixTable}
        title={`Audit Penyesuaian & Nilai Default Sistem (${module})`}
      />
    </>
  );
}
