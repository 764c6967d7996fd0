import { compareTables, compareTablesSync, makeKey, normalizeValue, SYSTEM_EXCLUDE_COLUMNS, WORKER_THRESHOLD } from '@/components/report/compare';
import { ROWS_PER_CHUNK } from '@/components/report/compare/compareTables';
import { createWorkerHandler, type FromWorker, type ToWorker } from '@/components/report/compare/compareProtocol';

const originalTz = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalTz;
  vi.unstubAllGlobals();
});

test.each([
  [null, ''],
  [undefined, ''],
  [5, '5'],
  [0.1, '0.1'],
  [true, '1'],
  [false, '0'],
  ['  abc  ', 'abc'],
  ['2025-12-31', '2025-12-31'],
  ['2025-12-31T00:00:00+07:00', '2025-12-31'],
  ['2025-12-31 06:59:59', '2025-12-31'],
  ['2025-12-31T23:30:00-05:00', '2025-12-31'],
  ['  2024-02-29T00:00:00Z ', '2024-02-29'],
  ['2025-02-29', '2025-02-29'], // not a calendar date: kept as the text it is
  ['2025-13-01 00:00', '2025-13-01 00:00'],
  ['2025-12-3100', '2025-12-3100'],
  ['20251231', '20251231'],
  [{ a: 1 }, '{"a":1}'],
  [[1, 'x'], '[1,"x"]'],
])('normalizeValue(%j) is %j', (value, text) => {
  for (const tz of ['Asia/Jakarta', 'America/Bogota', 'UTC', 'Pacific/Kiritimati']) {
    process.env.TZ = tz;
    expect(normalizeValue(value)).toBe(text);
  }
});

test('makeKey joins normalised key values with "||", lower-cased and trimmed', () => {
  expect(makeKey({ a: ' ABC ', b: 7, c: '2025-01-02T00:00:00+07:00' }, ['a', 'b', 'c'])).toBe('abc||7||2025-01-02');
  expect(makeKey({ a: 'X' }, ['a', 'missing'])).toBe('x||');
  expect(makeKey({ a: ' X ' }, ['a'])).toBe(makeKey({ a: 'x' }, ['a']));
});

test('the system columns', () => {
  expect(SYSTEM_EXCLUDE_COLUMNS).toEqual(['id', 'flag_detail', 'created_at', 'updated_at', 'inserted_at', 'timestamp']);
});

test('empty sides: nothing; previous empty: all added; current empty: all removed; not a list counts as empty', () => {
  const a = { k: 1 };
  const b = { k: 2 };
  expect(compareTablesSync([], [], 'k')).toEqual({ added: [], removed: [], changed: [] });
  expect(compareTablesSync(null, 'x', 'k')).toEqual({ added: [], removed: [], changed: [] });
  const added = compareTablesSync([], [a, b], 'k');
  expect(added.added).toEqual([a, b]);
  expect(added.added[0]).toBe(a);
  expect(added.removed).toEqual([]);
  expect(added.changed).toEqual([]);
  expect(compareTablesSync({ rows: [a] }, [a, b], 'k').added).toEqual([a, b]);
  expect(compareTablesSync([a, b], undefined, ['k'])).toEqual({ added: [], removed: [a, b], changed: [] });
});

// Last month's and this month's loans: key case and spaces, a repeated key, excluded and
// one-sided columns, equal values of different types, dates sent in other forms.
const previous = [
  { id: 1, no_rekening: 'A001', plafon: 100, tgl: '2025-11-01', flag: true, note: null },
  { id: 2, no_rekening: 'B002', plafon: 200, tgl: '2025-11-01', flag: false, note: 'x' },
  { id: 3, no_rekening: 'C003', plafon: 300, tgl: '2025-11-01', flag: true, note: '' },
  { id: 4, no_rekening: 'B002 ', plafon: 250, tgl: '2025-11-01', flag: false, note: 'x' }, // replaces B002, at its place
  { id: 5, no_rekening: 'D004', plafon: 400, tgl: '2025-11-01', flag: true, note: 'y', only_before: 'z' },
  { id: 6, no_rekening: 'E005', plafon: 500, tgl: '2025-11-01', flag: true, note: 'z' },
];
const current = [
  { id: 10, no_rekening: ' A001 ', plafon: '100', tgl: '2025-11-01T00:00:00+07:00', flag: '1', note: '', flag_detail: 'changed' },
  { id: 11, no_rekening: 'B002', plafon: 260, tgl: '2025-11-01', flag: 0, note: 'x', Updated_At: 'now' },
  { id: 12, no_rekening: 'D004', plafon: 400, tgl: '2025-11-02', flag: true, note: 'Y' },
  { id: 13, no_rekening: 'F006', plafon: 600, tgl: '2025-12-01', flag: true, note: '' },
  { id: 14, no_rekening: 'E005', plafon: 500, tgl: '2025-11-01', flag: true, note: 'z', keterangan: 'baru' },
];

test('Baru, Dihapus, Berubah on a small fixture', () => {
  const r = compareTablesSync(previous, current, 'no_rekening', ['Keterangan ']);
  expect(r.added).toEqual([current[3]]);
  expect(r.removed).toEqual([previous[2]]);
  expect(r.changed).toEqual([
    { key: 'b002', diffCols: ['plafon'], before: previous[3], after: current[1] },
    { key: 'd004', diffCols: ['tgl', 'note'], before: previous[4], after: current[2] },
  ]);
  expect(r.changed[0].before).toBe(previous[3]);
});

test('keys match whatever their case, yet a stored value that differs in case is a change', () => {
  const prev = [{ k: 'AbC', v: 1 }];
  const curr = [{ k: ' abc', v: 1 }];
  expect(compareTablesSync(prev, curr, 'k')).toEqual({ added: [], removed: [], changed: [{ key: 'abc', diffCols: ['k'], before: prev[0], after: curr[0] }] });
});

test('a repeated key: only the later row is compared, at the position of the first', () => {
  const prev = [{ k: '1', v: 'a' }, { k: '2', v: 'b' }, { k: '1', v: 'c' }];
  const curr = [{ k: '2', v: 'old' }, { k: '1', v: 'c' }, { k: '2', v: 'new' }];
  const r = compareTablesSync(prev, curr, 'k');
  expect(r.changed).toEqual([{ key: '2', diffCols: ['v'], before: prev[1], after: curr[2] }]);
  const r2 = compareTablesSync(prev, [{ k: '2', v: 'x' }, { k: '1', v: 'y' }, { k: '2', v: 'b' }], 'k');
  expect(r2.changed.map((e) => [e.key, e.before.v, e.after.v])).toEqual([['1', 'c', 'y']]);
  const r3 = compareTablesSync(prev, [{ k: '2', v: 'x' }, { k: '1', v: 'y' }], 'k');
  expect(r3.changed.map((e) => e.key)).toEqual(['2', '1']);
  const r4 = compareTablesSync([...prev, { k: '3', v: 'd' }, { k: '4', v: 'e' }, { k: '3', v: 'f' }], [{ k: '1', v: 'c' }], 'k');
  expect(r4.removed).toEqual([prev[1], { k: '3', v: 'f' }, { k: '4', v: 'e' }]);
});

test('composite keys', () => {
  const prev = [{ sandi_bank: '600', sandi_kantor: '001', jenis: 'A', nilai: 1 }];
  const curr = [
    { sandi_bank: '600', sandi_kantor: '001', jenis: 'a', nilai: 2 },
    { sandi_bank: '600', sandi_kantor: '002', jenis: 'A', nilai: 1 },
  ];
  const r = compareTablesSync(prev, curr, ['sandi_bank', 'sandi_kantor', 'jenis']);
  expect(r.added).toEqual([curr[1]]);
  expect(r.changed.map((e) => [e.key, e.diffCols])).toEqual([['600||001||a', ['jenis', 'nilai']]]);
});

// The worker as the page would run it, inside the test: every message is copied as a real
// postMessage copies it, and answers come back asynchronously.
class InThreadWorker {
  static made = 0;
  static messages: ToWorker[] = [];
  onmessage: ((e: MessageEvent<FromWorker>) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  terminated = false;
  private handle = createWorkerHandler((m) => {
    const copy = structuredClone(m);
    setTimeout(() => !this.terminated && this.onmessage?.({ data: copy } as MessageEvent<FromWorker>), 0);
  });
  constructor(url: URL, options: { type: string }) {
    InThreadWorker.made++;
    expect(String(url)).toMatch(/compareWorker\.ts/);
    expect(options.type).toBe('module');
  }
  postMessage(m: ToWorker) {
    InThreadWorker.messages.push(m);
    const copy = structuredClone(m);
    setTimeout(() => this.handle(copy), 0);
  }
  terminate() {
    this.terminated = true;
  }
}

function bigMonth(n: number, month: string) {
  return Array.from({ length: n }, (_, i) => ({ id: i, no_rekening: `R${i}`, saldo: i % 7 === 0 && month === '12' ? i + 1 : i, periode: month }));
}

test('above 5,000 rows a set the worker compares, fed in chunks; the result holds the caller\'s rows', async () => {
  InThreadWorker.made = 0;
  InThreadWorker.messages = [];
  vi.stubGlobal('Worker', InThreadWorker);
  const prev = bigMonth(6000, '11');
  const curr = bigMonth(6003, '12').slice(2);
  const r = await compareTables(prev, curr, 'no_rekening', ['periode']);
  expect(InThreadWorker.made).toBe(1);
  const rows = InThreadWorker.messages.filter((m) => m.type === 'rows');
  expect(rows.length).toBeGreaterThanOrEqual(12);
  expect(Math.max(...rows.map((m) => (m.type === 'rows' ? m.rows.length : 0)))).toBeLessThanOrEqual(ROWS_PER_CHUNK);
  expect(r).toEqual(compareTablesSync(prev, curr, 'no_rekening', ['periode']));
  expect(r.removed).toHaveLength(2);
  expect(r.added).toHaveLength(3);
  expect(r.changed.length).toBeGreaterThan(800);
  expect(r.added[0]).toBe(curr[5998]);
  expect(r.changed[0].before).toBe(prev[r.changed[0].before.id as number]);
});

test('at 5,000 rows, or without Worker, it runs in the thread', async () => {
  InThreadWorker.made = 0;
  vi.stubGlobal('Worker', InThreadWorker);
  const prev = bigMonth(WORKER_THRESHOLD, '11');
  const r = await compareTables(prev, bigMonth(WORKER_THRESHOLD, '12'), 'no_rekening', ['periode']);
  expect(InThreadWorker.made).toBe(0);
  expect(r.changed.length).toBe(Math.ceil((WORKER_THRESHOLD - 1) / 7));
  vi.stubGlobal('Worker', undefined);
  const big = await compareTables(bigMonth(6000, '11'), bigMonth(6000, '12'), 'no_rekening', ['periode']);
  expect(big.changed.length).toBe(Math.ceil(6000 / 7));
});

test('a worker that fails falls back to the thread; an abort rejects', async () => {
  class Broken extends InThreadWorker {
    postMessage() {
      setTimeout(() => this.onerror?.({ message: 'no script', preventDefault() {} } as unknown as ErrorEvent), 0);
    }
  }
  vi.stubGlobal('Worker', Broken);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  const prev = bigMonth(6000, '11');
  const curr = bigMonth(6000, '12');
  expect((await compareTables(prev, curr, 'no_rekening', ['periode'])).changed).toHaveLength(Math.ceil(6000 / 7));
  vi.stubGlobal('Worker', InThreadWorker);
  const abort = new AbortController();
  const pending = compareTables(prev, curr, 'no_rekening', [], { signal: abort.signal });
  abort.abort();
  await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
});
