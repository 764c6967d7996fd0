// The two questions of a calculation dialog: whether to start (and, at the run's end, the
// outcome's box whose button closes the dialog) and whether to stop a run that is going.
import { useAlertStore, type AlertOptions } from '@/stores/alertStore';
import type { StepRunHandle } from './useStepRun';

export interface Question {
  title: string;
  text: string;
  confirm: string;
  cancel: string;
}

export interface RunOutcomeBox {
  alert?: Pick<AlertOptions, 'icon' | 'title' | 'text'>;
}

/**
 * Asks, then runs `start`; its outcome's box (if any) ends with "Tutup & Refresh", which calls
 * `onEnd`. `onOutcome` sees every outcome first.
 */
export function askToStart<O extends RunOutcomeBox>(q: Question, start: () => Promise<O | null>, onEnd: () => void, onOutcome?: (o: O) => void): void {
  ask(q, 'question', (yes) => {
    if (!yes) return;
    void start().then((outcome) => {
      if (!outcome) return;
      onOutcome?.(outcome);
      if (!outcome.alert) return;
      useAlertStore.getState().showAlert({ ...outcome.alert, confirmButtonText: 'Tutup & Refresh', onResult: () => onEnd() });
    });
  });
}

/** Holds the run while asking; stops it on yes, lets it go on otherwise. */
export function askToStop(run: Pick<StepRunHandle<string, unknown, { status: string }>, 'hold' | 'resume' | 'stop'>, q: Question): void {
  run.hold();
  ask(q, 'warning', (yes) => {
    if (yes) void run.stop();
    else run.resume();
  });
}

function ask(q: Question, icon: AlertOptions['icon'], answered: (yes: boolean) => void): void {
  useAlertStore.getState().showAlert({
    icon,
    title: q.title,
    text: q.text,
    showCancelButton: true,
    confirmButtonText: q.confirm,
    cancelButtonText: q.cancel,
    onResult: ({ isConfirmed }) => answered(isConfirmed),
  });
}
