// The declared lengths of a table's text columns, read from the database's own catalogue, so an
// editor can stop a value the column could not hold before it is sent.
import { apiFetch } from './api';

const TABLE_NAME = /^[A-Za-z0-9_]{1,64}$/;

/** Column name → character length of `table` in the main database; {} when it cannot be read. */
export async function loadColumnLengths(table: string): Promise<Record<string, number>> {
  if (!TABLE_NAME.test(table)) return {};
  try {
    const reply = await apiFetch<Array<Record<string, unknown>>>('/raw-query', {
      method: 'POST',
      headers: { 'X-Silent': 'true' },
      body: {
        query:
          'SELECT COLUMN_NAME AS name, CHARACTER_MAXIMUM_LENGTH AS len FROM information_schema.COLUMNS ' +
          `WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '${table}' AND CHARACTER_MAXIMUM_LENGTH IS NOT NULL`,
      },
    });
    const out: Record<string, number> = {};
    for (const r of Array.isArray(reply.responseData) ? reply.responseData : []) {
      const n = Number(r.len ?? r.LEN);
      const name = String(r.name ?? r.NAME ?? '');
      if (name && Number.isFinite(n) && n > 0) out[name] = n;
    }
    return out;
  } catch {
    return {};
  }
}
