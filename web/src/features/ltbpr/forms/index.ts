// The screen behind a form tab, whatever its kind; undefined while a tab has none.
import { RECORD_SCREENS } from './recordScreens';
import { ROW_LIST_SCREENS } from './rowListScreens';
import type { FormScreen } from './types';

export type { FormScreen, FormScreenProps } from './types';

export function formScreen(tab: string): FormScreen | undefined {
  return ROW_LIST_SCREENS[tab] ?? RECORD_SCREENS[tab];
}
