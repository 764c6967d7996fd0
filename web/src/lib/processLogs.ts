// The lines of several calculation steps merged into the one log a dialog shows.
import { orderByTime } from './stepRun';

export interface ProcessLogEntry {
  time?: string;
  text?: string;
  message?: string;
}

export type ProcessLogInput = Record<string, readonly (ProcessLogEntry | string)[] | ProcessLogEntry | string | null | undefined>;

export interface MergedProcessLog {
  title: string;
  time: string;
  text: string;
}

function entryOf(title: string, e: ProcessLogEntry | string): MergedProcessLog {
  if (typeof e === 'string') return { title, time: '', text: e };
  return { title, time: String(e.time ?? ''), text: String(e.text ?? e.message ?? '') };
}

/**
 * Every step's entries in one list, by time text ascending; equal times keep the input order.
 * `inOrder`: the input's order is the order they happened (steps run one after another).
 */
export function mergeProcessLogs(logs: ProcessLogInput, titles: Readonly<Record<string, string>> = {}, inOrder = false): MergedProcessLog[] {
  const all: MergedProcessLog[] = [];
  for (const [key, value] of Object.entries(logs)) {
    if (value === null || value === undefined) continue;
    const title = titles[key] || key;
    if (Array.isArray(value)) for (const e of value) all.push(entryOf(title, e));
    else all.push({ ...entryOf(title, value as ProcessLogEntry | string), time: '' });
  }
  return inOrder ? all : orderByTime(all);
}
