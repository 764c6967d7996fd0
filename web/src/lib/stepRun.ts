// The run behind a calculation dialog: the selected steps started strictly one after another,
// each polled to a final state, the user's stop and the dialog going away. A dialog brings its
// steps, timings, texts and the way it reads a progress reply; the sequence is the same for all.

export interface StepDef<K extends string = string> {
  key: K;
  label: string;
  title: string;
}

export interface StepLog {
  text: string;
  time: string;
}

export interface StepState {
  /** "processing", "done", "error", "stopped" or what else the reader lets through; none before. */
  status?: string;
  logs: StepLog[];
}

export type StepStates<K extends string = string> = Record<K, StepState>;

export interface StepRunState<K extends string = string> {
  states: StepStates<K>;
  percent: number;
  /** The running flag: cleared at once by a stop, while the loop may still be winding down. */
  running: boolean;
  /** The loop is alive; a new run waits until it has ended. */
  looping: boolean;
  status: string;
  currentKey: K | null;
}

export interface StepApi<K extends string, P, R> {
  start: (key: K, params: P, signal: AbortSignal) => Promise<void>;
  progress: (key: K, signal: AbortSignal) => Promise<R>;
  stop: (key: K) => Promise<void>;
}

export interface StepRunTimings {
  /** Wait before each progress read. */
  pollMs: number;
  /** Wait after each step, the last one included. */
  betweenStepsMs: number;
  /** Wait between two stop requests. */
  betweenStopsMs: number;
  /** Also wait after the last successful stop, before the stop's status. */
  pauseAfterLastStop?: boolean;
}

export interface StepRunTexts<K extends string> {
  initial: string;
  starting: string;
  noneSelected: string;
  stepRunning: (step: StepDef<K>) => string;
  stepStart: string;
  startFailed: (reason: string) => string;
  workerError: (reason: string) => string;
  /** The line that closes a step, by its final state. */
  stepEnd: (status: string | undefined) => string;
  stopping: string;
  nothingToStop: string;
  stoppedByUser: string;
  /** The status once every stop request has been answered. */
  stopped: (anyFailed: boolean) => string;
}

/** What one progress reply adds to the step's log, and the state it moves the step to (none: stays). */
export interface ProgressTake {
  lines: StepLog[];
  status?: string;
}

export interface StepRunConfig<K extends string, R, O extends { status: string }> {
  steps: readonly StepDef<K>[];
  timings: StepRunTimings;
  texts: StepRunTexts<K>;
  /** The stop also sets the bar back to 0. */
  stopResetsPercent?: boolean;
  /** A fresh reader for each step, so it may remember what it has taken of the server's log. */
  progressReader: () => (reply: R, now: () => string) => ProgressTake;
  /** The run's end from the final states of the steps it took. */
  outcome: (finals: Array<string | undefined>, userStopped: boolean) => O;
  /** Time of day for a log line. */
  now: () => string;
}

export interface StepRunDeps<K extends string, P, R> {
  api: StepApi<K, P, R>;
  onChange: (state: StepRunState<K>) => void;
  now?: () => string;
}

export const FINAL_STEP_STATES: ReadonlySet<string> = new Set(['done', 'error', 'stopped']);

export function emptyStepStates<K extends string>(steps: readonly StepDef<K>[]): StepStates<K> {
  return Object.fromEntries(steps.map((s) => [s.key, { logs: [] }])) as unknown as StepStates<K>;
}

/** `logs` with `text` added, unless it repeats the last entry. */
export function appendStepLog(logs: StepLog[], text: string, time: string): StepLog[] {
  if (logs.length > 0 && logs[logs.length - 1].text === text) return logs;
  return [...logs, { text, time }];
}

/** Entries ordered by their time text; equal times keep the order they came in. */
export function orderByTime<T extends { time: string }>(entries: readonly T[]): T[] {
  return entries
    .map((e, i) => ({ e, i }))
    .sort((a, b) => (a.e.time < b.e.time ? -1 : a.e.time > b.e.time ? 1 : a.i - b.i))
    .map(({ e }) => e);
}

export function stepPercent(handled: number, total: number): number {
  return total > 0 ? Math.round((handled / total) * 100) : 0;
}

/** Minutes and seconds, two digits each. */
export function elapsedText(seconds: number): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`;
}

function reasonOf(err: unknown): string {
  const text = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
  return text || 'unknown';
}

/** A wait that a stop cuts short, so a stopped step does not sit out its poll interval. */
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

export class StepRun<K extends string, P, R, O extends { status: string }> {
  state: StepRunState<K>;

  private userStopped = false;
  private disposed = false;
  private stopping: Promise<void> | null = null;
  private readonly open = new Map<K, AbortController>();
  private readonly now: () => string;

  constructor(
    private readonly config: StepRunConfig<K, R, O>,
    private readonly deps: StepRunDeps<K, P, R>,
  ) {
    this.now = deps.now ?? config.now;
    this.state = { states: emptyStepStates(config.steps), percent: 0, running: false, looping: false, status: config.texts.initial, currentKey: null };
  }

  private set(patch: Partial<StepRunState<K>>) {
    this.state = { ...this.state, ...patch };
    if (!this.disposed) this.deps.onChange(this.state);
  }

  private setStep(key: K, next: (s: StepState) => StepState) {
    this.set({ states: { ...this.state.states, [key]: next(this.state.states[key] ?? { logs: [] }) } });
  }

  private log(key: K, text: string, time = this.now()) {
    this.setStep(key, (s) => ({ ...s, logs: appendStepLog(s.logs, text, time) }));
  }

  private mark(key: K, status: string) {
    this.setStep(key, (s) => ({ ...s, status }));
  }

  private statusOf(key: K): string | undefined {
    return this.state.states[key]?.status;
  }

  /**
   * Runs the selected steps in the configured order. Resolves with the outcome once the last
   * step has ended or the user has stopped; null when nothing was selected or a run is still going.
   */
  async run(selected: Iterable<K>, params: P): Promise<O | null> {
    if (this.state.looping) return null;
    const { steps, texts, timings } = this.config;
    const chosen = new Set(selected);
    this.userStopped = false;
    this.stopping = null;
    this.set({ percent: 0, states: emptyStepStates(steps), running: true, looping: true, status: texts.starting, currentKey: null });
    const order = steps.filter((s) => chosen.has(s.key));
    if (order.length === 0) {
      this.set({ status: texts.noneSelected, running: false, looping: false });
      return null;
    }
    const finals: Array<string | undefined> = [];
    for (let i = 0; i < order.length && !this.userStopped; i++) {
      const step = order[i];
      const { key } = step;
      this.set({ status: texts.stepRunning(step), currentKey: key });
      this.mark(key, 'processing');
      this.log(key, texts.stepStart);
      const ctl = new AbortController();
      this.open.set(key, ctl);
      let started = false;
      try {
        await this.deps.api.start(key, params, ctl.signal);
        started = true;
      } catch (err) {
        // A start cut short by the user's stop is the stop's to mark.
        if (!this.userStopped) {
          this.setStep(key, () => ({ status: 'error', logs: [{ text: texts.startFailed(reasonOf(err)), time: this.now() }] }));
        } else if (this.statusOf(key) === 'processing') {
          this.mark(key, 'stopped');
        }
      }
      if (started) {
        await this.watch(key, ctl);
        this.set({ percent: stepPercent(i + 1, order.length) });
        this.log(key, texts.stepEnd(this.statusOf(key)));
      }
      finals.push(this.statusOf(key));
      ctl.abort();
      this.open.delete(key);
      this.set({ currentKey: null });
      await pause(timings.betweenStepsMs);
    }
    // The stop's own lines and status come first; the run's end has the last word.
    if (this.stopping) await this.stopping;
    const outcome = this.config.outcome(finals, this.userStopped);
    this.set({ running: false, looping: false, percent: 100, status: outcome.status, currentKey: null });
    return outcome;
  }

  private async watch(key: K, ctl: AbortController) {
    const take = this.config.progressReader();
    while (!this.userStopped && !ctl.signal.aborted) {
      await pause(this.config.timings.pollMs, ctl.signal);
      if (this.userStopped || ctl.signal.aborted) break;
      let reply: R;
      try {
        reply = await this.deps.api.progress(key, ctl.signal);
      } catch (err) {
        if (ctl.signal.aborted || this.userStopped) break;
        this.log(key, this.config.texts.workerError(reasonOf(err)));
        this.mark(key, 'error');
        return;
      }
      const { lines, status } = take(reply, this.now);
      for (const l of lines) this.log(key, l.text, l.time);
      if (status) this.mark(key, status);
      if (status && FINAL_STEP_STATES.has(status)) return;
    }
    // Left by a stop: a step that the stop could not mark keeps what the stop made of it.
    if (this.statusOf(key) === 'processing') this.mark(key, 'stopped');
  }

  /** The user's confirmed stop: the running step (or every step in flight) stopped on the server. */
  stop(): Promise<void> {
    this.userStopped = true;
    const { texts, timings } = this.config;
    const job = (async () => {
      const targets = this.state.currentKey ? [this.state.currentKey] : [...this.open.keys()];
      this.set({ running: false, status: texts.stopping, ...(this.config.stopResetsPercent ? { percent: 0 } : {}) });
      for (const ctl of this.open.values()) ctl.abort();
      if (targets.length === 0) {
        this.set({ status: texts.nothingToStop });
        return;
      }
      let failed = false;
      for (let j = 0; j < targets.length; j++) {
        const key = targets[j];
        if (j > 0) await pause(timings.betweenStopsMs);
        try {
          await this.deps.api.stop(key);
          this.mark(key, 'stopped');
          this.log(key, texts.stoppedByUser);
          if (timings.pauseAfterLastStop && j === targets.length - 1) await pause(timings.betweenStopsMs);
        } catch {
          this.mark(key, 'error');
          failed = true;
        }
      }
      this.set({ status: texts.stopped(failed) });
    })();
    this.stopping = job;
    return job;
  }

  /** The dialog is on screen (again: a development build mounts every component twice). */
  attach(): void {
    this.disposed = false;
  }

  /** The dialog is going away: the running step is stopped unasked, nothing is drawn any more. */
  dispose(): void {
    const current = this.state.running ? this.state.currentKey : null;
    this.disposed = true;
    this.userStopped = true;
    for (const ctl of this.open.values()) ctl.abort();
    if (current) void this.deps.api.stop(current).catch(() => {});
  }
}
