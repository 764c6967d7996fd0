import { create } from 'zustand';

export type AlertIcon = 'success' | 'error' | 'warning' | 'question' | 'info';

export interface AlertResult {
  isConfirmed: boolean;
  isDenied: false;
  isDismissed: boolean;
  value?: unknown;
}

export interface AlertOptions {
  icon?: AlertIcon;
  title?: string;
  text?: string;
  theme?: 'light' | 'dark';
  confirmButtonText?: string;
  showCancelButton?: boolean;
  cancelButtonText?: string;
  /** CSS colours of the two buttons; absent, the icon's colour and the plain outline. */
  confirmButtonColor?: string;
  cancelButtonColor?: string;
  /** The confirm button first, the cancel button after it. */
  reverseButtons?: boolean;
  allowOutsideClick?: boolean;
  input?: string;
  inputPlaceholder?: string;
  preConfirm?: (value: string) => unknown | Promise<unknown>;
  onConfirm?: () => unknown | Promise<unknown>;
  onCancel?: () => unknown | Promise<unknown>;
  onResult?: (result: AlertResult) => void;
  didOpen?: () => void;
}

export type AlertState = AlertOptions & {
  icon: AlertIcon;
  theme: 'light' | 'dark';
  confirmButtonText: string;
  showCancelButton: boolean;
  cancelButtonText: string;
  allowOutsideClick: boolean;
  inputPlaceholder: string;
  // Distinguishes a replacing dialog from the one it replaced, also when the options are equal.
  id: number;
};

interface AlertStore {
  alert: AlertState | null;
  // Replaces whatever dialog is open; the replaced dialog's callbacks never run.
  showAlert: (options: AlertOptions) => void;
  clearAlert: () => void;
}

let nextId = 1;

function definedOnly(options: AlertOptions): AlertOptions {
  return Object.fromEntries(Object.entries(options).filter(([, v]) => v !== undefined)) as AlertOptions;
}

export const useAlertStore = create<AlertStore>((set) => ({
  alert: null,
  showAlert: (options) =>
    set({
      alert: {
        icon: 'info',
        theme: 'light',
        confirmButtonText: 'Mengerti',
        showCancelButton: false,
        cancelButtonText: 'Batal',
        allowOutsideClick: false,
        inputPlaceholder: 'Ketik di sini...',
        ...definedOnly(options),
        id: nextId++,
      },
    }),
  clearAlert: () => set({ alert: null }),
}));

// Whether an alert dialog is on screen; modals ignore Escape and backdrop clicks meanwhile.
export function isAlertOpen(): boolean {
  return useAlertStore.getState().alert !== null;
}
