// Compares two periods' rows. Sets of a few thousand rows are compared at once in the page's
// thread; larger ones in a worker, fed in chunks with a pause between them, so that the page
// keeps drawing while a whole bank's savings accounts are compared. Where no worker can run
// (jsdom, a window that refuses the worker's script) the comparison runs in the thread.
import {
  compareTablesSync,
  keyList,
  resolveIndices,
  rowsOf,
  type CompareResult,
  type CompareRow,
} from './compareCore';
import { unpackResult, type FromWorker, type ToWorker } from './compareProtocol';

/** Above this many rows in either set the comparison runs in a worker. */
export const WORKER_THRESHOLD = 5000;
/** Rows per message into the worker: a copy of this size stays well below a frame's budget. */
export const ROWS_PER_CHUNK = 500;

export interface CompareOptions {
  /** Abandons the comparison: the promise rejects with an AbortError and the worker stops. */
  signal?: AbortSignal;
  /** Overrides WORKER_THRESHOLD (tests, benchmarks). */
  workerThreshold?: number;
}

interface WorkerLike {
  onmessage: ((event: MessageEvent<FromWorker>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(message: ToWorker): void;
  terminate(): void;
}

function abortError(): Error {
  return typeof DOMException === 'function' ? new DOMException('Perbandingan dibatalkan', 'AbortError') : new Error('Perbandingan dibatalkan');
}

// A macrotask boundary without setTimeout's 4 ms clamp after a few nested calls.
function nextTask(): Promise<void> {
  if (typeof MessageChannel !== 'function') return new Promise((r) => setTimeout(r, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

function startWorker(): WorkerLike | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./compareWorker.ts', import.meta.url), { type: 'module' }) as unknown as WorkerLike;
  } catch (err) {
    console.warn('[compareTables] worker tidak dapat dijalankan, perbandingan di thread halaman', err);
    return null;
  }
}

let nextId = 1;

function inWorker(
  worker: WorkerLike,
  prev: CompareRow[],
  curr: CompareRow[],
  keys: string[],
  exclude: string[],
  signal: AbortSignal | undefined,
): Promise<CompareResult> {
  const id = nextId++;
  return new Promise<CompareResult>((resolve, reject) => {
    let settled = false;
    const finish = (fn: () => void) => {
      if (settled) return;
      settled = true;
      worker.terminate();
      signal?.removeEventListener('abort', onAbort);
      fn();
    };
    const onAbort = () => finish(() => reject(abortError()));
    signal?.addEventListener('abort', onAbort);
    const fallBack = (why: unknown) => {
      console.warn('[compareTables] worker gagal, perbandingan di thread halaman', why);
      finish(() => {
        try {
          resolve(compareTablesSync(prev, curr, keys, exclude));
        } catch (err) {
          reject(err);
        }
      });
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      fallBack(event.message || event);
    };
    worker.onmessage = (event) => {
      const m = event.data;
      if (m.id !== id) return;
      if (m.type === 'error') fallBack(m.message);
      else finish(() => resolve(resolveIndices(prev, curr, unpackResult(m))));
    };
    void (async () => {
      try {
        worker.postMessage({ type: 'begin', id, keys, exclude });
        for (const [side, rows] of [['prev', prev], ['curr', curr]] as const) {
          for (let at = 0; at < rows.length; at += ROWS_PER_CHUNK) {
            if (settled) return;
            worker.postMessage({ type: 'rows', id, side, rows: rows.slice(at, at + ROWS_PER_CHUNK) });
            await nextTask();
          }
        }
        if (!settled) worker.postMessage({ type: 'run', id });
      } catch (err) {
        // A row that cannot be copied (a function, a DOM node) cannot go to the worker.
        fallBack(err);
      }
    })();
  });
}

/**
 * The comparison of `previous` and `current` rows by `keyColumns` (one name or several),
 * `excludeColumns` being left out of the comparison besides the system columns. Resolves with
 * the caller's own row objects.
 */
export async function compareTables(
  previous: unknown,
  current: unknown,
  keyColumns: string | readonly string[] | null | undefined,
  excludeColumns?: readonly string[] | null,
  options: CompareOptions = {},
): Promise<CompareResult> {
  const { signal } = options;
  if (signal?.aborted) throw abortError();
  const prev = rowsOf(previous);
  const curr = rowsOf(current);
  const keys = keyList(keyColumns);
  const exclude = Array.isArray(excludeColumns) ? excludeColumns.filter((c): c is string => typeof c === 'string') : [];
  const threshold = options.workerThreshold ?? WORKER_THRESHOLD;
  if (Math.max(prev.length, curr.length) > threshold) {
    const worker = startWorker();
    if (worker) return inWorker(worker, prev, curr, keys, exclude, signal);
  }
  return compareTablesSync(prev, curr, keys, exclude);
}
