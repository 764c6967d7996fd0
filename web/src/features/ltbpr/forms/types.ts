// What every form screen of the workspace is given: its tab, the open report and the rows each
// tab read (kept while the workspace is open, emptied by a restore).
import type { ComponentType } from 'react';
import type { LtbprSelection } from '../ltbprLogic';

export interface FormScreenProps {
  /** The tab's key, the form table's lower-case name ("ltbpr_e0500"). */
  tab: string;
  report: LtbprSelection;
  cache: Map<string, unknown>;
}

export type FormScreen = ComponentType<FormScreenProps>;
