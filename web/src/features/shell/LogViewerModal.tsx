import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Check, Copy, FolderOpen, RefreshCw, Terminal, Trash2, X } from 'lucide-react';
import { PressedChoice, SearchInput } from '@/components/FilterControls';
import { ViewerFrame } from '@/components/ViewerFrame';
import { desktopMethod } from '@/lib/desktop';
import { useAlertStore } from '@/stores/alertStore';
import { copyText } from '@/lib/useCopyText';

export interface LogViewerModalProps {
  isOpen: boolean;
  onClose: () => void;
}

export type LogLevel = 'all' | 'error' | 'warn' | 'info';

const LEVELS: LogLevel[] = ['all', 'error', 'warn', 'info'];
// Each level is its own caption.
const LEVEL_CHOICES = LEVELS.map((level) => [level, level] as const);
const REFRESH_MS = 3500;
const COPIED_MS = 2000;
const LOGS_ENDPOINT = '/api/system/logs';

const has = (line: string, words: string[]) => words.some((w) => line.includes(w));
const ERROR_WORDS = ['err', 'gagal', '❌', 'fatal'];

/** The lines that pass the level, then the case-blind search text. */
export function filterLogLines(lines: readonly string[], level: LogLevel, search: string): string[] {
  const needle = search.toLowerCase();
  return lines.filter((line) => {
    const lower = line.toLowerCase();
    if (level === 'error' && !has(lower, ERROR_WORDS)) return false;
    if (level === 'warn' && !has(lower, ['warn', '⚠️', 'perhatian'])) return false;
    if (level === 'info' && has(lower, ['err', '❌'])) return false;
    return needle === '' || lower.includes(needle);
  });
}

/** Text classes of a shown line by what it reports. */
export function lineTone(line: string): string {
  const lower = line.toLowerCase();
  if (has(lower, ERROR_WORDS)) return 'text-red-300 bg-red-950/50';
  if (has(lower, ['warn', '⚠️', 'warning'])) return 'text-amber-300';
  if (has(lower, ['✅', 'berhasil', 'success'])) return 'text-emerald-300';
  if (has(lower, ['🚀', '✨', '🌟'])) return 'text-cyan-300 font-bold';
  return 'text-slate-300';
}

function placeholderLines(): string[] {
  const now = new Date();
  const time = [now.getHours(), now.getMinutes(), now.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
  return [
    `[INFO] ${time} Mengakses UI Log ROVALT`,
    '[INFO] Rotasi aktif: Otomatis diatur di background Engine (5 MB per file, 5 backup arsip)',
    '[INFO] Menunggu pencatatan proses atau operasi data berikutnya...',
  ];
}

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

async function endpointLines(): Promise<string[] | null> {
  try {
    const res = await fetch(`${LOGS_ENDPOINT}?limit=1000`);
    const reply = (await res.json()) as { success?: boolean; logs?: unknown };
    return reply.success === true && Array.isArray(reply.logs) && reply.logs.length > 0 ? reply.logs.map(String) : null;
  } catch {
    // Without a reachable endpoint the lines read so far stay on screen.
    return null;
  }
}

const toolButton =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-700 bg-slate-800 px-2.5 py-1.5 text-xs font-semibold text-slate-200 transition hover:bg-slate-700 disabled:cursor-wait disabled:opacity-60';

/**
 * The live view of the program's log. Inside the window it reads the log through the desktop
 * object; in a browser through the log endpoints. While open it reloads every 3.5 s; its lines
 * and filters survive closing for as long as its host stays mounted.
 */
export function LogViewerModal({ isOpen, onClose }: LogViewerModalProps) {
  const [logs, setLogs] = useState<string[]>([]);
  const [isLoading, setIsLoading] = useState(false);
  const [filterText, setFilterText] = useState('');
  const [filterLevel, setFilterLevel] = useState<LogLevel>('all');
  const [autoScroll, setAutoScroll] = useState(true);
  const [copied, setCopied] = useState(false);
  const listRef = useRef<HTMLDivElement>(null);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const load = useCallback(async () => {
    setIsLoading(true);
    try {
      const getLogs = desktopMethod('GetLogs');
      const fromDesktop = getLogs ? await getLogs() : null;
      if (Array.isArray(fromDesktop) && fromDesktop.length > 0) {
        setLogs(fromDesktop.map(String));
        return;
      }
      const fromEndpoint = await endpointLines();
      if (fromEndpoint) {
        setLogs(fromEndpoint);
        return;
      }
      setLogs((shown) => (shown.length > 0 ? shown : placeholderLines()));
    } catch (err) {
      setLogs((shown) => [...shown, `[ERROR] Gagal memuat log sistem: ${messageOf(err)}`]);
    } finally {
      setIsLoading(false);
    }
  }, []);

  useEffect(() => {
    if (!isOpen) return;
    void load();
    const timer = setInterval(load, REFRESH_MS);
    return () => clearInterval(timer);
  }, [isOpen, load]);

  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const shown = useMemo(() => filterLogLines(logs, filterLevel, filterText), [logs, filterLevel, filterText]);

  useEffect(() => {
    if (autoScroll && listRef.current) listRef.current.scrollTop = listRef.current.scrollHeight;
  }, [shown, autoScroll]);

  const { showAlert } = useAlertStore.getState();

  const copy = async () => {
    try {
      await copyText(shown.join('\n'));
      setCopied(true);
      clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
    } catch (err) {
      console.warn('LogViewerModal: log tidak dapat disalin', err);
    }
  };

  const clearLogs = async () => {
    try {
      const clear = desktopMethod('ClearLogs');
      if (clear) {
        await clear();
      } else {
        const res = await fetch(LOGS_ENDPOINT, { method: 'DELETE' });
        if (!res.ok) throw new Error('Gagal mengosongkan log via API');
      }
      setLogs([]);
    } catch (err) {
      showAlert({ icon: 'error', title: 'Log Sistem', text: `Gagal membersihkan log: ${messageOf(err)}` });
    }
  };

  const askClear = () =>
    showAlert({
      icon: 'warning',
      title: 'Kosongkan Log',
      text: 'Apakah Anda yakin ingin mengosongkan log aktif?',
      showCancelButton: true,
      confirmButtonText: 'Kosongkan',
      onResult: (result) => {
        if (result.isConfirmed) void clearLogs();
      },
    });

  const openFolder = async () => {
    try {
      const open = desktopMethod('OpenLogFolder');
      if (open) await open();
      else window.open(`${LOGS_ENDPOINT}/download`, '_blank');
    } catch (err) {
      showAlert({ icon: 'error', title: 'Log Sistem', text: `Gagal membuka / mengunduh log: ${messageOf(err)}` });
    }
  };

  return (
    <ViewerFrame
      isOpen={isOpen}
      onClose={onClose}
      label="System & Backend Log Monitor"
      backdropClass="fixed inset-0 z-[1200] flex items-center justify-center bg-black/70 p-3 backdrop-blur-sm sm:p-6"
      boxClass="flex h-full w-full max-w-[1400px] flex-col overflow-hidden rounded-2xl border border-slate-700 bg-slate-900 text-slate-100 shadow-2xl"
    >
      <header className="flex flex-wrap items-center gap-3 border-b border-slate-800 px-5 py-3">
        <div className="flex h-9 w-9 items-center justify-center rounded-xl bg-emerald-500/15 text-emerald-400">
          <Terminal size={18} />
        </div>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <h2 className="text-[15px] font-semibold">System &amp; Backend Log Monitor</h2>
            <span className="rounded-full border border-emerald-500/30 bg-emerald-500/10 px-2 py-px text-[10px] font-semibold text-emerald-300">
              Rotated (Maks 5MB • 5 Backup)
            </span>
          </div>
          <p className="mt-0.5 text-xs text-slate-400">Pencatatan aktivitas runtime, database, API engine, dan scheduler ROVALT</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <button type="button" title="Muat Ulang" aria-label="Muat Ulang" disabled={isLoading} onClick={() => void load()} className={toolButton}>
            <RefreshCw size={14} className={isLoading ? 'animate-spin' : ''} />
          </button>
          <button type="button" onClick={copy} className={toolButton}>
            {copied ? <Check size={14} className="text-emerald-400" /> : <Copy size={14} />}
            {copied ? 'Tersalin!' : 'Salin Log'}
          </button>
          <button
            type="button"
            title="Kosongkan Catatan Log"
            aria-label="Kosongkan Catatan Log"
            onClick={askClear}
            className={`${toolButton} hover:border-red-500/40 hover:text-red-300`}
          >
            <Trash2 size={14} />
          </button>
          <button type="button" title="Buka Folder Penyimpanan Log di Finder/Explorer" onClick={openFolder} className={toolButton}>
            <FolderOpen size={14} />
            Folder Log
          </button>
          <button
            type="button"
            title="Tutup (Esc)"
            aria-label="Tutup (Esc)"
            onClick={onClose}
            className="rounded-lg p-1.5 text-slate-400 transition hover:bg-red-500/10 hover:text-red-400"
          >
            <X size={18} />
          </button>
        </div>
      </header>

      <div className="flex flex-wrap items-center gap-3 border-b border-slate-800 bg-slate-900/60 px-5 py-2.5">
        <SearchInput
          value={filterText}
          onChange={setFilterText}
          placeholder="Cari kata kunci log... (mis. mysql, error, port)"
          className="min-w-[220px] flex-1"
          iconSize={14}
          iconClassName="left-2.5 text-slate-500"
          inputClassName="h-8 w-full rounded-lg border border-slate-700 bg-slate-950 pl-8 pr-8 text-xs text-slate-100 outline-none placeholder:text-slate-500 focus:border-emerald-500/60"
          clear={{ size: 13, titled: true, className: 'right-2 text-slate-500 hover:text-slate-200' }}
        />
        <div className="flex items-center gap-1.5 text-xs">
          <span className="text-slate-400">Filter:</span>
          <PressedChoice
            options={LEVEL_CHOICES}
            value={filterLevel}
            onChange={setFilterLevel}
            buttonClass={(chosen) => `rounded-md px-2.5 py-1 font-mono font-semibold transition ${chosen ? 'bg-emerald-600 text-white' : 'bg-slate-800 text-slate-300 hover:bg-slate-700'}`}
          />
        </div>
        <label className="flex cursor-pointer items-center gap-1.5 text-xs text-slate-300">
          <input type="checkbox" checked={autoScroll} onChange={(e) => setAutoScroll(e.target.checked)} className="accent-emerald-500" />
          Auto-Scroll
        </label>
      </div>

      <div ref={listRef} className="min-h-0 flex-1 overflow-y-auto bg-slate-950 px-3 py-2 font-mono text-[12px] leading-relaxed">
        {shown.length === 0 ? (
          <p className="py-10 text-center text-slate-500">Tidak ada catatan log yang cocok dengan filter.</p>
        ) : (
          shown.map((line, index) => (
            <div key={index} data-testid="log-line" className={`flex gap-3 whitespace-pre-wrap break-words rounded px-2 ${lineTone(line)}`}>
              <span className="select-none text-slate-600">{String(index + 1).padStart(3, '0')}</span>
              <span className="min-w-0 flex-1">{line}</span>
            </div>
          ))
        )}
      </div>

      <footer className="flex flex-wrap items-center gap-x-4 gap-y-2 border-t border-slate-800 px-5 py-2.5 text-xs text-slate-400">
        <span>
          Menampilkan {shown.length} baris (Total: {logs.length})
        </span>
        <span className="flex items-center gap-1.5 text-emerald-400">
          <span className="h-1.5 w-1.5 animate-pulse rounded-full bg-emerald-400" />
          Live Rotation Monitor
        </span>
        <span className="ml-auto">
          Pintasan Cepat: <kbd className="rounded border border-slate-700 bg-slate-800 px-1.5 py-px font-mono text-[10px] text-slate-200">Esc</kbd>
        </span>
        <button
          type="button"
          onClick={onClose}
          className="rounded-lg border border-slate-700 px-3 py-1 font-semibold text-slate-200 transition hover:bg-slate-800"
        >
          Tutup
        </button>
      </footer>
    </ViewerFrame>
  );
}
