// The row-list forms, one configuration each, keyed by tab.
import type { FormScreen } from './types';

export const ROW_LIST_SCREENS: Readonly<Record<string, FormScreen>> = {};
