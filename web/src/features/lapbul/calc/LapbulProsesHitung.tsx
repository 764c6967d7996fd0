import { useMemo, useState } from 'react';
import { CheckCircle2, ClipboardCopy, Loader2, XCircle } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { StepListHead, StepRunBar, StepCategoryTabs, StepRunActions } from '@/components/report/StepRunParts';
import { elapsedText } from '@/lib/stepRun';
import { useCopyText } from '@/lib/useCopyText';
import { useScrollToEnd } from '@/lib/useScrollToEnd';
import { useStepRun } from '@/lib/useStepRun';
import { askToStart, askToStop } from '@/lib/stepRunQuestions';
import { readProgress, startKey, stopKey } from './lapbulHitungApi';
import { CATEGORY_FILTERS, HITUNG_KEYS, keysIn, type HitungCategory } from './lapbulHitungKeys';
import { NO_TIME, copyLogText, logTone, mergedLogs, type LogTone } from './lapbulHitungLogic';
import { LAPBUL_RUN, type RunApi } from './lapbulHitungRun';

export interface LapbulProsesHitungProps {
  /** YYYYMM */
  periode: string;
  /** The report instance's table prefix. */
  prefixTable: string;
  /**
   * Every way the dialog closes ends here ("Tutup", the outcome box, the window's own close);
   * the host then reloads its resume, core resume and form views.
   */
  onClose: () => void;
  /** For the tests: the calculation endpoints. */
  api?: RunApi;
}

const DEFAULT_API: RunApi = {
  start: (key, params, signal) => startKey(key, params, { signal }),
  progress: (key, signal, waitMs) => readProgress(key, signal, waitMs),
  stop: (key, signal) => stopKey(key, signal),
};

const TONE: Record<LogTone, string> = {
  red: 'text-red-400',
  green: 'text-emerald-400',
  blue: 'text-sky-300',
  amber: 'text-amber-300',
  grey: 'text-slate-400',
};

/** The "Proses Hitung" window of one LAPBUL report: its 30 keys run one after another. */
export function LapbulProsesHitung({ periode, prefixTable, onClose, api = DEFAULT_API }: LapbulProsesHitungProps) {
  const run = useStepRun(LAPBUL_RUN, api);
  const view = run.state;

  const [selected, setSelected] = useState<Set<string>>(() => new Set(HITUNG_KEYS.map((k) => k.key)));
  const [category, setCategory] = useState<HitungCategory | 'all'>('all');
  const [copied, copy] = useCopyText();

  const merged = useMemo(() => mergedLogs(view.states), [view.states]);
  const logBox = useScrollToEnd<HTMLDivElement>(merged);

  const shown = useMemo(() => keysIn(category), [category]);
  // A chip narrows what runs as well as what is listed: the keys to run are the selected ones on view.
  const toRun = useMemo(() => shown.filter((k) => selected.has(k.key)).map((k) => k.key), [shown, selected]);
  const selectedCount = toRun.length;
  const doneCount = HITUNG_KEYS.filter((k) => view.states[k.key]?.status === 'done').length;
  const errorCount = HITUNG_KEYS.filter((k) => view.states[k.key]?.status === 'error').length;

  const toggle = (key: string) => {
    if (view.running) return;
    setSelected((prev) => {
      const next = new Set(prev);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  };

  const begin = () =>
    askToStart(
      {
        title: 'Mulai Perhitungan?',
        text: `Menjalankan proses komputasi untuk ${selectedCount} form yang dipilih. Pastikan koneksi dan database aktif.`,
        confirm: 'Ya, Mulai Hitung',
        cancel: 'Batal',
      },
      () => run.start(toRun, { periode, prefixTable }),
      onClose,
    );

  const cancel = () =>
    askToStop(run, { title: 'Hentikan Proses?', text: 'Apakah Anda yakin ingin membatalkan perhitungan yang sedang berjalan?', confirm: 'Ya, Hentikan', cancel: 'Kembali' });

  const copyLog = () => copy(copyLogText(view.states, periode, prefixTable));

  const footer = (
    <StepRunActions
      running={view.running}
      looping={view.looping}
      onClose={onClose}
      onCancel={cancel}
      onStart={begin}
      startLabel={`Mulai Perhitungan (${selectedCount} Form)`}
      cancelLabel="Batalkan Perhitungan"
      startDisabled={selectedCount === 0}
    />
  );

  return (
    <Modal title="Proses Hitung" size="3xl" onClose={onClose} footer={footer}>
      <div className="flex flex-col gap-4 text-slate-800 dark:text-slate-100" data-testid="lapbul-proses-hitung">
        <div className="flex flex-wrap items-center justify-between gap-3">
          <div className="flex items-center gap-3">
            <span className={`h-2.5 w-2.5 animate-pulse rounded-full ${view.running ? 'bg-blue-500' : 'bg-emerald-500'}`} data-testid="lapbul-hitung-dot" />
            <span className="rounded bg-slate-900 px-2 py-0.5 font-mono text-[10px] font-bold tracking-wider text-white dark:bg-slate-700">ROVALT COMPUTE ENGINE</span>
            <span className="text-sm font-semibold">Engine Komputasi Multi-Tabel</span>
          </div>
          <div className="flex flex-wrap gap-2 text-xs font-semibold">
            <span className="rounded-full bg-blue-50 px-3 py-1 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">Periode: {periode || '-'}</span>
            <span className="rounded-full bg-slate-100 px-3 py-1 text-slate-700 dark:bg-slate-800 dark:text-slate-200">Prefix: {prefixTable || '-'}</span>
          </div>
        </div>

        <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
          <Figure label="Progres" value={`${view.percent}%`} note={`(${doneCount}/${selectedCount})`} />
          <Figure label="Sukses" value={String(doneCount)} note="form" tone="text-emerald-600 dark:text-emerald-400" />
          <Figure label="Kendala" value={String(errorCount)} note="form" tone={errorCount > 0 ? 'text-red-600 dark:text-red-400' : ''} />
          <Figure label="Waktu" value={elapsedText(run.elapsed)} note="mm:ss" />
        </div>

        <StepRunBar percent={view.percent} end={view.end} status={view.status} statusTestId="lapbul-hitung-status" selectedText={`${selectedCount} Form Terpilih`} />

        <div className="grid gap-4 lg:grid-cols-2">
          <section className="flex min-h-0 flex-col rounded-xl border border-slate-200 p-3 dark:border-slate-700">
            <StepListHead
              title={`Daftar Form (${selectedCount}/${shown.length})`}
              running={view.running}
              onAll={() => setSelected(new Set(HITUNG_KEYS.map((k) => k.key)))}
              onNone={() => setSelected(new Set())}
            />
            <StepCategoryTabs tabs={CATEGORY_FILTERS} active={category} count={(c) => keysIn(c).length} onPick={setCategory} />
            <ul className="max-h-80 space-y-1 overflow-y-auto pr-1">
              {shown.map((k) => (
                <li key={k.key}>
                  <label data-testid={`lapbul-key-${k.key}`} className="flex cursor-pointer items-center gap-2 rounded-lg border border-slate-200 px-2.5 py-1.5 text-sm dark:border-slate-700">
                    <input type="checkbox" checked={selected.has(k.key)} disabled={view.running} onChange={() => toggle(k.key)} className="h-4 w-4 shrink-0 accent-blue-600" />
                    <span className="min-w-0 flex-1 truncate">
                      <span className="font-semibold">{k.label}</span> <span className="text-xs text-slate-500 dark:text-slate-400">{`— ${k.title}`}</span>
                    </span>
                    <Badge status={view.states[k.key]?.status} testId={`lapbul-badge-${k.key}`} />
                  </label>
                </li>
              ))}
            </ul>
          </section>

          <section className="flex min-h-[18rem] flex-col rounded-xl border border-slate-800 bg-slate-950 p-3 text-slate-100">
            <div className="mb-2 flex items-center justify-between gap-2">
              <div className="flex items-center gap-2">
                <h4 className="font-mono text-xs font-semibold text-emerald-300">rovalt@worker: ~/engine/lapbul</h4>
                <span className={`rounded px-1.5 py-0.5 text-[10px] font-bold ${view.running ? 'animate-pulse bg-blue-600 text-white' : 'bg-slate-800 text-slate-300'}`}>
                  {view.running ? 'STREAMING' : 'STANDBY'}
                </span>
              </div>
              <button type="button" onClick={copyLog} title="Salin seluruh log" className="flex items-center gap-1 rounded-md border border-slate-700 px-2 py-1 text-xs font-semibold hover:bg-slate-800">
                <ClipboardCopy className="h-3.5 w-3.5" />
                {copied ? 'Tersalin' : 'Salin'}
              </button>
            </div>
            <div ref={logBox} className="max-h-80 min-h-0 flex-1 overflow-y-auto font-mono text-xs leading-relaxed" data-testid="lapbul-hitung-log">
              {merged.length === 0 ? (
                <div className="flex h-full flex-col items-center justify-center gap-1 py-10 text-center text-slate-500">
                  <p>Menunggu perintah eksekusi...</p>
                  <p className="text-[11px]">Pilih form di sebelah kiri dan klik Mulai Hitung</p>
                </div>
              ) : (
                merged.map((l, i) => (
                  <p key={i} data-testid="lapbul-hitung-log-line" className="whitespace-pre-wrap break-words">
                    <span className="text-slate-500">{l.time || NO_TIME}</span> <span className="text-sky-500">[{l.title}]</span>{' '}
                    <span className={TONE[logTone(l.text)]} data-tone={logTone(l.text)}>
                      {l.text}
                    </span>
                  </p>
                ))
              )}
            </div>
          </section>
        </div>
      </div>
    </Modal>
  );
}

function Badge({ status, testId }: { status?: string; testId: string }) {
  const base = 'inline-flex shrink-0 items-center gap-0.5 rounded-full px-2 py-0.5 text-[11px] font-semibold';
  switch (status) {
    case 'done':
      return (
        <span data-testid={testId} className={`${base} bg-emerald-100 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300`}>
          <CheckCircle2 className="h-3 w-3" />
          {' Done'}
        </span>
      );
    case 'error':
      return (
        <span data-testid={testId} className={`${base} bg-red-100 text-red-700 dark:bg-red-500/15 dark:text-red-300`}>
          <XCircle className="h-3 w-3" />
          {' Gagal'}
        </span>
      );
    case 'processing':
      return (
        <span data-testid={testId} className={`${base} bg-blue-100 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300`}>
          <Loader2 className="h-3 w-3 animate-spin" />
          {' Hitung'}
        </span>
      );
    case 'stopped':
      return (
        <span data-testid={testId} className={`${base} bg-amber-100 text-amber-800 dark:bg-amber-500/15 dark:text-amber-300`}>
          Stop
        </span>
      );
    default:
      return <span data-testid={testId} aria-label="belum dihitung" className="h-2 w-2 shrink-0 rounded-full bg-slate-300 dark:bg-slate-600" />;
  }
}

function Figure({ label, value, note, tone = '' }: { label: string; value: string; note: string; tone?: string }) {
  return (
    <div data-testid={`lapbul-figure-${label}`} className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
      <p className="text-xs text-slate-500 dark:text-slate-400">{label}</p>
      <p className={`text-xl font-semibold ${tone}`}>
        {value} <span className="text-xs font-normal text-slate-500">{note}</span>
      </p>
    </div>
  );
}
