// "Generate File Kirim": the server packs a report's upload files into one archive, which is
// saved through the page's download handling. The server gives no progress of its own, so the
// bar moves on a clock until the reply comes; leaving the dialog abandons the request.
import { useEffect, useRef, useState } from 'react';
import { Modal } from '@/components/Modal';
import { downloadBlob } from '@/lib/fileSave';
import { progressTick } from '@/lib/reportFiles';
import { envelopeOf, firstText, isFileReply } from '@/lib/reportRequests';
import { useAlertStore } from '@/stores/alertStore';

const TIMEOUT_MS = 30 * 60 * 1000;

export interface GenerateZipModalProps {
  /** Sends the generate request; `signal` ends it when the dialog goes or the wait times out. */
  request: (signal: AbortSignal) => Promise<Response>;
  fileName: string;
  /** The text before the first run. */
  idleText: string;
  /** The line under the bar while the server works, by the shown percentage. */
  phaseText: (progress: number) => string;
  /** The line under the bar while the file is being saved. */
  savingText: (progress: number) => string;
  testId: string;
  /** Put before a failure's words in the panel. */
  failureMark?: string;
  /** The generate button's words when idle. */
  generateLabel?: string;
  /** The success alert's text for the saved file; the reply's headers may carry warnings. */
  savedText?: (fileName: string, res: Response) => string;
  onClose: () => void;
}

type Phase = 'idle' | 'waiting' | 'saving' | 'done' | 'failed';

const GENERIC_FAILURE = 'Terjadi kesalahan saat mengemas berkas laporan. Pastikan backend aktif.';

const defaultSavedText = (fileName: string) => `Berkas pelaporan (${fileName}) berhasil dikemas dan disimpan ke komputer Anda.`;

export function GenerateZipModal({ request, fileName, idleText, phaseText, savingText, testId, failureMark = '', generateLabel = 'Generate ZIP', savedText = defaultSavedText, onClose }: GenerateZipModalProps) {
  const [phase, setPhase] = useState<Phase>('idle');
  const [progress, setProgress] = useState(0);
  const [failure, setFailure] = useState('');
  const abort = useRef<AbortController | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      abort.current?.abort();
    };
  }, []);

  useEffect(() => {
    if (phase !== 'waiting') return;
    const t = setInterval(() => setProgress((p) => progressTick(p, Math.random())), 350);
    return () => clearInterval(t);
  }, [phase]);

  const notify = (icon: 'success' | 'error', title: string, text: string) => useAlertStore.getState().showAlert({ icon, title, text });

  const generate = async () => {
    if (phase === 'waiting' || phase === 'saving') return;
    setFailure('');
    setProgress(5);
    setPhase('waiting');
    const controller = new AbortController();
    abort.current = controller;
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, TIMEOUT_MS);
    try {
      let res: Response;
      try {
        res = await request(controller.signal);
      } catch (err) {
        if (timedOut) throw new Error('Timeout: server tidak merespon.');
        throw err;
      }
      if (!alive.current) return;
      if (!isFileReply(res)) throw new Error(firstText(await envelopeOf(res), ['responseMessage', 'error', 'message'], 'Gagal membuat berkas laporan'));
      setProgress(98);
      setPhase('saving');
      const saved = await downloadBlob(await res.blob(), fileName);
      if (!alive.current) return;
      if (!saved) {
        setPhase('idle');
        setProgress(0);
        return;
      }
      setProgress(100);
      setPhase('done');
      notify('success', 'Laporan Berhasil Dibuat', savedText(fileName, res));
    } catch (err) {
      // Closing the dialog while waiting abandons the request without a word.
      if (!alive.current) return;
      const message = err instanceof Error ? err.message : '';
      setFailure(message);
      setPhase('failed');
      notify('error', 'Gagal Generate', message || GENERIC_FAILURE);
    } finally {
      clearTimeout(timer);
    }
  };

  const busy = phase === 'waiting' || phase === 'saving';
  return (
    <Modal
      title="Generate File Kirim"
      size="md"
      onClose={onClose}
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" className="rounded-lg border border-slate-300 px-4 py-2 text-sm dark:border-slate-600" onClick={onClose}>
            Tutup
          </button>
          <button
            type="button"
            className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-60"
            aria-disabled={busy}
            onClick={() => void generate()}
          >
            {phase === 'waiting' ? 'Sedang memproses...' : phase === 'saving' ? 'Menyimpan Berkas...' : generateLabel}
          </button>
        </div>
      }
    >
      <div className="flex flex-col gap-3 text-sm text-slate-700 dark:text-slate-200" data-testid={testId}>
        {phase === 'idle' && <p>{idleText}</p>}
        {phase === 'saving' && (
          <div>
            <p className="font-semibold">Menyimpan Berkas Pelaporan...</p>
            <p>
              Berkas laporan telah selesai dirangkai! Berkas sedang disimpan ke folder <b>Downloads (Unduhan)</b> dan folder akan otomatis terbuka.
            </p>
          </div>
        )}
        {phase !== 'idle' && phase !== 'failed' && (
          <div>
            <div className="h-2 w-full overflow-hidden rounded-full bg-slate-200 dark:bg-slate-700">
              <div className="h-full bg-blue-600 transition-all" style={{ width: `${progress}%` }} />
            </div>
            <p className="mt-1 text-xs text-slate-500" data-testid={`${testId}-progress`}>
              {Math.floor(progress)}%
            </p>
            <p className="text-xs text-slate-500">{phase === 'waiting' ? phaseText(progress) : phase === 'saving' ? savingText(progress) : 'Berkas laporan selesai diunduh ✅'}</p>
          </div>
        )}
        {phase === 'failed' && (
          <div className="rounded-lg border border-red-200 bg-red-50 p-3 text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300">
            {failureMark && <span>{failureMark}</span>}
            <span>{failure || 'Gagal membuat berkas laporan'}</span>
          </div>
        )}
      </div>
    </Modal>
  );
}
