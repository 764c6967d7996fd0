// The attached document in a full-window layer; only files of the upload folder are framed,
// fetched with the session (the folder refuses a frame's own request).
import { createPortal } from 'react-dom';
import { X } from 'lucide-react';
import { useBackdropClick } from '@/components/backdropClick';
import { useEscapeLayer } from '@/components/escapeLayers';
import { pdfFrameUrl } from '@/lib/pdfFrame';
import { useFramedPdf } from '@/lib/useFramedPdf';

export function ModalPdfPreview({ open, onClose, pdfUrl }: { open: boolean; onClose: () => void; pdfUrl: string }) {
  useEscapeLayer(onClose, open);
  const backdrop = useBackdropClick(onClose);
  if (!open) return null;
  return <PdfLayer onClose={onClose} pdfUrl={pdfUrl} backdrop={backdrop} />;
}

function PdfLayer({ onClose, pdfUrl, backdrop }: { onClose: () => void; pdfUrl: string; backdrop: ReturnType<typeof useBackdropClick> }) {
  const { shown } = useFramedPdf(pdfUrl);
  const allowed = pdfFrameUrl(pdfUrl, '');
  return createPortal(
    <div {...backdrop} className="fixed inset-0 z-[1000] flex items-center justify-center bg-slate-950/70 p-4" data-testid="rbb-pdf-preview">
      <div className="flex h-full w-full max-w-6xl flex-col overflow-hidden rounded-2xl bg-white shadow-2xl dark:bg-slate-900">
        <header className="flex items-center justify-between border-b border-slate-200 px-4 py-3 dark:border-slate-700">
          <h2 className="text-sm font-bold text-slate-800 dark:text-slate-100">Preview Dokumen PDF</h2>
          <button type="button" title="Tutup (Esc)" aria-label="Tutup (Esc)" onClick={onClose} className="rounded-lg p-1.5 text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800">
            <X size={18} />
          </button>
        </header>
        {shown && shown !== 'missing' ? (
          <iframe title="Preview PDF" src={shown.url} data-path={pdfUrl} className="h-full w-full flex-1" />
        ) : (
          <p className="flex flex-1 items-center justify-center text-sm text-slate-500">{allowed === null ? 'File Tidak Valid' : shown === null ? 'Memuat PDF...' : 'PDF tidak ditemukan'}</p>
        )}
      </div>
    </div>,
    document.body,
  );
}
