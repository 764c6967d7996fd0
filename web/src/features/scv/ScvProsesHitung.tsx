// "Proses Hitung" of one SCV report: the selected forms' jobs one after another, each watched to
// its end; the data update always runs last, and not at all after a failed form.
import { useMemo, useState } from 'react';
import { Modal } from '@/components/Modal';
import { ProcessLogPanel } from '@/components/report/ProcessLogPanel';
import { StepListHead, StepLogHeader, StepRunActions, StepRunBar, StepRunHeading, StepTile, StepToggle } from '@/components/report/StepRunParts';
import { elapsedText, type StepApi } from '@/lib/stepRun';
import type { StepProgress } from '@/lib/stepRequests';
import { askToStart, askToStop } from '@/lib/stepRunQuestions';
import { useCopyText } from '@/lib/useCopyText';
import { useStepRun } from '@/lib/useStepRun';
import { SCV_API, SCV_RUN, SCV_STEPS, UPDATE_DATA, copyLogText, selection, type StartParams } from './scvHitung';

export interface ScvProsesHitungProps {
  periode: string;
  prefixTable: string;
  /** Every way the dialog closes ends here; the workspace then reloads its form. */
  onClose: () => void;
  /** For the tests: the calculation endpoints. */
  api?: StepApi<string, StartParams, StepProgress>;
}

const TITLES: Readonly<Record<string, string>> = Object.fromEntries(SCV_STEPS.map((s) => [s.key, s.title]));

export function ScvProsesHitung({ periode, prefixTable, onClose, api = SCV_API }: ScvProsesHitungProps) {
  const run = useStepRun(SCV_RUN, api);
  const view = run.state;
  const running = view.running;
  const [selected, setSelected] = useState<Set<string>>(selection.all);
  const [copied, copy] = useCopyText();

  const logs = useMemo(() => Object.fromEntries(SCV_STEPS.map((s) => [s.key, view.states[s.key]?.logs ?? []])), [view.states]);
  const selectedCount = selection.runOrder(selected).length;
  const doneCount = SCV_STEPS.filter((s) => view.states[s.key]?.status === 'done').length;
  const errorCount = SCV_STEPS.filter((s) => view.states[s.key]?.status === 'error').length;
  const percent = view.end ? 100 : view.percent;

  const begin = () =>
    askToStart(
      { title: 'Mulai Proses Hitung SCV?', text: 'Apakah Anda yakin ingin memulai proses perhitungan & update data SCV yang dipilih?', confirm: 'Ya, Mulai', cancel: 'Batal' },
      () => run.start(selection.runOrder(selected), { periode, prefixTable }),
      onClose,
    );

  const cancel = () =>
    askToStop(run, { title: 'Batalkan Proses?', text: 'Apakah Anda yakin ingin menghentikan proses perhitungan yang sedang berjalan?', confirm: 'Ya, Hentikan', cancel: 'Batal' });

  const footer = <StepRunActions running={running} looping={view.looping} onClose={onClose} onCancel={cancel} onStart={begin} startLabel="Mulai Hitung SCV" cancelLabel="Batalkan Proses" />;

  return (
    <Modal title="Proses Hitung" size="3xl" onClose={onClose} footer={footer}>
      <div className="flex flex-col gap-4 text-slate-800 dark:text-slate-100" data-testid="scv-proses-hitung">
        <StepRunHeading
          title="Proses Hitung Pelaporan SCV BPR LPS"
          text="Kalkulasi data nasabah, kewajiban, simpanan & rekening joint, lalu pembersihan dan audit data SCV."
          periode={periode}
          prefixTable={prefixTable}
        />

        <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
          <StepTile testId="scv-tile-Progres" label="Progres" value={`${percent}%`} note={`${doneCount} / ${selectedCount}`} />
          <StepTile testId="scv-tile-Sukses" label="Sukses" value={String(doneCount)} note="form" tone="text-emerald-600 dark:text-emerald-400" />
          <StepTile testId="scv-tile-Kendala" label="Kendala" value={String(errorCount)} note="form" tone={errorCount > 0 ? 'text-red-600 dark:text-red-400' : ''} alert={errorCount > 0} />
          <StepTile testId="scv-tile-Waktu" label="Waktu" value={elapsedText(run.elapsed)} note="menit : detik" />
        </div>

        <StepRunBar percent={percent} end={view.end} status={view.status} statusTestId="scv-hitung-status" selectedText={`${selectedCount} Form Terpilih`} />

        <div className="grid gap-4 lg:grid-cols-2">
          <section className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
            <StepListHead title={`Daftar Form (${selectedCount}/${SCV_STEPS.length})`} running={running} onAll={() => setSelected(selection.all())} onNone={() => setSelected(selection.onlyRequired())} />
            <ul className="space-y-1">
              {SCV_STEPS.map((s) => (
                <li key={s.key}>
                  <StepToggle
                    testId={`scv-step-${s.key}`}
                    badgeTestId={`scv-step-badge-${s.key}`}
                    on={s.key === UPDATE_DATA || selected.has(s.key)}
                    required={s.key === UPDATE_DATA}
                    label={s.label}
                    title={s.title}
                    status={view.states[s.key]?.status}
                    onToggle={() => !running && setSelected((prev) => selection.toggle(prev, s.key))}
                  />
                </li>
              ))}
            </ul>
          </section>

          <section className="flex min-h-[16rem] flex-col rounded-xl border border-slate-800 bg-slate-950 p-3 text-slate-100">
            <StepLogHeader mark="SCV BPR" running={running} copied={copied} onCopy={() => copy(copyLogText(view.states))} />
            <ProcessLogPanel logs={logs} titles={TITLES} testId="scv-hitung-log" className="min-h-0 flex-1" />
          </section>
        </div>
      </div>
    </Modal>
  );
}
