// The run behind a calculation dialog: the selected steps started strictly one after another,
// each polled to a final state, the user's stop and the dialog going away. A dialog brings its
// steps, timings, texts and the way it reads a progress reply; the sequence is the same for all.
// Most steps end within milliseconds, so the first read goes out as soon as the start is
// answered and asks the server to hold it until the step ends (or the read's interval passes):
// a quick step's end shows at once, not after a clock. While a step keeps running the interval
// doubles up to the dialog's longest; a reply that comes early without an end (a server that
// does not hold reads) still waits out its interval. The next step starts as soon as one ends.
// No request is left to hang: each has a bound (a held read its wait and the bound), and a stop
// or a start that found no answer in time has the step's state read again, which decides.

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

/** How a finished run ended, for the bar's colour; none while running or before a run. */
export type RunEnd = 'done' | 'error' | 'stopped';

export interface StepRunState<K extends string = string> {
  states: StepStates<K>;
  percent: number;
  end: RunEnd | null;
  /** The running flag: cleared at once by a stop, while the loop may still be winding down. */
  running: boolean;
  /** The loop is alive; a new run waits until it has ended. */
  looping: boolean;
  status: string;
  currentKey: K | null;
}

export interface StepApi<K extends string, P, R> {
  start: (key: K, params: P, signal: AbortSignal) => Promise<void>;
  /**
   * One progress read. `waitMs`: the server may hold the reply until the step's state is final
   * or that long has passed (the progress endpoints' `?wait=`); answering at once is allowed.
   */
  progress: (key: K, signal: AbortSignal, waitMs: number) => Promise<R>;
  /** Resolves with what the reply says when it says the step was not running (it had ended). */
  stop: (key: K, signal?: AbortSignal) => Promise<StopReply | void>;
}

/** A stop's answer: `wasRunning` false when the server found the step no longer running. */
export interface StopReply {
  wasRunning: boolean;
}

export interface StepRunTimings {
  /** The longest interval between two progress reads, reached while a step keeps running. */
  pollMs: number;
  /** The first read's interval (150 ms unless given); the read itself goes out at the start. */
  firstPollMs?: number;
  /** Wait after each step, the last one included (none unless given). */
  betweenStepsMs?: number;
  /** Wait between two stop requests. */
  betweenStopsMs: number;
  /** Also wait after the last successful stop, before the stop's status. */
  pauseAfterLastStop?: boolean;
  /**
   * How long a start, a stop or a read of the state may take before it is given up (a held read:
   * on top of its wait); REQUEST_BOUND_MS unless given.
   */
  requestMs?: number;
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
  /** The line of a step that had ended on the server while the user was asked about stopping. */
  endedBeforeStop: string;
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
  /** A fresh reader for each step, so it may remember what it has taken of the server's log. */
  progressReader: () => (reply: R, now: () => string) => ProgressTake;
  /** The run's end from the final states of the steps it took. */
  outcome: (finals: Array<string | undefined>, userStopped: boolean) => O;
  /** Time of day for a log line. */
  now: () => string;
  /**
   * Steps not started once an earlier step of the same run has failed (clean-ups that would
   * otherwise work on incomplete data): each gets `line` in its log and ends "idle".
   */
  guarded?: { keys: readonly K[]; line: string };
}

export interface StepRunDeps<K extends string, P, R> {
  api: StepApi<K, P, R>;
  onChange: (state: StepRunState<K>) => void;
  now?: () => string;
}

export const FINAL_STEP_STATES: ReadonlySet<string> = new Set(['done', 'error', 'stopped']);

export const FIRST_POLL_MS = 150;

/** The bound on a request of the run beyond what it asked the server to wait. */
export const REQUEST_BOUND_MS = 15_000;

/** Raised in place of a request that found no answer within its bound. */
export class RequestTimedOut extends Error {
  constructor() {
    super('waktu tunggu habis');
  }
}

/**
 * `call` with a signal that aborts with `outer` or after `ms`; a call cut by the bound rejects
 * with RequestTimedOut, one cut by `outer` as the call itself rejects.
 */
export async function withinBound<T>(ms: number, outer: AbortSignal | null, call: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const ctl = new AbortController();
  let timedOut = false;
  const onOuter = () => ctl.abort();
  if (outer?.aborted) ctl.abort();
  outer?.addEventListener('abort', onOuter, { once: true });
  let timer: ReturnType<typeof setTimeout> | undefined;
  const bound = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      timedOut = true;
      ctl.abort();
      reject(new RequestTimedOut());
    }, ms);
  });
  try {
    // The bound answers even for a call that does not heed its signal.
    return await Promise.race([call(ctl.signal), bound]);
  } catch (err) {
    throw timedOut ? new RequestTimedOut() : err;
  } finally {
    clearTimeout(timer);
    outer?.removeEventListener('abort', onOuter);
  }
}

/** The interval of progress read number `attempt` (0 first) of one step: doubling up to the longest. */
export function pollDelay(attempt: number, timings: Pick<StepRunTimings, 'pollMs' | 'firstPollMs'>): number {
  const first = Math.min(timings.firstPollMs ?? FIRST_POLL_MS, timings.pollMs);
  return Math.min(timings.pollMs, first * 2 ** Math.min(attempt, 20));
}

/** A progress endpoint's address asking the server to hold the read up to `waitMs` for the end. */
export function waitingUrl(url: string, waitMs = 0): string {
  const ms = Math.max(0, Math.round(waitMs));
  return ms > 0 ? `${url}${url.includes('?') ? '&' : '?'}wait=${ms}` : url;
}

/** A run's end from the final states of the steps it took. */
export function runEnd(finals: ReadonlyArray<string | undefined>, userStopped: boolean): RunEnd {
  if (finals.some((s) => s === 'error')) return 'error';
  if (userStopped || finals.some((s) => s !== 'done')) return 'stopped';
  return 'done';
}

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

/** A dialog's step selection in which one step (the data update) can never be cleared. */
export function requiredStepSelection<K extends string>(steps: readonly StepDef<K>[], required: K) {
  return {
    all: () => new Set<K>(steps.map((s) => s.key)),
    onlyRequired: () => new Set<K>([required]),
    /** The steps a run takes, in the list's order, the required one always among them. */
    runOrder: (selected: ReadonlySet<K>): K[] => steps.filter((s) => s.key === required || selected.has(s.key)).map((s) => s.key),
    toggle: (selected: ReadonlySet<K>, key: K): Set<K> => {
      const next = new Set(selected);
      if (key === required) return next.add(required);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    },
  };
}

/** What "Salin Log" copies: per step with lines, its heading and its lines; steps apart by a blank line. */
export function stepLogText<K extends string>(steps: readonly StepDef<K>[], states: StepStates<K>, heading: (s: StepDef<K>) => string = (s) => `[${s.label} - ${s.title}]`): string {
  return steps
    .filter((s) => (states[s.key]?.logs.length ?? 0) > 0)
    .map((s) => [heading(s), ...states[s.key].logs.map((l) => `${l.time} - ${l.text}`)].join('\n'))
    .join('\n\n');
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
    if (signal?.aborted || ms <= 0) return resolve();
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
  /** Set while the user is asked whether to stop: the run takes no reply and starts no step. */
  private gate: { wait: Promise<void>; open: () => void } | null = null;
  /** The reply read while the gate was shut, not applied yet. */
  private held: { key: K; take: ProgressTake } | null = null;
  private order: readonly StepDef<K>[] = [];
  private stopping: Promise<void> | null = null;
  private readonly open = new Map<K, AbortController>();
  private readonly now: () => string;

  constructor(
    private readonly config: StepRunConfig<K, R, O>,
    private readonly deps: StepRunDeps<K, P, R>,
  ) {
    this.now = deps.now ?? config.now;
    this.state = { states: emptyStepStates(config.steps), percent: 0, end: null, running: false, looping: false, status: config.texts.initial, currentKey: null };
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
    this.set({ percent: 0, end: null, states: emptyStepStates(steps), running: true, looping: true, status: texts.starting, currentKey: null });
    const order = steps.filter((s) => chosen.has(s.key));
    this.order = order;
    if (order.length === 0) {
      this.set({ status: texts.noneSelected, running: false, looping: false });
      return null;
    }
    const finals: Array<string | undefined> = [];
    for (let i = 0; i < order.length && !this.userStopped; i++) {
      if (this.gate) await this.gate.wait;
      if (this.userStopped) break;
      const step = order[i];
      const { key } = step;
      const guard = this.config.guarded;
      if (guard && guard.keys.includes(key) && finals.includes('error')) {
        this.setStep(key, () => ({ status: 'idle', logs: [{ text: guard.line, time: this.now() }] }));
        finals.push('idle');
        this.set({ percent: stepPercent(i + 1, order.length) });
        continue;
      }
      this.set({ status: texts.stepRunning(step), currentKey: key });
      this.mark(key, 'processing');
      this.log(key, texts.stepStart);
      const ctl = new AbortController();
      this.open.set(key, ctl);
      let started = false;
      try {
        await withinBound(this.bound(), ctl.signal, (signal) => this.deps.api.start(key, params, signal));
        started = true;
      } catch (err) {
        // A start that found no answer may still have begun: the step's own state says.
        if (err instanceof RequestTimedOut && !this.userStopped) started = (await this.readState(key)) !== null;
        // A start cut short by the user's stop is the stop's to mark.
        if (started) {
          // Watched as any started step.
        } else if (!this.userStopped) {
          this.setStep(key, () => ({ status: 'error', logs: [{ text: texts.startFailed(reasonOf(err)), time: this.now() }] }));
        } else {
          if (this.stopping) await this.stopping;
          if (this.statusOf(key) === 'processing') this.mark(key, 'stopped');
        }
      }
      if (started) {
        await this.watch(key, ctl);
        // A step the user stopped is not counted: the bar keeps the figure it had reached.
        if (!(this.userStopped && this.statusOf(key) === 'stopped')) this.set({ percent: stepPercent(i + 1, order.length) });
        this.log(key, texts.stepEnd(this.statusOf(key)));
      }
      finals.push(this.statusOf(key));
      ctl.abort();
      this.open.delete(key);
      this.set({ currentKey: null });
      if (timings.betweenStepsMs) await pause(timings.betweenStepsMs);
    }
    // The stop's own lines and status come first; the run's end has the last word.
    if (this.stopping) await this.stopping;
    const outcome = this.config.outcome(finals, this.userStopped);
    const end = runEnd(finals, this.userStopped);
    this.set({ running: false, looping: false, end, percent: end === 'done' ? 100 : this.state.percent, status: outcome.status, currentKey: null });
    this.order = [];
    return outcome;
  }

  private bound(): number {
    return this.config.timings.requestMs ?? REQUEST_BOUND_MS;
  }

  /**
   * One read of the step's state without a wait, within the bound: what a fresh reader takes of
   * it, or null when the step is not under way (no state, or the read found no answer).
   */
  private async readState(key: K): Promise<ProgressTake | null> {
    try {
      const reply = await withinBound(this.bound(), null, (signal) => this.deps.api.progress(key, signal, 0));
      const taken = this.config.progressReader()(reply, this.now);
      return taken.status ? taken : null;
    } catch {
      return null;
    }
  }

  /** The reply's lines and state on the step; true when the state is final. */
  private apply(key: K, { lines, status }: ProgressTake): boolean {
    for (const l of lines) this.log(key, l.text, l.time);
    if (status) this.mark(key, status);
    return !!status && FINAL_STEP_STATES.has(status);
  }

  private async watch(key: K, ctl: AbortController) {
    const take = this.config.progressReader();
    for (let attempt = 0; !this.userStopped && !ctl.signal.aborted; attempt++) {
      const interval = pollDelay(attempt, this.config.timings);
      const asked = Date.now();
      let reply: R;
      try {
        reply = await withinBound(interval + this.bound(), ctl.signal, (signal) => this.deps.api.progress(key, signal, interval));
      } catch (err) {
        if (ctl.signal.aborted || this.userStopped) break;
        // A read that found no answer in time is asked again.
        if (err instanceof RequestTimedOut) continue;
        this.log(key, this.config.texts.workerError(reasonOf(err)));
        this.mark(key, 'error');
        return;
      }
      const taken = take(reply, this.now);
      if (this.gate) {
        this.held = { key, take: taken };
        await this.gate.wait;
        // The stop took the reply itself: the step had ended before the user answered.
        if (this.held === null) return;
        this.held = null;
        if (this.userStopped) break;
      }
      if (this.apply(key, taken)) return;
      await pause(interval - (Date.now() - asked), ctl.signal);
    }
    // Left by a stop: the stop decides the step's end (it reads the state again); a step that
    // the stop could not mark is stopped.
    if (this.stopping) await this.stopping;
    if (this.statusOf(key) === 'processing') this.mark(key, 'stopped');
  }

  /**
   * The user is being asked whether to stop: what the next progress reply says waits until the
   * answer (`stop` or `resume`), so the question never sits over a run that has moved on.
   */
  hold(): void {
    if (!this.state.looping || this.gate) return;
    let open: () => void = () => {};
    const wait = new Promise<void>((resolve) => (open = resolve));
    this.gate = { wait, open };
  }

  /** The user chose not to stop: the held reply is taken and the run goes on. */
  resume(): void {
    const g = this.gate;
    this.gate = null;
    g?.open();
  }

  /** The user's confirmed stop: the running step (or every step in flight) stopped on the server. */
  stop(): Promise<void> {
    const { texts, timings } = this.config;
    const held = this.held;
    if (held && held.take.status && FINAL_STEP_STATES.has(held.take.status)) {
      // The step ended while the question was open: nothing is left to stop on the server.
      this.held = null;
      this.apply(held.key, held.take);
      this.log(held.key, texts.endedBeforeStop);
      const last = this.order.length > 0 && this.order[this.order.length - 1].key === held.key;
      if (!last) this.userStopped = true;
      this.resume();
      return Promise.resolve();
    }
    this.userStopped = true;
    this.resume();
    const job = (async () => {
      const targets = this.state.currentKey ? [this.state.currentKey] : [...this.open.keys()];
      this.set({ running: false, status: texts.stopping });
      for (const ctl of this.open.values()) ctl.abort();
      if (targets.length === 0) {
        this.set({ status: texts.nothingToStop });
        return;
      }
      let failed = false;
      for (let j = 0; j < targets.length; j++) {
        const key = targets[j];
        if (j > 0) await pause(timings.betweenStopsMs);
        let answered = true;
        let timedOut = false;
        let reply: StopReply | void = undefined;
        try {
          reply = await withinBound(this.bound(), null, (signal) => this.deps.api.stop(key, signal));
        } catch (err) {
          answered = false;
          timedOut = err instanceof RequestTimedOut;
        }
        // The step may have ended on the server before the stop reached it (the stop then finds
        // nothing running), or the stop found no answer in time: the state, read again, decides.
        const state = timedOut || (answered && reply?.wasRunning === false) ? await this.readState(key) : null;
        if (state?.status && FINAL_STEP_STATES.has(state.status) && state.status !== 'stopped') {
          // Its state alone: the lines of a fresh read would repeat what the step's log holds.
          this.mark(key, state.status);
          this.log(key, texts.endedBeforeStop);
        } else if (answered) {
          this.mark(key, 'stopped');
          this.log(key, texts.stoppedByUser);
          if (timings.pauseAfterLastStop && j === targets.length - 1) await pause(timings.betweenStopsMs);
        } else {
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
    this.resume();
    for (const ctl of this.open.values()) ctl.abort();
    if (current) void withinBound(this.bound(), null, (signal) => this.deps.api.stop(current, signal)).catch(() => {});
  }
}
