import { useEffect, useState } from 'react';
import { Clock } from 'lucide-react';
import { useOutsidePress } from '@/components/outsidePress';

const TIME = new Intl.DateTimeFormat('id-ID', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });
const DATE = new Intl.DateTimeFormat('id-ID', { weekday: 'short', day: '2-digit', month: 'short', year: 'numeric' });

/** "HH:MM:SS" (id-ID writes "." between the parts) and the short date. */
export function formatClock(now: Date): { time: string; date: string } {
  return { time: TIME.format(now).replace(/\./g, ':'), date: DATE.format(now) };
}

export function timeZoneName(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'WIB (UTC+7)';
  } catch {
    return 'WIB (UTC+7)';
  }
}

// Ticks every second inside itself alone: the header around it does not re-render.
export function ClockWidget() {
  const [now, setNow] = useState<{ time: string; date: string } | null>(null);
  const [open, setOpen] = useState(false);
  const box = useOutsidePress<HTMLDivElement>(open, () => setOpen(false));

  useEffect(() => {
    const tick = () => setNow(formatClock(new Date()));
    tick();
    const timer = setInterval(tick, 1000);
    return () => clearInterval(timer);
  }, []);

  const time = now?.time ?? '--:--:--';
  const date = now?.date ?? '...';
  return (
    <div ref={box} className="relative">
      <button
        type="button"
        title="Klik untuk melihat detail waktu & kalender sistem"
        onClick={() => setOpen((v) => !v)}
        className="inline-flex h-6 items-center gap-1.5 rounded-md px-1.5 text-[11px] text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800"
      >
        <Clock size={12} className="text-blue-600 dark:text-sky-400" />
        <span className="font-mono font-semibold tabular-nums">{time}</span>
        <span className="hidden text-slate-400 2xl:inline">{date}</span>
      </button>
      {open && (
        <div className="absolute right-0 top-full z-[70] mt-1.5 w-64 rounded-xl border border-slate-200 bg-white p-3 text-xs shadow-xl dark:border-slate-700 dark:bg-slate-900">
          <div className="flex items-center justify-between">
            <span className="font-semibold text-slate-700 dark:text-slate-200">Waktu Sistem Aktif</span>
            <span className="rounded-md bg-emerald-50 px-1.5 py-px text-[10px] font-semibold text-emerald-700 dark:bg-emerald-500/10 dark:text-emerald-300">Sinkron</span>
          </div>
          <div className="mt-2 font-mono text-2xl font-bold tabular-nums text-slate-900 dark:text-white">{time}</div>
          <div className="text-sm text-slate-600 dark:text-slate-300">{date}</div>
          <dl className="mt-2 space-y-1 text-slate-600 dark:text-slate-300">
            <div className="flex justify-between gap-2">
              <dt>Zona Waktu:</dt>
              <dd className="font-semibold">{timeZoneName()}</dd>
            </div>
            <div className="flex justify-between gap-2">
              <dt>Hari Kerja:</dt>
              <dd className="font-semibold">Aktif Operasional</dd>
            </div>
          </dl>
        </div>
      )}
    </div>
  );
}
