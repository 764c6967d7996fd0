// One run of the calculation dialog: the selected steps started one after another, each polled
// to its end, and the user's stop. Kept apart from the screen so its timing can be tested.
import {
  AFTER_STEP_MS,
  BETWEEN_STOPS_MS,
  POLL_MS,
  STEPS,
  appendLog,
  emptySteps,
  freshServerLogs,
  runOutcome,
  splitServerLine,
  stepPercent,
  timeText,
  type Outcome,
  type StepKey,
  type StepState,
  type StepStatus,
} from './slikHitungLogic';
import type { StartParams, StepProgress } from './slikHitungApi';

export interface RunApi {
  start: (key: StepKey, params: StartParams, signal: AbortSignal) => Promise<void>;
  progress: (key: StepKey, signal: AbortSignal) => Promise<StepProgress>;
  stop: (key: StepKey) => Promise<void>;
}

export interface RunState {
  steps: Record<StepKey, StepState>;
  percent: number;
  processing: boolean;
  status: string;
  runningKey: StepKey | null;
}

export interface RunDeps {
  api: RunApi;
  onChange: (state: RunState) => void;
  sleep?: (ms: number) => Promise<void>;
  now?: () => string;
}

export const INITIAL_STATUS = 'Siap untuk memulai perhitungan data SLIK...';

const FINAL = new Set(['done', 'error', 'stopped']);
const KNOWN = new Set(['processing', 'done', 'error', 'stopped']);

function reasonOf(err: unknown): string {
  const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
  return text || 'unknown';
}

export class SlikHitungRun {
  state: RunState = { steps: emptySteps(), percent: 0, processing: false, status: INITIAL_STATUS, runningKey: null };

  private userStopped = false;
  private disposed = false;
  private readonly open = new Map<StepKey, AbortController>();
  private readonly sleep: (ms: number) => Promise<void>;
  private readonly now: () => string;

  constructor(private readonly deps: RunDeps) {
    this.sleep = deps.sleep ?? ((ms) => new Promise((r) => setTimeout(r, ms)));
    this.now = deps.now ?? (() => timeText(new Date()));
  }

  private set(patch: Partial<RunState>) {
    this.state = { ...this.state, ...patch };
    if (!this.disposed) this.deps.onChange(this.state);
  }

  private setStep(key: StepKey, next: (s: StepState) => StepState) {
    this.set({ steps: { ...this.state.steps, [key]: next(this.state.steps[key]) } });
  }

  private log(key: StepKey, text: string, time = this.now()) {
    this.setStep(key, (s) => ({ ...s, logs: appendLog(s.logs, text, time) }));
  }

  private mark(key: StepKey, status: StepStatus) {
    this.setStep(key, (s) => ({ ...s, status }));
  }

  /**
   * Runs the selected steps in the dialog's order; resolves with the run's outcome once the last
   * one has ended or the user has stopped (null when nothing was selected).
   */
  async run(selected: readonly StepKey[], params: StartParams): Promise<Outcome | null> {
    this.userStopped = false;
    this.set({ percent: 0, steps: emptySteps(), status: 'Menjalankan tahapan proses SLIK...', processing: true, runningKey: null });
    const order = STEPS.filter((s) => selected.includes(s.key));
    if (order.length === 0) {
      this.set({ status: '❗ Tidak ada form yang dipilih.', processing: false });
      return null;
    }
    for (let i = 0; i < order.length && !this.userStopped; i++) {
      const { key, label } = order[i];
      this.set({ status: `⚙️ Memproses ${label}...`, runningKey: key });
      this.mark(key, 'processing');
      this.log(key, '🚀 Memulai proses...');
      const ctl = new AbortController();
      this.open.set(key, ctl);

      let started = true;
      try {
        await this.deps.api.start(key, params, ctl.signal);
      } catch (err) {
        started = false;
        // A start cut by the user's stop is the stop's to mark.
        if (!this.userStopped) {
          this.setStep(key, () => ({ status: 'error', logs: [{ text: `❌ Gagal memulai proses (${reasonOf(err)})`, time: this.now() }] }));
        }
      }
      if (started) {
        await this.watch(key, ctl);
        this.set({ percent: stepPercent(i + 1, order.length) });
        const end = this.state.steps[key].status;
        this.log(key, end === 'error' ? '❌ Tahapan selesai dengan error / kendala.' : end === 'stopped' ? '⏹️ Tahapan dihentikan.' : '✅ Tahapan selesai diproses.');
      }
      this.open.delete(key);
      this.set({ runningKey: null });
      await this.sleep(AFTER_STEP_MS);
    }
    const outcome = runOutcome(
      order.map((s) => this.state.steps[s.key].status),
      this.userStopped,
    );
    this.set({ processing: false, percent: 100, status: outcome.status, runningKey: null });
    return outcome;
  }

  private async watch(key: StepKey, ctl: AbortController) {
    let seen = 0;
    let last: string | null = null;
    for (;;) {
      await this.sleep(POLL_MS);
      if (this.userStopped || ctl.signal.aborted) {
        if (this.state.steps[key].status === 'processing') this.mark(key, 'stopped');
        return;
      }
      let p: StepProgress;
      try {
        p = await this.deps.api.progress(key, ctl.signal);
      } catch (err) {
        if (ctl.signal.aborted || this.userStopped) {
          if (this.state.steps[key].status === 'processing') this.mark(key, 'stopped');
        } else {
          this.mark(key, 'error');
          this.log(key, `❌ Worker error (${reasonOf(err)})`);
        }
        return;
      }
      if (p.logs.length > 0) {
        for (const line of freshServerLogs(p.logs, seen, last)) {
          const e = splitServerLine(line, this.now());
          this.log(key, e.text, e.time);
        }
        seen = p.logs.length;
        last = p.logs[p.logs.length - 1];
      } else if (p.message) {
        this.log(key, p.message);
      }
      if (KNOWN.has(p.status)) this.mark(key, p.status as StepStatus);
      if (FINAL.has(p.status)) return;
    }
  }

  /** The user's confirmed stop: every open request cut, the running step (or all open) stopped. */
  async stop(): Promise<void> {
    this.userStopped = true;
    const targets: StepKey[] = this.state.runningKey ? [this.state.runningKey] : [...this.open.keys()];
    this.set({ processing: false, percent: 0, status: 'Menghentikan proses...' });
    for (const ctl of this.open.values()) ctl.abort();
    if (targets.length === 0) {
      this.set({ status: 'Tidak ada proses yang sedang berjalan.' });
      return;
    }
    try {
      for (let j = 0; j < targets.length; j++) {
        if (j > 0) await this.sleep(BETWEEN_STOPS_MS);
        const key = targets[j];
        try {
          await this.deps.api.stop(key);
          this.mark(key, 'stopped');
          this.log(key, 'Dihentikan oleh pengguna');
        } catch {
          this.mark(key, 'error');
        }
      }
      this.set({ status: 'Semua proses SLIK dihentikan oleh pengguna.' });
    } catch {
      this.set({ status: 'Gagal menghentikan sebagian proses.' });
    }
  }

  /** The dialog is on screen (again: a development build mounts every component twice). */
  attach(): void {
    this.disposed = false;
  }

  /** The dialog is going away: a running step is stopped unasked, nothing is drawn any more. */
  dispose(): void {
    const running = this.state.processing ? this.state.runningKey : null;
    this.disposed = true;
    this.userStopped = true;
    for (const ctl of this.open.values()) ctl.abort();
    if (running) void this.deps.api.stop(running).catch(() => {});
  }
}
