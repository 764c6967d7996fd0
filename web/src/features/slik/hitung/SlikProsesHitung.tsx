import { useEffect, useMemo, useState } from 'react';
import { DialogActions } from '@/components/DialogActions';
import { StepRunBar, StepLogHeader, StepRunActions, StepRunHeading, StepTile, StepToggle } from '@/components/report/StepRunParts';
import { elapsedText } from '@/lib/stepRun';
import { useCopyText } from '@/lib/useCopyText';
import { useStepRun } from '@/lib/useStepRun';
import { askToStart, askToStop } from '@/lib/stepRunQuestions';
import { SlikProcessLogPanel } from '../import/SlikProcessLogPanel';
import { lookupLunasRange, readProgress, startStep, stopStep, type StartParams } from './slikHitungApi';
import {
  REQUIRED_STEP,
  STEPS,
  copyLogText,
  isLunasPrefix,
  isPlainPrefix,
  rangeFromPrefix,
  type StepKey,
} from './slikHitungLogic';
import { SLIK_RUN, type RunApi } from './slikHitungRun';

export interface SlikProsesHitungProps {
  /** YYYYMM */
  periode: string;
  /** The report instance's table prefix. */
  prefixTable: string;
  /** A paid-off report's range as the host knows it. */
  tglLunasMulai?: string;
  tglLunasSelesai?: string;
  /** Both close the dialog; onNext also refreshes the host's figures. */
  onPrev: () => void;
  onNext: () => void;
  setReportResult?: (text: string) => void;
  /** For the tests: the step endpoints. */
  api?: RunApi;
}

const DEFAULT_API: RunApi = {
  start: (key, params, signal) => startStep(key, params, signal),
  progress: (key, signal, waitMs) => readProgress(key, signal, waitMs),
  stop: (key, signal) => stopStep(key, signal),
};


const STEP_TITLES: Readonly<Record<string, string>> = Object.fromEntries(STEPS.map((s) => [s.key, s.title]));

/** The calculation dialog of one SLIK report instance, drawn inside the host's "Proses Hitung". */
export function SlikProsesHitung({ periode, prefixTable, tglLunasMulai, tglLunasSelesai, onPrev, onNext, setReportResult, api = DEFAULT_API }: SlikProsesHitungProps) {
  const run = useStepRun(SLIK_RUN, api);
  const view = run.state;
  const processing = view.running;

  const [selected, setSelected] = useState<Set<StepKey>>(() => new Set(STEPS.map((s) => s.key)));
  const [copied, copy] = useCopyText();
  const lunas = isLunasPrefix(prefixTable);
  const [range, setRange] = useState(() => ({ mulai: tglLunasMulai ?? '', selesai: tglLunasSelesai ?? '' }));

  useEffect(() => {
    if (!lunas) return;
    let alive = true;
    (async () => {
      let mulai = tglLunasMulai ?? '';
      let selesai = tglLunasSelesai ?? '';
      if ((!mulai || !selesai) && isPlainPrefix(prefixTable)) {
        const found = await lookupLunasRange(prefixTable);
        if (found.mulai) mulai = found.mulai;
        if (found.selesai) selesai = found.selesai;
      }
      const derived = rangeFromPrefix(prefixTable);
      if (!mulai) mulai = derived.mulai;
      if (!selesai) selesai = derived.selesai;
      if (alive) setRange({ mulai, selesai });
    })();
    return () => {
      alive = false;
    };
  }, [lunas, prefixTable, tglLunasMulai, tglLunasSelesai]);

  // The panel takes the steps in the dialog's order, so equal times keep that order.
  const logs = useMemo(() => Object.fromEntries(STEPS.map((s) => [s.key, view.states[s.key].logs])), [view.states]);

  const allSelected = selected.size === STEPS.length;
  const selectedCount = selected.size;
  const doneCount = STEPS.filter((s) => view.states[s.key].status === 'done').length;
  const errorCount = STEPS.filter((s) => view.states[s.key].status === 'error').length;
  const bothDates = lunas && range.mulai !== '' && range.selesai !== '';

  const toggle = (key: StepKey) => {
    if (key === REQUIRED_STEP || processing) return;
    setSelected((prev) => {
      const next = new Set(prev);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  };
  const toggleAll = () => {
    if (processing) return;
    setSelected(allSelected ? new Set([REQUIRED_STEP]) : new Set(STEPS.map((s) => s.key)));
  };

  const begin = () => {
    const params: StartParams = { periode, prefixTable };
    if (bothDates) {
      params.tglLunasMulai = range.mulai;
      params.tglLunasSelesai = range.selesai;
    }
    askToStart(
      { title: 'Mulai Proses Hitung SLIK?', text: 'Apakah Anda yakin ingin memulai proses kalkulasi dan integrasi data SLIK?', confirm: 'Ya, Mulai', cancel: 'Batal' },
      () => run.start(selected, params),
      onNext,
      (outcome) => setReportResult?.(outcome.result),
    );
  };

  const cancel = () =>
    askToStop(run, { title: 'Batalkan Proses?', text: 'Apakah Anda yakin ingin menghentikan proses perhitungan SLIK yang sedang berjalan?', confirm: 'Ya, Hentikan', cancel: 'Batal' });

  const copyLog = () => copy(copyLogText(view.states));

  return (
    <div className="flex flex-col gap-4 text-slate-800 dark:text-slate-100" data-testid="slik-proses-hitung">
      <StepRunHeading
        title="Proses Hitung Pelaporan SLIK OJK"
        text="Eksekusi persiapan data kredit, update default, kalkulasi SLIK, dan rekonsiliasi data pelaporan."
        periode={periode}
        prefixTable={prefixTable}
      >
        {bothDates && (
          <span className="rounded-full bg-amber-50 px-3 py-1 text-amber-800 dark:bg-amber-500/15 dark:text-amber-300">
            Lunas: {range.mulai} s.d {range.selesai}
          </span>
        )}
      </StepRunHeading>

      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <StepTile testId="slik-tile-Progres" label="Progres" value={`${view.percent}%`} note={`${doneCount} / ${selectedCount}`} />
        <StepTile testId="slik-tile-Sukses" label="Sukses" value={String(doneCount)} note="tahap" tone="text-emerald-600 dark:text-emerald-400" />
        <StepTile testId="slik-tile-Kendala" label="Kendala" value={String(errorCount)} note="tahap" tone={errorCount > 0 ? 'text-red-600 dark:text-red-400' : ''} alert={errorCount > 0} />
        <StepTile testId="slik-tile-Waktu" label="Waktu" value={elapsedText(run.elapsed)} note="menit : detik" />
      </div>

      <StepRunBar percent={view.percent} end={view.end} status={view.status} statusTestId="slik-hitung-status" selectedText={`${selectedCount} Tahap Terpilih`} />

      <div className="grid gap-4 lg:grid-cols-2">
        <section className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
          <div className="mb-2 flex items-center justify-between">
            <h4 className="text-sm font-semibold">
              Tahapan Proses ({selectedCount}/{STEPS.length})
            </h4>
            <button type="button" onClick={toggleAll} disabled={processing} className="rounded-md px-2 py-1 text-xs font-semibold text-blue-600 hover:bg-blue-50 disabled:opacity-50 dark:text-blue-300 dark:hover:bg-blue-500/10">
              {allSelected ? 'Kosongkan' : 'Pilih Semua'}
            </button>
          </div>
          <ul className="space-y-2">
            {STEPS.map((s) => (
              <li key={s.key}>
                <StepToggle
                  testId={`slik-step-${s.key}`}
                  badgeTestId={`slik-step-badge-${s.key}`}
                  on={selected.has(s.key)}
                  required={s.key === REQUIRED_STEP}
                  label={s.label}
                  title={s.title}
                  status={view.states[s.key].status}
                  onToggle={() => toggle(s.key)}
                />
              </li>
            ))}
          </ul>
        </section>

        <section className="flex min-h-[16rem] flex-col rounded-xl border border-slate-800 bg-slate-950 p-3 text-slate-100">
          <StepLogHeader mark="SLIK OJK" running={processing} copied={copied} onCopy={copyLog} />
          <SlikProcessLogPanel logs={logs} titles={STEP_TITLES} testId="slik-hitung-log" className="min-h-0 flex-1" inOrder />
        </section>
      </div>

      <DialogActions testId="slik-hitung-actions">
        <StepRunActions running={processing} looping={view.looping} onClose={onPrev} onCancel={cancel} onStart={begin} startLabel="Mulai Hitung SLIK" cancelLabel="Batalkan Proses" />
      </DialogActions>
    </div>
  );
}
