// "Proses Hitung" of one OBOX report: the selected forms' jobs run one after another, each
// watched to its end; the data update always runs last.
import { useMemo, useState } from 'react';
import { Modal } from '@/components/Modal';
import { ProcessLogPanel } from '@/components/report/ProcessLogPanel';
import { StepListHead, StepRunBar, StepCategoryTabs, StepLogHeader, StepRunActions, StepRunHeading, StepTile, StepToggle } from '@/components/report/StepRunParts';
import { elapsedText, type StepApi } from '@/lib/stepRun';
import type { StepProgress } from '@/lib/stepRequests';
import { useCopyText } from '@/lib/useCopyText';
import { askToStart, askToStop } from '@/lib/stepRunQuestions';
import { useStepRun } from '@/lib/useStepRun';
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
    askToStart(
      { title: 'Mulai Proses Hitung OBOX?', text: 'Apakah Anda yakin ingin memulai proses kalkulasi form OBOX yang dipilih?', confirm: 'Ya, Mulai', cancel: 'Batal' },
      () => run.start(runOrder(selected), { periode, prefixTable }),
      onClose,
    );

  const cancel = () =>
    askToStop(run, { title: 'Batalkan Proses?', text: 'Apakah Anda yakin ingin menghentikan proses perhitungan OBOX yang sedang berjalan?', confirm: 'Ya, Hentikan', cancel: 'Batal' });

  const footer = (
    <StepRunActions running={running} looping={view.looping} onClose={onClose} onCancel={cancel} onStart={begin} startLabel="Mulai Hitung OBOX" cancelLabel="Batalkan Proses" />
  );

  return (
    <Modal title="Proses Hitung" size="3xl" onClose={onClose} footer={footer}>
      <div className="flex flex-col gap-4 text-slate-800 dark:text-slate-100" data-testid="obox-proses-hitung">
        <StepRunHeading
          title="Proses Hitung Pelaporan OBOX OJK"
          text="Kalkulasi risiko kredit (CR), operasional (OP), likuiditas (LQ), dan pembaruan data OBOX terstruktur."
          periode={periode}
          prefixTable={prefixTable}
        />

        <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
          <StepTile testId="obox-tile-Progres" label="Progres" value={`${percent}%`} note={`${doneCount} / ${selectedCount}`} />
          <StepTile testId="obox-tile-Sukses" label="Sukses" value={String(doneCount)} note="form" tone="text-emerald-600 dark:text-emerald-400" />
          <StepTile testId="obox-tile-Kendala" label="Kendala" value={String(errorCount)} note="form" tone={errorCount > 0 ? 'text-red-600 dark:text-red-400' : ''} alert={errorCount > 0} />
          <StepTile testId="obox-tile-Waktu" label="Waktu" value={elapsedText(run.elapsed)} note="menit : detik" />
        </div>

        <StepRunBar percent={percent} end={view.end} status={view.status} statusTestId="obox-hitung-status" selectedText={`${selectedCount} Form Terpilih`} />

        <div className="grid gap-4 lg:grid-cols-2">
          <section className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
            <StepListHead title={`Daftar Form (${selectedCount}/${OBOX_STEPS.length})`} running={running} onAll={() => setSelected(allSteps())} onNone={() => setSelected(onlyRequired())} />
            <StepCategoryTabs tabs={CATEGORY_TABS} active={category} count={(c) => stepsIn(c).length} onPick={setCategory} />
            <ul className="max-h-80 space-y-1 overflow-y-auto pr-1">
              {shown.map((s) => (
                <li key={s.key}>
                  <StepToggle
                    testId={`obox-step-${s.key}`}
                    badgeTestId={`obox-step-badge-${s.key}`}
                    on={s.key === UPDATE_DATA || selected.has(s.key)}
                    required={s.key === UPDATE_DATA}
                    label={s.label}
                    title={s.title}
                    status={view.states[s.key]?.status}
                    onToggle={() => !running && setSelected((prev) => toggleStep(prev, s.key))}
                  />
                </li>
              ))}
            </ul>
          </section>

          <section className="flex min-h-[16rem] flex-col rounded-xl border border-slate-800 bg-slate-950 p-3 text-slate-100">
            <StepLogHeader mark="OBOX OJK" running={running} copied={copied} onCopy={() => copy(copyLogText(view.states))} />
            <ProcessLogPanel logs={logs} titles={TITLES} testId="obox-hitung-log" className="min-h-0 flex-1" />
          </section>
        </div>
      </div>
    </Modal>
  );
}
