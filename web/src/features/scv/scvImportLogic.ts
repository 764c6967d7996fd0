// The rules of the SCV text import: which files are SCV upload files, which form a file is, and
// how its lines become rows of the form's working table.
import type { FileMapping } from '@/lib/import/txtImport';
import { SCV_FORMS, formColumns, type ScvFormKey } from './forms/scvForms';

// The upload files' form codes. A form's columns are its screen's, which are the server's list
// in the order the export writes the fields: an exported file reads back into its columns.
const CODES: Record<string, ScvFormKey> = { DN: 'nasabah', DK: 'kewajiban', DSN: 'simpanan', DSJ: 'simpananjoint' };

export const TABLE_MAP_SCV: Readonly<Record<string, FileMapping>> = Object.fromEntries(
  Object.entries(CODES).map(([code, key]) => {
    const def = SCV_FORMS.find((f) => f.key === key)!;
    return [code, { template: def.template, columns: formColumns(def) }];
  }),
);

// Form, participant code, file date, sending period, report mark. The participant code is
// whatever the export may write: letters and digits up to twelve ("000000" when none is set).
const FILE_NAME = /^([A-Za-z]{2,3})_[A-Za-z0-9]{1,12}_\d{8}_[A-Za-z]_(R|K\d{1,2})\.txt$/i;

/** An SCV upload file's name, such as DK_60012345_20251231_M_R.txt. */
export function isScvTxtName(name: string): boolean {
  return FILE_NAME.test(name);
}

/** The form code of an upload file's name (its leading letters, upper-cased), or null. */
export function formOfFile(name: string): string | null {
  const m = FILE_NAME.exec(name);
  return m ? m[1].toUpperCase() : null;
}

/** One data line as a row: the i-th column takes the i-th field as written; missing or blank is null. */
export function lineToRow(line: string, columns: readonly string[]): Record<string, string | null> {
  const fields = line.split('|');
  const row: Record<string, string | null> = {};
  columns.forEach((col, i) => {
    const v = i < fields.length ? fields[i] : '';
    row[col] = v.trim() === '' ? null : v;
  });
  return row;
}

export { fileLines, importLog } from '@/lib/import/txtImport';
