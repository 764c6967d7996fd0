// Pieces the calculation dialogs share: a figure tile and the badge of a step's state.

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
