// The calculation run of a report module whose steps answer at /api/<module>/hitung: the shared
// step run's timings, its progress reading, its texts and how a run ends. Modules differ only in
// a few words and in whether their lines carry status marks (emoji), so both are named here.
import type { StepDef, StepRunConfig } from './stepRun';
import { REPORT_STEP_TIMINGS, type StepProgress } from './stepRequests';
import { wibClock } from './wibTime';

export interface ReportRunOutcome {
  status: string;
  alert?: { icon: 'warning' | 'info' | 'success'; title: string; text: string };
}

export interface ReportRunWords {
  /** The module's name in the texts ("OBOX"). */
  module: string;
  /** Whether the status lines start with a mark (⚙️, ✅, ⏹️ …). */
  marked: boolean;
  /** The status while the chosen steps start. */
  starting: string;
  /** The line after the user stopped every step. */
  allStopped: string;
  /** The closing alert's text when every step succeeded. */
  doneText: string;
}

const marker = (marked: boolean) => (mark: string, text: string) => (marked ? `${mark} ${text}` : text);

export const reportRunInitial = (module: string) => `Siap untuk memulai perhitungan data ${module}...`;

/** The end of a run from the final states of its steps: the user's stop, then failures, then stops. */
export function reportRunOutcome({ module, marked, doneText }: Pick<ReportRunWords, 'module' | 'marked' | 'doneText'>) {
  const m = marker(marked);
  return (finals: Array<string | undefined>, userStopped: boolean): ReportRunOutcome => {
    if (userStopped) return { status: m('⏹️', 'Proses dihentikan oleh pengguna.') };
    const failed = finals.filter((s) => s === 'error').length;
    const stopped = finals.filter((s) => s === 'stopped').length;
    if (failed > 0) {
      return {
        status: m('⚠️', `Proses selesai dengan ${failed} form kendala.`),
        alert: { icon: 'warning', title: 'Perhitungan Selesai dengan Kendala', text: `Proses perhitungan ${module} selesai, namun terdapat ${failed} form yang mengalami kendala.` },
      };
    }
    if (stopped > 0) {
      return {
        status: m('⏹️', `Proses selesai, ${stopped} form dihentikan.`),
        alert: { icon: 'info', title: 'Perhitungan Dihentikan', text: `Proses selesai dengan ${stopped} form dihentikan.` },
      };
    }
    return {
      status: m('✅', `Semua form ${module} selesai diproses.`),
      alert: { icon: 'success', title: `Perhitungan ${module} Selesai!`, text: doneText },
    };
  };
}

/**
 * The run of `steps` with the module's words. `guarded` names steps that are skipped, with its
 * line, after a failed step of the same run.
 */
export function reportStepRun(
  steps: readonly StepDef[],
  words: ReportRunWords,
  guarded?: { keys: string[]; line: string },
): StepRunConfig<string, StepProgress, ReportRunOutcome> {
  const m = marker(words.marked);
  return {
    steps,
    timings: REPORT_STEP_TIMINGS,
    texts: {
      initial: reportRunInitial(words.module),
      starting: words.starting,
      noneSelected: '❗ Tidak ada form yang dipilih.',
      stepRunning: (s) => m('⚙️', `Memproses ${s.label}...`),
      stepStart: m('🚀', 'Memulai proses...'),
      startFailed: (reason) => m('❌', `Gagal memulai proses (${reason})`),
      workerError: (reason) => m('❌', `Worker error (${reason})`),
      stepEnd: (status) => (status === 'error' ? m('❌', 'Form selesai dengan error / kendala.') : status === 'stopped' ? m('⏹️', 'Form dihentikan.') : m('✅', 'Form selesai diproses.')),
      stopping: m('⏹️', 'Menghentikan proses...'),
      nothingToStop: m('⚙️', 'Tidak ada proses yang sedang berjalan.'),
      stoppedByUser: m('🛑', 'Dihentikan oleh pengguna'),
      stopped: (failed) => (failed ? m('⚠️', 'Gagal menghentikan sebagian proses.') : m('🛑', words.allStopped)),
      endedBeforeStop: 'Form sudah selesai sebelum permintaan berhenti; form berikutnya tidak dijalankan.',
    },
    progressReader: () => (p, now) => ({
      lines: p.message ? [{ text: p.message, time: now() }] : [],
      status: p.status && p.status !== 'idle' ? p.status : undefined,
    }),
    outcome: reportRunOutcome(words),
    now: () => wibClock(new Date()),
    ...(guarded ? { guarded } : {}),
  };
}
