// The bank code a screen shows before the server's configuration answers, or when it gives none.
import { useParameterStore } from '@/stores/parameterStore';

export const BANK_CODE_KEYS = ['LBI_SANDI_BANK', 'APP_SANDI_BANK', 'SANDI_BANK', 'SLIK_SANDI_BANK'] as const;
export const DEFAULT_BANK_CODE = '600000';

/** The first non-blank of the settings' bank codes, else "600000". */
export function bankCodeOf(parameters: Readonly<Record<string, string | undefined>>): string {
  for (const k of BANK_CODE_KEYS) {
    const v = (parameters[k] ?? '').trim();
    if (v !== '') return v;
  }
  return DEFAULT_BANK_CODE;
}

export const fallbackBankCode = (): string => bankCodeOf(useParameterStore.getState().parameters);
