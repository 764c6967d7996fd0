// What the SLIK set-up screen decides: which settings it shows and saves, and the SQL text of
// the reference tab (its SQL is the shared reference-table editor's).
import { referenceTableSql, refTableColumns, sqlLiteral, sqlName, type RefTableColumn } from '@/lib/referenceTables';

export interface SettingRow {
  KEYNAME?: string;
  KEYVALUE?: string | null;
  KETERANGAN?: string | null;
}

export const isSlikKey = (key: string | undefined) => typeof key === 'string' && key.startsWith('SLIK');

export function slikSettings(list: readonly SettingRow[] | null | undefined): SettingRow[] {
  return (list ?? []).filter((r) => isSlikKey(r.KEYNAME));
}

/** The rows whose key or value holds `search`, letter case ignored. */
export function filterSettings(rows: readonly SettingRow[], search: string): SettingRow[] {
  const q = search.trim().toLowerCase();
  if (!q) return [...rows];
  return rows.filter((r) => String(r.KEYNAME ?? '').toLowerCase().includes(q) || String(r.KEYVALUE ?? '').toLowerCase().includes(q));
}

/** The body of one setting's save: its loaded description goes back with it, so saving keeps it. */
export function settingBody(row: SettingRow, value: string) {
  return { keyname: row.KEYNAME ?? '', keyvalue: value, keterangan: row.KETERANGAN ?? '' };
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
