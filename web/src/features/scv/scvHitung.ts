// The SCV calculation run: customers first (the other forms key on them), then liabilities,
// deposits, and the data update that cleans and audits what they wrote. The update never runs
// after a failed form of the same run: its clean-ups would work on incomplete tables.
import { requiredStepSelection, stepLogText, type StepDef, type StepRunConfig, type StepStates } from '@/lib/stepRun';
import { REPORT_STEP_TIMINGS, reportStepApi, type ReportStepParams, type StepProgress } from '@/lib/stepRequests';
import { wibClock } from '@/lib/wibTime';

export const UPDATE_DATA = 'updateData';

export const SCV_STEPS: readonly StepDef[] = [
  { key: 'DN', label: 'Data Nasabah', title: 'Data Nasabah' },
  { key: 'DK', label: 'Data Kewajiban', title: 'Data Kewajiban' },
  { key: 'DS', label: 'Data Simpanan & Joint', title: 'Data Simpanan & Rekening Joint' },
  { key: UPDATE_DATA, label: 'Update Data', title: 'Update Data Internal, Pembersihan & Audit' },
];

export const SKIPPED_UPDATE = '⚠️ Pembersihan/Update dilewati otomatis karena ada form sebelumnya yang error (proteksi kehilangan data).';

export const selection = requiredStepSelection(SCV_STEPS, UPDATE_DATA);

/** "[DN - Data Nasabah]" then the lines, per form that has any. */
export const copyLogText = (states: StepStates): string => stepLogText(SCV_STEPS, states, (s) => `[${s.key} - ${s.title}]`);

export interface ScvOutcome {
  status: string;
  alert?: { icon: 'warning' | 'info' | 'success'; title: string; text: string };
}

/** The end of a run from the final states of its forms: the user's stop, then failures, then stops. */
export function runOutcome(finals: Array<string | undefined>, userStopped: boolean): ScvOutcome {
  if (userStopped) return { status: '⏹️ Proses dihentikan oleh pengguna.' };
  const failed = finals.filter((s) => s === 'error').length;
  const stopped = finals.filter((s) => s === 'stopped').length;
  if (failed > 0) {
    return {
      status: `⚠️ Proses selesai dengan ${failed} form kendala.`,
      alert: { icon: 'warning', title: 'Perhitungan Selesai dengan Kendala', text: `Proses perhitungan SCV selesai, namun terdapat ${failed} form yang mengalami kendala.` },
    };
  }
  if (stopped > 0) {
    return {
      status: `⏹️ Proses selesai, ${stopped} form dihentikan.`,
      alert: { icon: 'info', title: 'Perhitungan Dihentikan', text: `Proses selesai dengan ${stopped} form dihentikan.` },
    };
  }
  return {
    status: '✅ Semua form SCV selesai diproses.',
    alert: { icon: 'success', title: 'Perhitungan SCV Selesai!', text: 'Semua form perhitungan SCV LPS berhasil diselesaikan dengan sukses.' },
  };
}

export type StartParams = ReportStepParams;

export const SCV_API = reportStepApi('scv', 'Gagal memulai proses kalkulasi SCV');

export const INITIAL_STATUS = 'Siap untuk memulai perhitungan data SCV...';

export const SCV_RUN: StepRunConfig<string, StepProgress, ScvOutcome> = {
  steps: SCV_STEPS,
  timings: REPORT_STEP_TIMINGS,
  texts: {
    initial: INITIAL_STATUS,
    starting: 'Menjalankan proses form satu per satu...',
    noneSelected: '❗ Tidak ada form yang dipilih.',
    stepRunning: (s) => `⚙️ Memproses ${s.label}...`,
    stepStart: '🚀 Memulai proses...',
    startFailed: (reason) => `❌ Gagal memulai proses (${reason})`,
    workerError: (reason) => `❌ Worker error (${reason})`,
    stepEnd: (status) => (status === 'error' ? '❌ Form selesai dengan error / kendala.' : status === 'stopped' ? '⏹️ Form dihentikan.' : '✅ Form selesai diproses.'),
    stopping: '⏹️ Menghentikan proses...',
    nothingToStop: '⚙️ Tidak ada proses yang sedang berjalan.',
    stoppedByUser: '🛑 Dihentikan oleh pengguna',
    stopped: (failed) => (failed ? '⚠️ Gagal menghentikan sebagian proses.' : '🛑 Semua proses dihentikan oleh pengguna.'),
    endedBeforeStop: 'Form sudah selesai sebelum permintaan berhenti; form berikutnya tidak dijalankan.',
  },
  progressReader: () => (p, now) => ({
    lines: p.message ? [{ text: p.message, time: now() }] : [],
    status: p.status && p.status !== 'idle' ? p.status : undefined,
  }),
  outcome: runOutcome,
  now: () => wibClock(new Date()),
  guarded: { keys: [UPDATE_DATA], line: SKIPPED_UPDATE },
};
