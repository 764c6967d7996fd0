// Reads SLIK upload files back into a report's segment tables, one file after another.
import { useEffect, useRef, useState } from 'react';
import { FileText, Loader2, Upload } from 'lucide-react';
import { postJson, type Envelope } from '../slikReportApi';
import { ask, errorText } from '../slikUi';
import { TABLE_MAP_SLIK, fileLines, importLog, isSlikTxtName, lineToRow, logTone, segmentOfFile } from './slikImportLogic';

export interface FormImportDataSlikProps {
  periode: string;
  prefixTable: string;
}

const TONE = { ok: 'text-emerald-400', warn: 'text-amber-400', fail: 'text-red-400', plain: 'text-slate-200' } as const;

const btn =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-200 bg-white px-3 py-1.5 text-xs font-semibold text-slate-700 shadow-sm hover:bg-slate-50 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200';

function readText(file: File): Promise<string> {
  if (typeof file.text === 'function') return file.text();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error ?? new Error(`Gagal membaca ${file.name}`));
    reader.readAsText(file);
  });
}

/** One file into its segment table; the log line that tells the outcome. Throws when the server cannot be reached. */
async function importFile(file: File, prefixTable: string): Promise<string> {
  const text = await readText(file);
  const code = segmentOfFile(file.name);
  const mapping = code ? TABLE_MAP_SLIK[code] : undefined;
  if (!mapping) return importLog.skipped(file.name);
  const lines = fileLines(text);
  if (lines.length < 2) {
    // Nothing to report this month: the table is emptied so that last month's rows do not go out again.
    await postJson('/slik/raw-delete-all', { table: mapping.template, prefixTable });
    return importLog.empty(file.name);
  }
  const rows = lines.slice(1).map((l) => lineToRow(l, mapping.columns));
  // One request empties and refills the table in one transaction: a refused line leaves the
  // rows it held.
  const reply = await postJson<Envelope & { totalInserted?: number }>('/slik/raw-bulk-insert', { table: mapping.template, prefixTable, replace: true, rows });
  if (reply.ok && reply.body?.responseCode === '00') return importLog.inserted(file.name, Number(reply.body.totalInserted ?? rows.length), mapping.template);
  return importLog.failed(file.name, reply.body?.responseMessage ?? '');
}

export function FormImportDataSlik({ periode, prefixTable }: FormImportDataSlikProps) {
  const [files, setFiles] = useState<File[]>([]);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [chosen, setChosen] = useState(false);
  const [running, setRunning] = useState(false);
  const [log, setLog] = useState<string[]>([]);
  const [error, setError] = useState('');
  const input = useRef<HTMLInputElement>(null);
  const logBox = useRef<HTMLDivElement>(null);

  useEffect(() => {
    logBox.current?.lastElementChild?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [log]);

  const onChoose = (list: FileList | null) => {
    const kept = Array.from(list ?? []).filter((f) => isSlikTxtName(f.name));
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
    const yes = await ask({
      title: 'Konfirmasi Import',
      text: 'Yakin ingin melakukan proses import? Harap backup data terlebih dahulu.',
      confirm: 'Ya, import!',
      cancel: 'Batal',
    });
    if (!yes) return;
    setLog([]);
    setError('');
    setRunning(true);
    try {
      for (const f of selected) {
        const line = await importFile(f, prefixTable);
        setLog((cur) => [...cur, line]);
      }
    } catch (err) {
      setError(errorText(err, 'Terjadi kesalahan import.'));
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="flex flex-col gap-4 p-1 text-sm text-slate-700 dark:text-slate-200" data-testid="slik-import-txt" data-prefix={prefixTable} data-periode={periode}>
      <div>
        <h3 className="text-base font-bold text-slate-900 dark:text-white">Import Data Pelaporan SLIK</h3>
        <p className="mt-1 text-xs text-slate-500 dark:text-slate-400">
          Gunakan fitur ini untuk mengimpor <b>file laporan Data Pelaporan SLIK</b> (.txt). Pilih satu atau beberapa file laporan yang ingin Anda masukkan ke dalam sistem.
        </p>
      </div>
      <input ref={input} type="file" accept=".txt" multiple className="hidden" data-testid="slik-import-input" onChange={(e) => onChoose(e.target.files)} />
      {files.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-xl border-2 border-dashed border-slate-300 p-6 dark:border-slate-700">
          <button type="button" className={btn} onClick={() => input.current?.click()}>
            <Upload size={14} /> Pilih File (.txt)
          </button>
          {chosen && <p className="text-xs text-amber-600">Tidak ada file .txt yang valid ditemukan.</p>}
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
        <div ref={logBox} data-testid="slik-import-log" className="max-h-60 overflow-y-auto scroll-smooth rounded-lg bg-slate-950 p-3 font-mono text-xs">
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
