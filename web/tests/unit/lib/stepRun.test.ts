// The shared step run: its first read at the start, held by a server that waits for the end, the
// back-off of its progress reads, the stop question that holds what a read said, and how a run's
// end reads on the bar.
import { StepRun, pollDelay, runEnd, waitingUrl, type StepApi, type StepRunConfig } from '@/lib/stepRun';

type R = { status: string; message: string };
const STEPS = [
  { key: 'a', label: 'A', title: 'Langkah A' },
  { key: 'b', label: 'B', title: 'Langkah B' },
] as const;
type K = (typeof STEPS)[number]['key'];

const CONFIG: StepRunConfig<K, R, { status: string }> = {
  steps: STEPS,
  timings: { pollMs: 1500, betweenStopsMs: 100 },
  texts: {
    initial: 'siap',
    starting: 'mulai',
    noneSelected: 'kosong',
    stepRunning: (s) => `proses ${s.key}`,
    stepStart: 'start',
    startFailed: (r) => `gagal mulai ${r}`,
    workerError: (r) => `worker ${r}`,
    stepEnd: (s) => `akhir ${s}`,
    stopping: 'menghentikan',
    nothingToStop: 'tidak ada',
    stoppedByUser: 'dihentikan pengguna',
    stopped: () => 'berhenti',
    endedBeforeStop: 'sudah selesai sebelum berhenti',
  },
  progressReader: () => (r) => ({ lines: r.message ? [{ text: r.message, time: 't' }] : [], status: r.status }),
  outcome: (finals, userStopped) => ({ status: userStopped ? 'dihentikan' : `selesai ${finals.join(',')}` }),
  now: () => 't',
};

/** Each key's replies in turn (the last repeats), answered at once as a server that holds no read; every call noted with its time. */
function fake(replies: Record<K, R[]>) {
  const seen: string[] = [];
  const served: Record<string, number> = {};
  const api: StepApi<K, null, R> = {
    start: async (key) => void seen.push(`${Date.now()} start ${key}`),
    progress: async (key) => {
      seen.push(`${Date.now()} progress ${key}`);
      const list = replies[key];
      const i = Math.min(served[key] ?? 0, list.length - 1);
      served[key] = (served[key] ?? 0) + 1;
      return list[i];
    },
    stop: async (key) => void seen.push(`${Date.now()} stop ${key}`),
  };
  return { seen, run: new StepRun(CONFIG, { api, onChange: () => {} }) };
}

const running = { status: 'processing', message: '' };
const done = { status: 'done', message: 'ok' };

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => vi.useRealTimers());

describe('the wait before a progress read', () => {
  test.each([
    [0, { pollMs: 1500 }, 150],
    [1, { pollMs: 1500 }, 300],
    [2, { pollMs: 1500 }, 600],
    [3, { pollMs: 1500 }, 1200],
    [4, { pollMs: 1500 }, 1500],
    [50, { pollMs: 1500 }, 1500],
    [0, { pollMs: 1200, firstPollMs: 100 }, 100],
    [3, { pollMs: 1200, firstPollMs: 100 }, 800],
    // A first wait above the longest is cut to it.
    [0, { pollMs: 100, firstPollMs: 150 }, 100],
  ])('read %i with %o waits %i ms', (attempt, timings, ms) => {
    expect(pollDelay(attempt, timings)).toBe(ms);
  });
});

describe('a run end', () => {
  test.each([
    [['done', 'done'], false, 'done'],
    [['done', 'error'], false, 'error'],
    [['done', 'stopped'], false, 'stopped'],
    [['done'], true, 'stopped'],
    [['error', 'stopped'], true, 'error'],
  ] as const)('%o (user stop %s) is %s', (finals, userStopped, end) => {
    expect(runEnd(finals, userStopped)).toBe(end);
  });
});

describe('the stop question', () => {
  test('a step is read as its start is answered; one that keeps running 150, 450, 1050, 2250, 3750 ms after; the next starts as it ends', async () => {
    const f = fake({ a: [running, running, running, running, running, done], b: [done] });
    const out = f.run.run(['a', 'b'], null);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(await out).toEqual({ status: 'selesai done,done' });
    expect(f.seen).toEqual(['0 start a', '0 progress a', '150 progress a', '450 progress a', '1050 progress a', '2250 progress a', '3750 progress a', '3750 start b', '3750 progress b']);
    expect(f.run.state).toMatchObject({ percent: 100, end: 'done' });
  });

  test('holds the reply read while it is open: a step that ended meanwhile is not stopped, says so and the next does not start', async () => {
    const f = fake({ a: [running, running, done], b: [done] });
    const out = f.run.run(['a', 'b'], null);
    await vi.advanceTimersByTimeAsync(200);
    f.run.hold();
    await vi.advanceTimersByTimeAsync(10_000);
    // The "done" read at 450 ms waits for the answer: the step still shows running, nothing else starts.
    expect(f.seen).toEqual(['0 start a', '0 progress a', '150 progress a', '450 progress a']);
    expect(f.run.state.states.a.status).toBe('processing');
    expect(f.run.state.running).toBe(true);
    await f.run.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await out).toEqual({ status: 'dihentikan' });
    expect(f.seen.some((s) => s.includes('stop') || s.includes('start b'))).toBe(false);
    expect(f.run.state.states.a.status).toBe('done');
    expect(f.run.state.states.a.logs.map((l) => l.text)).toEqual(['start', 'ok', 'sudah selesai sebelum berhenti', 'akhir done']);
    expect(f.run.state).toMatchObject({ percent: 50, end: 'stopped' });
  });

  test('the last step ending meanwhile ends the run as finished; "no" lets the held reply through and the run goes on', async () => {
    const last = fake({ a: [done], b: [running, running, done] });
    const out = last.run.run(['b'], null);
    await vi.advanceTimersByTimeAsync(200);
    last.run.hold();
    await vi.advanceTimersByTimeAsync(1000);
    await last.run.stop();
    await vi.advanceTimersByTimeAsync(1000);
    expect(await out).toEqual({ status: 'selesai done' });
    expect(last.run.state).toMatchObject({ percent: 100, end: 'done' });

    vi.setSystemTime(0);
    const no = fake({ a: [running, running, running, done], b: [done] });
    const out2 = no.run.run(['a', 'b'], null);
    await vi.advanceTimersByTimeAsync(200);
    no.run.hold();
    await vi.advanceTimersByTimeAsync(5000);
    expect(no.seen).toEqual(['0 start a', '0 progress a', '150 progress a', '450 progress a']);
    no.run.resume();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(await out2).toEqual({ status: 'selesai done,done' });
    // The held read's interval has long passed: the next read goes out as the answer comes.
    expect(no.seen.slice(4)).toEqual(['5200 progress a', '5200 start b', '5200 progress b']);
  });

  test('a step still running when the user says yes is stopped on the server', async () => {
    const f = fake({ a: [running], b: [done] });
    const out = f.run.run(['a', 'b'], null);
    await vi.advanceTimersByTimeAsync(200);
    f.run.hold();
    await vi.advanceTimersByTimeAsync(1000);
    await f.run.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await out).toEqual({ status: 'dihentikan' });
    expect(f.seen.filter((s) => s.includes('stop'))).toEqual(['1200 stop a']);
    expect(f.run.state.states.a.status).toBe('stopped');
    expect(f.run.state).toMatchObject({ percent: 0, end: 'stopped' });
  });
});

/** A server that holds each read until the step's end or the read's wait, whichever comes first. */
function holdingServer(endsAt: Record<K, number>) {
  const seen: string[] = [];
  const api: StepApi<K, null, R> = {
    start: async (key) => void seen.push(`${Date.now()} start ${key}`),
    progress: (key, signal, waitMs) => {
      seen.push(`${Date.now()} progress ${key} wait ${waitMs}`);
      const ended = () => Date.now() >= endsAt[key];
      if (ended()) return Promise.resolve(done);
      return new Promise((resolve, reject) => {
        const t = setTimeout(() => resolve(ended() ? done : running), Math.min(waitMs, endsAt[key] - Date.now()));
        // As fetch does: an aborted read fails.
        signal.addEventListener('abort', () => (clearTimeout(t), reject(new DOMException('aborted', 'AbortError'))), { once: true });
      });
    },
    stop: async (key) => void seen.push(`${Date.now()} stop ${key}`),
  };
  return { seen, run: new StepRun(CONFIG, { api, onChange: () => {} }) };
}

describe('a server that holds the read until the end', () => {
  test('a quick step ends as the server ends it, not after the first interval; the next starts at once', async () => {
    const f = holdingServer({ a: 40, b: 45 });
    const out = f.run.run(['a', 'b'], null);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await out).toEqual({ status: 'selesai done,done' });
    expect(f.seen).toEqual(['0 start a', '0 progress a wait 150', '40 start b', '40 progress b wait 150']);
    expect(f.run.state).toMatchObject({ percent: 100, end: 'done', running: false });
  });

  test('a long step keeps the back-off: each held read asks for the doubled wait and the end shows as it comes', async () => {
    const f = holdingServer({ a: 2000, b: 0 });
    const out = f.run.run(['a', 'b'], null);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await out).toEqual({ status: 'selesai done,done' });
    expect(f.seen).toEqual([
      '0 start a',
      '0 progress a wait 150',
      '150 progress a wait 300',
      '450 progress a wait 600',
      '1050 progress a wait 1200',
      '2000 start b',
      '2000 progress b wait 150',
    ]);
  });

  test('a stop cuts the held read short and stops the step on the server', async () => {
    const f = holdingServer({ a: 60_000, b: 0 });
    const out = f.run.run(['a', 'b'], null);
    await vi.advanceTimersByTimeAsync(100);
    expect(f.run.state.states.a.status).toBe('processing');
    await f.run.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await out).toEqual({ status: 'dihentikan' });
    expect(f.seen).toEqual(['0 start a', '0 progress a wait 150', '100 stop a']);
    expect(f.run.state).toMatchObject({ percent: 0, end: 'stopped' });
  });
});

/**
 * A server whose step `a` ends at `endsAt`; each read answers after its whole wait (what the
 * page sees of a reply held up on its way), so the end may not have reached the page when the
 * user stops. Its stop answers as the server's do ("not running" once the step has ended), or
 * never when `stopHangs`.
 */
function endingServer(endsAt: number, { stopHangs = false, ends = 'done' } = {}) {
  const seen: string[] = [];
  const ended = () => Date.now() >= endsAt;
  const api: StepApi<K, null, R> = {
    start: async (key) => void seen.push(`${Date.now()} start ${key}`),
    progress: (key, signal, waitMs) => {
      seen.push(`${Date.now()} progress ${key} wait ${waitMs}`);
      if (key !== 'a' || ended()) return Promise.resolve(key === 'a' ? { status: ends, message: '' } : done);
      return new Promise((resolve, reject) => {
        const t = setTimeout(() => resolve(ended() ? { status: ends, message: '' } : running), waitMs);
        signal.addEventListener('abort', () => (clearTimeout(t), reject(new DOMException('aborted', 'AbortError'))), { once: true });
      });
    },
    stop: (key, signal) => {
      seen.push(`${Date.now()} stop ${key}`);
      // A stop that never answers heeds no signal either: the run's bound must end it.
      if (stopHangs) return new Promise(() => void signal);
      return Promise.resolve(ended() ? { wasRunning: false } : undefined);
    },
  };
  const config = { ...CONFIG, timings: { ...CONFIG.timings, requestMs: 5000 } };
  return { seen, run: new StepRun(config, { api, onChange: () => {} }) };
}

describe('a stop that comes after the step ended on the server', () => {
  // The user is asked while a read is held; the step ends on the server before the answer, and
  // the read is cut by the stop before it brings the end.
  test.each([
    ['the stop answers that nothing runs', { ends: 'done', stopHangs: false }, 'done', ['start', 'sudah selesai sebelum berhenti', 'akhir done']],
    ['the stop answers that nothing runs, the step had failed', { ends: 'error', stopHangs: false }, 'error', ['start', 'sudah selesai sebelum berhenti', 'akhir error']],
    ['the stop never answers', { ends: 'done', stopHangs: true }, 'done', ['start', 'sudah selesai sebelum berhenti', 'akhir done']],
  ] as const)('%s: the step keeps its end, the next does not start', async (_, opts, status, lines) => {
    // Reads at 0 (to 150) and 150 (to 450); the step ends at 400; the stop comes at 420.
    const f = endingServer(400, opts);
    const out = f.run.run(['a', 'b'], null);
    await vi.advanceTimersByTimeAsync(350);
    f.run.hold();
    await vi.advanceTimersByTimeAsync(70);
    void f.run.stop();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await out).toEqual({ status: 'dihentikan' });
    expect(f.run.state.states.a.status).toBe(status);
    expect(f.run.state.states.a.logs.map((l) => l.text)).toEqual(lines);
    expect(f.seen.some((x) => x.includes('start b'))).toBe(false);
    // The state is read again at once after the stop's answer, or at the stop's bound.
    const reread = f.seen.filter((x) => x.includes('wait 0'));
    expect(reread).toEqual([`${opts.stopHangs ? 5420 : 420} progress a wait 0`]);
    expect(f.run.state).toMatchObject({ running: false, looping: false, end: status === 'error' ? 'error' : 'stopped', status: 'dihentikan' });
  });

  test('a stop without an answer over a step still running marks it failed to stop', async () => {
    const f = endingServer(60_000, { stopHangs: true });
    const out = f.run.run(['a', 'b'], null);
    await vi.advanceTimersByTimeAsync(100);
    void f.run.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await out).toEqual({ status: 'dihentikan' });
    expect(f.run.state.states.a.status).toBe('error');
    expect(f.seen).toEqual(['0 start a', '0 progress a wait 150', '100 stop a', '5100 progress a wait 0']);
  });

  test('a held read that never answers is given up at its wait and the bound, and the state read again', async () => {
    const seen: string[] = [];
    let reads = 0;
    const api: StepApi<K, null, R> = {
      start: async () => {},
      progress: (key, _signal, waitMs) => {
        seen.push(`${Date.now()} ${key} wait ${waitMs}`);
        // The first read is lost (it never answers and heeds no abort); the next one ends the step.
        return reads++ === 0 ? new Promise(() => {}) : Promise.resolve(done);
      },
      stop: async () => {},
    };
    const run = new StepRun({ ...CONFIG, timings: { ...CONFIG.timings, requestMs: 5000 } }, { api, onChange: () => {} });
    const out = run.run(['a'], null);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await out).toEqual({ status: 'selesai done' });
    expect(seen).toEqual(['0 a wait 150', '5150 a wait 300']);
  });
});

describe('the address of a held read', () => {
  test.each([
    ['/api/x/progress', 150, '/api/x/progress?wait=150'],
    ['/api/x/progress?a=1', 1500.4, '/api/x/progress?a=1&wait=1500'],
    ['/api/x/progress', 0, '/api/x/progress'],
    ['/api/x/progress', -3, '/api/x/progress'],
  ])('%s waiting %d ms is %s', (url, ms, out) => {
    expect(waitingUrl(url, ms)).toBe(out);
  });
});
