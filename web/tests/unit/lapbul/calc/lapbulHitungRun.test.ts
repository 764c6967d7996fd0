// The LAPBUL calculation run on fake timers: when each request goes out, what each key's log and
// state become, and how a failed start, a failed poll and the user's stop change the sequence.
import { LapbulHitungRun, type RunApi } from '@/features/lapbul/calc/lapbulHitungRun';
import type { KeyProgress } from '@/features/lapbul/calc/lapbulHitungApi';
import { HITUNG_KEYS, keysIn } from '@/features/lapbul/calc/lapbulHitungKeys';
import { copyLogText, logTone, mergedLogs, overallPercent, emptyStates } from '@/features/lapbul/calc/lapbulHitungLogic';

const PARAMS = { periode: '202512', prefixTable: '202512_0' };

interface Seen {
  at: number;
  call: 'start' | 'progress' | 'stop';
  key: string;
  percent: number;
  /** The hold a progress read asked of the server. */
  wait?: number;
}

/** Fake endpoints: each key's progress replies in turn (the last one repeats). */
function fakeApi(replies: Record<string, Array<Partial<KeyProgress> | Error>>, over: Partial<RunApi> = {}) {
  const seen: Seen[] = [];
  const statuses: string[] = [];
  const served: Record<string, number> = {};
  let run: LapbulHitungRun | null = null;
  const note = (call: Seen['call'], key: string, wait?: number) => seen.push({ at: Date.now(), call, key, percent: run?.state.percent ?? -1, wait });
  const api: RunApi = {
    start: async (key, params, signal) => {
      note('start', key);
      if (over.start) return over.start(key, params, signal);
    },
    progress: async (key, signal, waitMs) => {
      note('progress', key, waitMs);
      if (over.progress) return over.progress(key, signal, waitMs);
      const list = replies[key] ?? [{ status: 'done', message: `✅ Form ${key} selesai` }];
      const i = Math.min(served[key] ?? 0, list.length - 1);
      served[key] = (served[key] ?? 0) + 1;
      const r = list[i];
      if (r instanceof Error) throw r;
      return { status: r.status ?? 'processing', progress: r.progress ?? 0, message: r.message ?? '' };
    },
    stop: async (key) => {
      note('stop', key);
      if (over.stop) return over.stop(key);
    },
  };
  const make = () => {
    run = new LapbulHitungRun({ api, onChange: (st) => { if (statuses[statuses.length - 1] !== st.status) statuses.push(st.status); }, now: () => '10.00.00' });
    return run;
  };
  const calls = (call: Seen['call']) => seen.filter((s) => s.call === call).map((s) => s.key);
  return { seen, statuses, make, calls };
}

/** A progress request that hangs until it is aborted, as a slow server's would. */
const hanging: RunApi['progress'] = (_key, signal) =>
  new Promise((_, reject) => signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => {
  vi.useRealTimers();
});

async function finish<T>(p: Promise<T>): Promise<T> {
  await vi.advanceTimersByTimeAsync(600_000);
  return p;
}

const texts = (run: LapbulHitungRun, key: string) => run.state.states[key].logs.map((l) => l.text);

describe('the 30 calculation keys', () => {
  test('are in run order with updateData last, in categories of 6, 5, 8 and 11', () => {
    expect(HITUNG_KEYS.map((k) => k.key)).toEqual([
      '01', '011', '02', '03', '04', '05', '06', '061', '07', '08', '09', '09_1', '10', '11', '12',
      '13', '14', '14_1', '15', '16', '17', '18', '19', '0007', '0008', '0015', '0016', '0017', '0018', 'updateData',
    ]);
    expect(['all', 'keuangan', 'kredit', 'dana', 'lainnya'].map((c) => keysIn(c as 'all').length)).toEqual([30, 6, 5, 8, 11]);
    expect(new Set(HITUNG_KEYS.map((k) => k.title)).size).toBe(30);
  });
});

describe('LAPBUL calculation run', () => {
  test('reads a key as its start is answered, doubles the interval while it runs, starts the next key at once, keeps the list order and the percentage', async () => {
    const f = fakeApi({
      '01': [{ status: 'processing', message: '🔄 Membaca saldo' }, { status: 'processing', message: '🔄 Membaca saldo' }, { status: 'done', message: '✅ Form 01 selesai' }],
      '02': [{ status: 'idle', message: '' }, { status: 'error', message: '❌ Error: tabel tidak ada' }],
    });
    const run = f.make();
    // Selected out of order: the run still takes the list's order.
    const outcome = await finish(run.run(['updateData', '02', '01'], PARAMS));
    // Each read asks the server to hold it for its interval; this one answers at once.
    expect(f.seen.map((s) => [s.call, s.key, s.at, s.percent, s.wait])).toEqual([
      ['start', '01', 0, 0, undefined],
      ['progress', '01', 0, 0, 150],
      ['progress', '01', 150, 0, 300],
      ['progress', '01', 450, 0, 600],
      ['start', '02', 450, 33, undefined],
      ['progress', '02', 450, 33, 150],
      ['progress', '02', 600, 33, 300],
      ['start', 'updateData', 600, 67, undefined],
      ['progress', 'updateData', 600, 67, 150],
    ]);
    // A repeated message is taken once; an idle reply leaves the state as it was.
    expect(texts(run, '01')).toEqual(['🚀 Memulai proses kalkulasi...', '🔄 Membaca saldo', '✅ Form 01 selesai', 'Form selesai diproses.']);
    expect(texts(run, '02')).toEqual(['🚀 Memulai proses kalkulasi...', '❌ Error: tabel tidak ada', 'Form selesai dengan error / kendala.']);
    expect(['01', '02', 'updateData', '03'].map((k) => run.state.states[k].status)).toEqual(['done', 'error', 'done', undefined]);
    expect(outcome).toEqual({
      status: 'Proses selesai dengan 1 form mengalami kendala.',
      alert: { icon: 'warning', title: 'Perhitungan Selesai dengan Kendala', text: 'Proses perhitungan Lapbul selesai, namun terdapat 1 form yang mengalami kendala.' },
    });
    expect(run.state).toMatchObject({ running: false, looping: false, percent: 100, currentKey: null, status: outcome?.status });
  });

  test('a refused or failed start makes the key "error" with the single line "Gagal memulai proses (…)" and the run goes on', async () => {
    const f = fakeApi({}, {
      start: async (key) => {
        if (key === '01') throw new Error('HTTP 500');
        if (key === '011') throw new Error('⚠️ Form 011 sedang berjalan.');
        if (key === '02') throw new Error('');
      },
    });
    const run = f.make();
    const outcome = await finish(run.run(['01', '011', '02', '03'], PARAMS));
    expect(run.state.states['01']).toEqual({ status: 'error', logs: [{ text: 'Gagal memulai proses (HTTP 500)', time: '10.00.00' }] });
    expect(texts(run, '011')).toEqual(['Gagal memulai proses (⚠️ Form 011 sedang berjalan.)']);
    expect(texts(run, '02')).toEqual(['Gagal memulai proses (unknown)']);
    expect(f.calls('progress')).toEqual(['03']);
    // No wait after a key: a key that failed to start is followed at once by the next.
    expect(f.seen.filter((s) => s.call === 'start').map((s) => [s.key, s.at])).toEqual([['01', 0], ['011', 0], ['02', 0], ['03', 0]]);
    expect(outcome?.status).toBe('Proses selesai dengan 3 form mengalami kendala.');
  });

  test('a failing poll ends the key as "error" with "Worker error (…)"; stops alone give the stopped outcome; all done the success box', async () => {
    const f = fakeApi({ '01': [new Error('HTTP 502')], '011': [new Error('')], '02': [{ status: 'stopped', message: '🛑 Proses dihentikan' }] });
    const run = f.make();
    await finish(run.run(['01', '011'], PARAMS));
    expect(texts(run, '01')).toEqual(['🚀 Memulai proses kalkulasi...', 'Worker error (HTTP 502)', 'Form selesai dengan error / kendala.']);
    expect(texts(run, '011')).toContain('Worker error (unknown)');
    expect(run.state.states['011'].status).toBe('error');

    const stopped = await finish(run.run(['02', '03'], PARAMS));
    expect(texts(run, '02')).toEqual(['🚀 Memulai proses kalkulasi...', '🛑 Proses dihentikan', 'Form dihentikan.']);
    expect(stopped).toEqual({ status: 'Proses selesai, 1 form dihentikan.', alert: { icon: 'info', title: 'Perhitungan Dihentikan', text: 'Proses selesai dengan 1 form dihentikan.' } });
    // A new run starts from clean states.
    expect(run.state.states['01']).toEqual({ logs: [] });

    const all = await finish(run.run(['03', '04', '05'], PARAMS));
    expect(all).toEqual({
      status: 'Seluruh 3 form berhasil dihitung dengan tuntas.',
      alert: { icon: 'success', title: 'Perhitungan Lapbul Selesai!', text: 'Seluruh 3 form laporan bulanan BPR berhasil dihitung dengan tuntas.' },
    });
  });

  test('the stop stops the key being processed on the server, runs no further key and ends "Proses dihentikan oleh pengguna."', async () => {
    const f = fakeApi({}, { progress: hanging });
    const run = f.make();
    const done = run.run(['05', '06', '061', '07'], PARAMS);
    // Inside 05's first poll interval.
    await vi.advanceTimersByTimeAsync(100);
    expect(run.state.currentKey).toBe('05');
    const stopping = run.stop();
    expect(run.state.running).toBe(false);
    expect(run.state.status).toBe('Menghentikan seluruh proses...');
    await vi.advanceTimersByTimeAsync(60_000);
    await stopping;
    const outcome = await done;
    expect(outcome).toEqual({ status: 'Proses dihentikan oleh pengguna.' });
    expect(f.calls('start')).toEqual(['05']);
    expect(f.calls('stop')).toEqual(['05']);
    expect(run.state.states['05'].status).toBe('stopped');
    // The stop's line and the run's own end line come in either order.
    expect(texts(run, '05').sort()).toEqual(['Dihentikan oleh pengguna', 'Form dihentikan.', '🚀 Memulai proses kalkulasi...'].sort());
    expect(run.state.states['06']).toEqual({ logs: [] });
    // Stopped in its first key: the bar keeps 0 and says stopped, never a finished 100.
    expect(run.state).toMatchObject({ running: false, looping: false, percent: 0, end: 'stopped', status: 'Proses dihentikan oleh pengguna.' });
  });

  test('stopping during key 06: 06 is stopped after 05 ran, with the 120 ms pause before the stop status', async () => {
    const f = fakeApi({ '05': [{ status: 'done', message: '✅ Form 05 selesai' }] }, {
      progress: async (key, signal) => (key === '05' ? { status: 'done', progress: 100, message: '✅ Form 05 selesai' } : hanging(key, signal, 0)),
    });
    const run = f.make();
    const done = run.run(['05', '06', '061'], PARAMS);
    await vi.advanceTimersByTimeAsync(1500 + 250 + 500);
    expect(run.state.currentKey).toBe('06');
    const stopAt = Date.now();
    void run.stop();
    await vi.advanceTimersByTimeAsync(119);
    expect(run.state.status).toBe('Menghentikan seluruh proses...');
    expect(f.statuses).not.toContain('Proses telah dihentikan.');
    await vi.advanceTimersByTimeAsync(1);
    const outcome = await finish(done);
    expect(outcome?.status).toBe('Proses dihentikan oleh pengguna.');
    // The stop's own status, then the run's end has the last word.
    expect(f.statuses.slice(-3)).toEqual(['Menghentikan seluruh proses...', 'Proses telah dihentikan.', 'Proses dihentikan oleh pengguna.']);
    expect(run.state).toMatchObject({ percent: 33, end: 'stopped' });
    expect(f.seen.filter((s) => s.call === 'stop')).toEqual([{ at: stopAt, call: 'stop', key: '06', percent: 33 }]);
    expect(f.calls('start')).toEqual(['05', '06']);
    expect(run.state.states['06'].status).toBe('stopped');
    expect(texts(run, '06')).toContain('Dihentikan oleh pengguna');
  });

  test('a failing stop request marks the key "error" and says "Gagal menghentikan sebagian proses."; with nothing active the stop says so', async () => {
    const f = fakeApi({}, { progress: hanging, stop: async () => { throw new Error('HTTP 500'); } });
    const run = f.make();
    const done = run.run(['06'], PARAMS);
    await vi.advanceTimersByTimeAsync(10);
    await run.stop();
    expect(run.state.status).toBe('Gagal menghentikan sebagian proses.');
    await finish(done);
    expect(run.state.states['06'].status).toBe('error');

    const idle = fakeApi({}).make();
    await idle.stop();
    expect(idle.state.status).toBe('Tidak ada proses yang sedang aktif.');
  });

  test('nothing selected: "❗ Tidak ada form yang dipilih." and no request', async () => {
    const f = fakeApi({});
    const run = f.make();
    expect(await run.run([], PARAMS)).toBeNull();
    expect(run.state).toMatchObject({ status: '❗ Tidak ada form yang dipilih.', running: false });
    expect(f.seen).toEqual([]);
  });

  test('going away mid-key sends that key\'s stop without waiting and nothing more runs', async () => {
    const f = fakeApi({}, { progress: hanging });
    const run = f.make();
    const done = run.run(['01', '02'], PARAMS);
    await vi.advanceTimersByTimeAsync(2000);
    run.dispose();
    await finish(done);
    expect(f.calls('stop')).toEqual(['01']);
    expect(f.calls('start')).toEqual(['01']);
  });
});

describe('the merged log', () => {
  test('is in the order the lines happened (keys in run order, across midnight too); copied with its header; coloured by the first rule', () => {
    const states = emptyStates();
    states['01'].logs = [{ text: 'a', time: '23.59.58' }, { text: 'c', time: '23.59.59' }];
    states['02'].logs = [{ text: 'b', time: '00.00.00' }, { text: 'd', time: '00.00.01' }];
    states.updateData.logs = [{ text: 'z', time: '00.00.02' }];
    expect(mergedLogs(states).map((l) => `${l.time} ${l.key} ${l.text}`)).toEqual([
      '23.59.58 01 a', '23.59.59 01 c', '00.00.00 02 b', '00.00.01 02 d', '00.00.02 updateData z',
    ]);
    expect(copyLogText(states, '202512', '202512_0').split('\n')).toEqual([
      '=== ROVALT LOG PERHITUNGAN LAPBUL ===',
      'Periode: 202512 | Database Prefix: 202512_0',
      '',
      '[23.59.58] [0100 — Laporan Posisi Keuangan] a',
      '[23.59.59] [0100 — Laporan Posisi Keuangan] c',
      '[00.00.00] [0200 — Laporan Laba Rugi] b',
      '[00.00.01] [0200 — Laporan Laba Rugi] d',
      '[00.00.02] [Update Data — Update Data Internal & Sinkronisasi] z',
    ]);
    const cases: Array<[string, string]> = [
      ['Form selesai dengan error / kendala.', 'red'],
      ['❌ Error: x', 'red'],
      ['GAGAL membaca', 'red'],
      ['✅ Form 01 selesai', 'green'],
      ['Seluruh berhasil', 'green'],
      ['🚀 Memulai proses kalkulasi...', 'blue'],
      ['memulai', 'blue'],
      ['🛑 Proses dihentikan', 'amber'],
      ['⚠️ tabel tidak ada', 'amber'],
      ['Form dihentikan.', 'amber'],
      ['🔄 Membaca saldo', 'grey'],
    ];
    for (const [text, tone] of cases) expect([text, logTone(text)]).toEqual([text, tone]);
  });

  test('the percentage is round(handled / total × 100)', () => {
    expect([overallPercent(3, 30), overallPercent(1, 7), overallPercent(1, 3), overallPercent(2, 3), overallPercent(0, 0)]).toEqual([10, 14, 33, 67, 0]);
  });
});
