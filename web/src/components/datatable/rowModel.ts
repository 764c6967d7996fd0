// The data table's row model: every rule that decides what the grid shows, kept free of React so
// that each step can be memoised on its own inputs and tested without a DOM. The table filters
// locally in the same language the server's routes speak (src/pkg/utils/sql_filter.h), so rows a
// screen reloads with the table's own parameters never vanish under the local filters.

import type { ColumnFilterOperator, ColumnFilterSetting, DistinctValueEntry } from './ExcelColumnFilter';

export type Row = Record<string, unknown>;

/**
 * A column as screens give it: its key, or a record with `key` (else `name`), label and type;
 * `fullTextTitle` makes each of its cells show its whole value on hover.
 */
export type ColumnInput = string | { key?: string; name?: string; label?: string; type?: string; fullTextTitle?: boolean };

export interface NormalizedColumn {
  key: string;
  label: string;
  type?: string;
  /** The cell carries its whole value as its tooltip (a text the column's width cuts). */
  fullTextTitle?: true;
}

export type SortDirection = 'asc' | 'desc';

export interface SortState {
  key: string | null;
  direction: SortDirection;
}

// The popover's record and checklist entry are declared once, beside the popover.
export type FilterOperator = ColumnFilterOperator;
export type ColumnFilterSettings = ColumnFilterSetting;
export type DistinctValue = DistinctValueEntry;

export type QuickFilters = Record<string, string>;
export type PopoverFilters = Record<string, ColumnFilterSetting>;
export type FilterParams = Record<string, string>;

/** The switch that travels among the quick entries in server mode; never a filter box. */
export const ONLY_SELISIH_KEY = 'onlySelisih';

/** Request lines above 8,192 bytes are refused by the server: the filters stay well below. */
export const MAX_ENCODED_FILTER_CHARS = 6000;

export const SERVER_FILTER_TOO_LONG =
  'Terlalu banyak nilai dipilih untuk disaring di server. Gunakan Syarat / Kondisi atau pilih lebih sedikit nilai.';

// ─── Memoisation ─────────────────────────────────────────────────────────────────────────────

/** Remembers the last call: the same arguments (by identity) give the same result object. */
export function memoizeLast<A extends unknown[], R>(fn: (...args: A) => R): (...args: A) => R {
  let lastArgs: A | null = null;
  let lastResult: R;
  return (...args: A) => {
    if (lastArgs && lastArgs.length === args.length && lastArgs.every((a, i) => Object.is(a, args[i]))) return lastResult;
    lastResult = fn(...args);
    lastArgs = args;
    return lastResult;
  };
}

// ─── Columns ─────────────────────────────────────────────────────────────────────────────────

const FIXED_LABELS: Record<string, string> = { id: 'ID', flag_detail: 'DETAIL', sandi_kantor: 'KANTOR' };

export function normalizeColumns(columns: readonly ColumnInput[]): NormalizedColumn[] {
  return columns.map((c) => {
    const key = typeof c === 'string' ? c : (c.key ?? c.name ?? '');
    const given = typeof c === 'string' ? undefined : c.label;
    const fixed = FIXED_LABELS[key.toLowerCase()];
    const label = fixed ?? given ?? key.replace(/_/g, ' ');
    const type = typeof c === 'string' ? undefined : c.type;
    const out: NormalizedColumn = type === undefined ? { key, label } : { key, label, type };
    if (typeof c !== 'string' && c.fullTextTitle) out.fullTextTitle = true;
    return out;
  });
}

/** Lower-cased key → lower-cased type, for the column rules. */
export function columnTypeMap(columns: readonly NormalizedColumn[]): Map<string, string> {
  const m = new Map<string, string>();
  for (const c of columns) if (c.type !== undefined) m.set(c.key.toLowerCase(), c.type.toLowerCase());
  return m;
}

const NON_NUMERIC_PARTS = [
  'nama', 'debitur', 'nasabah', 'cif', 'nik', 'npwp', 'kode', 'sandi', 'jenis', 'kategori', 'sektor',
  'keterangan', 'deskripsi', 'uraian', 'alamat', 'kota', 'provinsi', 'status', 'flag', 'tgl', 'tanggal',
  'date', 'tahun', 'bulan', 'periode', 'lokasi', 'wilayah', 'perhitungan', 'metode', 'cara', 'sifat',
  'frekuensi', 'jml_kary', 'nilai_agunan_tgl_penilaian', 'angsuran_pokok_pertama',
];

const NUMERIC_KEYWORDS = [
  'selisih_lebih_tab_antar_bank', 'tab_pada_bank_lain', 'tab_bank_umum', 'tab_bpr', 'jml_alat_liquid',
  'kewajiban_segera', 'deposito_berjangka', 'jml_kewajiban_lancar', 'cash_ratio', 'kas', 'giro',
  'simp_pihak_ketiga', 'pinjaman_dr_bi', 'dep_dr_bank_lain', 'pinjaman', 'modal', 'dana', 'ldr', 'debit',
  'plafon', 'realisasi', 'longgar_tarik', 'biaya', 'provisi', 'kerugian', 'ckpn_dalam', 'penurunan',
  'plafond', 'akum', 'debet', 'selisih', 'pbyad', 'penyesuaian', 'nilai', 'akumulasi', 'kredit', 'saldo',
  'nominal', 'amount', 'pokok', 'bunga', 'denda', 'jumlah', 'saldo_akhir', 'baki_debet',
];

function keywordMatches(key: string, kw: string): boolean {
  if (kw === 'kas') return key === 'kas' || key === 'uang_kas';
  if (kw === 'debit') return key === 'debit' || key === 'mutasi_debit' || key === 'total_debit' || key.endsWith('_debit');
  return key.includes(kw);
}

/** Right-aligned, totalled and number-filtered: key exclusions first, then the type, then keywords. */
export function isNumericColumn(key: string, type?: string): boolean {
  const k = key.toLowerCase();
  if (k === 'id' || k.endsWith('_id') || k.startsWith('no_') || k.startsWith('nomor_')) return false;
  if (NON_NUMERIC_PARTS.some((p) => k.includes(p))) return false;
  if (type !== undefined && type !== '') {
    const t = type.toLowerCase();
    if (t.includes('decimal') || t === 'number' || t === 'currency') return true;
    if (t.includes('string') || t.includes('text') || t.includes('date') || t.includes('varchar')) return false;
  }
  return NUMERIC_KEYWORDS.some((kw) => keywordMatches(k, kw));
}

export function isDateColumn(key: string, type?: string): boolean {
  if (type !== undefined && type !== '') return type.toLowerCase() === 'date';
  const k = key.toLowerCase();
  return ['tgl', 'tanggal', 'date', 'angsuran_pokok_pertama'].some((p) => k.includes(p));
}

export function isShortColumn(key: string): boolean {
  const k = key.toLowerCase();
  return k === 'id' || k === 'flag_detail' || k === 'sandi_kantor';
}

export function isLongTextColumn(key: string): boolean {
  const k = key.toLowerCase();
  return ['uraian', 'keterangan', 'nama_perk', 'deskripsi'].some((p) => k.includes(p));
}

/** A cell's tooltip under `fullTextTitle`: its value as stored, none when it has none. */
export function cellTitle(column: NormalizedColumn, value: unknown): string | undefined {
  if (!column.fullTextTitle || value === undefined || value === null || value === '') return undefined;
  return String(value);
}

export const COLLECTIBILITY_KEYS = ['kolektibilitas', 'kol', 'kolek'];
export const BALANCE_BAR_KEYS = ['baki_debet', 'plafon', 'saldo', 'nominal', 'simpanan', 'agunan', 'nilai_agunan', 'ppap'];
export const COPYABLE_KEYS = ['nomor_cif', 'cif', 'no_rekening', 'no_identitas', 'nik', 'id'];

/** The numeric columns' keys of a column list (the type map of the same list decides). */
export function numericKeySet(columns: readonly NormalizedColumn[]): Set<string> {
  const types = columnTypeMap(columns);
  const s = new Set<string>();
  for (const c of columns) if (isNumericColumn(c.key, types.get(c.key.toLowerCase()))) s.add(c.key);
  return s;
}

// ─── Rows ────────────────────────────────────────────────────────────────────────────────────

const IDENTITY_KEYS = ['id', 'no_rekening', 'nomor_rekening', 'cif', 'nomor_cif'];

const PLAIN_DECIMAL = /^-?\d+(\.\d+)?$/;

/** The row's identity for selection: its first identifying value, else its position among the shown rows. */
export function rowIdentity(row: Row, position: number): string {
  for (const k of IDENTITY_KEYS) {
    const v = row[k];
    if (v !== undefined && v !== null && v !== '') return `${k}:${String(v)}`;
  }
  return `#${position}`;
}

/** Reads amounts as people type them: "(1.234,56)" → -1234.56, "1,234.56" → 1234.56, "100-" → -100. */
export function parseToNumeric(value: unknown): number {
  if (value === undefined || value === null || value === '') return 0;
  if (typeof value === 'number') return Number.isNaN(value) ? 0 : value;
  // The database's own decimals ("75000000.00"), nearly every amount of a table, need none of the
  // rewriting below: the totals of a large table read hundreds of thousands of them.
  if (typeof value === 'string' && PLAIN_DECIMAL.test(value)) return parseFloat(value);
  let s = String(value).trim();
  if (s === '' || s === '-' || s === '()') return 0;
  let negative = false;
  if (s.startsWith('(') && s.endsWith(')')) {
    negative = true;
    s = s.slice(1, -1);
  } else if (s.endsWith('-') && !s.startsWith('-')) {
    negative = true;
    s = s.slice(0, -1);
  }
  const dot = s.lastIndexOf('.');
  const comma = s.lastIndexOf(',');
  if (dot >= 0 && comma >= 0) {
    s = comma > dot ? s.replace(/\./g, '').replace(',', '.') : s.replace(/,/g, '');
  } else if (comma >= 0) {
    s = s.replace(',', '.');
  }
  s = s.replace(/[^0-9.-]/g, '');
  const n = parseFloat(s);
  if (Number.isNaN(n)) return 0;
  return negative ? -Math.abs(n) : n;
}

/** Every character but digits, "." and "-" removed, then read; not a number gives 0. */
export function stripToNumber(value: unknown): number {
  if (value === undefined || value === null) return 0;
  const s = String(value).replace(/[^0-9.-]/g, '');
  if (s === '') return 0;
  const n = Number(s);
  return Number.isFinite(n) ? n : 0;
}

function cellText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

function isAbsent(value: unknown): boolean {
  return value === undefined || value === null;
}

function isBlank(value: unknown): boolean {
  return isAbsent(value) || String(value).trim() === '';
}

// ─── Calendar dates ──────────────────────────────────────────────────────────────────────────

export interface CalendarDate {
  year: number;
  month: number; // 1-12
  day: number;
}

function validDate(year: number, month: number, day: number): CalendarDate | null {
  if (month < 1 || month > 12 || day < 1) return null;
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= days ? { year, month, day } : null;
}

/**
 * A text holding only a calendar date: "YYYY-MM-DD" or eight digits. These are days, not
 * instants, so no time zone may move them.
 */
export function readCalendarDate(value: unknown): CalendarDate | null {
  if (isAbsent(value)) return null;
  const s = String(value).trim();
  let m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(s);
  if (!m) m = /^(\d{4})(\d{2})(\d{2})$/.exec(s);
  return m ? validDate(Number(m[1]), Number(m[2]), Number(m[3])) : null;
}

/** Any date-like value as a day: calendar texts (also when a time follows) as written, others by the local clock. */
export function readDay(value: unknown): CalendarDate | null {
  if (isBlank(value)) return null;
  if (value instanceof Date) {
    return Number.isNaN(value.getTime()) ? null : { year: value.getFullYear(), month: value.getMonth() + 1, day: value.getDate() };
  }
  const s = String(value).trim();
  const cal = readCalendarDate(s) ?? (/^(\d{4})-(\d{2})-(\d{2})[T ]/.test(s) ? readCalendarDate(s.slice(0, 10)) : null);
  if (cal) return cal;
  const t = Date.parse(s);
  if (Number.isNaN(t)) return null;
  const d = new Date(t);
  return { year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate() };
}

function dayKey(d: CalendarDate): number {
  return d.year * 10000 + d.month * 100 + d.day;
}

const MONTHS_ID = ['Jan', 'Feb', 'Mar', 'Apr', 'Mei', 'Jun', 'Jul', 'Agu', 'Sep', 'Okt', 'Nov', 'Des'];

let dayFormat: Intl.DateTimeFormat | null | undefined;

/** "31 Des 2025"; a value that is no valid date comes back unchanged. */
export function formatDateCell(value: unknown): string {
  const d = readDay(value);
  if (!d) return cellText(value);
  if (dayFormat === undefined) {
    try {
      dayFormat = new Intl.DateTimeFormat('id-ID', { day: '2-digit', month: 'short', year: 'numeric', timeZone: 'UTC' });
    } catch {
      dayFormat = null;
    }
  }
  if (dayFormat) {
    try {
      return dayFormat.format(new Date(Date.UTC(d.year, d.month - 1, d.day)));
    } catch {
      // a year outside the formatter's range: the plain form below
    }
  }
  return `${String(d.day).padStart(2, '0')} ${MONTHS_ID[d.month - 1]} ${d.year}`;
}

// ─── The filter language, evaluated locally ─────────────────────────────────────────────────

function readNumberStrict(s: string): number | null {
  const t = s.trim();
  if (!/^-?(\d+(\.\d*)?|\.\d+)$/.test(t)) return null;
  return Number(t);
}

/**
 * Orders two texts the way the server compares a column with a bound text: days when both are
 * calendar dates, numbers when both read as numbers, else the texts ignoring case.
 */
function compareLoose(a: string, b: string): number {
  const da = readCalendarDate(a);
  const db = readCalendarDate(b);
  if (da && db) return dayKey(da) - dayKey(db);
  const na = readNumberStrict(a);
  const nb = readNumberStrict(b);
  if (na !== null && nb !== null) return na - nb;
  const la = a.toLowerCase();
  const lb = b.toLowerCase();
  return la < lb ? -1 : la > lb ? 1 : 0;
}

/** Lists, "=" and "<>" match texts ignoring case (calendar dates as days), never by number. */
function equalLoose(a: string, b: string): boolean {
  const x = a.trim();
  const y = b.trim();
  const dx = readCalendarDate(x);
  const dy = readCalendarDate(y);
  if (dx && dy) return dayKey(dx) === dayKey(dy);
  return x.toLowerCase() === y.toLowerCase();
}

const likeCache = new Map<string, RegExp>();

/** SQL LIKE, ignoring case: "%" any run, "_" one character, "\" escapes. */
export function likeMatch(text: string, pattern: string): boolean {
  let re = likeCache.get(pattern);
  if (!re) {
    let src = '';
    for (let i = 0; i < pattern.length; i++) {
      const ch = pattern[i];
      if (ch === '\\' && i + 1 < pattern.length) src += pattern[++i].replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      else if (ch === '%') src += '[\\s\\S]*';
      else if (ch === '_') src += '[\\s\\S]';
      else src += ch.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    }
    re = new RegExp(`^${src}$`, 'i');
    if (likeCache.size > 500) likeCache.clear();
    likeCache.set(pattern, re);
  }
  return re.test(text);
}

function isBlankWord(s: string): boolean {
  const l = s.toLowerCase();
  return l === '[empty]' || l === '(blanks)' || l === 'blanks';
}

/** The cell as the server sees it: null for SQL NULL, else its text (booleans of status_kirim as 1/0). */
function sqlValue(row: Row, key: string): string | null {
  const v = row[key];
  if (isAbsent(v)) return null;
  if (typeof v === 'boolean') return v ? '1' : '0';
  return String(v);
}

const NUMERIC_QUICK = /^(>=|<=|>|<|=|!=|<>)?\s*(-?\d+(\.\d+)?)$/;

function compareNumber(cell: number, op: string, n: number): boolean {
  switch (op) {
    case '>=': return cell >= n;
    case '<=': return cell <= n;
    case '>': return cell > n;
    case '<': return cell < n;
    case '!=':
    case '<>': return cell !== n;
    default: return cell === n;
  }
}

/**
 * Whether a cell passes one filter expression in the server's language. On numeric columns a
 * plain comparison ("500", ">=1000", "-5") compares the amount as read by parseToNumeric; a text
 * that means nothing for a number there (letters, "1,5") restricts nothing. NULL cells fail what
 * SQL's three-valued logic fails: comparisons, lists and LIKE; "!:" keeps them.
 */
export function matchesExpression(cell: string | null, expression: string, numeric: boolean): boolean {
  const e = expression.trim();
  if (e === '') return true;
  const blank = cell === null || cell === '';
  if (isBlankWord(e)) return blank;
  if (e.toLowerCase() === '[not_empty]') return !blank;
  if (e.startsWith('BETWEEN:')) {
    const parts = e.slice(8).split('..');
    if (parts.length === 2) {
      if (cell === null) return false;
      const lo = parts[0].trim();
      const hi = parts[1].trim();
      if (numeric) {
        const a = readNumberStrict(lo);
        const b = readNumberStrict(hi);
        if (a === null || b === null) return true;
        const n = parseToNumeric(cell);
        return n >= a && n <= b;
      }
      return compareLoose(cell, lo) >= 0 && compareLoose(cell, hi) <= 0;
    }
  }
  if (e.startsWith('!:')) return cell === null || !likeMatch(cell, `%${e.slice(2)}%`);
  if (e.startsWith('^:')) return cell !== null && likeMatch(cell, `${e.slice(2)}%`);
  if (e.startsWith('$:')) return cell !== null && likeMatch(cell, `%${e.slice(2)}`);
  if (numeric) {
    const m = NUMERIC_QUICK.exec(e);
    if (m) return cell !== null && compareNumber(parseToNumeric(cell), m[1] ?? '=', Number(m[2]));
  }
  const cmp = /^(>=|<=|<>|!=|>|<|=)\s*([\s\S]*)$/.exec(e);
  if (cmp) {
    const op = cmp[1] === '!=' ? '<>' : cmp[1];
    const v = cmp[2].trim();
    const vBlank = v === '' || v === '[empty]' || v.toLowerCase() === '(blanks)';
    if (vBlank && op === '=') return blank;
    if (vBlank && op === '<>') return !blank;
    if (numeric) return true; // a comparison with a non-number means nothing for an amount
    if (cell === null) return false;
    const c = compareLoose(cell.trim(), v);
    switch (op) {
      case '>=': return c >= 0;
      case '<=': return c <= 0;
      case '>': return c > 0;
      case '<': return c < 0;
      case '<>': return !equalLoose(cell, v);
      default: return equalLoose(cell, v);
    }
  }
  if (e.includes(',')) {
    const items = e.split(',').map((s) => s.trim());
    // In a list only "", "(blanks)" and "[empty]" stand for blanks; "blanks" is a value there.
    const blankItem = (s: string) => s === '' || s.toLowerCase() === '(blanks)' || s.toLowerCase() === '[empty]';
    const withBlank = items.some(blankItem);
    const values = items.filter((s) => !blankItem(s));
    if (withBlank && blank) return true;
    if (cell === null) return false;
    if (numeric) {
      const nums = values.map(readNumberStrict);
      if (nums.some((n) => n === null)) return true;
      const n = parseToNumeric(cell);
      return nums.some((x) => x === n);
    }
    return values.some((v) => equalLoose(cell, v));
  }
  if (numeric) return true;
  return cell !== null && likeMatch(cell, `%${e}%`);
}

/** The expression a popover setting yields, or null when it restricts nothing. */
export function settingExpression(setting: ColumnFilterSetting | undefined): string | null {
  if (!setting) return null;
  const op = setting.operator;
  if (op === 'empty') return '[empty]';
  if (op === 'not_empty') return '[not_empty]';
  const value = (setting.value ?? '').trim();
  if (op) {
    if (op === 'between') {
      // A missing bound is open: one bound alone is a one-sided comparison.
      const to = (setting.valueTo ?? '').trim();
      if (value !== '' && to !== '') return `BETWEEN:${value}..${to}`;
      if (value !== '') return `>=${value}`;
      if (to !== '') return `<=${to}`;
    } else if (value !== '') {
      switch (op) {
        case 'gt': return `>${value}`;
        case 'gte': return `>=${value}`;
        case 'lt': return `<${value}`;
        case 'lte': return `<=${value}`;
        case 'neq': return `<>${value}`;
        case 'equals': return `=${value}`;
        case 'not_contains': return `!:${value}`;
        case 'starts_with': return `^:${value}`;
        case 'ends_with': return `$:${value}`;
        default: return value;
      }
    }
  }
  return selectionExpression(setting.selectedValues);
}

function selectionExpression(selected: readonly string[] | undefined): string | null {
  if (!selected || selected.length === 0) return null;
  const items = selected.map((v) => (v === '' ? '[empty]' : v));
  if (items.length === 1) return items[0] === '[empty]' ? '[empty]' : `=${items[0]}`;
  return items.join(',');
}

function operatorExpression(setting: ColumnFilterSetting): string | null {
  return settingExpression({ operator: setting.operator, value: setting.value, valueTo: setting.valueTo });
}

/**
 * Whether a cell passes a popover setting: its condition and its ticked values must both pass.
 * A condition still waiting for its value restricts nothing.
 */
export function matchesSetting(cell: string | null, setting: ColumnFilterSetting, numeric: boolean): boolean {
  if (setting.operator) {
    const expr = operatorExpression(setting);
    if (expr !== null && !matchesExpression(cell, expr, numeric)) return false;
  }
  const sel = setting.selectedValues;
  if (sel && sel.length > 0) {
    const blank = cell === null || cell === '';
    const hit = sel.some((v) => {
      if (v === '') return blank;
      if (cell === null) return false;
      if (numeric) {
        const n = readNumberStrict(v);
        if (n !== null && readNumberStrict(cell) !== null) return parseToNumeric(cell) === n;
      }
      return equalLoose(cell, v);
    });
    if (!hit) return false;
  }
  return true;
}

// ─── Parameters for the server ──────────────────────────────────────────────────────────────

/**
 * The query parameters the table passes up, in the language atop src/pkg/utils/sql_filter.h:
 * one parameter per column (key = the column's key), the filter box as typed (trimmed), replaced
 * by the popover's expression when it yields one:
 *   "empty" → "[empty]", "not_empty" → "[not_empty]";
 *   with a trimmed value: "gt" ">v", "gte" ">=v", "lt" "<v", "lte" "<=v", "neq" "<>v", "equals" "=v",
 *   "not_contains" "!:v", "starts_with" "^:v", "ends_with" "$:v", "contains" "v";
 *   "between": both bounds "BETWEEN:v..to", the lower only ">=v", the upper only "<=to";
 *   else ticked values: "" → "[empty]", one → "=item" (or "[empty]"), several joined by "," (no spaces);
 *   a condition without a value and without ticked values sends nothing.
 * The control keys stay apart: `sortBy`/`sortDir` (default "asc") for a sort column, and
 * `onlySelisih` ("true"), which server mode carries among the quick entries.
 */
export function buildCombinedParams(
  quickFilters: QuickFilters,
  columnFilters: PopoverFilters,
  sort?: SortState | null,
): FilterParams {
  const out: FilterParams = {};
  for (const [key, text] of Object.entries(quickFilters)) {
    const t = (text ?? '').trim();
    if (t !== '') out[key] = t;
  }
  for (const [key, setting] of Object.entries(columnFilters)) {
    const expr = settingExpression(setting);
    if (expr !== null) out[key] = expr;
  }
  if (sort && sort.key) {
    out.sortBy = sort.key;
    out.sortDir = sort.direction ?? 'asc';
  }
  return out;
}

/** The one query-string writer for every address the table asks: keys and values URL-encoded. */
export function toQueryString(params: Record<string, string | number | boolean | null | undefined>): string {
  const parts: string[] = [];
  for (const [k, v] of Object.entries(params)) {
    if (v === undefined || v === null) continue;
    parts.push(`${encodeURIComponent(k)}=${encodeURIComponent(String(v))}`);
  }
  return parts.join('&');
}

/** `url` with `params` appended after "?" or "&". */
export function withQuery(url: string, params: Record<string, string | number | boolean | null | undefined>): string {
  const qs = toQueryString(params);
  if (qs === '') return url;
  return `${url}${url.includes('?') ? '&' : '?'}${qs}`;
}

/** True when the encoded parameters stay under the size the server's request line allows. */
export function fitsRequest(params: FilterParams): boolean {
  return toQueryString(params).length < MAX_ENCODED_FILTER_CHARS;
}

/**
 * Client mode: the parameters with every checklist that would make the request too long left
 * out (those columns stay filtered locally only).
 */
export function buildFittingParams(quickFilters: QuickFilters, columnFilters: PopoverFilters, sort?: SortState | null): FilterParams {
  let params = buildCombinedParams(quickFilters, columnFilters, sort);
  if (fitsRequest(params)) return params;
  const kept: PopoverFilters = { ...columnFilters };
  const bySize = Object.keys(kept)
    .filter((k) => (kept[k].selectedValues?.length ?? 0) > 0)
    .sort((a, b) => (settingExpression(kept[b])?.length ?? 0) - (settingExpression(kept[a])?.length ?? 0));
  for (const key of bySize) {
    const { selectedValues: _dropped, ...rest } = kept[key];
    void _dropped;
    kept[key] = rest;
    params = buildCombinedParams(quickFilters, kept, sort);
    if (fitsRequest(params)) return params;
  }
  return params;
}

// ─── Shown rows ─────────────────────────────────────────────────────────────────────────────

export function hasSelisihColumn(columns: readonly NormalizedColumn[]): boolean {
  return columns.some((c) => c.key.toLowerCase().includes('selisih'));
}

/** A row whose `selisih` reads as a number other than 0. */
export function isDifferenceRow(row: Row): boolean {
  const v = row.selisih;
  if (isAbsent(v)) return false;
  const s = String(v).replace(/[^0-9.-]/g, '');
  if (s === '') return false;
  const n = Number(s);
  return Number.isFinite(n) && n !== 0;
}

export function countDifferenceRows(rows: readonly Row[]): number {
  let n = 0;
  for (const r of rows) if (isDifferenceRow(r)) n++;
  return n;
}

/** A row passes every column's filter box and popover setting. */
export function filterRows(
  rows: readonly Row[],
  columns: readonly NormalizedColumn[],
  numericKeys: ReadonlySet<string>,
  quickFilters: QuickFilters,
  columnFilters: PopoverFilters,
): Row[] {
  const known = new Set(columns.map((c) => c.key));
  const quick = Object.entries(quickFilters)
    .filter(([k, t]) => k !== ONLY_SELISIH_KEY && known.has(k) && (t ?? '').trim() !== '')
    .map(([k, t]) => [k, t.trim()] as const);
  const pops = Object.entries(columnFilters).filter(([k]) => known.has(k));
  if (quick.length === 0 && pops.length === 0) return rows.slice();
  return rows.filter((row) => {
    for (const [k, t] of quick) if (!matchesExpression(sqlValue(row, k), t, numericKeys.has(k))) return false;
    for (const [k, s] of pops) if (!matchesSetting(sqlValue(row, k), s, numericKeys.has(k))) return false;
    return true;
  });
}

const collators = new Map<string, Intl.Collator>();
function collatorFor(locale: string, numeric = false): Intl.Collator {
  const id = `${locale}|${numeric}`;
  let c = collators.get(id);
  if (!c) {
    try {
      c = new Intl.Collator(locale, numeric ? { numeric: true, sensitivity: 'base' } : undefined);
    } catch {
      c = new Intl.Collator(undefined, numeric ? { numeric: true, sensitivity: 'base' } : undefined);
    }
    collators.set(id, c);
  }
  return c;
}

function asNumber(v: unknown): number | null {
  if (typeof v === 'number') return Number.isNaN(v) ? null : v;
  if (typeof v === 'string') return readNumberStrict(v);
  return null;
}

/** Sorts a copy: absent values count as equal to anything, numbers by value, texts in the locale's order. */
export function sortRows(rows: readonly Row[], sort: SortState | null | undefined, locale = 'id-ID'): Row[] {
  const out = rows.slice();
  if (!sort || !sort.key) return out;
  const key = sort.key;
  const dir = sort.direction === 'desc' ? -1 : 1;
  const coll = collatorFor(locale);
  out.sort((ra, rb) => {
    const a = ra[key];
    const b = rb[key];
    if (isAbsent(a) || isAbsent(b)) return 0;
    const na = asNumber(a);
    const nb = asNumber(b);
    if (na !== null && nb !== null) return (na - nb) * dir;
    return coll.compare(String(a), String(b)) * dir;
  });
  return out;
}

export interface ShownRowsInput {
  rows: readonly Row[];
  columns: readonly NormalizedColumn[];
  numericKeys: ReadonlySet<string>;
  quickFilters: QuickFilters;
  columnFilters: PopoverFilters;
  sort: SortState | null;
  serverSide: boolean;
  onlyDifferences: boolean;
  anomalyOnly: boolean;
  anomalies: AnomalyMap;
  locale?: string;
}

/** The rows the grid draws, in order: anomalies, differences, then (client mode) filters and sort. */
export function computeShownRows(input: ShownRowsInput): Row[] {
  let rows: readonly Row[] = input.rows;
  if (input.anomalyOnly) rows = rows.filter((r) => input.anomalies.has(r));
  if (input.onlyDifferences && hasSelisihColumn(input.columns)) rows = rows.filter(isDifferenceRow);
  if (input.serverSide) return rows.slice();
  const filtered = filterRows(rows, input.columns, input.numericKeys, input.quickFilters, input.columnFilters);
  return sortRows(filtered, input.sort, input.locale);
}

// ─── Anomalies ───────────────────────────────────────────────────────────────────────────────

/** Flagged rows (by object, so the marks follow a row through sorting and filtering) → cells to mark. */
export type AnomalyMap = Map<Row, Set<string>>;

function firstPresent(row: Row, keys: readonly string[]): unknown {
  for (const k of keys) if (!isAbsent(row[k])) return row[k];
  return undefined;
}

const RULE2_KEYS = ['kolektibilitas', 'kol', 'kolek', 'kode_kolektibilitas'];

/** The cells an anomaly rule marks on one row (empty when none breaks). */
export function rowAnomalies(row: Row): Set<string> {
  const cells = new Set<string>();
  const plafond = stripToNumber(firstPresent(row, ['plafon', 'nominal_plafon']));
  const balance = stripToNumber(firstPresent(row, ['baki_debet', 'bakiDebet', 'saldo']));
  if (plafond > 0 && balance > plafond * 1.001) {
    cells.add('baki_debet');
    cells.add('plafon');
  }
  // Only rows that carry a collectibility at all can lack one.
  const colKey = RULE2_KEYS.find((k) => Object.prototype.hasOwnProperty.call(row, k));
  if (colKey !== undefined && balance > 0) {
    const c = firstPresent(row, RULE2_KEYS);
    if (isAbsent(c) || c === '' || c === '0' || c === 0 || String(c).trim() === '') {
      cells.add('kolektibilitas');
      cells.add('kol');
      cells.add(colKey);
    }
  }
  const rate = firstPresent(row, ['suku_bunga', 'persentase_bunga', 'bunga']);
  if (!isBlank(rate)) {
    const r = Number(String(rate).trim());
    if (Number.isFinite(r) && (r <= 0 || r > 50)) cells.add('suku_bunga');
  }
  const start = readDay(firstPresent(row, ['tgl_mulai', 'tanggal_mulai', 'tgl_akad']));
  const due = readDay(firstPresent(row, ['tgl_jatuh_tempo', 'tanggal_jatuh_tempo']));
  if (start && due && dayKey(due) < dayKey(start)) cells.add('tgl_jatuh_tempo');
  return cells;
}

export function computeAnomalies(rows: readonly Row[]): AnomalyMap {
  const m: AnomalyMap = new Map();
  for (const r of rows) {
    const cells = rowAnomalies(r);
    if (cells.size > 0) m.set(r, cells);
  }
  return m;
}

// ─── Totals, maxima, summary ─────────────────────────────────────────────────────────────────

/** Sum of every numeric column over the shown rows' non-empty values. */
export function computeTotals(rows: readonly Row[], numericKeys: Iterable<string>): Record<string, number> {
  const totals: Record<string, number> = {};
  const keys = [...numericKeys];
  for (const k of keys) totals[k] = 0;
  for (const r of rows) {
    for (const k of keys) {
      const v = r[k];
      if (!isAbsent(v) && v !== '') totals[k] += parseToNumeric(v);
    }
  }
  return totals;
}

/** A "selisih" total is drawn red beyond this. */
export function isSelisihTotalAlarming(key: string, total: number): boolean {
  return key.toLowerCase().includes('selisih') && Math.abs(total) > 0.001;
}

/** The largest value of each balance column present in the list, over all given rows. */
export function computeMaxima(rows: readonly Row[], columns: readonly NormalizedColumn[]): Record<string, number> {
  const keys = columns.map((c) => c.key).filter((k) => BALANCE_BAR_KEYS.includes(k));
  const max: Record<string, number> = {};
  for (const k of keys) max[k] = 0;
  for (const r of rows) for (const k of keys) {
    const n = parseToNumeric(r[k]);
    if (n > max[k]) max[k] = n;
  }
  return max;
}

/** Width in whole percent of the bar behind a positive balance; 0 for no bar. */
export function barPercent(value: unknown, max: number | undefined): number {
  if (!max || max <= 0) return 0;
  const n = parseToNumeric(value);
  if (n <= 0) return 0;
  return Math.min(100, Math.round((n / max) * 100));
}

export interface Summary {
  /** Sum of the first present balance-like value; null when every one was zero. */
  totalBalance: number | null;
  /** Mean of the positive `suku_bunga` values; null without any. */
  averageRate: number | null;
  shown: number;
}

export function computeSummary(rows: readonly Row[]): Summary {
  let total = 0;
  let anyBalance = false;
  let rateSum = 0;
  let rateCount = 0;
  for (const r of rows) {
    for (const k of ['baki_debet', 'nominal', 'saldo', 'jumlah', 'plafon']) {
      const v = r[k];
      if (isBlank(v)) continue;
      const n = parseToNumeric(v);
      if (n === 0) continue;
      total += n;
      anyBalance = true;
      break;
    }
    const rate = r.suku_bunga;
    if (!isBlank(rate)) {
      const n = parseToNumeric(rate);
      if (n > 0) {
        rateSum += n;
        rateCount++;
      }
    }
  }
  return { totalBalance: anyBalance ? total : null, averageRate: rateCount > 0 ? rateSum / rateCount : null, shown: rows.length };
}

// ─── Local distinct list ─────────────────────────────────────────────────────────────────────

/** Each distinct text once with its count over the given rows; absent and "" together as "(Blanks)", last. */
export function localDistinctValues(rows: readonly Row[], key: string, numeric: boolean, locale = 'id-ID'): DistinctValue[] {
  const counts = new Map<string, number>();
  for (const r of rows) {
    const v = sqlValue(r, key) ?? '';
    counts.set(v, (counts.get(v) ?? 0) + 1);
  }
  const blanks = counts.get('') ?? 0;
  counts.delete('');
  const entries: DistinctValue[] = [...counts].map(([value, count]) => ({ value, label: value, count }));
  const coll = collatorFor(locale, true);
  entries.sort((a, b) => {
    if (numeric) {
      const na = readNumberStrict(a.value);
      const nb = readNumberStrict(b.value);
      if (na !== null && nb !== null) return na - nb;
    }
    return coll.compare(a.label.normalize('NFD').replace(/[\u0300-\u036f]/g, ''), b.label.normalize('NFD').replace(/[\u0300-\u036f]/g, ''));
  });
  if (blanks > 0) entries.push({ value: '', label: '(Blanks)', count: blanks });
  return entries;
}

// ─── Columns shown ───────────────────────────────────────────────────────────────────────────

/** The normalised columns minus the hidden ones, pinned ones first in pin order. */
export function visibleColumns(columns: readonly NormalizedColumn[], hidden: ReadonlySet<string>, pinned: readonly string[]): NormalizedColumn[] {
  const shown = columns.filter((c) => !hidden.has(c.key));
  const pins = pinned.map((k) => shown.find((c) => c.key === k)).filter((c): c is NormalizedColumn => c !== undefined);
  return [...pins, ...shown.filter((c) => !pinned.includes(c.key))];
}

const COMPACT_KEEP = [
  'id', 'sandi_kantor', 'kantor', 'nomor_cif', 'cif', 'nama_nasabah', 'nama', 'no_rekening', 'rekening', 'plafon',
  'baki_debet', 'nominal', 'jumlah', 'saldo', 'kolektibilitas', 'kol', 'suku_bunga', 'tgl_mulai', 'tgl_jatuh_tempo', 'selisih',
];

/** The keys compact mode hides; null when it would hide every column (then it does not switch on). */
export function compactHiddenKeys(columns: readonly NormalizedColumn[]): Set<string> | null {
  const hide = new Set<string>();
  for (const c of columns) {
    const k = c.key.toLowerCase();
    if (!COMPACT_KEEP.some((w) => k.includes(w))) hide.add(c.key);
  }
  return hide.size >= columns.length ? null : hide;
}

/** "Rekening & Nama": the account column, then the name column if another; else the first column. */
export function smartPins(columns: readonly NormalizedColumn[]): string[] {
  const acc = columns.find((c) => ['rekening', 'cif', 'no_rek'].some((w) => c.key.toLowerCase().includes(w)));
  const name = columns.find((c) => ['nama', 'debitur', 'nasabah'].some((w) => c.key.toLowerCase().includes(w)));
  const pins: string[] = [];
  if (acc) pins.push(acc.key);
  if (name && name.key !== acc?.key) pins.push(name.key);
  if (pins.length === 0 && columns.length > 0) pins.push(columns[0].key);
  return pins;
}

export const MAX_PINS = 4;

export function pinnedWidth(key: string): number {
  const k = key.toLowerCase();
  if (isShortColumn(k)) return 70;
  if (k.includes('nama')) return 180;
  if (k.includes('rekening') || k.includes('cif') || k.includes('rek')) return 150;
  return 140;
}

/** The width of an unpinned column on screen: short codes narrow, long texts wide (they wrap), the rest one width. */
export function columnWidth(key: string): number {
  if (isShortColumn(key)) return 65;
  if (isLongTextColumn(key)) return 280;
  return 160;
}

/** Left offsets of the pinned columns: the first starts after the 36-pixel selection column. */
export function pinnedOffsets(pinned: readonly string[]): Record<string, number> {
  const out: Record<string, number> = {};
  let left = 36;
  for (const k of pinned) {
    out[k] = left;
    left += pinnedWidth(k);
  }
  return out;
}

/** Reset Filter's count: popover settings + non-empty boxes + 1 for the only-differences switch. */
export function activeFilterCount(quickFilters: QuickFilters, columnFilters: PopoverFilters, onlyDifferences: boolean): number {
  const boxes = Object.entries(quickFilters).filter(([k, t]) => k !== ONLY_SELISIH_KEY && (t ?? '').trim() !== '').length;
  return Object.keys(columnFilters).length + boxes + (onlyDifferences ? 1 : 0);
}

/** The page to ask for when the current one lies beyond the total; null when it is fine. */
export function correctedPage(page: number, pageSize: number, total: number): number | null {
  if (total > 0 && page > 1 && (page - 1) * pageSize >= total) return 1;
  return null;
}

/** Rows as tab-separated lines under the labels (absent values as empty). */
export function rowsToTsv(columns: readonly NormalizedColumn[], rows: readonly Row[]): string {
  const clean = (v: unknown) => cellText(v).replace(/[\t\r\n]+/g, ' ');
  const lines = [columns.map((c) => clean(c.label)).join('\t')];
  for (const r of rows) lines.push(columns.map((c) => clean(r[c.key])).join('\t'));
  return lines.join('\n');
}

/** "Data_Export_<yyyymmdd>" by the local calendar. */
export function defaultExportName(now: Date = new Date()): string {
  const p = (n: number) => String(n).padStart(2, '0');
  return `Data_Export_${now.getFullYear()}${p(now.getMonth() + 1)}${p(now.getDate())}`;
}

/** The number shown in a numeric cell, a total or the summary. */
// Building a formatter costs far more than formatting with one: every shown cell asks for one.
const numberFormats = new Map<string, Intl.NumberFormat | null>();

export function formatNumber(n: number, locale: string, decimals: number): string {
  const id = `${locale}|${decimals}`;
  let f = numberFormats.get(id);
  if (f === undefined) {
    try {
      f = new Intl.NumberFormat(locale, { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
    } catch {
      f = null;
    }
    numberFormats.set(id, f);
  }
  return f ? f.format(n) : n.toFixed(decimals);
}
