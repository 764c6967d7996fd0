// One OBOX form of one report: its rows, editor, workbook exchange and attachments.
import { findOboxForm } from './oboxForms';

export type OboxRow = Record<string, unknown>;

/** Where the report screen keeps the rows each form screen loaded (dropped after a restore). */
export interface OboxRowSlot {
  get(template: string): OboxRow[] | undefined;
  set(template: string, rows: OboxRow[]): void;
}

export interface OboxFormScreenProps {
  /** The form's template (`obx_cr_006`). */
  template: string;
  prefixTable: string;
  periode: string;
  slot: OboxRowSlot;
}

export function OboxFormScreen({ template }: OboxFormScreenProps) {
  const form = findOboxForm(template);
  return <div className="p-4 text-sm">{form ? `${form.code} - ${form.label}` : template}</div>;
}
