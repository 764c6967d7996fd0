// "Proses Hitung" of one OBOX report: the selected forms' jobs run one after another, each
// watched to its end; the data update always runs last.
import { useMemo, useState } from 'react';
import { CheckCircle2, Circle, ClipboardCopy, Play, Square } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { ProcessLogPanel } from '@/components/report/ProcessLogPanel';
import { StepTile, stepBadge } from '@/components/report/StepRunParts';
import { StepProgressBar } from '@/components/StepProgressBar';
import { elapsedText, type StepApi } from '@/lib/stepRun';
import type { StepProgress } from '@/lib/stepRequests';
import { useCopyText } from '@/lib/useCopyText';
import { useStepRun } from '@/lib/useStepRun';
import { useAlertStore } from '@/stores/alertStore';
import {
  CATEGORY_TABS,
  OBOX_API,
  OBOX_RUN,
  OBOX_STEPS,
  UPDATE_DATA,
  allSteps,
  copyLogText,
  onlyRequired,
  runOrder,
  stepsIn,
  toggleStep,
  type OboxCategory,
  type StartParams,
} from './oboxHitung';

export interface OboxProsesHitungProps {
  periode: string;
  prefixTable: string;
  /** Every way the dialog closes ends here; the report screen then rebuilds its form. */
  onClose: () => void;
  /** For the tests: the calculation endpoints. */
  api?: StepApi<string, StartParams, StepProgress>;
}

const TITLES: Readonly<Record<string, string>> = Object.fromEntries(OBOX_STEPS.map((s) => [s.key, s.title]));

export function OboxProsesHitung({ periode, prefixTable, onClose, api = OBOX_API }: OboxProsesHitungProps) {
  const run = useStepRun(OBOX_RUN, api);
  const view = run.state;
  const running = view.running;
  const [selected, setSelected] = useState<Set<string>>(allSteps);
  const [category, setCategory] = useState<OboxCategory | 'all'>('all');
  const [copied, copy] = useCopyText();

  const logs = useMemo(() => Object.fromEntries(OBOX_STEPS.map((s) => [s.key, view.states[s.key]?.logs ?? []])), [view.states]);
  const shown = stepsIn(category);
  const selectedCount = runOrder(selected).length;
  const doneCount = OBOX_STEPS.filter((s) => view.states[s.key]?.status === 'done').length;
  const errorCount = OBOX_STEPS.filter((s) => view.states[s.key]?.status === 'error').length;
  const percent = view.end === 'done' || view.end === 'error' ? 100 : view.percent;

  const begin = () =>
    useAlertStore.getState().showAlert({
      icon: 'question',
      title: 'Mulai Proses Hitung OBOX?',
      text: 'Apakah Anda yakin ingin memulai proses kalkulasi form OBOX yang dipilih?',
      showCancelButton: true,
      confirmButtonText: 'Ya, Mulai',
      cancelButtonText: 'Batal',
      onResult: ({ isConfirmed }) => {
        if (!isConfirmed) return;
        void run.start(runOrder(selected), { periode, prefixTable }).then((outcome) => {
          if (!outcome?.alert) return;
          useAlertStore.getState().showAlert({ ...outcome.alert, confirmButtonText: 'Tutup & Refresh', onResult: () => onClose() });
        });
      },
    });

  const cancel = () => {
    run.hold();
    useAlertStore.getState().showAlert({
      icon: 'warning',
      title: 'Batalkan Proses?',
      text: 'Apakah Anda yakin ingin menghentikan proses perhitungan OBOX yang sedang berjalan?',
      showCancelButton: true,
      confirmButtonText: 'Ya, Hentikan',
      cancelButtonText: 'Batal',
      onResult: ({ isConfirmed }) => {
        if (isConfirmed) void run.stop();
        else run.resume();
      },
    });
  };

  const footer = (
    <>
      <button
        type="button"
        onClick={onClose}
        disabled={running}
        className="rounded-lg border border-slate-300 px-4 py-2 text-sm font-semibold hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-50 dark:border-slate-600 dark:hover:bg-slate-800"
      >
        Tutup
      </button>
      {running ? (
        <button type="button" onClick={cancel} className="inline-flex items-center gap-2 rounded-lg bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-700">
          <Square className="h-4 w-4" /> Batalkan Proses
        </button>
      ) : (
        <button
          type="button"
          onClick={begin}
          disabled={view.looping}
          className="inline-flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
        >
          <Play className="h-4 w-4" /> Mulai Hitung OBOX
        </button>
      )}
    </>
  );

  return (
    <Modal title="Proses Hitung" size="3xl" onClose={onClose} footer={footer}>
      <div className="flex flex-col gap-4 text-slate-800 dark:text-slate-100" data-testid="obox-proses-hitung">
        <div className="flex flex-wrap items-start justify-between gap-3">
          <div>
            <h3 className="text-lg font-semibold">Proses Hitung Pelaporan OBOX OJK</h3>
            <p className="text-sm text-slate-500 dark:text-slate-400">Kalkulasi risiko kredit (CR), operasional (OP), likuiditas (LQ), dan pembaruan data OBOX terstruktur.</p>
          </div>
          <div className="flex flex-wrap gap-2 text-xs font-semibold">
            <span className="rounded-full bg-blue-50 px-3 py-1 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">Periode: {periode || '-'}</span>
            <span className="rounded-full bg-slate-100 px-3 py-1 text-slate-700 dark:bg-slate-800 dark:text-slate-200">Prefix: {prefixTable || '-'}</span>
          </div>
        </div>

        <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
          <StepTile testId="obox-tile-Progres" label="Progres" value={`${percent}%`} note={`${doneCount} / ${selectedCount}`} />
          <StepTile testId="obox-tile-Sukses" label="Sukses" value={String(doneCount)} note="form" tone="text-emerald-600 dark:text-emerald-400" />
          <StepTile testId="obox-tile-Kendala" label="Kendala" value={String(errorCount)} note="form" tone={errorCount > 0 ? 'text-red-600 dark:text-red-400' : ''} alert={errorCount > 0} />
          <StepTile testId="obox-tile-Waktu" label="Waktu" value={elapsedText(run.elapsed)} note="menit : detik" />
        </div>

        <div>
          <StepProgressBar percent={percent} end={view.end} />
          <div className="mt-2 flex items-center justify-between gap-3 text-sm">
            <p data-testid="obox-hitung-status" className="text-slate-600 dark:text-slate-300">
              {view.status}
            </p>
            <span className="shrink-0 text-xs text-slate-500">{`${selectedCount} Form Terpilih`}</span>
          </div>
        </div>

        <div className="grid gap-4 lg:grid-cols-2">
          <section className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
            <div className="mb-2 flex items-center justify-between gap-2">
              <h4 className="text-sm font-semibold">{`Daftar Form (${selectedCount}/${OBOX_STEPS.length})`}</h4>
              <div className="flex gap-1">
                <button type="button" onClick={() => setSelected(allSteps())} disabled={running} className="rounded-md px-2 py-1 text-xs font-semibold text-blue-600 hover:bg-blue-50 disabled:opacity-50 dark:text-blue-300 dark:hover:bg-blue-500/10">
                  Pilih Semua
                </button>
                <button type="button" onClick={() => setSelected(onlyRequired())} disabled={running} className="rounded-md px-2 py-1 text-xs font-semibold text-slate-600 hover:bg-slate-100 disabled:opacity-50 dark:text-slate-300 dark:hover:bg-slate-800">
                  Kosongkan
                </button>
              </div>
            </div>
            <div className="mb-2 flex flex-wrap gap-1" role="tablist">
              {CATEGORY_TABS.map((c) => (
                <button
                  key={c.id}
                  type="button"
                  role="tab"
                  aria-selected={category === c.id}
                  onClick={() => setCategory(c.id)}
                  className={`rounded-full px-2.5 py-1 text-xs font-semibold ${category === c.id ? 'bg-blue-600 text-white' : 'bg-slate-100 text-slate-600 hover:bg-slate-200 dark:bg-slate-800 dark:text-slate-300'}`}
                >
                  {`${c.label} (${stepsIn(c.id).length})`}
                </button>
              ))}
            </div>
            <ul className="max-h-80 space-y-1 overflow-y-auto pr-1">
              {shown.map((s) => {
                const on = s.key === UPDATE_DATA || selected.has(s.key);
                const badge = stepBadge(view.states[s.key]?.status);
                return (
                  <li key={s.key}>
                    <button
                      type="button"
                      data-testid={`obox-step-${s.key}`}
                      aria-pressed={on}
                      onClick={() => !running && setSelected((prev) => toggleStep(prev, s.key))}
                      className={`flex w-full items-center gap-3 rounded-lg border px-3 py-1.5 text-left transition ${on ? 'border-blue-300 bg-blue-50/60 dark:border-blue-500/40 dark:bg-blue-500/10' : 'border-slate-200 dark:border-slate-700'}`}
                    >
                      {on ? <CheckCircle2 className="h-4 w-4 shrink-0 text-blue-600" /> : <Circle className="h-4 w-4 shrink-0 text-slate-400" />}
                      <span className="min-w-0 flex-1">
                        <span className="block text-sm font-semibold">
                          {s.label}
                          {s.key === UPDATE_DATA && <span className="ml-2 rounded bg-slate-200 px-1.5 py-0.5 text-[10px] font-semibold text-slate-600 dark:bg-slate-700 dark:text-slate-300">Wajib</span>}
                        </span>
                        <span className="block truncate text-xs text-slate-500 dark:text-slate-400">{s.title}</span>
                      </span>
                      <span data-testid={`obox-step-badge-${s.key}`} className={`shrink-0 rounded-full px-2 py-0.5 text-xs font-semibold ${badge.tone}`}>
                        {badge.text}
                      </span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>

          <section className="flex min-h-[16rem] flex-col rounded-xl border border-slate-800 bg-slate-950 p-3 text-slate-100">
            <div className="mb-2 flex items-center justify-between gap-2">
              <div className="flex items-center gap-2">
                <h4 className="text-sm font-semibold">Log Eksekusi Real-time</h4>
                <span className="rounded bg-slate-800 px-1.5 py-0.5 text-[10px] font-semibold text-slate-300">OBOX OJK</span>
                {running && <span className="animate-pulse rounded bg-red-600 px-1.5 py-0.5 text-[10px] font-bold text-white">LIVE</span>}
              </div>
              <button type="button" onClick={() => copy(copyLogText(view.states))} className="flex items-center gap-1 rounded-md border border-slate-700 px-2 py-1 text-xs font-semibold hover:bg-slate-800">
                <ClipboardCopy className="h-3.5 w-3.5" />
                {copied ? 'Tersalin' : 'Salin Log'}
              </button>
            </div>
            <ProcessLogPanel logs={logs} titles={TITLES} testId="obox-hitung-log" className="min-h-0 flex-1" />
          </section>
        </div>
      </div>
    </Modal>
  );
}
