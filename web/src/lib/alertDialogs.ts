// Alerts, questions and the blocking loader as the report screens use them.
import { useAlertStore, type AlertIcon } from '@/stores/alertStore';
import { useLoaderStore } from '@/stores/loaderStore';

export function notify(icon: AlertIcon, title: string, text: string): void {
  useAlertStore.getState().showAlert({ icon, title, text });
}

export interface AskOptions {
  title: string;
  text: string;
  confirm: string;
  cancel?: string;
  icon?: AlertIcon;
}

/** Resolves true when the user confirms. */
export function ask({ title, text, confirm, cancel = 'Batal', icon = 'question' }: AskOptions): Promise<boolean> {
  return new Promise((resolve) => {
    useAlertStore.getState().showAlert({
      icon,
      title,
      text,
      showCancelButton: true,
      confirmButtonText: confirm,
      cancelButtonText: cancel,
      onResult: (r) => resolve(r.isConfirmed),
    });
  });
}

/**
 * Runs `work` under the page-wide loader with `text`. The requests inside send "X-Silent" so
 * that the request interceptor does not put its own words over these.
 */
export async function withLoader<T>(text: string, work: () => Promise<T>): Promise<T> {
  useLoaderStore.getState().showLoader(text);
  try {
    return await work();
  } finally {
    useLoaderStore.getState().hideLoader();
  }
}
