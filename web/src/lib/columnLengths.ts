// What a table's columns declare, read from the database's own catalogue, so an editor can stop
// a value the column could not hold before it is sent: a text column's length, and which
// columns hold dates and numbers.
import { useEffect, useState } from 'react';
import { apiFetch } from './api';
import type { ColumnSpec } from '@/components/datatable/rowEditor';

const TABLE_NAME = /^[A-Za-z0-9_]{1,64}$/;

const DATE_TYPES = new Set(['date', 'datetime', 'timestamp']);
const NUMBER_TYPES = new Set(['decimal', 'numeric', 'float', 'double', 'int', 'integer', 'tinyint', 'smallint', 'mediumint', 'bigint']);

/** One catalogue row as a column's declaration; null for a column that declares nothing. */
export function columnSpecOf(row: Record<string, unknown>): [string, ColumnSpec] | null {
  const name = String(row.name ?? row.NAME ?? '');
  if (!name) return null;
  const n = Number(row.len ?? row.LEN);
  const type = String(row.type ?? row.TYPE ?? '').toLowerCase();
  const declared: ColumnSpec = {};
  if (row.len !== null && row.len !== undefined && Number.isFinite(n) && n > 0) declared.length = n;
  if (DATE_TYPES.has(type)) declared.holds = 'date';
  else if (NUMBER_TYPES.has(type)) declared.holds = 'number';
  return declared.length !== undefined || declared.holds ? [name, declared] : null;
}

/** Column name → declaration of `table` in the main database; {} when it cannot be read. */
export async function loadColumnSpecs(table: string): Promise<Record<string, ColumnSpec>> {
  if (!TABLE_NAME.test(table)) return {};
  try {
    const reply = await apiFetch<Array<Record<string, unknown>>>('/raw-query', {
      method: 'POST',
      headers: { 'X-Silent': 'true' },
      body: {
        query:
          'SELECT COLUMN_NAME AS name, CHARACTER_MAXIMUM_LENGTH AS len, DATA_TYPE AS type FROM information_schema.COLUMNS ' +
          `WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = LOWER('${table}')`,
      },
    });
    const out: Record<string, ColumnSpec> = {};
    for (const r of Array.isArray(reply.responseData) ? reply.responseData : []) {
      const declared = columnSpecOf(r);
      if (declared) out[declared[0]] = declared[1];
    }
    return out;
  } catch {
    return {};
  }
}

// One read per table for the page's life (a failed read is read again next time): the
// declarations change only with a schema patch.
const specsRead = new Map<string, Promise<Record<string, ColumnSpec>>>();

/** The declarations of `table`, read once. */
export function columnSpecs(table: string): Promise<Record<string, ColumnSpec>> {
  let read = specsRead.get(table);
  if (!read) {
    read = loadColumnSpecs(table).then((s) => {
      if (Object.keys(s).length === 0) specsRead.delete(table);
      return s;
    });
    specsRead.set(table, read);
  }
  return read;
}

/**
 * The declarations of `table` for drawing an editor, read the first time `wanted` is true (an
 * editor opened); null until they are read. A save waits for them through `columnSpecs`.
 */
export function useColumnSpecs(table: string, wanted = true): Record<string, ColumnSpec> | null {
  const [specs, setSpecs] = useState<{ table: string; specs: Record<string, ColumnSpec> } | null>(null);
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    void columnSpecs(table).then((s) => {
      if (live) setSpecs({ table, specs: s });
    });
    return () => {
      live = false;
    };
  }, [table, wanted]);
  return specs?.table === table ? specs.specs : null;
}
