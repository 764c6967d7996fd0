// What the OBOX set-up screens decide: which settings they show and accept, the mapping tabs
// and their columns, which picker a mapping row opens, and the bank-account lookup's search.
import type { MappingRow } from '@/lib/mappingCodes';
import { newSettingRefusal as sharedRefusal, settingsWithPrefix, type SettingRefusal, type SettingRow } from '@/lib/settingRows';

export const OBX_PREFIX = 'OBX';

export const oboxSettings = (list: readonly SettingRow[] | null | undefined) => settingsWithPrefix(list, OBX_PREFIX);

/** Why a new OBX setting is refused, checked in this order; null when it may be added. */
export const newSettingRefusal = (name: string, value: string, rows: readonly SettingRow[]): SettingRefusal | null =>
  sharedRefusal(name, value, rows, OBX_PREFIX);

export const MAPPING_TABS = [
  { button: 'Form OP001', tab: 'op001', title: 'Pemantauan Mutasi Kas Harian' },
  { button: 'Form LQ005', tab: 'lq005', title: 'Pemantauan Cash Ratio Mingguan' },
  { button: 'Form LQ006', tab: 'lq006', title: 'Pemantauan Loan to Deposit Ratio (LDR)' },
  { button: 'Form OP002', tab: 'op002', title: 'Rekening Utama Penempatan pada Bank Lain' },
] as const;

export type MappingTabInfo = (typeof MAPPING_TABS)[number];

/** The table's columns: the keys of the tab's first row, in the reply's order. */
export const mappingColumns = (rows: readonly MappingRow[]) => (rows.length > 0 ? Object.keys(rows[0]) : []);

/** A row without a position code heads the rows below it: nothing in it is edited. */
export const isHeadingRow = (row: MappingRow) => row.sandi_pos === null || row.sandi_pos === undefined || String(row.sandi_pos) === '';

export type CellKind = 'code' | 'input' | 'text';

/** `kode_perk` is typed or picked, other `kode_` columns only typed, the rest shown. */
export function cellKind(column: string): CellKind {
  if (column === 'kode_perk') return 'code';
  return column.startsWith('kode_') ? 'input' : 'text';
}

/** A shown value: an object as its JSON text, a byte buffer as its characters. */
export function cellText(v: unknown): string {
  if (v === null || v === undefined) return '';
  if (v instanceof Uint8Array) return new TextDecoder().decode(v);
  if (typeof v === 'object') {
    const o = v as { type?: unknown; data?: unknown };
    if (o.type === 'Buffer' && Array.isArray(o.data)) return String.fromCharCode(...(o.data as number[]));
    return JSON.stringify(v);
  }
  return String(v);
}

export type PickerKind = 'rekening' | 'perkiraan';

/** OP002's own-module placement row names interbank accounts; every other row ledger accounts. */
export function pickerFor(tab: string, row: MappingRow): PickerKind {
  const text = String(row.deskripsi ?? '').toLowerCase();
  return tab === 'op002' && text.includes('penempatan pada bank lain modul') ? 'rekening' : 'perkiraan';
}

export interface AbaAccount {
  no_rekening?: string | null;
  nama_bank?: string | null;
  no_alternatif?: string | null;
  no_rekening_bank?: string | null;
}

/** The account's number at the other bank: `no_alternatif`, else `no_rekening_bank`. */
export const bankAccountNo = (a: AbaAccount) => String(a.no_alternatif || a.no_rekening_bank || '');

export function filterAccounts(accounts: readonly AbaAccount[], search: string): AbaAccount[] {
  const q = search.trim().toLowerCase();
  if (!q) return [...accounts];
  return accounts.filter((a) => [a.no_rekening, a.nama_bank, bankAccountNo(a)].some((v) => String(v ?? '').toLowerCase().includes(q)));
}
