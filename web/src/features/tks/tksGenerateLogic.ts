// The generation tab's pure rules: the modes offered, how a file's size and family read, and
// which file stays selected after a run.
import type { GeneratedFileItem, GenerateVozavTxtResponse } from './tksTypes';

export const VOZAV_MODES: ReadonlyArray<readonly [string, string]> = [
  ['TKSBPRKS', 'TKSBPRKS (Master OJK Sept 2025 - Rekomendasi)'],
  ['LEGACY', 'Format Lama (TKTPS, TKSAS, PRBPRKS Terpisah)'],
  ['GCG', 'Khusus Tata Kelola (TKSAS)'],
  ['RISK', 'Khusus Profil Risiko (PRBPRKS)'],
];

export const DEFAULT_VOZAV_MODE = 'TKSBPRKS';
export const COPIED_MS = 2000;
export const GENERATE_FAILED = 'Gagal membuat berkas TXT';

/** Bytes as kilobytes with one decimal: 1,536 reads "1.5 KB". */
export const sizeText = (size: number) => `${(size / 1024).toFixed(1)} KB`;

/** Only the governance self-assessment family stands out; every other family reads green. */
export const badgeTone = (category: string) =>
  category === 'TKSAS'
    ? 'bg-purple-100 text-purple-700 dark:bg-purple-500/15 dark:text-purple-300'
    : 'bg-emerald-100 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300';

/** A new run with files selects its first; a run without files keeps the earlier choice. */
export function selectedAfter(result: GenerateVozavTxtResponse, previous: GeneratedFileItem | null): GeneratedFileItem | null {
  const files = result.files ?? [];
  return files.length > 0 ? files[0] : previous;
}

export const failureText = (err: unknown) => (err instanceof Error && err.message ? err.message : GENERATE_FAILED);
