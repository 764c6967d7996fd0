// Stand-ins for the dashboard, the letter generator and the generation dialog until their own
// screens are in the page; each says so instead of leaving its button dead.
import { Modal } from '@/components/Modal';
import type { RbbSelection } from './rbbLogic';

const NOTE = 'Tampilan ini belum tersedia pada versi ini.';

export function RbbProjectionDashboard(_: { prefixTable: string; modalInti: number }) {
  return (
    <div className="rounded-xl border border-dashed border-slate-300 p-6 text-center text-sm text-slate-500" data-testid="rbb-dashboard">
      Dashboard Proyeksi — {NOTE}
    </div>
  );
}

export function RbbPdfGeneratorModal({ formCode, onClose }: { formCode: string; prefixTable: string; kodeLaporan: string; onClose(): void; onUploaded(filePath: string): void }) {
  return (
    <Modal onClose={onClose} title={`Generator Dokumen Form ${formCode}`} size="md">
      <p className="text-sm text-slate-500">{NOTE}</p>
    </Modal>
  );
}

export function RbbGenerate({ onClose }: { selection: RbbSelection; onClose(): void }) {
  return (
    <Modal onClose={onClose} title="Validasi & Generate File VOZAV OJK" size="md">
      <p className="text-sm text-slate-500">{NOTE}</p>
    </Modal>
  );
}
