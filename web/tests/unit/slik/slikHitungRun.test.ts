// The calculation dialog's run on fake timers: when each request goes out, what each step's log
// and state become, and how a stop or a failure changes the sequence.
import { SlikHitungRun, type RunApi } from '@/features/slik/hitung/slikHitungRun';
import type { StepProgress } from '@/features/slik/hitung/slikHitungApi';
import { STEPS, type StepKey } from '@/features/slik/hitung/slikHitungLogic';

const ALL: StepKey[] = STEPS.map((s) => s.key);
const PARAMS = { periode: '202512', prefixTable: '202512_0' };

interface Seen {
  at: number;
  call: 'start' | 'progress' | 'stop';
  key: StepKey;
  percent: number;
}

/** Fake endpoints: each key's progress replies in turn (the last one repeats). */
function fakeApi(replies: Partial<Record<StepKey, Array<Partial<StepProgress> | Error>>>, over: Partial<RunApi> = {}) {
  const seen: Seen[] = [];
  const served: Record<string, number> = {};
  let run: SlikHitungRun | null = null;
  const note = (call: Seen['call'], key: StepKey) => seen.push({ at: Date.now(), call, key, percent: run?.state.percent ?? -1 });
  const api: RunApi = {
    start: async (key, params, signal) => {
      note('start', key);
      if (over.start) return over.start(key, params, signal);
    },
    progress: async (key, signal, waitMs) => {
      note('progress', key);
      if (over.progress) return over.progress(key, signal, waitMs);
      const list = replies[key] ?? [{ status: 'done', message: 'ok' }];
      const i = Math.min(served[key] ?? 0, list.length - 1);
      served[key] = (served[key] ?? 0) + 1;
      const r = list[i];
      if (r instanceof Error) throw r;
      return { status: r.status ?? 'processing', message: r.message ?? '', logs: r.logs ?? [] };
    },
    stop: async (key) => {
      note('stop', key);
      if (over.stop) return over.stop(key);
    },
  };
  const make = () => {
    run = new SlikHitungRun({ api, onChange: () => {}, now: () => '10:00:00' });
    return run;
  };
  const calls = (call: Seen['call']) => seen.filter((s) => s.call === call).map((s) => s.key);
  return { api, seen, make, calls };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => {
  vi.useRealTimers();
});

async function finish<T>(p: Promise<T>): Promise<T> {
  await vi.advanceTimersByTimeAsync(60_000);
  return p;
}

describe('SLIK calculation run', () => {
  test('reads a step as its start is answered and backs off while it runs, starts the next step at once, in the fixed order', async () => {
    const f = fakeApi({ TablePrep: [{ status: 'processing', message: 'Menyiapkan tabel' }, { status: 'done', message: '✅ Selesai. Proses TablePrep selesai diproses.' }] });
    const run = f.make();
    // Selected out of order: the run still takes the dialog's order.
    const outcome = await finish(run.run(['UpdateData', 'TablePrep', 'UpdateDefault', 'PerhitunganSlik'], PARAMS));
    expect(f.seen.map((s) => [s.call, s.key, s.at])).toEqual([
      ['start', 'TablePrep', 0],
      ['progress', 'TablePrep', 0],
      ['progress', 'TablePrep', 150],
      ['start', 'UpdateDefault', 150],
      ['progress', 'UpdateDefault', 150],
      ['start', 'PerhitunganSlik', 150],
      ['progress', 'PerhitunganSlik', 150],
      ['start', 'UpdateData', 150],
      ['progress', 'UpdateData', 150],
    ]);
    // The percent a step's start sees is the share of steps handled before it.
    expect(f.seen.filter((s) => s.call === 'start').map((s) => s.percent)).toEqual([0, 25, 50, 75]);
    expect(outcome?.status).toBe('Semua tahapan SLIK selesai diproses.');
    expect(outcome?.alert?.title).toBe('Perhitungan SLIK Selesai!');
    expect(run.state).toMatchObject({ running: false, percent: 100, status: 'Semua tahapan SLIK selesai diproses.', currentKey: null });
    expect(run.state.states.TablePrep.logs.map((l) => l.text)).toEqual([
      '🚀 Memulai proses...',
      'Menyiapkan tabel',
      '✅ Selesai. Proses TablePrep selesai diproses.',
      '✅ Tahapan selesai diproses.',
    ]);
  });

  test('a failed start logs only its reason, keeps the percent and the run goes on', async () => {
    const f = fakeApi({}, {
      start: async (key) => {
        if (key === 'TablePrep') throw new Error('HTTP 500');
        if (key === 'UpdateDefault') throw new Error('');
      },
    });
    const run = f.make();
    const outcome = await finish(run.run(ALL, PARAMS));
    expect(run.state.states.TablePrep).toEqual({ status: 'error', logs: [{ text: '❌ Gagal memulai proses (HTTP 500)', time: '10:00:00' }] });
    expect(run.state.states.UpdateDefault.logs.map((l) => l.text)).toEqual(['❌ Gagal memulai proses (unknown)']);
    expect(f.calls('progress')).toEqual(['PerhitunganSlik', 'UpdateData']);
    expect(f.seen.filter((s) => s.call === 'start').map((s) => [s.key, s.at, s.percent])).toEqual([
      ['TablePrep', 0, 0],
      ['UpdateDefault', 0, 0],
      ['PerhitunganSlik', 0, 0],
      ['UpdateData', 0, 75],
    ]);
    expect(outcome?.status).toBe('⚠️ Proses selesai dengan 2 tahap kendala.');
    expect(outcome?.result).toBe('Beberapa tahap gagal dihitung (2/4).');
    expect(outcome?.alert).toEqual({
      icon: 'warning',
      title: 'Perhitungan Selesai dengan Kendala',
      text: 'Proses perhitungan SLIK selesai, namun terdapat 2 tahap yang mengalami kendala.',
    });
  });

  test('server log entries are taken from the position reached, without immediate repeats; without logs the message is', async () => {
    const l1 = '[09:59:58] 🚀 Memulai proses TablePrep...';
    const l2 = '[09:59:59] 📊 membaca kredit';
    const f = fakeApi({
      TablePrep: [
        { status: 'processing', logs: [l1] },
        { status: 'processing', logs: [l1, l2, l2] },
        { status: 'processing', logs: [l1, l2, l2] },
        { status: 'error', message: 'Gagal membuat tabel', logs: [l1, l2, l2, '[10:00:03] Gagal membuat tabel'] },
      ],
      UpdateDefault: [
        { status: 'processing', message: 'Memproses kelompok 1' },
        { status: 'processing', message: 'Memproses kelompok 1' },
        { status: 'stopped', message: '🛑 Proses UpdateDefault dihentikan.' },
      ],
    });
    const run = f.make();
    const outcome = await finish(run.run(['TablePrep', 'UpdateDefault', 'UpdateData'], PARAMS));
    expect(run.state.states.TablePrep).toEqual({
      status: 'error',
      logs: [
        { text: '🚀 Memulai proses...', time: '10:00:00' },
        { text: '🚀 Memulai proses TablePrep...', time: '09:59:58' },
        { text: '📊 membaca kredit', time: '09:59:59' },
        { text: 'Gagal membuat tabel', time: '10:00:03' },
        { text: '❌ Tahapan selesai dengan error / kendala.', time: '10:00:00' },
      ],
    });
    expect(run.state.states.UpdateDefault.status).toBe('stopped');
    expect(run.state.states.UpdateDefault.logs.map((l) => l.text)).toEqual([
      '🚀 Memulai proses...',
      'Memproses kelompok 1',
      '🛑 Proses UpdateDefault dihentikan.',
      '⏹️ Tahapan dihentikan.',
    ]);
    // An error outweighs a stop in the outcome; the stopped step did not end the sequence.
    expect(run.state.states.UpdateData.status).toBe('done');
    expect(outcome?.status).toBe('⚠️ Proses selesai dengan 1 tahap kendala.');
  });

  test('a failed progress read ends the step in error; an outcome with only stops is the information message', async () => {
    const f = fakeApi({
      TablePrep: [new Error('Failed to fetch')],
      UpdateDefault: [{ status: 'stopped', message: 'x' }],
    });
    const run = f.make();
    const outcome = await finish(run.run(['UpdateDefault', 'UpdateData'], PARAMS));
    expect(outcome?.alert).toEqual({ icon: 'info', title: 'Perhitungan Dihentikan', text: 'Proses selesai dengan 1 tahapan dihentikan.' });
    expect(outcome?.result).toBe('Proses dihentikan sebagian (1/2).');
    const run2 = f.make();
    await finish(run2.run(['TablePrep', 'UpdateData'], PARAMS));
    expect(run2.state.states.TablePrep.status).toBe('error');
    expect(run2.state.states.TablePrep.logs.map((l) => l.text)).toContain('❌ Worker error (Failed to fetch)');
  });

  test('stopping during the third step stops only it, cuts its request and leaves the fourth waiting', async () => {
    let cut = false;
    const f = fakeApi({}, {
      progress: (key, signal) =>
        key === 'PerhitunganSlik'
          ? new Promise((_, reject) =>
              signal.addEventListener('abort', () => {
                cut = true;
                reject(new DOMException('aborted', 'AbortError'));
              }),
            )
          : Promise.resolve({ status: 'done', message: 'ok', logs: [] }),
    });
    const run = f.make();
    const done = run.run(ALL, PARAMS);
    await vi.advanceTimersByTimeAsync(600 + 1500 + 10);
    expect(run.state.currentKey).toBe('PerhitunganSlik');
    expect(run.state.running).toBe(true);
    const stopping = run.stop();
    expect(run.state).toMatchObject({ running: false, percent: 50, status: 'Menghentikan proses...' });
    await stopping;
    expect(cut).toBe(true);
    const outcome = await finish(done);
    expect(f.calls('stop')).toEqual(['PerhitunganSlik']);
    expect(f.calls('start')).toEqual(['TablePrep', 'UpdateDefault', 'PerhitunganSlik']);
    expect(run.state.states.PerhitunganSlik.status).toBe('stopped');
    expect(run.state.states.PerhitunganSlik.logs.map((l) => l.text)).toEqual(
      expect.arrayContaining(['Dihentikan oleh pengguna', '⏹️ Tahapan dihentikan.']),
    );
    expect(run.state.states.UpdateData).toEqual({ logs: [] });
    expect(outcome).toEqual({ status: '⏹️ Proses dihentikan oleh pengguna.', result: 'Proses dihentikan oleh pengguna.' });
    // The bar keeps the two steps that ended and says stopped, never a finished 100.
    expect(run.state).toMatchObject({ running: false, percent: 50, end: 'stopped', status: '⏹️ Proses dihentikan oleh pengguna.' });
  });

  test('a failed stop request marks the step in error; a stop with nothing running says so', async () => {
    const f = fakeApi({ TablePrep: [{ status: 'processing' }] }, { stop: async () => Promise.reject(new Error('Failed to fetch')) });
    const run = f.make();
    const done = run.run(ALL, PARAMS);
    await vi.advanceTimersByTimeAsync(1600);
    await run.stop();
    expect(run.state.states.TablePrep.status).toBe('error');
    // A refused stop request marks only its step; the run as a whole reads as stopped.
    expect(run.state.status).toBe('Semua proses SLIK dihentikan oleh pengguna.');
    await finish(done);

    const idle = f.make();
    await idle.stop();
    expect(idle.state.status).toBe('Tidak ada proses yang sedang berjalan.');
  });

  test('a start while a stopped run is still winding down is refused; once it has ended a new run goes', async () => {
    const f = fakeApi({ TablePrep: [{ status: 'processing' }] });
    const run = f.make();
    const first = run.run(ALL, PARAMS);
    await vi.advanceTimersByTimeAsync(10);
    void run.stop();
    expect(run.state).toMatchObject({ running: false, looping: true });
    expect(await run.run(ALL, PARAMS)).toBeNull();
    expect(f.calls('start')).toEqual(['TablePrep']);
    expect((await finish(first))?.status).toBe('⏹️ Proses dihentikan oleh pengguna.');
    expect(run.state.looping).toBe(false);
    const second = await finish(run.run(['UpdateData'], PARAMS));
    expect(second?.status).toBe('Semua tahapan SLIK selesai diproses.');
    expect(f.calls('start')).toEqual(['TablePrep', 'UpdateData']);
  });

  test('the dialog going away during a step stops that step unasked and starts nothing more', async () => {
    const f = fakeApi({ UpdateDefault: [{ status: 'processing' }] });
    const run = f.make();
    const done = run.run(ALL, PARAMS);
    await vi.advanceTimersByTimeAsync(150 + 1500 + 10);
    expect(run.state.currentKey).toBe('UpdateDefault');
    run.dispose();
    await finish(done);
    expect(f.calls('stop')).toEqual(['UpdateDefault']);
    expect(f.calls('start')).toEqual(['TablePrep', 'UpdateDefault']);
  });
});
