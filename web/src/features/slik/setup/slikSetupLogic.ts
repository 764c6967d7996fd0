// What the SLIK set-up screen decides: which settings it shows and saves, and the SQL text of
// the reference tab (its SQL is the shared reference-table editor's).
import { settingsWithPrefix, type SettingRow } from '@/lib/settingRows';
import { referenceTableSql, refTableColumns, sqlLiteral, sqlName, type RefTableColumn } from '@/lib/referenceTables';

export { filterSettings, settingBody, type SettingRow } from '@/lib/settingRows';

export const isSlikKey = (key: string | undefined) => typeof key === 'string' && key.startsWith('SLIK');

export function slikSettings(list: readonly SettingRow[] | null | undefined): SettingRow[] {
  return settingsWithPrefix(list, 'SLIK');
}

const refSql = referenceTableSql('slik_ref');

export const sqlText = sqlLiteral;
export const sqlIdent = sqlName;
export const isReferenceTable = refSql.isReference;
export const listTablesSql = refSql.listTables;
export const columnsSql = refSql.columns;
export const rowsSql = refSql.rows;
export const insertSql = refSql.insert;
export const updateSql = refSql.update;
export const tableNames = refSql.tableNames;
export type RefColumn = RefTableColumn;
export const refColumns = refTableColumns;
