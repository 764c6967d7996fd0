// The SCV calculation run: customers first (the other forms key on them), then liabilities,
// deposits, and the data update that cleans and audits what they wrote. The update never runs
// after a failed form of the same run: its clean-ups would work on incomplete tables.
import { reportRunOutcome, reportStepRun } from '@/lib/reportStepRun';
import { requiredStepSelection, stepLogText, type StepDef, type StepStates } from '@/lib/stepRun';
import { reportStepApi, type ReportStepParams } from '@/lib/stepRequests';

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

const WORDS = {
  module: 'SCV',
  marked: true,
  starting: 'Menjalankan proses form satu per satu...',
  allStopped: 'Semua proses dihentikan oleh pengguna.',
  doneText: 'Semua form perhitungan SCV LPS berhasil diselesaikan dengan sukses.',
};

/** The end of a run from the final states of its forms: the user's stop, then failures, then stops. */
export const runOutcome = reportRunOutcome(WORDS);

export type StartParams = ReportStepParams;

export const SCV_API = reportStepApi('scv', 'Gagal memulai proses kalkulasi SCV');

export const SCV_RUN = reportStepRun(SCV_STEPS, WORDS, { keys: [UPDATE_DATA], line: SKIPPED_UPDATE });
