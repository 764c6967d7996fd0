// The package generation's words and addresses: what the checklist says for the report, how the
// findings are counted and announced, and where the archive is fetched from.
import type { AlertIcon } from '@/stores/alertStore';
import { MODAL_INTI_THRESHOLD } from './rbbForms';
import type { RbbSelection } from './rbbLogic';
import { KODE_RBB, KODE_REB } from './rbbRefs';

export interface GeneratedFile {
  filename?: string;
  formCode?: string;
  isPdf?: boolean;
  preview?: string;
  size?: number;
}

export interface ValidationFinding {
  level?: string;
  formCode?: string;
  rule?: string;
  message?: string;
}

export interface GenerateResult {
  zipFilename?: string;
  zipFileName?: string;
  totalTxt?: number;
  totalPdf?: number;
  downloadUrl?: string;
  files?: GeneratedFile[] | null;
  validations?: ValidationFinding[] | null;
}

/**
 * The body of a generation. The core capital is not sent: the server reads the register's, so a
 * page holding a stale or defaulted figure cannot put projections into the file.
 */
export const generateBody = (s: RbbSelection) => ({
  prefixTable: s.prefixTable,
  periode: s.periode,
  kodeLaporan: s.kodeLaporan,
  jenisLaporan: s.jenisPelaporan,
  noSurat: s.noSurat,
});

export interface FindingCounts {
  errors: number;
  warnings: number;
  infos: number;
}

export function countFindings(validations: readonly ValidationFinding[] | null | undefined): FindingCounts {
  const list = validations ?? [];
  const n = (level: string) => list.filter((v) => v.level === level).length;
  return { errors: n('error'), warnings: n('warning'), infos: n('info') };
}

/** Files are made even with errors: the alert says which of the two outcomes it was. */
export function resultAlert(r: GenerateResult): { icon: AlertIcon; title: string; text: string } {
  const c = countFindings(r.validations);
  const txt = r.totalTxt ?? 0;
  const pdf = r.totalPdf ?? 0;
  if (c.errors > 0)
    return {
      icon: 'warning',
      title: 'Berkas Dibuat dengan Catatan Error',
      text: `Terbentuk ${txt} file .txt dan ${pdf} dokumen PDF, namun ditemukan ${c.errors} error & ${c.warnings} peringatan validasi.`,
    };
  return { icon: 'success', title: 'File VOZAV Berhasil Dibuat', text: `Berhasil men-generate ${txt} file .txt dan membundel ${pdf} dokumen lampiran PDF.` };
}

export const zipNameOf = (r: GenerateResult, kode: string, periode: string) => r.zipFilename || r.zipFileName || `${kode}_${periode}.zip`;

/** Where the archive is fetched: the server's link sits under the API prefix unless it says otherwise. */
export function zipAddress(downloadUrl: string | undefined, apiBase: string, kode: string, periode: string): string {
  if (!downloadUrl) return `${apiBase}/rbb/download-zip?kodeLaporan=${encodeURIComponent(kode)}&periode=${encodeURIComponent(periode)}`;
  if (downloadUrl.startsWith('http')) return downloadUrl;
  if (downloadUrl.startsWith('/api/')) return `${apiBase.replace(/\/api$/, '')}${downloadUrl}`;
  return `${apiBase}${downloadUrl.startsWith('/') ? '' : '/'}${downloadUrl}`;
}

const GROUPED = new Intl.NumberFormat('id-ID', { maximumFractionDigits: 0 });

export function checklistPeriodLine(s: Pick<RbbSelection, 'kodeLaporan' | 'periode' | 'modalInti'>): string {
  const modal = s.kodeLaporan === KODE_RBB ? ` | Modal Inti: Rp ${GROUPED.format(s.modalInti)}` : '';
  return `Periode: ${s.periode}${modal}`;
}

export interface ChecklistRule {
  title: string;
  text: string;
  /** "warn" and "ok" carry a mark before the text. */
  mark?: 'warn' | 'ok';
}

/** The second rule of the checklist: the core-capital rule of a plan, the bundle of a realisation. */
export function checklistCapitalRule(s: Pick<RbbSelection, 'kodeLaporan' | 'modalInti'>): ChecklistRule | null {
  if (s.kodeLaporan === KODE_REB)
    return { title: 'Bundel Semesteran REBPRK27:', text: 'Terdiri dari Form 0200 (.txt 15 sandi narasi) serta lampiran PDF Form 0100 & 0210 (maks 20 MB).' };
  if (s.kodeLaporan !== KODE_RBB) return null;
  return s.modalInti < MODAL_INTI_THRESHOLD
    ? {
        title: 'Aturan Modal Inti < Rp 50 M (Form 0310–0400):',
        mark: 'warn',
        text: 'Modal Inti < 50 Miliar: Des X+1 dan Des X+2 pada Form 0310–0400 dikosongkan (||); Form 0700 tetap terisi penuh.',
      }
    : { title: 'Aturan Modal Inti < Rp 50 M (Form 0310–0400):', mark: 'ok', text: 'Modal Inti ≥ 50 Miliar: Seluruh proyeksi hingga Des X+2 wajib dilaporkan lengkap.' };
}
