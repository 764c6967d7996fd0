// "Generate File Kirim": the nine upload files of a report, zipped by the server and saved as
// SLIK_<periode>.zip through the page's download handling.
import { useEffect, useRef, useState } from 'react';
import { Modal } from '@/components/Modal';
import { downloadBlob } from '@/lib/fileSave';
import { apiUrl, authHeaders } from '../slikReportApi';
import { progressLine, progressTick } from '../slikReportLogic';
import { notify } from '../slikUi';

const TIMEOUT_MS = 30 * 60 * 1000;

export interface GenerateFileKirimModalProps {
  periode: string;
  prefixTable: string;
  jenisLaporan: string;
  noSurat: string;
  onClose: () => void;
}

type Phase = 'idle' | 'waiting' | 'saving' | 'done' | 'failed';

async function failureText(res: Response): Promise<string> {
  try {
    const body = JSON.parse(await res.text()) as Record<string, unknown>;
    const pick = [body.responseMessage, body.error, body.message].find((v) => typeof v === 'string' && v);
    if (typeof pick === 'string') return pick;
  } catch {
    // not JSON: the fallback below
  }
  return 'Gagal membuat berkas laporan';
}

export function GenerateFileKirimModal({ periode, prefixTable, jenisLaporan, noSurat, onClose }: GenerateFileKirimModalProps) {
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
        res = await fetch(apiUrl('/slik/generate-txt-folder'), {
          method: 'POST',
          headers: authHeaders({ 'Content-Type': 'application/json' }),
          body: JSON.stringify({ periode, prefixTable, jenisLaporan, noSurat, kodeSurat: noSurat }),
          signal: controller.signal,
        });
      } catch (err) {
        if (timedOut) throw new Error('Timeout: server tidak merespon.');
        throw err;
      }
      if (!alive.current) return;
      const type = res.headers.get('Content-Type') ?? '';
      if (!res.ok || type.includes('application/json')) throw new Error(await failureText(res));
      setProgress(98);
      setPhase('saving');
      const blob = await res.blob();
      const name = `SLIK_${periode}.zip`;
      const saved = await downloadBlob(blob, name);
      if (!alive.current) return;
      if (!saved) {
        setPhase('idle');
        setProgress(0);
        return;
      }
      setProgress(100);
      setPhase('done');
      notify('success', 'Laporan Berhasil Dibuat', `Berkas pelaporan (${name}) berhasil dikemas dan disimpan ke komputer Anda.`);
    } catch (err) {
      // Closing the dialog while waiting abandons the request without a word.
      if (!alive.current) return;
      const message = err instanceof Error ? err.message : '';
      setFailure(message);
      setPhase('failed');
      notify('error', 'Gagal Generate', message || 'Terjadi kesalahan saat mengemas berkas laporan. Pastikan backend aktif.');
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
            {phase === 'waiting' ? 'Sedang memproses...' : 'Generate ZIP'}
          </button>
        </div>
      }
    >
      <div className="flex flex-col gap-3 text-sm text-slate-700 dark:text-slate-200" data-testid="slik-generate">
        {phase === 'idle' && <p>Klik tombol Generate untuk membuat dan mengunduh file laporan bulanan (.zip).</p>}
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
            <p className="mt-1 text-xs text-slate-500" data-testid="slik-generate-progress">
              {Math.floor(progress)}%
            </p>
            <p className="text-xs text-slate-500">
              {phase === 'waiting' ? progressLine(progress) : phase === 'saving' ? 'Menunggu konfirmasi simpan file...' : 'Berkas laporan selesai diunduh ✅'}
            </p>
          </div>
        )}
        {phase === 'failed' && <div className="rounded-lg border border-red-200 bg-red-50 p-3 text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300">{failure || 'Gagal membuat berkas laporan'}</div>}
      </div>
    </Modal>
  );
}
