// The single-record, fixed-row, narrative and PDF-chapter forms, keyed by tab.
import type { FormScreen } from './types';

export const RECORD_SCREENS: Readonly<Record<string, FormScreen>> = {};
