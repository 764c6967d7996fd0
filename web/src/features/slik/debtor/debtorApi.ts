// The calls of the debtor screens: the two core tables through the segment endpoints, no prefix.
import { apiUrl, authHeaders, getJson } from '../slikReportApi';
import { listOf } from './debtorLogic';

export type Kind = 'slik-keuangan' | 'slik-pemilik';

/** The table's rows; null when the list could not be read (the screen keeps what it shows). */
export async function loadRows<T>(kind: Kind): Promise<T[] | null> {
  try {
    const r = await getJson<unknown>(`/slik/${kind}`);
    return r.ok ? listOf<T>(r.body) : null;
  } catch {
    return null;
  }
}

/** A save: null on success, else the reply's text ("" when it has none). Throws when the server cannot be reached. */
export async function saveRow(kind: Kind, body: Record<string, unknown>): Promise<string | null> {
  const res = await fetch(apiUrl(`/slik/${kind}`), {
    method: 'POST',
    headers: authHeaders({ 'Content-Type': 'application/json' }),
    body: JSON.stringify(body),
  });
  return res.ok ? null : await res.text();
}

/** A delete by key; its outcome shows in the reload that follows. */
export async function deleteRow(kind: Kind, key: Record<string, unknown>): Promise<void> {
  try {
    await fetch(apiUrl(`/slik/${kind}`), {
      method: 'DELETE',
      headers: authHeaders({ 'Content-Type': 'application/json' }),
      body: JSON.stringify({ body: key }),
    });
  } catch {
    // the reload tells
  }
}
