import type { RunEnd } from '@/lib/stepRun';

const FILL: Record<RunEnd | 'running', string> = {
  running: 'bg-blue-600',
  done: 'bg-emerald-500',
  stopped: 'bg-amber-500',
  error: 'bg-red-500',
};

/**
 * A calculation run's bar: its own colour for how the run ended, so a stopped or failed run
 * never reads as a finished one; blue while running or before a run.
 */
export function StepProgressBar({ percent, end }: { percent: number; end: RunEnd | null }) {
  const tone = end ?? 'running';
  return (
    <div
      className="h-2 w-full overflow-hidden rounded-full bg-slate-200 dark:bg-slate-800"
      role="progressbar"
      aria-valuenow={percent}
      aria-valuemin={0}
      aria-valuemax={100}
      data-end={end ?? ''}
    >
      <div className={`h-full rounded-full transition-all duration-300 ${FILL[tone]}`} style={{ width: `${percent}%` }} />
    </div>
  );
}
