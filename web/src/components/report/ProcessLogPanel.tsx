// The messages of several calculation steps in one time-ordered list.
import { useMemo } from 'react';
import { useScrollToEnd } from '@/lib/useScrollToEnd';
import { mergeProcessLogs, type ProcessLogInput } from '@/lib/processLogs';

export interface ProcessLogPanelProps {
  /** Per step key, its entries (time and text) or a single value. */
  logs: ProcessLogInput;
  /** Per step key, the title shown in brackets; the key itself when missing. */
  titles?: Readonly<Record<string, string>>;
  className?: string;
  /** The box's test id; each entry's is this with "-entry". */
  testId: string;
  /** The entries are already in the order they happened: no sort by time. */
  inOrder?: boolean;
}

export function ProcessLogPanel({ logs, titles, className = '', testId, inOrder = false }: ProcessLogPanelProps) {
  const merged = useMemo(() => mergeProcessLogs(logs, titles, inOrder), [logs, titles, inOrder]);
  const box = useScrollToEnd<HTMLDivElement>(merged);
  return (
    <div ref={box} data-testid={testId} className={`max-h-80 overflow-y-auto rounded-lg bg-slate-950 p-3 font-mono text-xs leading-relaxed text-slate-100 ${className}`}>
      <p className="mb-1 font-semibold text-slate-300">📜 Log Proses:</p>
      {merged.length === 0 ? (
        <p className="text-slate-500">Belum ada log proses...</p>
      ) : (
        merged.map((e, i) => (
          <p key={i} data-testid={`${testId}-entry`} className="flex gap-2">
            <span className="w-20 shrink-0 text-right text-slate-500">{e.time}</span>{' '}
            <span className="min-w-0 whitespace-pre-wrap break-words">
              <span className="text-sky-400">[{e.title}]</span> {e.text}
            </span>
          </p>
        ))
      )}
    </div>
  );
}
