// One run of the calculation dialog: the selected keys started strictly one after another, each
// polled to its final state, and the user's stop. Kept apart from the screen so that its
// sequence can be tested on fake timers.
import { HITUNG_KEYS } from './lapbulHitungKeys';
import {
  BETWEEN_KEYS_MS,
  BETWEEN_STOPS_MS,
  FINAL_STATES,
  POLL_MS,
  appendLog,
  emptyStates,
  overallPercent,
  runOutcome,
  timeText,
  type KeyState,
  type KeyStates,
  type Outcome,
} from './lapbulHitungLogic';
import type { KeyProgress, StartParams } from './lapbulHitungApi';

export interface RunApi {
  start: (key: string, params: StartParams, signal: AbortSignal) => Promise<void>;
  progress: (key: string, signal: AbortSignal) => Promise<KeyProgress>;
  stop: (key: string) => Promise<void>;
}

export interface RunState {
  states: KeyStates;
  percent: number;
  /** The running flag: cleared at once by a stop, while the loop may still be winding down. */
  running: boolean;
  /** The loop is alive; a new run waits until it has ended. */
  looping: boolean;
  status: string;
  currentKey: string | null;
}

export interface RunDeps {
  api: RunApi;
  onChange: (state: RunState) => void;
  now?: () => string;
}

export const INITIAL_STATUS = 'Siap untuk memulai perhitungan data...';

function reasonOf(err: unknown): string {
  const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
  return text || 'unknown';
}

/** A wait that a stop cuts short, so a stopped key does not sit out its poll interval. */
function pause(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal?.aborted) return resolve();
    const t = setTimeout(done, ms);
    signal?.addEventListener('abort', done, { once: true });
    function done() {
      clearTimeout(t);
      signal?.removeEventListener('abort', done);
      resolve();
    }
  });
}

export class LapbulHitungRun {
  state: RunState = { states: emptyStates(), percent: 0, running: false, looping: false, status: INITIAL_STATUS, currentKey: null };

  private userStopped = false;
  private disposed = false;
  private stopping: Promise<void> | null = null;
  private readonly open = new Map<string, AbortController>();
  private readonly now: () => string;

  constructor(private readonly deps: RunDeps) {
    this.now = deps.now ?? (() => timeText(new Date()));
  }

  private set(patch: Partial<RunState>) {
    this.state = { ...this.state, ...patch };
    if (!this.disposed) this.deps.onChange(this.state);
  }

  private setKey(key: string, next: (s: KeyState) => KeyState) {
    this.set({ states: { ...this.state.states, [key]: next(this.state.states[key] ?? { logs: [] }) } });
  }

  private log(key: string, text: string) {
    const time = this.now();
    this.setKey(key, (s) => ({ ...s, logs: appendLog(s.logs, text, time) }));
  }

  private mark(key: string, status: string) {
    this.setKey(key, (s) => ({ ...s, status }));
  }

  private statusOf(key: string): string | undefined {
    return this.state.states[key]?.status;
  }

  /**
   * Runs the selected keys in the list's order. Resolves with the outcome once the last key has
   * ended or the user has stopped; null when nothing was selected or a run is still going.
   */
  async run(selected: Iterable<string>, params: StartParams): Promise<Outcome | null> {
    if (this.state.looping) return null;
    const chosen = new Set(selected);
    this.userStopped = false;
    this.stopping = null;
    this.set({ percent: 0, states: emptyStates(), running: true, looping: true, status: 'Menyiapkan worker perhitungan form...', currentKey: null });
    const order = HITUNG_KEYS.filter((k) => chosen.has(k.key));
    if (order.length === 0) {
      this.set({ status: '❗ Tidak ada form yang dipilih.', running: false, looping: false });
      return null;
    }
    const finals: Record<string, string | undefined> = {};
    for (let i = 0; i < order.length && !this.userStopped; i++) {
      const { key, label, title } = order[i];
      this.set({ status: `Memproses [${label}] — ${title}...`, currentKey: key });
      this.mark(key, 'processing');
      this.log(key, '🚀 Memulai proses kalkulasi...');
      const ctl = new AbortController();
      this.open.set(key, ctl);
      let started = false;
      try {
        await this.deps.api.start(key, params, ctl.signal);
        started = true;
      } catch (err) {
        // A start cut short by the user's stop is the stop's to mark.
        if (!this.userStopped) {
          this.setKey(key, () => ({ status: 'error', logs: [{ text: `Gagal memulai proses (${reasonOf(err)})`, time: this.now() }] }));
        } else if (this.statusOf(key) === 'processing') {
          this.mark(key, 'stopped');
        }
      }
      if (started) {
        await this.watch(key, ctl);
        this.set({ percent: overallPercent(i + 1, order.length) });
        const end = this.statusOf(key);
        this.log(key, end === 'error' ? 'Form selesai dengan error / kendala.' : end === 'stopped' ? 'Form dihentikan.' : 'Form selesai diproses.');
      }
      finals[key] = this.statusOf(key);
      ctl.abort();
      this.open.delete(key);
      this.set({ currentKey: null });
      await pause(BETWEEN_KEYS_MS);
    }
    // The stop's own lines and status come first; the run's end has the last word.
    if (this.stopping) await this.stopping;
    const outcome = runOutcome(
      order.map((k) => finals[k.key]),
      this.userStopped,
    );
    this.set({ running: false, looping: false, percent: 100, status: outcome.status, currentKey: null });
    return outcome;
  }

  private async watch(key: string, ctl: AbortController) {
    while (!this.userStopped && !ctl.signal.aborted) {
      await pause(POLL_MS, ctl.signal);
      if (this.userStopped || ctl.signal.aborted) break;
      let p: KeyProgress;
      try {
        p = await this.deps.api.progress(key, ctl.signal);
      } catch (err) {
        if (ctl.signal.aborted || this.userStopped) break;
        this.log(key, `Worker error (${reasonOf(err)})`);
        this.mark(key, 'error');
        return;
      }
      this.log(key, p.message);
      if (p.status && p.status !== 'idle') this.mark(key, p.status);
      if (FINAL_STATES.has(p.status)) return;
    }
    // Left by a stop: a key that the stop could not mark keeps what the stop made of it.
    if (this.statusOf(key) === 'processing') this.mark(key, 'stopped');
  }

  /** The user's confirmed stop: the key being processed (or every key in flight) stopped. */
  stop(): Promise<void> {
    this.userStopped = true;
    const job = (async () => {
      const targets = this.state.currentKey ? [this.state.currentKey] : [...this.open.keys()];
      this.set({ running: false, status: 'Menghentikan seluruh proses...' });
      for (const ctl of this.open.values()) ctl.abort();
      if (targets.length === 0) {
        this.set({ status: 'Tidak ada proses yang sedang aktif.' });
        return;
      }
      let failed = false;
      for (const key of targets) {
        try {
          await this.deps.api.stop(key);
          this.mark(key, 'stopped');
          this.log(key, 'Dihentikan oleh pengguna');
          await pause(BETWEEN_STOPS_MS);
        } catch {
          this.mark(key, 'error');
          failed = true;
        }
      }
      this.set({ status: failed ? 'Gagal menghentikan sebagian proses.' : 'Proses telah dihentikan.' });
    })();
    this.stopping = job;
    return job;
  }

  /** The dialog is on screen (again: a development build mounts every component twice). */
  attach(): void {
    this.disposed = false;
  }

  /** The dialog is going away: the key being processed is stopped unasked, nothing is drawn any more. */
  dispose(): void {
    const current = this.state.running ? this.state.currentKey : null;
    this.disposed = true;
    this.userStopped = true;
    for (const ctl of this.open.values()) ctl.abort();
    if (current) void this.deps.api.stop(current).catch(() => {});
  }
}
