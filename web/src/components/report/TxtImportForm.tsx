// Reads a module's upload files back into a report's tables, one file after another. The module
// says which names it takes and how one file goes in; the screen keeps the choice and the log.
import { useRef, useState, type ReactNode } from 'react';
import { FileText, Loader2, Upload } from 'lucide-react';
import { ask, notify } from '@/lib/alertDialogs';
import { logTone, type ImportOutcome } from '@/lib/import/txtImport';
import { useScrollToEnd } from '@/lib/useScrollToEnd';

export interface TxtImportFormProps {
  /** "slik" gives the test ids slik-import-txt, slik-import-input and slik-import-log. */
  idPrefix: string;
  periode: string;
  prefixTable: string;
  title: string;
  lead: ReactNode;
  pickLabel: string;
  confirmText: string;
  accepts: (name: string) => boolean;
  /** The file picker's types; ".txt" unless given. */
  accept?: string;
  /** Shown when the picked files held none `accepts` takes. */
  noneValid?: string;
  /** The words of a run that broke off without its own. */
  errorFallback?: string;
  /** An outcome with an empty line adds nothing to the log. */
  importFile: (file: File, text: string) => Promise<ImportOutcome>;
}

const TONE = { ok: 'text-emerald-400', warn: 'text-amber-400', fail: 'text-red-400', plain: 'text-slate-200' } as const;

const btn =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-200 bg-white px-3 py-1.5 text-xs font-semibold text-slate-700 shadow-sm hover:bg-slate-50 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200';

const errorText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

function readText(file: File): Promise<string> {
  if (typeof file.text === 'function') return file.text();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error ?? new Error(`Gagal membaca ${file.name}`));
    reader.readAsText(file);
  });
}

export function TxtImportForm({
  idPrefix,
  periode,
  prefixTable,
  title,
  lead,
  pickLabel,
  confirmText,
  accepts,
  accept = '.txt',
  noneValid = 'Tidak ada file .txt yang valid ditemukan.',
  errorFallback = 'Terjadi kesalahan import.',
  importFile,
}: TxtImportFormProps) {
  const [files, setFiles] = useState<File[]>([]);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [chosen, setChosen] = useState(false);
  const [running, setRunning] = useState(false);
  const [log, setLog] = useState<string[]>([]);
  const [error, setError] = useState('');
  const input = useRef<HTMLInputElement>(null);
  const logBox = useScrollToEnd<HTMLDivElement>(log);

  const onChoose = (list: FileList | null) => {
    const kept = Array.from(list ?? []).filter((f) => accepts(f.name));
    setFiles(kept);
    setTicked(new Set(kept.map((f) => f.name)));
    setChosen(true);
    if (input.current) input.current.value = '';
  };

  const toggle = (name: string) =>
    setTicked((cur) => {
      const next = new Set(cur);
      if (next.has(name)) next.delete(name);
      else next.add(name);
      return next;
    });

  const start = async () => {
    const selected = files.filter((f) => ticked.has(f.name));
    if (selected.length === 0 || running) return;
    const yes = await ask({ title: 'Konfirmasi Import', text: confirmText, confirm: 'Ya, import!', cancel: 'Batal' });
    if (!yes) return;
    setLog([]);
    setError('');
    setRunning(true);
    let firstFailure: string | undefined;
    try {
      for (const f of selected) {
        const out = await importFile(f, await readText(f));
        if (out.failure !== undefined && firstFailure === undefined) firstFailure = out.failure;
        if (out.line !== '') setLog((cur) => [...cur, out.line]);
      }
    } catch (err) {
      setError(errorText(err, errorFallback));
    } finally {
      setRunning(false);
    }
    // A refused file must not pass for a finished import among the other lines.
    if (firstFailure !== undefined) notify('error', 'Gagal', firstFailure || 'Gagal import data');
  };

  return (
    <div className="flex flex-col gap-4 p-1 text-sm text-slate-700 dark:text-slate-200" data-testid={`${idPrefix}-import-txt`} data-prefix={prefixTable} data-periode={periode}>
      <div>
        <h3 className="text-base font-bold text-slate-900 dark:text-white">{title}</h3>
        <p className="mt-1 text-xs text-slate-500 dark:text-slate-400">{lead}</p>
      </div>
      <input ref={input} type="file" accept={accept} multiple className="hidden" data-testid={`${idPrefix}-import-input`} onChange={(e) => onChoose(e.target.files)} />
      {files.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-xl border-2 border-dashed border-slate-300 p-6 dark:border-slate-700">
          <button type="button" className={btn} onClick={() => input.current?.click()}>
            <Upload size={14} /> {pickLabel}
          </button>
          {chosen && <p className="text-xs text-amber-600">{noneValid}</p>}
        </div>
      ) : (
        <div className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
          <div className="mb-2 flex items-center justify-between">
            <p className="text-xs font-semibold">📋 {files.length} File dipilih:</p>
            <div className="flex gap-2">
              <button type="button" className={btn} disabled={running} onClick={() => setTicked(new Set(files.map((f) => f.name)))}>
                Pilih Semua
              </button>
              <button type="button" className={btn} disabled={running} onClick={() => input.current?.click()}>
                Ganti File
              </button>
            </div>
          </div>
          <ul className="max-h-40 overflow-y-auto text-xs">
            {files.map((f) => (
              <li key={f.name}>
                <label className="flex items-center gap-2 py-0.5">
                  <input type="checkbox" checked={ticked.has(f.name)} disabled={running} onChange={() => toggle(f.name)} />
                  <FileText size={12} className="text-slate-400" />
                  {f.name}
                </label>
              </li>
            ))}
          </ul>
        </div>
      )}
      <div className="flex justify-end">
        <button
          type="button"
          disabled={running}
          onClick={() => void start()}
          className="inline-flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50"
        >
          {running ? <Loader2 size={14} className="animate-spin" /> : <Upload size={14} />}
          {running ? 'Mengimpor...' : 'Mulai Import'}
        </button>
      </div>
      {error && (
        <div role="alert" className="rounded-lg border border-red-300 bg-red-50 p-3 text-xs text-red-700">
          {error}
        </div>
      )}
      {log.length > 0 && (
        <div ref={logBox} data-testid={`${idPrefix}-import-log`} className="max-h-60 overflow-y-auto scroll-smooth rounded-lg bg-slate-950 p-3 font-mono text-xs">
          {log.map((line, i) => (
            <p key={i} className={TONE[logTone(line)]}>
              {line}
            </p>
          ))}
        </div>
      )}
    </div>
  );
}
