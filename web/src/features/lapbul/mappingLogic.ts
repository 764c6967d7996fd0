// The ledger mapping screen's rules: its tabs, how a picked account joins the codes already in
// a field, and the body a save sends (every row of the active tab as read, with the edits).
import type { MappingRow } from '@/lib/mappingCodes';

export { appendCode, CODE_SEPARATOR, tabRows, type MappingRow } from '@/lib/mappingCodes';

export const MAPPING_TABS = ['01', '01_1', '02', '09', '10', '14', '00_15', '00_18'] as const;
export type MappingTab = (typeof MAPPING_TABS)[number];

/** 00_15 maps transaction codes, typed by hand; every other tab maps ledger accounts. */
export const isTransactionTab = (tab: string) => tab === '00_15';

/** A row's key within its tab: edits are kept by it, so a reload drops them cleanly. */
export function rowKey(tab: string, row: MappingRow): string {
  return String(isTransactionTab(tab) ? row.sandi ?? '' : row.id ?? '');
}

export type MappingEdits = Readonly<Record<string, Readonly<Record<string, string>>>>;

export function editedValue(tab: string, row: MappingRow, field: string, edits: MappingEdits): string {
  const e = edits[rowKey(tab, row)];
  if (e && field in e) return e[field];
  const v = row[field];
  return v === null || v === undefined ? '' : String(v);
}

export function withEdit(edits: MappingEdits, tab: string, row: MappingRow, field: string, value: string): MappingEdits {
  const k = rowKey(tab, row);
  return { ...edits, [k]: { ...(edits[k] ?? {}), [field]: value } };
}

/** The save of the active tab: every row it holds, each with its edits applied. */
export function mappingSaveBody(tab: string, rows: readonly MappingRow[], edits: MappingEdits) {
  const fields = isTransactionTab(tab) ? ['kode_trans_tab', 'kode_trans_dep'] : ['kode_perk'];
  return {
    tab,
    rows: rows.map((row) => {
      // An untouched field goes back as read (a null stays null).
      const out: MappingRow = { ...row };
      const e = edits[rowKey(tab, row)] ?? {};
      for (const f of fields) if (f in e) out[f] = e[f];
      return out;
    }),
  };
}
