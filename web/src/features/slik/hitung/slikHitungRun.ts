// The SLIK calculation run: the shared step run with this dialog's steps, timings and texts, and
// its reading of a progress reply (the server's own log lines taken from where the last read
// ended, else its message). Kept apart from the screen so its timing can be tested.
import { StepRun, type StepApi, type StepRunConfig, type StepRunDeps, type StepRunState } from '@/lib/stepRun';
import {
  BETWEEN_STOPS_MS,
  POLL_MS,
  STEPS,
  freshServerLogs,
  runOutcome,
  splitServerLine,
  timeText,
  type Outcome,
  type StepKey,
} from './slikHitungLogic';
import type { StartParams, StepProgress } from './slikHitungApi';

export type RunApi = StepApi<StepKey, StartParams, StepProgress>;
export type RunState = StepRunState<StepKey>;
export type RunDeps = StepRunDeps<StepKey, StartParams, StepProgress>;

export const INITIAL_STATUS = 'Siap untuk memulai perhitungan data SLIK...';

// Only these move a step's badge; anything else the server reports leaves it as it was.
const KNOWN = new Set(['processing', 'done', 'error', 'stopped']);

export const SLIK_RUN: StepRunConfig<StepKey, StepProgress, Outcome> = {
  steps: STEPS,
  timings: { pollMs: POLL_MS, betweenStopsMs: BETWEEN_STOPS_MS },
  texts: {
    initial: INITIAL_STATUS,
    starting: 'Menjalankan tahapan proses SLIK...',
    noneSelected: '❗ Tidak ada form yang dipilih.',
    stepRunning: (s) => `⚙️ Memproses ${s.label}...`,
    stepStart: '🚀 Memulai proses...',
    startFailed: (reason) => `❌ Gagal memulai proses (${reason})`,
    workerError: (reason) => `❌ Worker error (${reason})`,
    stepEnd: (status) => (status === 'error' ? '❌ Tahapan selesai dengan error / kendala.' : status === 'stopped' ? '⏹️ Tahapan dihentikan.' : '✅ Tahapan selesai diproses.'),
    stopping: 'Menghentikan proses...',
    nothingToStop: 'Tidak ada proses yang sedang berjalan.',
    stoppedByUser: 'Dihentikan oleh pengguna',
    // A refused stop request marks its step "error"; the run as a whole still counts as stopped.
    stopped: () => 'Semua proses SLIK dihentikan oleh pengguna.',
    endedBeforeStop: '✅ Tahapan sudah selesai sebelum permintaan berhenti; tahapan berikutnya tidak dijalankan.',
  },
  progressReader: () => {
    let seen = 0;
    let last: string | null = null;
    return (p, now) => {
      const status = KNOWN.has(p.status) ? p.status : undefined;
      if (p.logs.length > 0) {
        const lines = freshServerLogs(p.logs, seen, last).map((line) => splitServerLine(line, now()));
        seen = p.logs.length;
        last = p.logs[p.logs.length - 1];
        return { lines, status };
      }
      return { lines: p.message ? [{ text: p.message, time: now() }] : [], status };
    };
  },
  outcome: runOutcome,
  now: () => timeText(new Date()),
};

export class SlikHitungRun extends StepRun<StepKey, StartParams, StepProgress, Outcome> {
  constructor(deps: RunDeps) {
    super(SLIK_RUN, deps);
  }
}
