// The messages between the page and the comparison worker. Rows go over in chunks, so that no
// single copy into the worker holds the page up; the answer comes back as row indices in typed
// arrays (cheap to move, and the page maps them onto its own row objects).
import { compareIndices, excludedSet, type CompareRow, type IndexedResult } from './compareCore';

export type ToWorker =
  | { type: 'begin'; id: number; keys: string[]; exclude: string[] }
  | { type: 'rows'; id: number; side: 'prev' | 'curr'; rows: CompareRow[] }
  | { type: 'run'; id: number };

export interface PackedResult {
  added: Int32Array;
  removed: Int32Array;
  changedBefore: Int32Array;
  changedAfter: Int32Array;
  changedKeys: string[];
  /** Every differing column name once; entries refer to them by position. */
  columns: string[];
  /** Entry n's columns are colIdx[colOffsets[n] .. colOffsets[n + 1]). */
  colOffsets: Int32Array;
  colIdx: Int32Array;
}

export type FromWorker = ({ type: 'result'; id: number } & PackedResult) | { type: 'error'; id: number; message: string };

export function packResult(r: IndexedResult): PackedResult {
  const columns: string[] = [];
  const position = new Map<string, number>();
  const offsets = new Int32Array(r.changedCols.length + 1);
  let total = 0;
  for (const cols of r.changedCols) total += cols.length;
  const idx = new Int32Array(total);
  let at = 0;
  r.changedCols.forEach((cols, n) => {
    offsets[n] = at;
    for (const c of cols) {
      let p = position.get(c);
      if (p === undefined) {
        p = columns.length;
        columns.push(c);
        position.set(c, p);
      }
      idx[at++] = p;
    }
  });
  offsets[r.changedCols.length] = at;
  return {
    added: Int32Array.from(r.added),
    removed: Int32Array.from(r.removed),
    changedBefore: Int32Array.from(r.changedBefore),
    changedAfter: Int32Array.from(r.changedAfter),
    changedKeys: r.changedKeys,
    columns,
    colOffsets: offsets,
    colIdx: idx,
  };
}

export function unpackResult(p: PackedResult): IndexedResult {
  const changedCols: string[][] = [];
  for (let n = 0; n < p.changedKeys.length; n++) {
    const cols: string[] = [];
    for (let i = p.colOffsets[n]; i < p.colOffsets[n + 1]; i++) cols.push(p.columns[p.colIdx[i]]);
    changedCols.push(cols);
  }
  return {
    added: Array.from(p.added),
    removed: Array.from(p.removed),
    changedBefore: Array.from(p.changedBefore),
    changedAfter: Array.from(p.changedAfter),
    changedKeys: p.changedKeys,
    changedCols,
  };
}

export function transferablesOf(p: PackedResult): ArrayBuffer[] {
  return [p.added, p.removed, p.changedBefore, p.changedAfter, p.colOffsets, p.colIdx].map((a) => a.buffer as ArrayBuffer);
}

interface Job {
  keys: string[];
  exclude: string[];
  prev: CompareRow[];
  curr: CompareRow[];
}

/** The worker's side: feed it every message; it answers through `post`. */
export function createWorkerHandler(post: (message: FromWorker, transfer: ArrayBuffer[]) => void): (message: ToWorker) => void {
  const jobs = new Map<number, Job>();
  return (message) => {
    switch (message.type) {
      case 'begin':
        jobs.set(message.id, { keys: message.keys, exclude: message.exclude, prev: [], curr: [] });
        return;
      case 'rows': {
        const job = jobs.get(message.id);
        if (!job) return;
        const target = message.side === 'prev' ? job.prev : job.curr;
        for (const row of message.rows) target.push(row);
        return;
      }
      case 'run': {
        const job = jobs.get(message.id);
        jobs.delete(message.id);
        if (!job) {
          post({ type: 'error', id: message.id, message: 'Perbandingan tidak dikenal' }, []);
          return;
        }
        try {
          const packed = packResult(compareIndices(job.prev, job.curr, job.keys, excludedSet(job.exclude)));
          post({ type: 'result', id: message.id, ...packed }, transferablesOf(packed));
        } catch (err) {
          post({ type: 'error', id: message.id, message: err instanceof Error ? err.message : String(err) }, []);
        }
      }
    }
  };
}
