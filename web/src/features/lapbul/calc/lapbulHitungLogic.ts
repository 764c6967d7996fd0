// The calculation dialog's rules that need no screen: the per-key log, its merged and copied
// forms, the colour of a line, the overall percentage and the outcome of a run.
import { HITUNG_KEYS, keyInfo } from './lapbulHitungKeys';

export const POLL_MS = 1500;
export const BETWEEN_KEYS_MS = 250;
export const BETWEEN_STOPS_MS = 120;

export const FINAL_STATES = new Set(['done', 'error', 'stopped']);

export interface LogLine {
  text: string;
  /** Local time of day, 24-hour, Indonesian form ("14.05.09"). */
  time: string;
}

export interface KeyState {
  /** "processing", "done", "error", "stopped" or what else the server reports; none before. */
  status?: string;
  logs: LogLine[];
}

export type KeyStates = Record<string, KeyState>;

export function emptyStates(): KeyStates {
  return Object.fromEntries(HITUNG_KEYS.map((k) => [k.key, { logs: [] }]));
}

export function timeText(d: Date): string {
  return d.toLocaleTimeString('id-ID', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });
}

/** Minutes and seconds, two digits each. */
export function elapsedText(seconds: number): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`;
}

/** `logs` with `text` added, unless it is empty or repeats the last line. */
export function appendLog(logs: LogLine[], text: string, time: string): LogLine[] {
  if (!text || (logs.length > 0 && logs[logs.length - 1].text === text)) return logs;
  return [...logs, { text, time }];
}

export interface MergedLine extends LogLine {
  key: string;
  /** The key's full title, or the key itself when it has none. */
  title: string;
}

/**
 * Every key's lines in one list ordered by their time text; equal times keep the keys' run
 * order and each key's own order, so a key's lines never swap within one second.
 */
export function mergedLogs(states: KeyStates): MergedLine[] {
  const all: MergedLine[] = [];
  const keys = [...HITUNG_KEYS.map((k) => k.key), ...Object.keys(states).filter((k) => !keyInfo(k))];
  for (const key of keys) {
    const title = keyInfo(key)?.title ?? key;
    for (const l of states[key]?.logs ?? []) all.push({ ...l, key, title });
  }
  return all
    .map((line, i) => ({ line, i }))
    .sort((a, b) => (a.line.time < b.line.time ? -1 : a.line.time > b.line.time ? 1 : a.i - b.i))
    .map(({ line }) => line);
}

export const NO_TIME = '--:--:--';

/** What "Salin" puts on the clipboard. */
export function copyLogText(states: KeyStates, periode: string, prefixTable: string): string {
  const lines = mergedLogs(states).map((l) => `[${l.time || NO_TIME}] [${l.title}] ${l.text}`);
  return ['=== ROVALT LOG PERHITUNGAN LAPBUL ===', `Periode: ${periode} | Database Prefix: ${prefixTable}`, '', ...lines].join('\n');
}

export type LogTone = 'red' | 'green' | 'blue' | 'amber' | 'grey';

/** The first rule that applies decides: failures before successes before starts before stops. */
export function logTone(text: string): LogTone {
  const low = text.toLowerCase();
  if (text.includes('❌') || low.includes('error') || low.includes('gagal')) return 'red';
  if (text.includes('✅') || low.includes('selesai') || low.includes('berhasil')) return 'green';
  if (text.includes('🚀') || low.includes('memulai')) return 'blue';
  if (text.includes('🛑') || text.includes('⚠️') || low.includes('dihentikan')) return 'amber';
  return 'grey';
}

export function overallPercent(handled: number, total: number): number {
  return total > 0 ? Math.round((handled / total) * 100) : 0;
}

export interface Outcome {
  status: string;
  alert?: { icon: 'warning' | 'info' | 'success'; title: string; text: string };
}

/** The end of a run from the final states of the keys it ran: failures first, then stops. */
export function runOutcome(finals: Array<string | undefined>, userStopped: boolean): Outcome {
  if (userStopped) return { status: 'Proses dihentikan oleh pengguna.' };
  const failed = finals.filter((s) => s === 'error').length;
  const stopped = finals.filter((s) => s === 'stopped').length;
  if (failed > 0) {
    return {
      status: `Proses selesai dengan ${failed} form mengalami kendala.`,
      alert: {
        icon: 'warning',
        title: 'Perhitungan Selesai dengan Kendala',
        text: `Proses perhitungan Lapbul selesai, namun terdapat ${failed} form yang mengalami kendala.`,
      },
    };
  }
  if (stopped > 0) {
    return {
      status: `Proses selesai, ${stopped} form dihentikan.`,
      alert: { icon: 'info', title: 'Perhitungan Dihentikan', text: `Proses selesai dengan ${stopped} form dihentikan.` },
    };
  }
  return {
    status: `Seluruh ${finals.length} form berhasil dihitung dengan tuntas.`,
    alert: {
      icon: 'success',
      title: 'Perhitungan Lapbul Selesai!',
      text: `Seluruh ${finals.length} form laporan bulanan BPR berhasil dihitung dengan tuntas.`,
    },
  };
}
