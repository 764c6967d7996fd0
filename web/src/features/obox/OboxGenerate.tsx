// "Generate File Kirim" of one OBOX report: the regulator's text files, zipped by the server and
// saved as OBOX_<periode>.zip.
import { GenerateZipModal } from '@/components/report/GenerateZipModal';
import { generateZipName, requestZip } from './oboxApi';
import type { OboxSelection } from './oboxLogic';

export function generatePhase(progress: number): string {
  if (progress < 35) return 'Mengekstraksi data tabel pelaporan dari server...';
  if (progress < 70) return 'Menyusun berkas teks & ready format OBOX regulasi...';
  return 'Mengompresi berkas laporan ke dalam arsip ZIP...';
}

export function OboxGenerate({ report, onClose }: { report: OboxSelection; onClose: () => void }) {
  return (
    <GenerateZipModal
      request={(signal) => requestZip(report, signal)}
      fileName={generateZipName(report.periode)}
      idleText="Klik tombol Generate untuk membuat dan mengunduh file laporan OBOX (.zip)."
      phaseText={generatePhase}
      savingText={(p) => `Menyimpan berkas... (${Math.floor(p)}%)`}
      testId="obox-generate"
      failureMark="❌ "
      onClose={onClose}
    />
  );
}
