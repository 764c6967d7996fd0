// The calculation dialog's rules that need no screen: the per-key log, its merged and copied
// forms, the colour of a line, the overall percentage and the outcome of a run.
import { emptyStepStates, type StepLog, type StepState, type StepStates } from '@/lib/stepRun';
import { wibClock } from '@/lib/wibTime';
import { HITUNG_KEYS, keyInfo, keyLabel } from './lapbulHitungKeys';

export { stepPercent as overallPercent } from '@/lib/stepRun';

/** The longest wait between two progress reads of a key that keeps running. */
export const POLL_MS = 1500;
export const BETWEEN_STOPS_MS = 120;

/** `time` is the WIB time of day, 24-hour, Indonesian form ("14.05.09"). */
export type LogLine = StepLog;
/** `status` is "processing", "done", "error", "stopped" or what else the server reports; none before. */
export type KeyState = StepState;
export type KeyStates = StepStates;

export function emptyStates(): KeyStates {
  return emptyStepStates(HITUNG_KEYS);
}

export function timeText(d: Date): string {
  return wibClock(d, '.');
}

export interface MergedLine extends LogLine {
  key: string;
  /** The key's display code and title, or the key itself when it is not a known key. */
  title: string;
}

/**
 * Every key's lines in one list in the order they happened: keys run one after another and a
 * key's lines all come while it runs, so the keys' run order and each key's own order are it
 * (a sort by the time text would put a line after midnight before the evening's).
 */
export function mergedLogs(states: KeyStates): MergedLine[] {
  const all: MergedLine[] = [];
  const keys = [...HITUNG_KEYS.map((k) => k.key), ...Object.keys(states).filter((k) => !keyInfo(k))];
  for (const key of keys) {
    const info = keyInfo(key);
    const title = info ? keyLabel(info) : key;
    for (const l of states[key]?.logs ?? []) all.push({ ...l, key, title });
  }
  return all;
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
