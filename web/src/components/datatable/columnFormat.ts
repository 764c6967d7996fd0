// Column classes and cell forms of the page's own workbooks. The classes match the server's
// workbook builder, but the page has no table registry: it guesses from parts of the column's key
// and label, and its keyword lists are its own. Order matters: a key such as
// "jumlah_hari_tunggakan" holds an integer keyword and a currency keyword, and the integer test
// comes first.

export type ColumnClass = 'code' | 'date' | 'decimal' | 'integer' | 'currency' | 'text';

export type CellHorizontal = 'left' | 'center' | 'right';

/** A cell as the sheet writes it: value, number format when it needs one, alignment. */
export interface FormattedCell {
  value: string | number;
  numFmt?: string;
  alignment: { horizontal: CellHorizontal; vertical: 'middle' };
}

// prettier-ignore
export const CODE_KEYWORDS: readonly string[] = [
  'cif', 'nik', 'npwp', 'rekening', 'no_rekening', 'no_bilyet', 'no_identitas', 'no_kontrak',
  'no_surat', 'no_urut', 'sandi', 'kode', 'kd_', 'flag', 'status', 'id_', 'segmen', 'form',
  'periode', 'bulan', 'tahun', 'jenis', 'golongan', 'hub_keluarga', 'kategori', 'posisi',
  'kantor', 'sandi_kantor',
];

// prettier-ignore
export const DATE_KEYWORDS: readonly string[] = [
  'tanggal', 'tgl', 'date', 'created_at', 'updated_at', 'jatuh_tempo', 'mulai', 'akhir',
];

// prettier-ignore
export const RATE_KEYWORDS: readonly string[] = [
  'suku_bunga', 'persen', 'rate', 'bunga', 'margin', 'bagi_hasil', 'rasio', 'ratio', 'persentase',
  'bagian_dijamin', 'porsi', 'bobot', 'faktor',
];

// prettier-ignore
export const INT_KEYWORDS: readonly string[] = [
  'jumlah_hari', 'hari', 'frekuensi', 'audit_ke', 'jangka_waktu', 'kali', 'tenor', 'jml_kary',
  'jumlah_debitur', 'jumlah_rekening',
];

// prettier-ignore
export const CURRENCY_KEYWORDS: readonly string[] = [
  'saldo', 'nominal', 'amount', 'plafon', 'plafond', 'baki_debet', 'debet', 'kredit', 'debit',
  'tunggakan', 'pokok', 'denda', 'realisasi', 'longgar_tarik', 'biaya', 'provisi', 'kerugian',
  'ckpn', 'penurunan', 'pbyad', 'kas', 'giro', 'tabungan', 'deposito', 'agunan', 'jaminan',
  'penjaminan', 'setoran', 'penarikan', 'selisih', 'nilai_wajar', 'nilai_pasar', 'nilai_likuidasi',
  'aset', 'liabilitas', 'ekuitas', 'modal', 'laba', 'rugi', 'pendapatan', 'beban', 'tagihan',
  'kewajiban',
];

/** Keys of codes that are always short (kode_kantor, flag_detail…): centred whatever their length. */
export const SHORT_CODE_KEYWORDS: readonly string[] = ['sandi', 'flag', 'status', 'kode', 'kd_'];

const CLASS_ORDER: ReadonlyArray<readonly [ColumnClass, readonly string[]]> = [
  ['code', CODE_KEYWORDS],
  ['date', DATE_KEYWORDS],
  ['decimal', RATE_KEYWORDS],
  ['integer', INT_KEYWORDS],
  ['currency', CURRENCY_KEYWORDS],
];

/** The class of a column from parts of its lower-cased key or label; "text" when nothing matches. */
export function classifyColumn(key: string, label?: string): ColumnClass {
  const k = (key ?? '').toLowerCase();
  const l = (label ?? '').toLowerCase();
  for (const [cls, words] of CLASS_ORDER) {
    if (words.some((w) => k.includes(w) || (l !== '' && l.includes(w)))) return cls;
  }
  return 'text';
}

/** Whether a code cell is centred: its column's key names a short code, or the code is at most 6 characters. */
export function isShortCode(key: string | undefined, text: string): boolean {
  const k = (key ?? '').toLowerCase();
  return SHORT_CODE_KEYWORDS.some((w) => k.includes(w)) || text.length <= 6;
}

export const FMT_WHOLE = '#,##0;(#,##0);"-"';
export const FMT_TWO = '#,##0.00;(#,##0.00);"-"';
const FMT_TEXT = '@';

/** `#,##0.00…` with `places` zeros in both halves; the whole-number format for 0 or none. */
export function numberFormatFor(places: number | undefined): string {
  const d = places === undefined || !Number.isFinite(places) ? 0 : Math.min(30, Math.max(0, Math.floor(places)));
  if (d === 0) return FMT_WHOLE;
  const z = '0'.repeat(d);
  return `#,##0.${z};(#,##0.${z});"-"`;
}

const DECIMAL_TEXT = /^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i;

/**
 * A number from a cell: numbers as they are, texts without their thousands commas. Strict on
 * purpose: "2025-12-31" or "12 bulan" are not amounts and stay text.
 */
function readDecimal(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string') return null;
  const t = value.replace(/,/g, '').trim();
  if (!DECIMAL_TEXT.test(t)) return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

function readWhole(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? Math.round(value) : null;
  if (typeof value !== 'string') return null;
  const n = parseInt(value.replace(/,/g, '').trim(), 10);
  return Number.isNaN(n) ? null : n;
}

function pad2(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** The text form of any cell value (objects as JSON, Date objects as their local calendar day). */
export function cellText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) return '';
    return `${value.getFullYear()}-${pad2(value.getMonth() + 1)}-${pad2(value.getDate())}`;
  }
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

function cell(value: string | number, horizontal: CellHorizontal, numFmt?: string): FormattedCell {
  return numFmt === undefined
    ? { value, alignment: { horizontal, vertical: 'middle' } }
    : { value, numFmt, alignment: { horizontal, vertical: 'middle' } };
}

/**
 * The cell written for `value` in a column of class `cls`. Amounts keep their exact value:
 * `decimalPlaces` only chooses how many digits the format shows. Dates are never read as
 * instants (a "YYYY-MM-DD" read so lands on the previous day west of UTC): their text is kept,
 * cut before a time part. `key` is the column's key, which decides how codes align.
 */
export function formatCellValue(value: unknown, cls: ColumnClass, decimalPlaces?: number, key?: string): FormattedCell {
  if (value === null || value === undefined || value === '') return cell('', 'left');
  switch (cls) {
    case 'date': {
      // "akhir" makes "saldo_akhir" a date column by name: an amount in it (not an eight-digit
      // day) is still written as the number it is.
      const amount = value instanceof Date || /^\s*\d{8}\s*$/.test(cellText(value)) ? null : readDecimal(value);
      if (amount !== null) return cell(amount, 'right', numberFormatFor(decimalPlaces));
      let t = cellText(value).trim();
      const at = t.indexOf('T');
      if (at >= 0) t = t.slice(0, at);
      return cell(t, 'center', FMT_TEXT);
    }
    case 'code': {
      const t = cellText(value).trim();
      return cell(t, isShortCode(key, t) ? 'center' : 'left', FMT_TEXT);
    }
    case 'currency': {
      const n = readDecimal(value);
      if (n === null) return cell(cellText(value), 'left');
      return cell(n, 'right', numberFormatFor(decimalPlaces));
    }
    case 'decimal': {
      const n = readDecimal(value);
      if (n === null) return cell(cellText(value), 'left');
      return cell(n, 'right', FMT_TWO);
    }
    case 'integer': {
      const n = readWhole(value);
      if (n === null) return cell(cellText(value), 'left');
      return cell(n, 'right', FMT_WHOLE);
    }
    default: {
      if (typeof value === 'number' && Number.isFinite(value)) {
        return cell(value, 'right', Number.isInteger(value) ? FMT_WHOLE : FMT_TWO);
      }
      const t = cellText(value).trim();
      if (t.length > 1 && /^0\d+$/.test(t)) return cell(t, 'center', FMT_TEXT);
      return cell(t, 'left');
    }
  }
}
