// The grid's rules: which cells are numbers, percentages, server-computed or cut by the core
// capital, how typed numbers are read and shown, the totals previewed while edits are unsaved,
// and the rows a batch save carries. Pure functions; the previews never replace what the
// server stores when it recalculates.
import { REB_FORMS, RBB_FORMS, type RbbFormMeta } from './rbbCatalog';
import { formatRefLabel, isRebCode, stripRefCode, type RefOption } from './rbbRefs';

export { RBB_FORMS, REB_FORMS, type RbbFormMeta } from './rbbCatalog';

export type GridRow = Record<string, unknown>;
/** Unsaved cells: row key → column → the text typed. */
export type DraftEdits = Record<string, Record<string, string>>;
/** The value a cell holds now: its unsaved text, else its stored value. */
export type ValueGetter = (row: GridRow, column: string) => unknown;

export const formsFor = (kodeLaporan: string): readonly RbbFormMeta[] => (isRebCode(kodeLaporan) ? REB_FORMS : RBB_FORMS);
export const findForm = (kodeLaporan: string, code: string) => formsFor(kodeLaporan).find((f) => f.code === code.trim());

export const MODAL_INTI_THRESHOLD = 50_000_000_000;

export const NUMERIC_COLS: ReadonlySet<string> = new Set([
  'saldo_nov', 'proyeksi_des_prev', 'proyeksi_jun', 'proyeksi_des', 'proyeksi_des_next1', 'proyeksi_des_next2',
  'baki_debet_nov', 'baki_debet_nov_persen', 'baki_debet_des_prev', 'proyeksi_des_persen', 'kinerja_posisi_terakhir',
  'kinerja_proyeksi_des_prev', 'jumlah_pegawai', 'jumlah_sdm', 'jumlah_tenaga_kerja', 'biaya', 'biaya_capex', 'biaya_opex', 'biaya_investasi',
]);
export const INTEGER_COLS: ReadonlySet<string> = new Set(['jumlah_pegawai', 'jumlah_sdm', 'jumlah_tenaga_kerja']);
export const LONG_TEXT_COLS: ReadonlySet<string> = new Set([
  'uraian', 'alasan', 'deskripsi_umum', 'manfaat_bpr', 'manfaat_nasabah', 'keterkaitan_strategi', 'risiko', 'mitigasi_risiko', 'alamat_lengkap',
]);
export const PERIOD_COLS_6 = ['saldo_nov', 'proyeksi_des_prev', 'proyeksi_jun', 'proyeksi_des', 'proyeksi_des_next1', 'proyeksi_des_next2'] as const;
export const PERIOD_COLS_6_SET: ReadonlySet<string> = new Set(PERIOD_COLS_6);
export const PERIOD_COLS_0620 = ['baki_debet_nov', 'baki_debet_des_prev', 'proyeksi_jun', 'proyeksi_des'] as const;
export const PERIOD_COLS_0620_SET: ReadonlySet<string> = new Set(PERIOD_COLS_0620);
export const PERIOD_COLS_0630_SET: ReadonlySet<string> = new Set([...PERIOD_COLS_0620, 'baki_debet_nov_persen', 'proyeksi_des_persen']);
const PERCENT_COLS_0630: ReadonlySet<string> = new Set(['baki_debet_nov_persen', 'proyeksi_des_persen']);

export const FIXED_SANDI_FORMS: ReadonlySet<string> = new Set(['0310', '0320', '0330', '0400', '0620', '0630']);
export const INLINE_EDITABLE_FORMS: ReadonlySet<string> = new Set(['0310', '0320', '0330', '0400', '0610', '0620', '0630', '0700']);
const RESTRICTED_50M_FORMS: ReadonlySet<string> = new Set(['0310', '0320', '0330', '0400']);
export const DEFAULT_ROW_SANDI: Readonly<Record<string, string>> = {
  '0610': '061010000000',
  '0700': '070100000000',
  '0810': '081010000000',
  '0821': '082101000000',
  '0822': '082201000000',
  '0823': '082301000000',
  '0900': '090100000000',
  '1000': '101000000000',
};

export const RATIO_SANDI_0400: ReadonlySet<string> = new Set([
  '0421110', '0421120', '0421130', '0421230', '0421240', '0421250', '0402900', '0402903', '0402906', '0402909', '0402912', '0402917',
  '0402920', '0402923', '0421310', '0421320', '0421330', '0421410', '0421420', '0421430', '0422100', '0422210', '0422220', '0422300', '0422400',
]);
export const AUTO_CALC_SANDI_0310: ReadonlySet<string> = new Set(['3105020000', '1000000000', '2000000000', '3000000000', '4000000000']);
export const AUTO_CALC_SANDI_0320: ReadonlySet<string> = new Set([
  '4100000000', '5103000000', '5106110000', '5100000000', '3104040100', '4200000000', '5200000000', '3104040200', '3104040300',
  '3104040400', '3104040500', '3104040600',
]);

/** Columns the grid never shows. */
export function visibleColumns(form: RbbFormMeta): { column: string; label: string }[] {
  return form.columns
    .map((column, i) => ({ column, label: form.labels[i] ?? column }))
    .filter(({ column, label }) => !['id', 'flag_detail', 'flag'].includes(column) && label !== 'ID' && label !== 'Flag');
}

/** "Batas Maksimal <n> Baris" when the form has reached its row limit, else null. */
export function rowLimitMessage(form: RbbFormMeta, rowCount: number): string | null {
  return form.maxRows && rowCount >= form.maxRows ? `Batas Maksimal ${form.maxRows} Baris` : null;
}

const text = (v: unknown) => (v == null ? '' : String(v));
const sandiOf = (row: GridRow) => text(row.sandi).trim();

export function getRowKey(row: GridRow, index: number): string {
  const id = text(row.id);
  if (id !== '') return id;
  const sandi = sandiOf(row);
  return sandi !== '' ? `sandi:${sandi}` : `idx:${index}`;
}

// Live totals find a row's unsaved cells by its id or sandi only, never by its position.
const stableKey = (row: GridRow) => (text(row.id) !== '' ? text(row.id) : sandiOf(row) !== '' ? `sandi:${sandiOf(row)}` : null);

export function draftValueGetter(drafts: DraftEdits): ValueGetter {
  return (row, column) => {
    const key = stableKey(row);
    const cells = key ? drafts[key] : undefined;
    return cells && column in cells ? cells[column] : row[column];
  };
}

export function countDraftCells(drafts: DraftEdits): number {
  return Object.values(drafts).reduce((n, cells) => n + Object.keys(cells).length, 0);
}

/** Typed text in the page's reading: "1.234,50" → "1234.50", "12,5" → "12.5", "1.234" stays a decimal. */
export function normalizeNumberInput(raw: unknown): string {
  if (raw == null) return '';
  const trimmed = String(raw).trim();
  if (trimmed === '' || trimmed === '-') return trimmed;
  const s = trimmed.replace(/\s+/g, '').replace(/%$/, '');
  const hasComma = s.includes(',');
  const dots = (s.match(/\./g) ?? []).length;
  if (hasComma && dots > 0) return s.replace(/\./g, '').replace(/,/g, '.');
  if (hasComma) return s.replace(/,/g, '.');
  if (dots >= 2) return s.replace(/\./g, '');
  return s;
}

export function parseRbbNumber(raw: unknown): number {
  const s = normalizeNumberInput(raw);
  if (s === '') return 0;
  const n = Number(s);
  return Number.isFinite(n) ? n : 0;
}

const isEmpty = (v: unknown) => v == null || (typeof v === 'string' && v.trim() === '');
function numberOf(v: unknown): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  const s = normalizeNumberInput(v);
  if (s === '' || s === '-') return null;
  const n = Number(s);
  return Number.isFinite(n) ? n : null;
}

const grouped = (n: number, decimals: number) =>
  new Intl.NumberFormat('id-ID', { minimumFractionDigits: decimals, maximumFractionDigits: decimals }).format(n);
/** Indonesian grouping without decimals (dot for thousands). */
export const formatGrouped = (n: number) => grouped(Math.round(n) || 0, 0);

/** A stored or typed value as the grid shows it when the cell is not being edited. */
export function formatCellDisplay(value: unknown, isPercent: boolean, isInteger = false): string {
  if (isEmpty(value)) return 'NULL';
  const n = numberOf(value);
  if (n === null) return String(value);
  if (isPercent) return `${grouped(n, 2)}%`;
  return grouped(isInteger ? Math.round(n) : n, 0);
}

/** The text placed in a numeric cell when editing starts. */
export function formatEditableRawString(value: unknown, isPercent: boolean): string {
  if (isEmpty(value)) return '';
  const n = numberOf(value);
  if (n === null) return String(value);
  if (isPercent) return Number.isInteger(n) ? String(n) : String(Number(n.toFixed(2)));
  const whole = Math.round(n);
  return Math.abs(n - whole) < 0.000001 ? String(whole) : String(n);
}

export function isPercentCell(formCode: string, column: string, row: GridRow): boolean {
  if (formCode === '0630') return PERCENT_COLS_0630.has(column);
  if (formCode === '0400') return PERIOD_COLS_6_SET.has(column) && RATIO_SANDI_0400.has(sandiOf(row));
  return false;
}

export function isAutoSummaryRow(formCode: string, row: GridRow): boolean {
  const s = sandiOf(row);
  switch (formCode) {
    case '0310':
      return AUTO_CALC_SANDI_0310.has(s);
    case '0320':
      return AUTO_CALC_SANDI_0320.has(s);
    case '0400':
      return RATIO_SANDI_0400.has(s);
    case '0620':
      return s === '0620';
    case '0630':
      return s === '0630';
    default:
      return false;
  }
}

/** Cells the server computes: shown locked, never sent. */
export function isAutoCalculatedCell(formCode: string, column: string, row: GridRow): boolean {
  switch (formCode) {
    case '0310':
    case '0320':
    case '0400':
      return PERIOD_COLS_6_SET.has(column) && isAutoSummaryRow(formCode, row);
    case '0620':
      return PERIOD_COLS_0620_SET.has(column) && sandiOf(row) === '0620';
    case '0630':
      return PERCENT_COLS_0630.has(column) || (PERIOD_COLS_0630_SET.has(column) && sandiOf(row) === '0630');
    default:
      return false;
  }
}

export const AUTO_HINT = 'Dihitung otomatis oleh sistem dari komponen terkait';
export const RESTRICTED_TEXT = 'NULL (< 50M)';

/** Below the threshold the plan projects one year only: X+1 and X+2 of 0310–0400 stay empty. */
export function isProjection50MRestricted(formCode: string, column: string, modalInti: number): boolean {
  return (
    modalInti < MODAL_INTI_THRESHOLD && RESTRICTED_50M_FORMS.has(formCode) && (column === 'proyeksi_des_next1' || column === 'proyeksi_des_next2')
  );
}

/** Network codes tied to a special finance centre, the only ones with a parent office. */
export const isSkkJaringan = (value: unknown) => ['21', '23', '26'].includes(stripRefCode(value));

// ---- live totals -------------------------------------------------------------------------

const ASET_POS_0310 = ['1101010000', '1101020000', '1102000000', '1103010000', '1104010100', '1104010300', '1105000000', '1201000000', '1205000000', '1202010000', '1203010000', '1204000000', '1206000000', '1299000000'];
const ASET_NEG_0310 = ['1102010000', '1103020000', '1104010200', '1104010400', '1104010500', '1104020000', '1105010000', '1202020000', '1203020000', '1206010000'];
const LIAB_POS_0310 = ['2101000000', '2102010100', '2102020100', '2103010000', '2201010000', '2202000000', '2203000000', '2299000000'];
const LIAB_NEG_0310 = ['2102010200', '2102020200', '2103020000', '2201020000', '2201030000'];
const EKUITAS_OTHER_0310 = ['3102010000', '3102020000', '3102030000', '3102990000', '3103010000', '3103020000', '3103990000', '3103980000', '3104010000', '3104020000', '3105010000'];

const OP_INCOME_0320 = ['4101010100', '4101010201', '4101010202', '4101010203', '4101010204', '4101010301', '4101010302', '4101020100', '4101020200'];
const OP_INCOME_DED_0320 = ['4101030100', '4101030201', '4101030202', '4101040000'];
const OP_INCOME_OTHER_0320 = ['4102010000', '4102020000', '4102030000', '4102040000', '4102050000', '4102060000', '4102070000', '4201020000', '4203000000', '4202020000', '4102990000'];
const OP_EXPENSE_LEAF_0320 = [
  '5101010100', '5101010200', '5101010300', '5101010401', '5101010402', '5101010403', '5101010404', '5101019900', '5101020100', '5101020200',
  '5102000000', '5103010000', '5103020000', '5103030100', '5103030200', '5103040000', '5103050000', '5104000000', '5105000000', '5106010100',
  '5106010200', '5106019900', '5106020000', '5106030100', '5106039900', '5106040000', '5106050000', '5106060000', '5106070000', '5106080000',
  '5106100000', '5106111000', '5106112000', '5106090000', '5199010000', '5199020000', '5199030000', '5201020000', '5202020000', '5199990000',
];
const IMPAIRMENT_0320 = ['5103010000', '5103020000', '5103030100', '5103030200', '5103040000', '5103050000'];
const NON_OP_INCOME_0320 = ['4201010000', '4202010000', '4202030000', '4204000000', '4205000000', '4299000000'];
const NON_OP_EXPENSE_0320 = ['5201010000', '5202010000', '5202030000', '5203000000', '5204000000', '5299000000'];
const OCI_0320 = ['7101010000', '7101990000', '7101980000', '7102010000', '7102990000', '7102980000'];

// Halves towards positive infinity, and no negative zero.
const round = (n: number) => Math.round(n) || 0;

/** The period columns a total covers: X+1 and X+2 only at or above the threshold. */
export function livePeriodColumns(modalInti: number): string[] {
  return modalInti >= MODAL_INTI_THRESHOLD ? [...PERIOD_COLS_6] : PERIOD_COLS_6.slice(0, 4);
}

type Lookup = (sandi: string, column: string) => number;
function bySandi(rows: readonly GridRow[], get: ValueGetter): Lookup {
  const map = new Map<string, GridRow>();
  for (const r of rows) map.set(sandiOf(r), r);
  return (sandi, column) => {
    const r = map.get(sandi);
    return r ? parseRbbNumber(get(r, column)) : 0;
  };
}
const sum = (v: Lookup, list: readonly string[], column: string) => list.reduce((t, s) => t + v(s, column), 0);

/** Per-sandi, per-column totals a locked cell shows in place of its stored value. */
export type LiveTotals = Record<string, Record<string, number>>;

export interface Balance0310 {
  column: string;
  label: string;
  totalAset: number;
  totalLiabilitas: number;
  totalEkuitas: number;
  totalPasiva: number;
  selisih: number;
  balanced: boolean;
}

export function computeLive0310TotalsByRow(
  rows: readonly GridRow[],
  get: ValueGetter,
  columns: readonly { column: string; label: string }[],
): { totals: LiveTotals; balance: Balance0310[] } {
  const v = bySandi(rows, get);
  const totals: LiveTotals = { '1000000000': {}, '2000000000': {}, '3000000000': {}, '4000000000': {} };
  const balance = columns.map(({ column, label }) => {
    const totalAset = round(sum(v, ASET_POS_0310, column) - sum(v, ASET_NEG_0310, column));
    const totalLiabilitas = round(sum(v, LIAB_POS_0310, column) - sum(v, LIAB_NEG_0310, column));
    const totalEkuitas = round(v('3101010000', column) - v('3101020000', column) + sum(v, EKUITAS_OTHER_0310, column) + v('3105020000', column));
    const totalPasiva = round(totalLiabilitas + totalEkuitas);
    totals['1000000000'][column] = totalAset;
    totals['2000000000'][column] = totalLiabilitas;
    totals['3000000000'][column] = totalEkuitas;
    totals['4000000000'][column] = totalPasiva;
    const selisih = totalAset - totalPasiva;
    return { column, label, totalAset, totalLiabilitas, totalEkuitas, totalPasiva, selisih, balanced: Math.abs(selisih) < 1 };
  });
  return { totals, balance };
}

export const BALANCE_HEADING = 'Keseimbangan Neraca (Total Aset = Liabilitas + Ekuitas):';
export const balanceText = (b: Pick<Balance0310, 'balanced' | 'selisih'>) => (b.balanced ? 'SEIMBANG' : `Selisih Rp ${formatGrouped(b.selisih)}`);

export function computeLive0320TotalsBySandi(rows: readonly GridRow[], get: ValueGetter, columns: readonly string[]): LiveTotals {
  const v = bySandi(rows, get);
  const out: LiveTotals = {};
  const put = (sandi: string, column: string, n: number) => ((out[sandi] ??= {})[column] = round(n));
  for (const c of columns) {
    const opIncome = sum(v, OP_INCOME_0320, c) - sum(v, OP_INCOME_DED_0320, c) + sum(v, OP_INCOME_OTHER_0320, c);
    const opExpense = sum(v, OP_EXPENSE_LEAF_0320, c);
    const opProfit = opIncome - opExpense;
    const nonOpIncome = sum(v, NON_OP_INCOME_0320, c);
    const nonOpExpense = sum(v, NON_OP_EXPENSE_0320, c);
    const nonOpProfit = nonOpIncome - nonOpExpense;
    const beforeTax = opProfit + nonOpProfit;
    const yearProfit = beforeTax - v('5300000000', c) + v('4400000000', c) - v('5400000000', c);
    const oci = sum(v, OCI_0320, c);
    put('4100000000', c, opIncome);
    put('5103000000', c, sum(v, IMPAIRMENT_0320, c));
    put('5106110000', c, v('5106111000', c) + v('5106112000', c));
    put('5100000000', c, opExpense);
    put('3104040100', c, opProfit);
    put('4200000000', c, nonOpIncome);
    put('5200000000', c, nonOpExpense);
    put('3104040200', c, nonOpProfit);
    put('3104040300', c, beforeTax);
    put('3104040400', c, yearProfit);
    put('3104040500', c, oci);
    put('3104040600', c, yearProfit + oci);
  }
  return out;
}

const PARTS_0620 = ['0621', '0622', '0624', '0625', '0626', '0627'];
export function computeLive0620Totals(rows: readonly GridRow[], get: ValueGetter): LiveTotals {
  const v = bySandi(rows, get);
  const total: Record<string, number> = {};
  for (const c of PERIOD_COLS_0620) total[c] = round(sum(v, PARTS_0620, c));
  return { '0620': total };
}

const PARTS_0630 = ['0631', '0632', '0633', '0634'];
export function computeLive0630Totals(rows: readonly GridRow[], get: ValueGetter): LiveTotals {
  const v = bySandi(rows, get);
  const rawNov = sum(v, PARTS_0630, 'baki_debet_nov');
  const rawDes = sum(v, PARTS_0630, 'proyeksi_des');
  const total: Record<string, number> = {};
  for (const c of PERIOD_COLS_0620) total[c] = round(sum(v, PARTS_0630, c));
  total.baki_debet_nov_persen = rawNov > 0 ? 100 : 0;
  total.proyeksi_des_persen = rawDes > 0 ? 100 : 0;
  const share = (n: number, t: number) => (t > 0 ? Math.round((n / t) * 10000) / 100 : 0);
  const out: LiveTotals = { '0630': total };
  for (const s of PARTS_0630) out[s] = { baki_debet_nov_persen: share(v(s, 'baki_debet_nov'), rawNov), proyeksi_des_persen: share(v(s, 'proyeksi_des'), rawDes) };
  return out;
}

/**
 * The totals the grid shows for a form: 0310 always (its balance line needs them), the others
 * only while edits are unsaved (else the stored totals stand).
 */
export function liveTotalsFor(formCode: string, rows: readonly GridRow[], drafts: DraftEdits, modalInti: number, labels: Record<string, string> = {}) {
  const get = draftValueGetter(drafts);
  const cols = livePeriodColumns(modalInti);
  if (formCode === '0310') {
    if (rows.length === 0) return null;
    return computeLive0310TotalsByRow(rows, get, cols.map((column) => ({ column, label: labels[column] ?? column })));
  }
  if (countDraftCells(drafts) === 0) return null;
  if (formCode === '0320') return { totals: computeLive0320TotalsBySandi(rows, get, cols), balance: [] as Balance0310[] };
  if (formCode === '0620') return { totals: computeLive0620Totals(rows, get), balance: [] as Balance0310[] };
  if (formCode === '0630') return { totals: computeLive0630Totals(rows, get), balance: [] as Balance0310[] };
  return null;
}

// ---- cells -------------------------------------------------------------------------------

export interface GridCellContext {
  formCode: string;
  column: string;
  row: GridRow;
  rowKey: string;
  modalInti: number;
  drafts: DraftEdits;
  /** The list the column picks from (getColOptionsForForm), or null. */
  options: readonly RefOption[] | null;
  totals?: LiveTotals | null;
  /** While the field has the focus it shows the text to edit, not the formatted value. */
  focused?: boolean;
}

export type GridCell =
  | { kind: 'text'; text: string; bold?: boolean }
  | { kind: 'select'; options: RefOption[]; selected: string }
  | { kind: 'input'; value: string; placeholder: string }
  | { kind: 'locked'; text: string; badge: 'AUTO'; hint: string }
  | { kind: 'number'; value: string; placeholder: string; percent: boolean };

// Only these two lists are picked in the grid itself; the others open in the row dialog.
const GRID_SELECT: Record<string, string> = { '0610': 'sektor_ekonomi', '0700': 'jenis_modal' };

/** What one cell of an in-place-editing grid shows, by the rule's order of precedence. */
export function renderGridCell(c: GridCellContext): GridCell {
  const { formCode, column, row, drafts, rowKey } = c;
  const draft = drafts[rowKey]?.[column];
  const current = draft !== undefined ? draft : row[column];
  if (isProjection50MRestricted(formCode, column, c.modalInti)) return { kind: 'text', text: RESTRICTED_TEXT };
  if (formCode === '1000' && column === 'kantor_induk') {
    const network = drafts[rowKey]?.jaringan_kantor ?? row.jaringan_kantor;
    return { kind: 'text', text: isSkkJaringan(network) ? formatRefLabel(c.options ?? [], current) : '-' };
  }
  if (c.options) {
    if (GRID_SELECT[formCode] === column) {
      const selected = stripRefCode(current);
      const listed = c.options.map((o) => ({ value: o.value, label: `${o.value} - ${o.label}` }));
      const known = selected === '' || c.options.some((o) => o.value === selected);
      return { kind: 'select', options: known ? listed : [{ value: selected, label: selected }, ...listed], selected };
    }
    return { kind: 'text', text: formatRefLabel(c.options, current) };
  }
  if (formCode === '0700' && column === 'nama_pemegang_saham') return { kind: 'input', value: text(current), placeholder: 'Nama Pemegang Saham...' };
  if (NUMERIC_COLS.has(column)) {
    const percent = isPercentCell(formCode, column, row);
    if (isAutoCalculatedCell(formCode, column, row)) {
      const live = c.totals?.[text(row.sandi).trim()]?.[column];
      return { kind: 'locked', text: formatCellDisplay(live ?? row[column], percent, INTEGER_COLS.has(column)), badge: 'AUTO', hint: AUTO_HINT };
    }
    const value = c.focused
      ? draft !== undefined
        ? draft
        : formatEditableRawString(row[column], percent)
      : isEmpty(current)
        ? ''
        : formatCellDisplay(current, percent, INTEGER_COLS.has(column));
    return { kind: 'number', value, placeholder: percent ? '0,00%' : '0', percent };
  }
  return { kind: 'text', text: isEmpty(current) ? '-' : text(current) };
}

/**
 * The rows a batch save sends: per row with unsaved cells its id and sandi and those cells,
 * numbers as the page read them ("0" for an empty field); server-computed and core-capital-cut
 * cells never go.
 */
export function buildBatchRowsPayload(rows: readonly GridRow[], drafts: DraftEdits, formCode: string, modalInti: number): Record<string, unknown>[] {
  const byKey = new Map(rows.map((r, i) => [getRowKey(r, i), r] as const));
  const out: Record<string, unknown>[] = [];
  for (const [key, cells] of Object.entries(drafts)) {
    const row = byKey.get(key);
    if (!row) continue;
    const sent: Record<string, unknown> = {};
    for (const [column, typed] of Object.entries(cells)) {
      if (isAutoCalculatedCell(formCode, column, row) || isProjection50MRestricted(formCode, column, modalInti)) continue;
      sent[column] = NUMERIC_COLS.has(column) ? normalizeNumberInput(typed) || '0' : (typed ?? '');
    }
    if (Object.keys(sent).length === 0) continue;
    out.push({ ...(text(row.id) !== '' ? { id: row.id } : {}), ...(sandiOf(row) !== '' ? { sandi: row.sandi } : {}), ...sent });
  }
  return out;
}
