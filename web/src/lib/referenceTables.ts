// The SQL text a reference-table editor sends through the console. Table names put into SQL
// come only from the database's own listing and must carry the editor's prefix; column names
// only from SHOW COLUMNS; values only as string literals.

/** A value as a string literal: backslashes and single quotes doubled; null and undefined as ''. */
export function sqlLiteral(value: unknown): string {
  const s = value === null || value === undefined ? '' : String(value);
  return `'${s.replace(/\\/g, '\\\\').replace(/'/g, "''")}'`;
}

export function sqlName(name: string): string {
  return `\`${name.replace(/`/g, '``')}\``;
}

export interface RefTableColumn {
  name: string;
  auto: boolean;
}

export type RefTableRow = Record<string, unknown>;

export interface ReferenceTableSql {
  prefix: string;
  isReference(name: string): boolean;
  listTables: string;
  columns(table: string): string;
  rows(table: string): string;
  insert(table: string, columns: readonly string[], values: Readonly<Record<string, unknown>>): string;
  /**
   * Every column but `id` set to the row's inputs; the row found by the value its key column
   * (`sandi` unless named) held when it was read, so an edited key renames the row.
   */
  update(table: string, columns: readonly string[], values: Readonly<Record<string, unknown>>, readKey: unknown, keyColumn?: string): string;
  /** The table names of a SHOW TABLES answer (one column whatever its heading), reference tables only. */
  tableNames(rows: unknown): string[];
}

/** The statements of the editor over the tables whose names begin with `prefix` (e.g. "lbi_ref"). */
export function referenceTableSql(prefix: string): ReferenceTableSql {
  if (!/^[a-z0-9]+(_[a-z0-9]+)*$/.test(prefix)) throw new Error(`Prefix tabel referensi tidak sah: ${prefix}`);
  const isReference = (name: string) => name.startsWith(prefix);
  const table = (name: string) => {
    if (!isReference(name)) throw new Error(`Bukan tabel referensi ${prefix}: ${name}`);
    return sqlName(name);
  };
  return {
    prefix,
    isReference,
    listTables: `SHOW TABLES LIKE '${prefix.replace(/_/g, '\\_')}%'`,
    columns: (t) => `SHOW COLUMNS FROM ${table(t)}`,
    rows: (t) => `SELECT * FROM ${table(t)}`,
    insert: (t, columns, values) =>
      `INSERT INTO ${table(t)} (${columns.map(sqlName).join(', ')}) VALUES (${columns.map((c) => sqlLiteral(values[c])).join(', ')})`,
    update: (t, columns, values, readKey, keyColumn = 'sandi') => {
      const set = columns.filter((c) => c !== 'id').map((c) => `${sqlName(c)} = ${sqlLiteral(values[c])}`);
      return `UPDATE ${table(t)} SET ${set.join(', ')} WHERE ${sqlName(keyColumn)} = ${sqlLiteral(readKey)}`;
    },
    tableNames: (rows) =>
      Array.isArray(rows) ? rows.map((r) => String(Object.values((r ?? {}) as Record<string, unknown>)[0] ?? '')).filter(isReference) : [],
  };
}

/** The columns of a SHOW COLUMNS answer, auto-numbered ones marked (a new row leaves them out). */
export function refTableColumns(rows: unknown): RefTableColumn[] {
  if (!Array.isArray(rows)) return [];
  return rows
    .map((r) => r as Record<string, unknown>)
    .filter((r) => typeof r.Field === 'string' && r.Field !== '')
    .map((r) => ({ name: String(r.Field), auto: String(r.Extra ?? '').toLowerCase().includes('auto_increment') }));
}

/**
 * The column a table's rows are written back by when the table does not name one: `id`, else
 * `sandi`, else `kode`, else the first column; '' for a table without columns.
 */
export function referenceKeyColumn(columns: readonly RefTableColumn[]): string {
  const names = columns.map((c) => c.name);
  return ['id', 'sandi', 'kode'].find((k) => names.includes(k)) ?? names[0] ?? '';
}

/** A date read as a midnight timestamp ("2024-01-31T00:00:00…") shown as the date it is. */
export function referenceCellText(value: unknown): string {
  if (value === null || value === undefined) return '';
  const s = String(value);
  const at = s.indexOf('T00:00:00');
  return at > 0 ? s.slice(0, at) : s;
}
