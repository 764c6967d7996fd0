// "Generate File Kirim" of one SCV report: the insurer's four upload files, zipped by the server
// and saved as SCV_<periode>.zip.
import { GenerateZipModal } from '@/components/report/GenerateZipModal';
import { generateZipName, requestZip } from './scvApi';
import type { ScvSelection } from './scvLogic';

export function generatePhase(progress: number): string {
  if (progress < 35) return 'Mengekstraksi data tabel pelaporan dari server...';
  if (progress < 70) return 'Menyusun berkas teks format LPS regulasi...';
  return 'Mengompresi berkas laporan ke dalam arsip ZIP...';
}

export interface ScvGenerateProps {
  report: ScvSelection;
  /** The idle panel's text, when the workspace gives one. */
  idleText?: string;
  onClose: () => void;
}

export function ScvGenerate({ report, idleText, onClose }: ScvGenerateProps) {
  return (
    <GenerateZipModal
      request={(signal) => requestZip(report, signal)}
      fileName={generateZipName(report.periode)}
      idleText={idleText || 'Klik tombol Generate untuk membuat dan mengunduh file laporan bulanan (.zip).'}
      phaseText={generatePhase}
      savingText={() => 'Menyimpan Berkas Pelaporan...'}
      testId="scv-generate"
      failureMark="❌ "
      onClose={onClose}
    />
  );
}
