// Alerts, questions and the blocking loader as the SLIK screens use them.
export { ask, notify, withLoader, type AskOptions } from '@/lib/alertDialogs';

export const SILENT = { 'X-Silent': 'true' } as const;

export const errorText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);
