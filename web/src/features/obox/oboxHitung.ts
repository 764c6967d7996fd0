// The OBOX calculation run: its twelve steps in the order the forms depend on one another (the
// credit forms, the operational ones, liquidity, then the data update that reads them all),
// and the module's words for the shared report run.
import { reportRunOutcome, reportStepRun } from '@/lib/reportStepRun';
import { requiredStepSelection, stepLogText, type StepStates } from '@/lib/stepRun';
import { reportStepApi, type ReportStepParams } from '@/lib/stepRequests';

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

const WORDS = {
  module: 'OBOX',
  marked: false,
  starting: 'Menjalankan form OBOX satu per satu...',
  allStopped: 'Semua proses OBOX dihentikan oleh pengguna.',
  doneText: 'Semua form perhitungan OBOX berhasil diselesaikan dengan sukses.',
};

/** The end of a run from the final states of its steps: failures first, then stops. */
export const runOutcome = reportRunOutcome(WORDS);

export const copyLogText = (states: StepStates): string => stepLogText(OBOX_STEPS, states);

export type StartParams = ReportStepParams;

export const OBOX_API = reportStepApi('obox', 'Gagal memulai proses kalkulasi OBOX');

export const OBOX_RUN = reportStepRun(OBOX_STEPS, WORDS);
