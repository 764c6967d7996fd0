// The account mappings' code lists: several codes in one field, separated by ";", and the
// screens' pickers append to them.

export const CODE_SEPARATOR = ';';

export type MappingRow = Record<string, unknown>;

/** The field as it was, then ";" and the code; an empty field becomes the code. */
export function appendCode(field: string | null | undefined, code: string): string {
  const current = String(field ?? '').trim();
  const add = code.trim();
  if (add === '') return current;
  if (current === '') return add;
  return current.endsWith(CODE_SEPARATOR) ? current + add : current + CODE_SEPARATOR + add;
}

/** The rows of one tab of a mapping reply keyed by tab (an absent or non-list tab has none). */
export function tabRows(reply: unknown, tab: string): MappingRow[] {
  if (!reply || typeof reply !== 'object') return [];
  const list = (reply as Record<string, unknown>)[tab];
  return Array.isArray(list) ? list.filter((r): r is MappingRow => !!r && typeof r === 'object') : [];
}
