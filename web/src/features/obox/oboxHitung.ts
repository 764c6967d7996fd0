// The OBOX calculation run: its twelve steps in the order the forms depend on one another (the
// credit forms, the operational ones, liquidity, then the data update that reads them all),
// the shared step run's timings and texts, and how a run ends.
import { requiredStepSelection, stepLogText, type StepRunConfig, type StepStates } from '@/lib/stepRun';
import { REPORT_STEP_TIMINGS, reportStepApi, type ReportStepParams, type StepProgress } from '@/lib/stepRequests';
import { wibClock } from '@/lib/wibTime';

export type OboxCategory = 'cr' | 'op' | 'lq' | 'lainnya';

export interface OboxStep {
  key: string;
  label: string;
  title: string;
  category: OboxCategory;
}

/** Always run: it brings the internal data up to what the forms wrote. */
export const UPDATE_DATA = 'updateData';

const F = (key: string, title: string, category: OboxCategory): OboxStep => ({ key, label: `Form ${key.toUpperCase()}`, title, category });

// prettier-ignore
export const OBOX_STEPS: readonly OboxStep[] = [
  F('cr006', 'Debitur Baru Plafon Terbesar',                      'cr'),
  F('cr007', 'Debitur Top-Up Plafon Terbesar',                    'cr'),
  F('cr008', 'Debitur Penurunan Baki Debet Terbesar',             'cr'),
  F('cr009', 'Perubahan Kualitas Berdasarkan Baki Debet Terbesar', 'cr'),
  F('op001', 'Pemantauan Mutasi Kas Harian',                      'op'),
  F('op002', 'Pemantauan Penempatan pada Bank Lain',              'op'),
  F('op003', 'Pengelolaan Buku Tabungan dan Bilyet Deposito',     'op'),
  F('lq003', 'Nasabah dengan Dana Masuk Terbesar',                'lq'),
  F('lq004', 'Nasabah dengan Dana Keluar Terbesar',               'lq'),
  F('lq005', 'Pemantauan Cash Ratio Mingguan',                    'lq'),
  F('lq006', 'Pemantauan Loan to Deposit Ratio',                  'lq'),
  { key: UPDATE_DATA, label: 'Update Data', title: 'Update Data Internal & Rekonsiliasi', category: 'lainnya' },
];

export const CATEGORY_TABS: ReadonlyArray<{ id: OboxCategory | 'all'; label: string }> = [
  { id: 'all', label: 'Semua' },
  { id: 'cr', label: 'Kredit / CR' },
  { id: 'op', label: 'Operasional / OP' },
  { id: 'lq', label: 'Likuiditas / LQ' },
  { id: 'lainnya', label: 'Lainnya' },
];

export function stepsIn(category: OboxCategory | 'all'): OboxStep[] {
  return OBOX_STEPS.filter((s) => category === 'all' || s.category === category);
}

const selection = requiredStepSelection(OBOX_STEPS, UPDATE_DATA);
export const runOrder = selection.runOrder;
/** A toggle of one step; the data update stays selected. */
export const toggleStep = selection.toggle;
export const allSteps = selection.all;
export const onlyRequired = selection.onlyRequired;

export interface OboxOutcome {
  status: string;
  alert?: { icon: 'warning' | 'info' | 'success'; title: string; text: string };
}

/** The end of a run from the final states of its steps: failures first, then stops. */
export function runOutcome(finals: Array<string | undefined>, userStopped: boolean): OboxOutcome {
  if (userStopped) return { status: 'Proses dihentikan oleh pengguna.' };
  const failed = finals.filter((s) => s === 'error').length;
  const stopped = finals.filter((s) => s === 'stopped').length;
  if (failed > 0) {
    return {
      status: `Proses selesai dengan ${failed} form kendala.`,
      alert: { icon: 'warning', title: 'Perhitungan Selesai dengan Kendala', text: `Proses perhitungan OBOX selesai, namun terdapat ${failed} form yang mengalami kendala.` },
    };
  }
  if (stopped > 0) {
    return {
      status: `Proses selesai, ${stopped} form dihentikan.`,
      alert: { icon: 'info', title: 'Perhitungan Dihentikan', text: `Proses selesai dengan ${stopped} form dihentikan.` },
    };
  }
  return {
    status: 'Semua form OBOX selesai diproses.',
    alert: { icon: 'success', title: 'Perhitungan OBOX Selesai!', text: 'Semua form perhitungan OBOX berhasil diselesaikan dengan sukses.' },
  };
}

export const copyLogText = (states: StepStates): string => stepLogText(OBOX_STEPS, states);

export type StartParams = ReportStepParams;

export const OBOX_API = reportStepApi('obox', 'Gagal memulai proses kalkulasi OBOX');

export const INITIAL_STATUS = 'Siap untuk memulai perhitungan data OBOX...';

export const OBOX_RUN: StepRunConfig<string, StepProgress, OboxOutcome> = {
  steps: OBOX_STEPS,
  timings: REPORT_STEP_TIMINGS,
  texts: {
    initial: INITIAL_STATUS,
    starting: 'Menjalankan form OBOX satu per satu...',
    noneSelected: '❗ Tidak ada form yang dipilih.',
    stepRunning: (s) => `Memproses ${s.label}...`,
    stepStart: 'Memulai proses...',
    startFailed: (reason) => `Gagal memulai proses (${reason})`,
    workerError: (reason) => `Worker error (${reason})`,
    stepEnd: (status) => (status === 'error' ? 'Form selesai dengan error / kendala.' : status === 'stopped' ? 'Form dihentikan.' : 'Form selesai diproses.'),
    stopping: 'Menghentikan proses...',
    nothingToStop: 'Tidak ada proses yang sedang berjalan.',
    stoppedByUser: 'Dihentikan oleh pengguna',
    stopped: (failed) => (failed ? 'Gagal menghentikan sebagian proses.' : 'Semua proses OBOX dihentikan oleh pengguna.'),
    endedBeforeStop: 'Form sudah selesai sebelum permintaan berhenti; form berikutnya tidak dijalankan.',
  },
  progressReader: () => (p, now) => ({
    lines: p.message ? [{ text: p.message, time: now() }] : [],
    status: p.status && p.status !== 'idle' ? p.status : undefined,
  }),
  outcome: runOutcome,
  now: () => wibClock(new Date()),
};
