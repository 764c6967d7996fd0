import { useEffect, useRef, useState } from 'react';
import { RefreshCw } from 'lucide-react';
import { frameButton } from '@/components/report/ReportFrame';
import { StartRefused, readProgress, startKey } from './lapbulHitungApi';

export const UPDATE_POLL_MS = 1200;
const UPDATE_KEY = 'updateData';
const ENDS = new Set(['done', 'error', 'idle', 'stopped']);

export interface UpdateDataApi {
  start: (periode: string, prefixTable: string) => Promise<void>;
  /** One read; the server may hold it up to `waitMs` for the pipeline's end. */
  progress: (waitMs: number) => Promise<{ status: string; progress: number }>;
}

const DEFAULT_API: UpdateDataApi = {
  // Not silent: the direct start raises the page's busy indicator. A refused start is followed
  // all the same: a pipeline that already runs is the one the bar then shows.
  start: async (periode, prefixTable) => {
    try {
      await startKey(UPDATE_KEY, { periode, prefixTable }, { silent: false });
    } catch (err) {
      if (!(err instanceof StartRefused)) throw err;
    }
  },
  progress: (waitMs) => readProgress(UPDATE_KEY, undefined, waitMs),
};

export interface UpdateDataButtonProps {
  periode: string;
  prefixTable: string;
  /** The pipeline has ended (or could not be followed): the host reloads its resume and core resume. */
  onDone: () => void;
  className?: string;
  /** For the tests: the calculation endpoints. */
  api?: UpdateDataApi;
}

/**
 * "Update Data" of the report toolbar: runs the update-data pipeline alone and shows its
 * percentage beside the button until the job ends.
 */
export function UpdateDataButton({ periode, prefixTable, onDone, className = '', api = DEFAULT_API }: UpdateDataButtonProps) {
  const [busy, setBusy] = useState(false);
  const [percent, setPercent] = useState<number | null>(null);
  const alive = useRef(true);
  const onDoneRef = useRef(onDone);
  onDoneRef.current = onDone;

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const go = async () => {
    if (busy) return;
    setBusy(true);
    setPercent(0);
    try {
      await api.start(periode, prefixTable);
      // The first look at once, each held by the server until the end or the interval, for as
      // long as the screen is there: the end shows as it comes, a running pipeline every interval.
      while (alive.current) {
        const asked = Date.now();
        const p = await api.progress(UPDATE_POLL_MS);
        setPercent(Math.max(0, Math.min(100, Math.round(p.progress))));
        if (ENDS.has(p.status)) break;
        const rest = UPDATE_POLL_MS - (Date.now() - asked);
        if (rest > 0) await new Promise((r) => setTimeout(r, rest));
      }
    } catch {
      // A failed request ends the wait like the job's end: the resume shows what is there.
    }
    if (!alive.current) return;
    setBusy(false);
    setPercent(null);
    onDoneRef.current();
  };

  return (
    <span className={`inline-flex items-center gap-2 ${className}`}>
      <button
        type="button"
        onClick={() => void go()}
        disabled={busy}
        className={frameButton}
      >
        <RefreshCw className={`h-3.5 w-3.5 ${busy ? 'animate-spin' : ''}`} />
        {busy ? 'Proses Update...' : 'Update Data'}
      </button>
      {percent !== null && (
        <span className="inline-flex items-center gap-1.5" data-testid="lapbul-update-progress">
          <span className="h-2 w-28 overflow-hidden rounded-full bg-slate-200 dark:bg-slate-700" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
            <span className="block h-full rounded-full bg-blue-600 transition-all duration-300" style={{ width: `${percent}%` }} />
          </span>
          <span className="text-xs font-semibold tabular-nums text-slate-600 dark:text-slate-300">{`${percent}%`}</span>
        </span>
      )}
    </span>
  );
}
