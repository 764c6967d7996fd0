// What a register row opens as. Rows written before the register kept kinds and prefixes carry
// them empty or as the text of a missing value; their tables are still named by period and kind.

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** The report kind, "0" (routine) when the row has none. */
export function reportKind(raw: unknown): string {
  const kind = text(raw);
  return kind === '' || kind === 'null' ? '0' : kind;
}

/** The row's table prefix, rebuilt from the period and kind when it was stored without one. */
export function reportPrefix(periode: string, kind: string, raw: unknown): string {
  const prefix = text(raw);
  return prefix === '' || prefix.includes('null') || prefix.includes('undefined') ? `${periode}_${kind}` : prefix;
}
