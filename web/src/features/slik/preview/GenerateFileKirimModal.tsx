// "Generate File Kirim": the nine upload files of a report, zipped by the server and saved as
// SLIK_<periode>.zip through the page's download handling.
import { GenerateZipModal } from '@/components/report/GenerateZipModal';
import { apiUrl, authHeaders } from '../slikReportApi';
import { progressLine } from '../slikReportLogic';

export interface GenerateFileKirimModalProps {
  periode: string;
  prefixTable: string;
  jenisLaporan: string;
  noSurat: string;
  onClose: () => void;
}

export function GenerateFileKirimModal({ periode, prefixTable, jenisLaporan, noSurat, onClose }: GenerateFileKirimModalProps) {
  return (
    <GenerateZipModal
      request={(signal) =>
        fetch(apiUrl('/slik/generate-txt-folder'), {
          method: 'POST',
          headers: authHeaders({ 'Content-Type': 'application/json' }),
          body: JSON.stringify({ periode, prefixTable, jenisLaporan, noSurat, kodeSurat: noSurat }),
          signal,
        })
      }
      fileName={`SLIK_${periode}.zip`}
      idleText="Klik tombol Generate untuk membuat dan mengunduh file laporan bulanan (.zip)."
      phaseText={progressLine}
      savingText={() => 'Menunggu konfirmasi simpan file...'}
      testId="slik-generate"
      onClose={onClose}
    />
  );
}
