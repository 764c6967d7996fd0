// Pieces the calculation dialogs share: the heading, a figure tile, a step of the list and its
// state's badge, the category tabs, the log's header and the dialog's buttons.
import type { ReactNode } from 'react';
import { CheckCircle2, Circle, ClipboardCopy, Play, Square } from 'lucide-react';
import { StepProgressBar } from '@/components/StepProgressBar';
import type { RunEnd } from '@/lib/stepRun';

export const STEP_BADGES: Readonly<Record<string, { text: string; tone: string }>> = {
  processing: { text: 'Proses', tone: 'bg-blue-100 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300' },
  done: { text: 'Selesai', tone: 'bg-emerald-100 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300' },
  error: { text: 'Kendala', tone: 'bg-red-100 text-red-700 dark:bg-red-500/15 dark:text-red-300' },
  stopped: { text: 'Stop', tone: 'bg-amber-100 text-amber-800 dark:bg-amber-500/15 dark:text-amber-300' },
  waiting: { text: 'Menunggu', tone: 'bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300' },
};

/** A step's badge; a state without its own (none yet, one the server invented) waits. */
export const stepBadge = (status: string | undefined) => STEP_BADGES[status ?? 'waiting'] ?? STEP_BADGES.waiting;

export interface StepTileProps {
  label: string;
  value: string;
  note: string;
  tone?: string;
  alert?: boolean;
  testId: string;
}

export function StepTile({ label, value, note, tone = '', alert = false, testId }: StepTileProps) {
  return (
    <div data-testid={testId} className={`rounded-xl border p-3 ${alert ? 'border-red-300 bg-red-50 dark:border-red-500/40 dark:bg-red-500/10' : 'border-slate-200 dark:border-slate-700'}`}>
      <p className="text-xs text-slate-500 dark:text-slate-400">{label}</p>
      <p className={`text-xl font-semibold ${tone}`}>{value}</p>
      <p className="text-[11px] text-slate-500">{note}</p>
    </div>
  );
}

export interface StepRunActionsProps {
  running: boolean;
  /** A run is still winding down: no new one yet. */
  looping: boolean;
  onClose: () => void;
  onCancel: () => void;
  onStart: () => void;
  startLabel: string;
  cancelLabel: string;
  startDisabled?: boolean;
}

/** "Tutup" (not while running), and the start or, while running, the cancel button. */
export function StepRunActions({ running, looping, onClose, onCancel, onStart, startLabel, cancelLabel, startDisabled = false }: StepRunActionsProps) {
  return (
    <>
      <button
        type="button"
        onClick={onClose}
        disabled={running}
        className="rounded-lg border border-slate-300 px-4 py-2 text-sm font-semibold hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-50 dark:border-slate-600 dark:hover:bg-slate-800"
      >
        Tutup
      </button>
      {running ? (
        <button type="button" onClick={onCancel} className="inline-flex items-center gap-2 rounded-lg bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-700">
          <Square className="h-4 w-4" /> {cancelLabel}
        </button>
      ) : (
        <button
          type="button"
          onClick={onStart}
          disabled={startDisabled || looping}
          className="inline-flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
        >
          <Play className="h-4 w-4" /> {startLabel}
        </button>
      )}
    </>
  );
}

export interface StepCategoryTabsProps<C extends string> {
  tabs: ReadonlyArray<{ id: C; label: string }>;
  active: C;
  /** How many steps a tab holds, shown after its label. */
  count: (id: C) => number;
  onPick: (id: C) => void;
}

export function StepCategoryTabs<C extends string>({ tabs, active, count, onPick }: StepCategoryTabsProps<C>) {
  return (
    <div className="mb-2 flex flex-wrap gap-1" role="tablist">
      {tabs.map((c) => (
        <button
          key={c.id}
          type="button"
          role="tab"
          aria-selected={active === c.id}
          onClick={() => onPick(c.id)}
          className={`rounded-full px-2.5 py-1 text-xs font-semibold ${active === c.id ? 'bg-blue-600 text-white' : 'bg-slate-100 text-slate-600 hover:bg-slate-200 dark:bg-slate-800 dark:text-slate-300'}`}
        >
          {`${c.label} (${count(c.id)})`}
        </button>
      ))}
    </div>
  );
}

export interface StepRunHeadingProps {
  title: string;
  text: string;
  periode: string;
  prefixTable: string;
  /** Chips between the period's and the prefix's. */
  children?: ReactNode;
}

/** The dialog's title and what it runs on. */
export function StepRunHeading({ title, text, periode, prefixTable, children }: StepRunHeadingProps) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-3">
      <div>
        <h3 className="text-lg font-semibold">{title}</h3>
        <p className="text-sm text-slate-500 dark:text-slate-400">{text}</p>
      </div>
      <div className="flex flex-wrap gap-2 text-xs font-semibold">
        <span className="rounded-full bg-blue-50 px-3 py-1 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">Periode: {periode || '-'}</span>
        {children}
        <span className="rounded-full bg-slate-100 px-3 py-1 text-slate-700 dark:bg-slate-800 dark:text-slate-200">Prefix: {prefixTable || '-'}</span>
      </div>
    </div>
  );
}

export interface StepLogHeaderProps {
  /** The module's mark beside the title ("SLIK OJK"). */
  mark: string;
  running: boolean;
  copied: boolean;
  onCopy: () => void;
}

export function StepLogHeader({ mark, running, copied, onCopy }: StepLogHeaderProps) {
  return (
    <div className="mb-2 flex items-center justify-between gap-2">
      <div className="flex items-center gap-2">
        <h4 className="text-sm font-semibold">Log Eksekusi Real-time</h4>
        <span className="rounded bg-slate-800 px-1.5 py-0.5 text-[10px] font-semibold text-slate-300">{mark}</span>
        {running && <span className="animate-pulse rounded bg-red-600 px-1.5 py-0.5 text-[10px] font-bold text-white">LIVE</span>}
      </div>
      <button type="button" onClick={onCopy} className="flex items-center gap-1 rounded-md border border-slate-700 px-2 py-1 text-xs font-semibold hover:bg-slate-800">
        <ClipboardCopy className="h-3.5 w-3.5" />
        {copied ? 'Tersalin' : 'Salin Log'}
      </button>
    </div>
  );
}

export interface StepToggleProps {
  /** The button's test id; its badge's is `badgeTestId`. */
  testId: string;
  badgeTestId: string;
  on: boolean;
  /** Always run, marked "Wajib". */
  required: boolean;
  label: string;
  title: string;
  status: string | undefined;
  onToggle: () => void;
}

/** One step of the list: ticked or not, its name and its state. */
export function StepToggle({ testId, badgeTestId, on, required, label, title, status, onToggle }: StepToggleProps) {
  const badge = stepBadge(status);
  return (
    <button
      type="button"
      data-testid={testId}
      aria-pressed={on}
      onClick={onToggle}
      className={`flex w-full items-center gap-3 rounded-lg border px-3 py-2 text-left transition ${on ? 'border-blue-300 bg-blue-50/60 dark:border-blue-500/40 dark:bg-blue-500/10' : 'border-slate-200 dark:border-slate-700'}`}
    >
      {on ? <CheckCircle2 className="h-4 w-4 shrink-0 text-blue-600" /> : <Circle className="h-4 w-4 shrink-0 text-slate-400" />}
      <span className="min-w-0 flex-1">
        <span className="block text-sm font-semibold">
          {label}
          {required && ' '}
          {required && <span className="ml-1 rounded bg-slate-200 px-1.5 py-0.5 text-[10px] font-semibold text-slate-600 dark:bg-slate-700 dark:text-slate-300">Wajib</span>}
        </span>
        <span className="block truncate text-xs text-slate-500 dark:text-slate-400">{title}</span>
      </span>
      <span data-testid={badgeTestId} className={`shrink-0 rounded-full px-2 py-0.5 text-xs font-semibold ${badge.tone}`}>
        {badge.text}
      </span>
    </button>
  );
}

export interface StepRunBarProps {
  percent: number;
  end: RunEnd | null;
  status: string;
  statusTestId: string;
  /** "12 Form Terpilih". */
  selectedText: string;
}

/** The run's bar, its status line and how many steps are chosen. */
export function StepRunBar({ percent, end, status, statusTestId, selectedText }: StepRunBarProps) {
  return (
    <div>
      <StepProgressBar percent={percent} end={end} />
      <div className="mt-2 flex items-center justify-between gap-3 text-sm">
        <p data-testid={statusTestId} className="text-slate-600 dark:text-slate-300">
          {status}
        </p>
        <span className="shrink-0 text-xs text-slate-500">{selectedText}</span>
      </div>
    </div>
  );
}

export interface StepListHeadProps {
  title: string;
  running: boolean;
  onAll: () => void;
  onNone: () => void;
}

/** The step list's title with "Pilih Semua" and "Kosongkan". */
export function StepListHead({ title, running, onAll, onNone }: StepListHeadProps) {
  return (
    <div className="mb-2 flex items-center justify-between gap-2">
      <h4 className="text-sm font-semibold">{title}</h4>
      <div className="flex gap-1">
        <button type="button" onClick={onAll} disabled={running} className="rounded-md px-2 py-1 text-xs font-semibold text-blue-600 hover:bg-blue-50 disabled:opacity-50 dark:text-blue-300 dark:hover:bg-blue-500/10">
          Pilih Semua
        </button>
        <button type="button" onClick={onNone} disabled={running} className="rounded-md px-2 py-1 text-xs font-semibold text-slate-600 hover:bg-slate-100 disabled:opacity-50 dark:text-slate-300 dark:hover:bg-slate-800">
          Kosongkan
        </button>
      </div>
    </div>
  );
}
