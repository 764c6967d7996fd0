// A calculation dialog's hold on its run: one engine for the dialog's life, stopped when the
// dialog goes away, and the elapsed-seconds clock that ticks while the run is on.
import { useCallback, useEffect, useRef, useState } from 'react';
import { StepRun, type StepApi, type StepRunConfig, type StepRunState } from './stepRun';

export interface StepRunHandle<K extends string, P, O> {
  state: StepRunState<K>;
  /** Seconds since the last start, counted while running. */
  elapsed: number;
  /** Starts a run (the clock from 0); resolves as `StepRun.run`. */
  start: (selected: Iterable<K>, params: P) => Promise<O | null>;
  stop: () => Promise<void>;
  /** The stop question is open: the run waits with what it read (see `StepRun.hold`). */
  hold: () => void;
  /** The stop question was answered "no". */
  resume: () => void;
}

/** `config` and `api` are read once, when the dialog first draws. */
export function useStepRun<K extends string, P, R, O extends { status: string }>(config: StepRunConfig<K, R, O>, api: StepApi<K, P, R>): StepRunHandle<K, P, O> {
  const [state, setState] = useState<StepRunState<K> | null>(null);
  const runRef = useRef<StepRun<K, P, R, O> | null>(null);
  if (runRef.current === null) runRef.current = new StepRun(config, { api, onChange: setState });
  const run = runRef.current;
  const view = state ?? run.state;
  const [elapsed, setElapsed] = useState(0);

  // Leaving during a run stops the running step without asking.
  useEffect(() => {
    run.attach();
    return () => run.dispose();
  }, [run]);

  useEffect(() => {
    if (!view.running) return;
    const t = setInterval(() => setElapsed((s) => s + 1), 1000);
    return () => clearInterval(t);
  }, [view.running]);

  const start = useCallback(
    (selected: Iterable<K>, params: P) => {
      setElapsed(0);
      return run.run(selected, params);
    },
    [run],
  );
  const stop = useCallback(() => run.stop(), [run]);
  const hold = useCallback(() => run.hold(), [run]);
  const resume = useCallback(() => run.resume(), [run]);
  return { state: view, elapsed, start, stop, hold, resume };
}
