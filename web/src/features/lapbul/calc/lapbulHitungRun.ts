// The LAPBUL calculation run: the shared step run with this dialog's 30 keys, timings and texts,
// and its reading of a progress reply (the message, and any state but "idle"). Kept apart from
// the screen so that its sequence can be tested on fake timers.
import { StepRun, type StepApi, type StepRunConfig, type StepRunDeps, type StepRunState } from '@/lib/stepRun';
import { HITUNG_KEYS, keyLabel } from './lapbulHitungKeys';
import { BETWEEN_STOPS_MS, POLL_MS, runOutcome, timeText, type Outcome } from './lapbulHitungLogic';
import type { KeyProgress, StartParams } from './lapbulHitungApi';

export type RunApi = StepApi<string, StartParams, KeyProgress>;
export type RunState = StepRunState<string>;
export type RunDeps = StepRunDeps<string, StartParams, KeyProgress>;

export const INITIAL_STATUS = 'Siap untuk memulai perhitungan data...';

export const LAPBUL_RUN: StepRunConfig<string, KeyProgress, Outcome> = {
  steps: HITUNG_KEYS,
  // The pause after each answered stop lets the server settle before the status says it stopped.
  timings: { pollMs: POLL_MS, betweenStopsMs: BETWEEN_STOPS_MS, pauseAfterLastStop: true },
  texts: {
    initial: INITIAL_STATUS,
    starting: 'Menyiapkan worker perhitungan form...',
    noneSelected: '❗ Tidak ada form yang dipilih.',
    stepRunning: (k) => `Memproses ${keyLabel(k)}...`,
    stepStart: '🚀 Memulai proses kalkulasi...',
    startFailed: (reason) => `Gagal memulai proses (${reason})`,
    workerError: (reason) => `Worker error (${reason})`,
    stepEnd: (status) => (status === 'error' ? 'Form selesai dengan error / kendala.' : status === 'stopped' ? 'Form dihentikan.' : 'Form selesai diproses.'),
    stopping: 'Menghentikan seluruh proses...',
    nothingToStop: 'Tidak ada proses yang sedang aktif.',
    stoppedByUser: 'Dihentikan oleh pengguna',
    stopped: (failed) => (failed ? 'Gagal menghentikan sebagian proses.' : 'Proses telah dihentikan.'),
    endedBeforeStop: 'Form sudah selesai sebelum permintaan berhenti; form berikutnya tidak dijalankan.',
  },
  progressReader: () => (p, now) => ({
    lines: p.message ? [{ text: p.message, time: now() }] : [],
    status: p.status && p.status !== 'idle' ? p.status : undefined,
  }),
  outcome: runOutcome,
  now: () => timeText(new Date()),
};

export class LapbulHitungRun extends StepRun<string, StartParams, KeyProgress, Outcome> {
  constructor(deps: RunDeps) {
    super(LAPBUL_RUN, deps);
  }
}
