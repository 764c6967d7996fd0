import { useCallback, useEffect, useRef, useState } from 'react';
import { Activity, RefreshCw, WifiOff } from 'lucide-react';
import { useOutsidePress } from '@/components/outsidePress';
import { API_CONFIG } from '@/lib/baseUrl';

export type BackendStatus = 'online' | 'slow' | 'offline';

export interface Probe {
  status: BackendStatus;
  /** Whole milliseconds, or null when no reply came. */
  ms: number | null;
}

const PROBE_EVERY_MS = 20_000;
const PROBE_TIMEOUT_MS = 4_000;
export const SLOW_MS = 250;

/** What a reply (or its absence) says about the backend. */
export function judgeProbe(reply: { ok: boolean; ms: number } | null): Probe {
  if (reply === null) return { status: 'offline', ms: null };
  if (!reply.ok) return { status: 'offline', ms: reply.ms };
  return { status: reply.ms < SLOW_MS ? 'online' : 'slow', ms: reply.ms };
}

/** One GET of the configuration, timed; the body is not read. */
export async function probeBackend(now: () => number = () => performance.now()): Promise<Probe> {
  const start = now();
  try {
    const res = await fetch(`${API_CONFIG.BASE_URL}/config`, { signal: AbortSignal.timeout(PROBE_TIMEOUT_MS) });
    return judgeProbe({ ok: res.ok, ms: Math.round(now() - start) });
  } catch {
    return judgeProbe(null);
  }
}

const STATUS_TEXT: Record<BackendStatus, string> = { online: 'Prima', slow: 'Lambat', offline: 'Terputus' };
const TONE: Record<BackendStatus, string> = {
  online: 'border-emerald-200 bg-emerald-50 text-emerald-700 dark:border-emerald-500/30 dark:bg-emerald-500/10 dark:text-emerald-300',
  slow: 'border-amber-200 bg-amber-50 text-amber-700 dark:border-amber-500/30 dark:bg-amber-500/10 dark:text-amber-300',
  offline: 'border-red-200 bg-red-50 text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300',
};

// The probe's state lives here alone: a measurement re-renders this badge, not the header.
export function LatencyBadge() {
  const [probe, setProbe] = useState<Probe>({ status: 'online', ms: null });
  const [measured, setMeasured] = useState(false);
  const [open, setOpen] = useState(false);
  const box = useOutsidePress<HTMLDivElement>(open, () => setOpen(false));
  const alive = useRef(true);

  const measure = useCallback(async () => {
    const p = await probeBackend();
    if (!alive.current) return;
    setProbe(p);
    setMeasured(true);
  }, []);

  useEffect(() => {
    alive.current = true;
    void measure();
    const timer = setInterval(() => void measure(), PROBE_EVERY_MS);
    return () => {
      alive.current = false;
      clearInterval(timer);
    };
  }, [measure]);

  const label = probe.status === 'offline' ? 'Offline' : probe.ms !== null ? `${probe.ms}ms` : 'Lokal';
  return (
    <div ref={box} className="relative">
      <button
        type="button"
        data-testid="latency-badge"
        title="Status koneksi engine backend"
        onClick={() => {
          setOpen((v) => !v);
          void measure();
        }}
        className={`inline-flex h-6 items-center gap-1 rounded-md border px-1.5 font-mono text-[11px] font-semibold ${TONE[probe.status]}`}
      >
        {probe.status === 'offline' ? <WifiOff size={12} /> : <Activity size={12} />}
        {label}
      </button>
      {open && (
        <div className="absolute right-0 top-full z-[70] mt-1.5 w-64 rounded-xl border border-slate-200 bg-white p-3 text-xs shadow-xl dark:border-slate-700 dark:bg-slate-900">
          <div className="flex items-center justify-between">
            <span className="font-semibold text-slate-700 dark:text-slate-200">Status Engine Backend</span>
            <span className={`rounded-md border px-1.5 py-px text-[10px] font-semibold ${TONE[probe.status]}`}>{measured ? STATUS_TEXT[probe.status] : '...'}</span>
          </div>
          <dl className="mt-2 space-y-1 text-slate-600 dark:text-slate-300">
            <div className="flex justify-between gap-2">
              <dt>Latensi Round-Trip:</dt>
              <dd className="font-mono font-semibold">{probe.ms !== null ? `${probe.ms} ms` : '-'}</dd>
            </div>
            <div className="flex justify-between gap-2">
              <dt>Arsitektur:</dt>
              <dd className="font-semibold">C++20 Native</dd>
            </div>
            <div className="flex flex-col gap-0.5">
              <dt>API Endpoint:</dt>
              <dd className="break-all font-mono text-[11px]">{API_CONFIG.BASE_URL}</dd>
            </div>
          </dl>
          <button
            type="button"
            onClick={() => void measure()}
            className="mt-3 inline-flex w-full items-center justify-center gap-1.5 rounded-lg bg-blue-600 py-1.5 font-semibold text-white hover:bg-blue-700"
          >
            <RefreshCw size={12} />
            Ping Ulang Sekarang
          </button>
        </div>
      )}
    </div>
  );
}
