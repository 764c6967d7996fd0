// The row-list forms, one configuration each, keyed by tab.
import { createElement } from 'react';
import { RowListForm } from './RowListForm';
import { ROW_LIST_CONFIGS } from './rowListConfigs';
import type { FormScreen, FormScreenProps } from './types';

const screenOf = (tab: string): FormScreen => {
  const config = ROW_LIST_CONFIGS[tab];
  const Screen = (props: FormScreenProps) => createElement(RowListForm, { ...props, config });
  Screen.displayName = `RowList(${tab})`;
  return Screen;
};

export const ROW_LIST_SCREENS: Readonly<Record<string, FormScreen>> = Object.fromEntries(Object.keys(ROW_LIST_CONFIGS).map((tab) => [tab, screenOf(tab)]));
