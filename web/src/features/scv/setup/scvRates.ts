// The LPS guarantee rates as the SCV set-up screen keeps them: a period's status against the
// local date, the editor's checks, the id of a new period, and the console statements. Ids,
// dates and rates reach a statement only after they are checked here: whole numbers, real
// calendar dates and finite numbers written with two decimals.
import { sqlLiteral, sqlName } from '@/lib/referenceTables';

export const RATE_TABLE = 'scv_ref_tingkat_bunga_lps';
const table = sqlName(RATE_TABLE);

export interface RateRow {
  id: number;
  periode_awal: string;
  periode_akhir: string;
  bpr: number;
  umum: number;
}

export type RateStatus = 'active' | 'upcoming' | 'past';

export const STATUS_TEXT: Record<RateStatus, string> = { active: 'Aktif', upcoming: 'Mendatang', past: 'Selesai' };

/** The official periods the synchronisation writes by id, replacing a row of the same id. */
export const OFFICIAL_LPS_RATES: readonly RateRow[] = [
  { id: 201, periode_awal: '2026-10-01', periode_akhir: '2027-01-31', bpr: 6.25, umum: 3.75 },
  { id: 202, periode_awal: '2026-07-01', periode_akhir: '2026-09-30', bpr: 6.25, umum: 3.75 },
  { id: 203, periode_awal: '2026-06-01', periode_akhir: '2026-06-30', bpr: 6.0, umum: 3.5 },
  { id: 204, periode_awal: '2026-02-01', periode_akhir: '2026-05-31', bpr: 6.0, umum: 3.5 },
  { id: 205, periode_awal: '2025-10-01', periode_akhir: '2026-01-31', bpr: 6.0, umum: 3.5 },
  { id: 206, periode_awal: '2025-06-01', periode_akhir: '2025-09-30', bpr: 6.5, umum: 4.0 },
  { id: 207, periode_awal: '2025-02-01', periode_akhir: '2025-05-31', bpr: 6.75, umum: 4.25 },
  { id: 208, periode_awal: '2024-10-01', periode_akhir: '2025-01-31', bpr: 6.75, umum: 4.25 },
  { id: 209, periode_awal: '2024-06-01', periode_akhir: '2024-09-30', bpr: 6.75, umum: 4.25 },
  { id: 210, periode_awal: '2024-02-01', periode_akhir: '2024-05-31', bpr: 6.75, umum: 4.25 },
  { id: 211, periode_awal: '2024-01-01', periode_akhir: '2024-01-31', bpr: 6.75, umum: 4.25 },
];

/** A date as YYYY-MM-DD of the machine's own calendar (not UTC: the bank's day). */
export function localDateText(d: Date): string {
  const p = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

/** A stored date text cut to its date part: before "T", or the first ten characters of a dashed one. */
export function datePart(value: unknown): string {
  const s = value === null || value === undefined ? '' : String(value);
  if (s.includes('T')) return s.slice(0, s.indexOf('T'));
  return s.length >= 10 && s.includes('-') ? s.slice(0, 10) : s;
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'Mei', 'Jun', 'Jul', 'Agu', 'Sep', 'Okt', 'Nov', 'Des'];

/** "2026-07-01" as "1 Jul 2026"; "-" for no date; any other text as it is. */
export function formatIndoDate(value: unknown): string {
  const s = datePart(value);
  if (!s) return '-';
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(s);
  if (!m) return s;
  return `${Number(m[3])} ${MONTHS[Number(m[2]) - 1] ?? m[2]} ${m[1]}`;
}

/** A period's status on `today` (YYYY-MM-DD); the texts compare as dates. */
export function rateStatus(row: Pick<RateRow, 'periode_awal' | 'periode_akhir'>, today: string): RateStatus {
  const start = datePart(row.periode_awal);
  const end = datePart(row.periode_akhir);
  if (!start) return 'past';
  if (start <= today && (!end || today <= end)) return 'active';
  if (start > today) return 'upcoming';
  return 'past';
}

/** The period the card shows: the first active one of the list, else the first. */
export function activeRate(rows: readonly RateRow[], today: string): RateRow | undefined {
  return rows.find((r) => rateStatus(r, today) === 'active') ?? rows[0];
}

/** The id of a new period: one above the largest when that is 200 or more, else 201. */
export function nextRateId(rows: readonly Pick<RateRow, 'id'>[]): number {
  const ids = rows.map((r) => Number(r.id)).filter(Number.isSafeInteger);
  const max = ids.length > 0 ? Math.max(...ids) : 0;
  return max >= 200 ? max + 1 : 201;
}

/** A real calendar date written YYYY-MM-DD, or null. */
export function calendarDate(value: string): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value.trim());
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const dt = new Date(Date.UTC(y, mo - 1, d));
  return dt.getUTCFullYear() === y && dt.getUTCMonth() === mo - 1 && dt.getUTCDate() === d ? m[0] : null;
}

export interface RateForm {
  periode_awal: string;
  periode_akhir: string;
  bpr: string;
  umum: string;
}

export const NEW_RATE_FORM: RateForm = { periode_awal: '', periode_akhir: '', bpr: '6.25', umum: '3.75' };

export interface Refusal {
  title: string;
  text: string;
}

/** The editor's checks in order: a refusal, or the period as it may be written. */
export function checkRateForm(f: RateForm): { refusal: Refusal } | { period: Omit<RateRow, 'id'> } {
  const start = calendarDate(f.periode_awal);
  const end = calendarDate(f.periode_akhir);
  if (!start || !end) return { refusal: { title: 'Data Belum Lengkap', text: 'Periode Awal dan Periode Akhir wajib diisi.' } };
  if (start > end) return { refusal: { title: 'Rentang Tanggal Salah', text: 'Periode Akhir tidak boleh lebih awal dari Periode Awal.' } };
  const num = (s: string) => (/^\s*-?\d+(\.\d+)?\s*$/.test(s) ? Number(s) : NaN);
  const bpr = num(f.bpr);
  const umum = num(f.umum);
  if (!Number.isFinite(bpr) || !Number.isFinite(umum) || bpr <= 0) {
    return { refusal: { title: 'Nilai Suku Bunga Salah', text: 'Masukkan angka suku bunga yang valid (misal: 6.25).' } };
  }
  return { period: { periode_awal: start, periode_akhir: end, bpr, umum } };
}

function idText(id: number): string {
  if (!Number.isSafeInteger(id)) throw new Error(`id periode tidak sah: ${id}`);
  return String(id);
}

function rateText(rate: number): string {
  if (!Number.isFinite(rate)) throw new Error(`suku bunga tidak sah: ${rate}`);
  return rate.toFixed(2);
}

function dateText(value: string): string {
  const d = calendarDate(value);
  if (!d) throw new Error(`tanggal tidak sah: ${value}`);
  return sqlLiteral(d);
}

const values = (id: number, p: Omit<RateRow, 'id'>) =>
  `(${idText(id)}, ${dateText(p.periode_awal)}, ${dateText(p.periode_akhir)}, ${rateText(p.bpr)}, ${rateText(p.umum)})`;

export const rateSql = {
  list: `SELECT id, DATE_FORMAT(periode_awal, '%Y-%m-%d') AS periode_awal, DATE_FORMAT(periode_akhir, '%Y-%m-%d') AS periode_akhir, bpr, umum FROM ${table} ORDER BY periode_awal DESC, id DESC`,
  insert: (id: number, p: Omit<RateRow, 'id'>) => `INSERT INTO ${table} (id, periode_awal, periode_akhir, bpr, umum) VALUES ${values(id, p)}`,
  update: (id: number, p: Omit<RateRow, 'id'>) =>
    `UPDATE ${table} SET periode_awal = ${dateText(p.periode_awal)}, periode_akhir = ${dateText(p.periode_akhir)}, bpr = ${rateText(p.bpr)}, umum = ${rateText(p.umum)} WHERE id = ${idText(id)}`,
  remove: (id: number) => `DELETE FROM ${table} WHERE id = ${idText(id)}`,
  /** One official period written by its id, replacing a row of the same id. */
  sync: (r: RateRow) => `REPLACE INTO ${table} (id, periode_awal, periode_akhir, bpr, umum) VALUES ${values(r.id, r)}`,
};

/** The console's rows as periods; a row without a whole-number id is left out (it could not be edited). */
export function rateRows(data: unknown): RateRow[] {
  if (!Array.isArray(data)) return [];
  return data
    .map((r) => r as Record<string, unknown>)
    .filter((r) => Number.isSafeInteger(Number(r.id)))
    .map((r) => ({ id: Number(r.id), periode_awal: datePart(r.periode_awal), periode_akhir: datePart(r.periode_akhir), bpr: Number(r.bpr), umum: Number(r.umum) }));
}

/** Matches the search against start, end and both rates as text. */
export function rateMatches(r: RateRow, search: string): boolean {
  const q = search.trim().toLowerCase();
  if (!q) return true;
  return [r.periode_awal, r.periode_akhir, showRate(r.bpr), showRate(r.umum)].some((t) => t.toLowerCase().includes(q));
}

export const showRate = (rate: number) => (Number.isFinite(rate) ? rate.toFixed(2) : '-');
