// What every report's form screens share: last month's report of a prefix, a workbook row read
// by position, the batch update's column choices.

export type FormValues = Record<string, unknown>;

/** The update dialog's column choices: "_" as blanks, every word capitalised. */
export function updateChoices(columns: readonly string[]): Array<{ value: string; label: string }> {
  return columns.map((c) => ({ value: c, label: c.split('_').map((w) => w.charAt(0).toUpperCase() + w.slice(1)).join(' ') }));
}

/** The previous report's prefix: the month before + the part after the first "_" ("0" without one). */
export function comparisonPrefix(periode: string, prefixTable: string): string {
  let y = Number(periode.slice(0, 4));
  let m = Number(periode.slice(4, 6)) - 1;
  if (m < 1) {
    m = 12;
    y -= 1;
  }
  const at = prefixTable.indexOf('_');
  const rest = at >= 0 ? prefixTable.slice(at + 1) : '0';
  return `${y}${String(m).padStart(2, '0')}_${rest}`;
}

export function previousPeriode(periode: string): string {
  return comparisonPrefix(periode, '').slice(0, 6);
}

/** A workbook row read by position into the screen's columns (an empty cell is ""). */
export function rowByPosition(columns: readonly string[], cells: readonly unknown[]): FormValues {
  const out: FormValues = {};
  columns.forEach((c, i) => {
    const v = cells[i];
    out[c] = v === undefined || v === null ? '' : typeof v === 'object' && 'text' in (v as object) ? String((v as { text: unknown }).text) : v instanceof Date ? v.toISOString().slice(0, 10) : v;
  });
  return out;
}

