// The calculation dialog's rules that need no screen: the step table, the paid-off range, the
// log merging and copying, and the outcome of a run.
import { emptyStepStates, type StepLog, type StepState } from '@/lib/stepRun';
import { serverClockToWib, wibClock } from '@/lib/wibTime';

export type { StepState };

export type StepKey = 'TablePrep' | 'UpdateDefault' | 'PerhitunganSlik' | 'UpdateData';
export type StepStatus = 'processing' | 'done' | 'error' | 'stopped';

export interface StepDef {
  key: StepKey;
  label: string;
  title: string;
}

/** The steps in the order they always run. */
export const STEPS: readonly StepDef[] = [
  { key: 'TablePrep', label: 'Persiapan Data Kredit', title: 'Persiapan Tabel & Rekening Kredit Pelaporan' },
  { key: 'UpdateDefault', label: 'Update Data Default', title: 'Normalisasi Data Default & Pembersihan String' },
  { key: 'PerhitunganSlik', label: 'Perhitungan SLIK', title: 'Kalkulasi Utama & Pemetaan Sandi SLIK OJK' },
  { key: 'UpdateData', label: 'Update Data', title: 'Update Data Internal, Relasi & Sinkronisasi' },
];

/** Always selected; the user cannot take it out. */
export const REQUIRED_STEP: StepKey = 'UpdateData';

/** The longest wait between two progress reads of a step that keeps running. */
export const POLL_MS = 1500;
export const BETWEEN_STOPS_MS = 150;

/** `time` is HH:MM:SS, 24-hour WIB time. */
export type LogEntry = StepLog;

export function emptySteps(): Record<StepKey, StepState> {
  return emptyStepStates(STEPS);
}

export function timeText(d: Date): string {
  return wibClock(d);
}

/** Letter case counts: a prefix spelled "_lunas" is a routine report's. */
export function isLunasPrefix(prefix: string): boolean {
  return prefix.includes('_LUNAS');
}

/** Only such a prefix is written into the register lookup. */
export function isPlainPrefix(prefix: string): boolean {
  return /^[A-Za-z0-9_]+$/.test(prefix);
}

const iso8 = (d: string) => `${d.slice(0, 4)}-${d.slice(4, 6)}-${d.slice(6, 8)}`;

function monthEnd(yyyymm: string): string {
  const y = Number(yyyymm.slice(0, 4));
  const m = Number(yyyymm.slice(4, 6));
  const last = new Date(Date.UTC(y, m, 0)).getUTCDate();
  return `${yyyymm.slice(0, 4)}-${yyyymm.slice(4, 6)}-${String(last).padStart(2, '0')}`;
}

/** The range a paid-off prefix names: "20251101_20251130_LUNAS", or a month "202511_LUNAS". */
export function rangeFromPrefix(prefix: string): { mulai: string; selesai: string } {
  const at = prefix.indexOf('_LUNAS');
  const head = at >= 0 ? prefix.slice(0, at) : prefix;
  const parts = head.split('_');
  const first = parts[0] ?? '';
  let mulai = '';
  let selesai = '';
  if (first.length === 8) mulai = iso8(first);
  else if (first.length === 6) mulai = `${first.slice(0, 4)}-${first.slice(4, 6)}-01`;
  if (parts.length >= 2 && parts[1].length === 8) selesai = iso8(parts[1]);
  else if (first.length === 8) selesai = iso8(first);
  else if (first.length === 6) selesai = monthEnd(first);
  return { mulai, selesai };
}

/** The register lookup of a paid-off report's range, the prefix as a quoted SQL literal. */
export function registerLookupQuery(prefix: string): string {
  const literal = prefix.replace(/\\/g, '\\\\').replace(/'/g, "''");
  return (
    "SELECT DATE_FORMAT(tgl_lunas_mulai, '%Y-%m-%d') AS tgl_mulai, DATE_FORMAT(tgl_lunas_selesai, '%Y-%m-%d') AS tgl_akhir " +
    `FROM status_pelaporan WHERE prefix_table = '${literal}' LIMIT 1`
  );
}

/**
 * The server's log entries not taken yet. `seen` is how many were taken and `last` the last of
 * them; the server keeps only its newest lines, so when the count no longer lines up the list
 * is searched for the last one taken.
 */
export function freshServerLogs(logs: string[], seen: number, last: string | null): string[] {
  if (seen === 0 || last === null) return logs;
  if (logs.length >= seen && logs[seen - 1] === last) return logs.slice(seen);
  const at = logs.lastIndexOf(last);
  return at >= 0 ? logs.slice(at + 1) : logs;
}

/**
 * A server line "[HH:MM:SS] text" keeps its own second, moved from the server's zone into WIB
 * by the offset to `receivedTime` (the page's WIB clock when it was read), which a line without
 * a time takes.
 */
export function splitServerLine(line: string, receivedTime: string): LogEntry {
  const m = /^\[(\d{2}:\d{2}:\d{2})\] ([\s\S]*)$/.exec(line);
  return m ? { time: serverClockToWib(m[1], receivedTime), text: m[2] } : { time: receivedTime, text: line };
}

export interface MergedEntry extends LogEntry {
  key: StepKey;
  title: string;
}

/** Every step's entries in one list in the order they happened: the steps' run order, each step's own. */
export function mergedLogs(steps: Record<StepKey, StepState>): MergedEntry[] {
  const all: MergedEntry[] = [];
  for (const s of STEPS) for (const e of steps[s.key].logs) all.push({ ...e, key: s.key, title: s.title });
  return all;
}

/** What "Salin Log" copies: a block per step with entries, blank lines between blocks. */
export function copyLogText(steps: Record<StepKey, StepState>): string {
  return STEPS.filter((s) => steps[s.key].logs.length > 0)
    .map((s) => [`[${s.key} - ${s.title}]`, ...steps[s.key].logs.map((e) => `${e.time} - ${e.text}`)].join('\n'))
    .join('\n\n');
}

export interface Outcome {
  status: string;
  result: string;
  alert?: { icon: 'warning' | 'info' | 'success'; title: string; text: string };
}

/** The end of a run, from the final states of the steps that were taken. */
export function runOutcome(states: Array<string | undefined>, userStopped: boolean): Outcome {
  if (userStopped) return { status: '⏹️ Proses dihentikan oleh pengguna.', result: 'Proses dihentikan oleh pengguna.' };
  const n = states.length;
  const failed = states.filter((s) => s === 'error').length;
  const stopped = states.filter((s) => s === 'stopped').length;
  if (failed > 0) {
    return {
      status: `⚠️ Proses selesai dengan ${failed} tahap kendala.`,
      result: `Beberapa tahap gagal dihitung (${failed}/${n}).`,
      alert: {
        icon: 'warning',
        title: 'Perhitungan Selesai dengan Kendala',
        text: `Proses perhitungan SLIK selesai, namun terdapat ${failed} tahap yang mengalami kendala.`,
      },
    };
  }
  if (stopped > 0) {
    return {
      status: `⏹️ Proses selesai, ${stopped} tahapan dihentikan.`,
      result: `Proses dihentikan sebagian (${stopped}/${n}).`,
      alert: { icon: 'info', title: 'Perhitungan Dihentikan', text: `Proses selesai dengan ${stopped} tahapan dihentikan.` },
    };
  }
  return {
    status: 'Semua tahapan SLIK selesai diproses.',
    result: 'Semua Tahapan SLIK berhasil diselesaikan.',
    alert: {
      icon: 'success',
      title: 'Perhitungan SLIK Selesai!',
      text: 'Semua tahapan perhitungan SLIK OJK berhasil diselesaikan dengan sukses.',
    },
  };
}
