// The "generate" tab: the upload files of the open report as last saved, listed with their
// family and size, one previewed and copied on request, and the run's archive for download.
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { AlertCircle, BadgeCheck, Check, Copy, Download, FileText, Loader2 } from 'lucide-react';
import { downloadUrl } from '@/lib/fileSave';
import { generateVozavTxt, getDownloadZipUrl } from './tksApi';
import { badgeTone, COPIED_MS, DEFAULT_VOZAV_MODE, failureText, selectedAfter, sizeText, VOZAV_MODES } from './tksGenerateLogic';
import type { GeneratedFileItem, GenerateVozavTxtResponse } from './tksTypes';

export interface TksGenerateTxtProps {
  periode: string;
}

export function TksGenerateTxt({ periode }: TksGenerateTxtProps) {
  const [mode, setMode] = useState(DEFAULT_VOZAV_MODE);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<GenerateVozavTxtResponse | null>(null);
  const [selected, setSelected] = useState<GeneratedFileItem | null>(null);
  const [copied, setCopied] = useState(false);
  const [error, setError] = useState('');
  const copyTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(copyTimer.current), []);

  const generate = async () => {
    setBusy(true);
    setError('');
    try {
      const r = await generateVozavTxt(periode, mode);
      setResult(r);
      setSelected((prev) => selectedAfter(r, prev));
    } catch (err) {
      setError(failureText(err));
    } finally {
      setBusy(false);
    }
  };

  const copy = async () => {
    if (!selected) return;
    try {
      await navigator.clipboard.writeText(selected.preview);
    } catch (err) {
      console.warn('Salin isi teks gagal:', err);
      return;
    }
    setCopied(true);
    clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  // A plain link would reach the server without the session: the shell's download path fetches
  // it with the token and saves it under the archive's own name.
  const download = async (e: MouseEvent<HTMLAnchorElement>) => {
    e.preventDefault();
    if (!result) return;
    const ok = await downloadUrl(getDownloadZipUrl(result.zipFilename), result.zipFilename);
    if (!ok) setError(`Gagal mengunduh ${result.zipFilename}`);
  };

  const files = result?.files ?? [];
  return (
    <div className="space-y-4" data-testid="tks-generate">
      <div className="flex flex-wrap items-start justify-between gap-4 rounded-xl border border-indigo-200 bg-indigo-50 p-5 dark:border-indigo-500/30 dark:bg-indigo-500/10">
        <div className="max-w-3xl space-y-2">
          <span className="inline-flex items-center gap-1 rounded-full bg-indigo-600 px-2 py-0.5 text-xs font-semibold text-white">
            <BadgeCheck size={14} /> Standar Resmi VOZAV OJK (Sept 2025)
          </span>
          <h2 className="text-lg font-bold text-slate-800 dark:text-slate-100">Generator File Teks (.txt) VOZAV OJK</h2>
          <p className="text-sm text-slate-600 dark:text-slate-300">
            Memproduksi file teks berformat H01 &amp; D01 pipe-delimited untuk modul Master TKSBPRKS (Profil Risiko 0000..0602, Tata Kelola 1000..1012, dan Laporan Komposit TKS Form 0700) sesuai template macro resmi OJK.
          </p>
        </div>
        <div className="flex flex-col gap-2">
          <select aria-label="Modul VOZAV" className="rounded-md border border-slate-300 bg-white px-3 py-2 text-sm dark:border-slate-600 dark:bg-slate-800" value={mode} onChange={(e) => setMode(e.target.value)}>
            {VOZAV_MODES.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
          <button type="button" className="inline-flex items-center justify-center gap-2 rounded-md bg-indigo-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60" disabled={busy} onClick={() => void generate()}>
            {busy ? (
              <>
                <Loader2 size={16} className="animate-spin" /> Memproses...
              </>
            ) : (
              <>
                <FileText size={16} /> Generate File Teks
              </>
            )}
          </button>
        </div>
      </div>

      {error && (
        <div role="alert" data-testid="tks-generate-error" className="flex items-start gap-2 rounded-lg border border-red-300 bg-red-50 px-4 py-3 text-sm text-red-800 dark:border-red-500/40 dark:bg-red-500/10 dark:text-red-300">
          <AlertCircle size={18} className="mt-0.5 shrink-0" /> <span>{error}</span>
        </div>
      )}

      {result && (
        <div className="grid grid-cols-1 gap-4 lg:grid-cols-12">
          <section className="rounded-xl border border-slate-200 bg-white p-4 lg:col-span-5 dark:border-slate-700 dark:bg-slate-900" data-testid="tks-generate-list">
            <div className="mb-3 flex items-start justify-between gap-2">
              <div>
                <h3 className="font-semibold text-slate-800 dark:text-slate-100">Daftar Berkas VOZAV ({result.totalFiles})</h3>
                <p className="text-xs text-slate-500">Pilih berkas untuk pratinjau teks</p>
              </div>
              <a href={getDownloadZipUrl(result.zipFilename)} download={result.zipFilename} onClick={(e) => void download(e)} className="inline-flex items-center gap-1 rounded-md bg-emerald-600 px-3 py-1.5 text-sm font-semibold text-white">
                <Download size={16} /> Unduh ZIP
              </a>
            </div>
            <ul className="max-h-[500px] space-y-1 overflow-y-auto">
              {files.map((f) => {
                const active = selected?.filename === f.filename;
                return (
                  <li key={f.filename}>
                    <button
                      type="button"
                      data-testid="tks-generate-file"
                      aria-pressed={active}
                      className={`flex w-full items-center gap-2 rounded-md border px-2 py-1.5 text-left text-sm ${active ? 'border-indigo-400 bg-indigo-50 dark:bg-indigo-500/15' : 'border-transparent hover:bg-slate-50 dark:hover:bg-slate-800'}`}
                      onClick={() => setSelected(f)}
                    >
                      <FileText size={16} className="shrink-0 text-slate-400" />
                      <span className="min-w-0 flex-1 truncate font-mono text-xs" title={f.filename}>
                        {f.filename}
                      </span>
                      <span data-testid="tks-generate-badge" className={`shrink-0 rounded px-1.5 py-0.5 text-[10px] font-semibold ${badgeTone(f.category)}`}>
                        {f.category}
                      </span>
                      <span className="shrink-0 text-xs text-slate-500">{sizeText(f.size)}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>

          <section className="rounded-xl border border-slate-200 bg-white p-4 lg:col-span-7 dark:border-slate-700 dark:bg-slate-900" data-testid="tks-generate-preview">
            <div className="mb-3 flex items-start justify-between gap-2">
              <div className="min-w-0">
                <h3 className="truncate font-mono font-semibold text-slate-800 dark:text-slate-100">{selected ? selected.filename : 'Pratinjau Berkas'}</h3>
                <p className="text-xs text-slate-500">Struktur pipe-delimited sesuai POJK &amp; DPDS OJK</p>
              </div>
              {selected && (
                <button type="button" className="inline-flex shrink-0 items-center gap-1 rounded-md border border-slate-300 px-3 py-1.5 text-sm dark:border-slate-600" onClick={() => void copy()}>
                  {copied ? (
                    <>
                      <Check size={16} className="text-emerald-600" /> Disalin!
                    </>
                  ) : (
                    <>
                      <Copy size={16} /> Salin Isi Teks
                    </>
                  )}
                </button>
              )}
            </div>
            {selected ? (
              <pre data-testid="tks-generate-text" className="max-h-[500px] select-all overflow-auto whitespace-pre rounded-lg bg-slate-900 p-3 font-mono text-xs text-emerald-200">
                {selected.preview}
              </pre>
            ) : (
              <div className="max-h-[500px] rounded-lg bg-slate-900 p-6 text-center text-sm text-slate-400">Pilih berkas dari daftar di sebelah kiri untuk melihat isinya.</div>
            )}
          </section>
        </div>
      )}
    </div>
  );
}
