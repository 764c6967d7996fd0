// What the SLIK set-up screen decides: which settings it shows and saves, and the SQL text of
// the reference tab. Names put into SQL come only from the database's own listings, values only
// as string literals.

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

/** A value as a string literal: backslashes and single quotes doubled; null and undefined as ''. */
export function sqlText(value: unknown): string {
  const s = value === null || value === undefined ? '' : String(value);
  return `'${s.replace(/\\/g, '\\\\').replace(/'/g, "''")}'`;
}

export const isReferenceTable = (name: string) => name.startsWith('slik_ref');

export function sqlIdent(name: string): string {
  return `\`${name.replace(/`/g, '``')}\``;
}

function table(name: string): string {
  if (!isReferenceTable(name)) throw new Error(`Bukan tabel referensi SLIK: ${name}`);
  return sqlIdent(name);
}

export const listTablesSql = "SHOW TABLES LIKE 'slik\\_ref%'";
export const columnsSql = (t: string) => `SHOW COLUMNS FROM ${table(t)}`;
export const rowsSql = (t: string) => `SELECT * FROM ${table(t)}`;

export function insertSql(t: string, columns: readonly string[], values: Readonly<Record<string, unknown>>): string {
  return `INSERT INTO ${table(t)} (${columns.map(sqlIdent).join(', ')}) VALUES (${columns.map((c) => sqlText(values[c])).join(', ')})`;
}

/** Every column but `id` set to the row's inputs; the row found by the `sandi` it was read with. */
export function updateSql(t: string, columns: readonly string[], values: Readonly<Record<string, unknown>>, readSandi: unknown): string {
  const set = columns.filter((c) => c !== 'id').map((c) => `${sqlIdent(c)} = ${sqlText(values[c])}`);
  return `UPDATE ${table(t)} SET ${set.join(', ')} WHERE \`sandi\` = ${sqlText(readSandi)}`;
}

/** The table names of a SHOW TABLES answer (one column whatever its heading), reference tables only. */
export function tableNames(rows: unknown): string[] {
  if (!Array.isArray(rows)) return [];
  return rows.map((r) => String(Object.values((r ?? {}) as Record<string, unknown>)[0] ?? '')).filter(isReferenceTable);
}

export interface RefColumn {
  name: string;
  auto: boolean;
}

export function refColumns(rows: unknown): RefColumn[] {
  if (!Array.isArray(rows)) return [];
  return rows
    .map((r) => r as Record<string, unknown>)
    .filter((r) => typeof r.Field === 'string' && r.Field !== '')
    .map((r) => ({ name: String(r.Field), auto: String(r.Extra ?? '').toLowerCase().includes('auto_increment') }));
}
