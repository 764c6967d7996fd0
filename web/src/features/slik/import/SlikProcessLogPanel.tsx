// The messages of several calculation steps in one time-ordered list.
import { useEffect, useMemo, useRef } from 'react';
import { mergeProcessLogs, type ProcessLogInput } from './slikImportLogic';

export interface SlikProcessLogPanelProps {
  /** Per step key, its entries (time and text) or a single value. */
  logs: ProcessLogInput;
  /** Per step key, the title shown in brackets; the key itself when missing. */
  titles?: Readonly<Record<string, string>>;
  className?: string;
}

export function SlikProcessLogPanel({ logs, titles, className = '' }: SlikProcessLogPanelProps) {
  const box = useRef<HTMLDivElement>(null);
  const merged = useMemo(() => mergeProcessLogs(logs, titles), [logs, titles]);
  useEffect(() => {
    // Only the panel scrolls, so the dialog around it stays where the user left it.
    const el = box.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [merged]);
  return (
    <div ref={box} data-testid="slik-process-log" className={`max-h-80 overflow-y-auto rounded-lg bg-slate-950 p-3 font-mono text-xs leading-relaxed text-slate-100 ${className}`}>
      <p className="mb-1 font-semibold text-slate-300">📜 Log Proses:</p>
      {merged.length === 0 ? (
        <p className="text-slate-500">Belum ada log proses...</p>
      ) : (
        merged.map((e, i) => (
          <p key={i} data-testid="slik-process-log-entry" className="flex gap-2">
            <span className="w-20 shrink-0 text-right text-slate-500">{e.time}</span>
            <span className="min-w-0 whitespace-pre-wrap break-words">
              <span className="text-sky-400">[{e.title}]</span> {e.text}
            </span>
          </p>
        ))
      )}
    </div>
  );
}
