// "Generate File Kirim" of one annual report: the server's upload archive saved as
// LTBPR_<periode>.zip; forms the server could not fill are named in the saved alert.
import { GenerateZipModal } from '@/components/report/GenerateZipModal';
import { requestArchive } from './ltbprApi';
import type { LtbprSelection } from './ltbprLogic';

export function generatePhase(progress: number): string {
  if (progress < 35) return 'Mengekstraksi data tabel pelaporan dari server...';
  if (progress < 70) return 'Menyusun berkas teks & PDF format LTBPR...';
  return 'Mengompresi berkas laporan ke dalam arsip ZIP...';
}

/** The warnings the archive's reply carries: forms without their PDF or their table. */
export function missingWarnings(headers: Pick<Headers, 'get'>): string[] {
  const out: string[] = [];
  const pdf = headers.get('X-Ltbpr-Pdf-Hilang');
  const table = headers.get('X-Ltbpr-Tabel-Hilang');
  if (pdf) out.push(`PDF tidak ditemukan untuk form: ${pdf}`);
  if (table) out.push(`Tabel tidak ditemukan untuk form: ${table}`);
  return out;
}

export function LTBPRGenerate({ report, onClose }: { report: LtbprSelection; onClose: () => void }) {
  const fileName = `LTBPR_${report.periode}.zip`;
  return (
    <GenerateZipModal
      request={(signal) => requestArchive(report, signal)}
      fileName={fileName}
      idleText="Klik tombol Generate untuk membuat file laporan tahunan (LTBPR)."
      phaseText={generatePhase}
      savingText={() => 'Menunggu konfirmasi simpan file...'}
      testId="ltbpr-generate"
      failureMark="❌ "
      generateLabel="Generate File"
      savedText={(name, res) => [`Berkas laporan LTBPR (${name}) berhasil dikemas dan disimpan ke komputer Anda.`, ...missingWarnings(res.headers)].join('\n')}
      onClose={onClose}
    />
  );
}
