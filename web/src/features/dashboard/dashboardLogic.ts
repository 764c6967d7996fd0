// The start screen's calendar rules: the reports due now, their periods and due dates from the
// local date, their statuses from the register, the month grid and the reminders. All dates are
// local calendar dates: a due date is the start of its local day.
import type { MenuNode } from '@/lib/menus';

export const MONTHS_LONG = ['Januari', 'Februari', 'Maret', 'April', 'Mei', 'Juni', 'Juli', 'Agustus', 'September', 'Oktober', 'November', 'Desember'];
export const MONTHS_SHORT = ['Jan', 'Feb', 'Mar', 'Apr', 'Mei', 'Jun', 'Jul', 'Agu', 'Sep', 'Okt', 'Nov', 'Des'];
export const WEEKDAYS = ['Minggu', 'Senin', 'Selasa', 'Rabu', 'Kamis', 'Jumat', 'Sabtu'];

export const SUDAH = 'Sudah Lapor';
export const BELUM = 'Belum Lapor';

export interface ReportEntry {
  kode: string;
  name: string;
  periode: string;
  /** Absent for custom reports. */
  periodeCode?: string;
  /** Start of the local due day; null when a custom report has none. */
  due: Date | null;
  correction?: Date;
  color: string;
  icon: string;
  id?: number;
  status: string;
  tanggalUpdate?: string | null;
  custom: boolean;
}

export interface RegisterRow {
  id?: unknown;
  kode_laporan?: unknown;
  status_lapor?: unknown;
  tanggal_update?: unknown;
  periode?: unknown;
}

export interface CustomReportItem {
  id: number;
  name: string;
  kode: string;
  periode: string;
  due: string | null;
  status: string;
  tanggal_update: string | null;
  color: string;
}

const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n));
const day = (y: number, m: number, d: number) => new Date(y, m, d);
export const DAY_MS = 86_400_000;

export function startOfDay(d: Date): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate());
}

export function addDays(d: Date, n: number): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n);
}

/** The calendar month before `now`'s, as YYYYMM. */
export function monthlyPeriod(now: Date): string {
  const prev = day(now.getFullYear(), now.getMonth() - 1, 1);
  return `${prev.getFullYear()}${pad2(prev.getMonth() + 1)}`;
}

export interface Fortnight {
  start: Date;
  end: Date;
  due: Date;
  label: string;
  code: string;
}

const FIRST_FORTNIGHT = () => day(2025, 9, 27);

function fortnightAt(start: Date): Fortnight {
  const end = addDays(start, 13);
  const due = addDays(end, 6);
  const part = (d: Date) => `${pad2(d.getDate())} ${MONTHS_SHORT[d.getMonth()]}`;
  return {
    start,
    end,
    due,
    label: `${part(start)} - ${part(end)} ${end.getFullYear()}`,
    code: `${end.getFullYear()}${pad2(end.getMonth() + 1)}${pad2(end.getDate())}`,
  };
}

/** The first fortnight whose due day has not begun before `now` (the first one before then). */
export function currentFortnight(now: Date): Fortnight {
  const first = FIRST_FORTNIGHT();
  let k = 0;
  if (now.getTime() > fortnightAt(first).due.getTime()) {
    // A jump close to the answer, then the exact walk: local days may be 23 or 25 hours long.
    k = Math.max(0, Math.floor((now.getTime() - first.getTime()) / (14 * DAY_MS)) - 2);
  }
  for (;;) {
    const w = fortnightAt(addDays(first, 14 * k));
    if (w.due.getTime() >= now.getTime()) return w;
    k++;
  }
}

export const ICONS: Record<string, string> = { LAPBUL: '📊', OBOX: '🧾', SLIK: '📑', SCV: '💾', LTBPR: '📘', RBB: '📈' };

/** The six fixed reports of `now`, without statuses. */
export function fixedEntries(now: Date): ReportEntry[] {
  const y = now.getFullYear();
  const m = now.getMonth();
  const prev = day(y, m - 1, 1);
  const prevLabel = `${MONTHS_LONG[prev.getMonth()]} ${prev.getFullYear()}`;
  const monthly = monthlyPeriod(now);
  const obox = currentFortnight(now);
  const firstHalf = m < 7;
  const base = { status: BELUM, custom: false };
  return [
    { ...base, kode: 'LAPBUL', name: 'Laporan Bulanan BPR', periode: prevLabel, periodeCode: monthly, due: day(y, m, 10), correction: day(y, m, 20), color: 'yellow', icon: ICONS.LAPBUL },
    { ...base, kode: 'OBOX', name: 'Laporan OBOX (2 Mingguan)', periode: obox.label, periodeCode: obox.code, due: obox.due, color: 'orange', icon: ICONS.OBOX },
    { ...base, kode: 'SLIK', name: 'Laporan SLIK', periode: prevLabel, periodeCode: monthly, due: day(y, m, 12), color: 'blue', icon: ICONS.SLIK },
    { ...base, kode: 'SCV', name: 'Laporan SCV LPS', periode: prevLabel, periodeCode: monthly, due: day(y, m, 10), color: 'red', icon: ICONS.SCV },
    { ...base, kode: 'LTBPR', name: 'Laporan Tahunan BPR', periode: `Tahun ${y}`, periodeCode: `${y}12`, due: day(y + 1, 3, 30), color: 'green', icon: ICONS.LTBPR },
    {
      ...base,
      kode: 'RBB',
      name: 'Laporan RBB (Semesteran)',
      periode: firstHalf ? `Semester 1 Tahun ${y}` : `Semester 2 Tahun ${y}`,
      periodeCode: firstHalf ? `${y}07` : `${y}12`,
      due: firstHalf ? day(y, 6, 31) : day(y, 11, 31),
      color: 'purple',
      icon: ICONS.RBB,
    },
  ];
}

const literal = (s: string) => `'${s.replace(/'/g, "''")}'`;

/** The console read of the register rows of the fixed reports' current periods. */
export function registerQuery(entries: readonly ReportEntry[]): string {
  const terms = entries
    .filter((e) => !e.custom && e.periodeCode)
    .map((e) => `(kode_laporan = ${literal(e.kode)} AND periode = ${literal(e.periodeCode ?? '')})`);
  return `SELECT id, kode_laporan, status_lapor, tanggal_update, periode FROM status_pelaporan WHERE ${terms.join(' OR ')}`;
}

const asId = (v: unknown): number | undefined => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : undefined;
};

/** The fixed entries with their register rows (the last row of a code wins). */
export function applyRegister(entries: readonly ReportEntry[], rows: readonly RegisterRow[]): ReportEntry[] {
  const byCode = new Map<string, RegisterRow>();
  for (const r of rows) byCode.set(String(r.kode_laporan ?? ''), r);
  return entries.map((e) => {
    const r = byCode.get(e.kode);
    if (!r) return e;
    return {
      ...e,
      id: asId(r.id),
      status: r.status_lapor === SUDAH ? SUDAH : BELUM,
      tanggalUpdate: typeof r.tanggal_update === 'string' ? r.tanggal_update : null,
    };
  });
}

/** The start of the local day of an RFC 3339 text, or null. */
export function localDayOf(text: string | null | undefined): Date | null {
  if (!text) return null;
  const t = Date.parse(text);
  return Number.isNaN(t) ? null : startOfDay(new Date(t));
}

export function customEntries(items: readonly CustomReportItem[]): ReportEntry[] {
  return items.map((c) => ({
    kode: 'CUSTOM',
    name: c.name,
    periode: c.periode,
    due: localDayOf(c.due),
    color: c.color || 'gray',
    icon: '📄',
    id: c.id,
    status: c.status === SUDAH ? SUDAH : BELUM,
    tanggalUpdate: c.tanggal_update,
    custom: true,
  }));
}

/** Local days left to the start of the due day, rounded up (0 on the due day itself). */
export function daysLeft(due: Date, now: Date): number {
  const n = Math.ceil((due.getTime() - now.getTime()) / DAY_MS);
  return n === 0 ? 0 : n;
}

/** The entries not yet reported that are due within three days. */
export function reminders(entries: readonly ReportEntry[], now: Date): ReportEntry[] {
  return entries.filter((e) => {
    if (e.status === SUDAH || !e.due) return false;
    const n = daysLeft(e.due, now);
    return n >= 0 && n <= 3;
  });
}

export function complianceRate(entries: readonly ReportEntry[]): number {
  if (entries.length === 0) return 0;
  return Math.round((entries.filter((e) => e.status === SUDAH).length * 100) / entries.length);
}

export function greeting(hour: number): string {
  if (hour < 11) return 'Selamat Pagi';
  if (hour < 15) return 'Selamat Siang';
  if (hour < 18) return 'Selamat Sore';
  return 'Selamat Malam';
}

/** The machine's zone by its name in Indonesia, else as "UTC+h" (minutes when not whole). */
export function zoneName(now: Date): string {
  const minutes = -now.getTimezoneOffset();
  if (minutes === 420) return 'WIB';
  if (minutes === 480) return 'WITA';
  if (minutes === 540) return 'WIT';
  const sign = minutes < 0 ? '-' : '+';
  const abs = Math.abs(minutes);
  const h = Math.floor(abs / 60);
  const m = abs % 60;
  return `UTC${sign}${h}${m ? `:${pad2(m)}` : ''}`;
}

export interface CalendarDay {
  date: Date;
  marks: ReportEntry[];
  today: boolean;
}

const sameDay = (a: Date, b: Date) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

/**
 * The weeks (Monday first) of `now`'s month, null for the cells outside it. A day carries the
 * entries whose due date or correction deadline is that very date.
 */
export function calendarWeeks(entries: readonly ReportEntry[], now: Date): (CalendarDay | null)[][] {
  const y = now.getFullYear();
  const m = now.getMonth();
  const count = day(y, m + 1, 0).getDate();
  const lead = (day(y, m, 1).getDay() + 6) % 7;
  const cells: (CalendarDay | null)[] = Array.from({ length: lead }, () => null);
  for (let d = 1; d <= count; d++) {
    const date = day(y, m, d);
    const marks = entries.filter((e) => (e.due && sameDay(e.due, date)) || (e.correction && sameDay(e.correction, date)));
    cells.push({ date, marks, today: sameDay(date, now) });
  }
  while (cells.length % 7 !== 0) cells.push(null);
  const weeks: (CalendarDay | null)[][] = [];
  for (let i = 0; i < cells.length; i += 7) weeks.push(cells.slice(i, i + 7));
  return weeks;
}

export const MARK: Record<string, string> = { yellow: '🟡', blue: '🔵', red: '🔴', orange: '🟠', green: '🟢' };
export const markOf = (color: string) => MARK[color] ?? '⚪';

export const shortDate = (d: Date) => `${pad2(d.getDate())} ${MONTHS_SHORT[d.getMonth()]} ${d.getFullYear()}`;
export const dayMonthShort = (d: Date) => `${d.getDate()} ${MONTHS_SHORT[d.getMonth()]}`;
export const dayMonthLong = (d: Date) => `${d.getDate()} ${MONTHS_LONG[d.getMonth()]}`;
export const monthLabel = (d: Date) => `${MONTHS_LONG[d.getMonth()]} ${d.getFullYear()}`;
export const clockText = (d: Date) => [d.getHours(), d.getMinutes(), d.getSeconds()].map(pad2).join(':');
export const dateText = (d: Date) => `${WEEKDAYS[d.getDay()]}, ${d.getDate()} ${MONTHS_SHORT[d.getMonth()]} ${d.getFullYear()}`;

/** Hand angles in degrees: hour, minute, second. */
export function handAngles(d: Date): [number, number, number] {
  const s = d.getSeconds();
  const min = d.getMinutes();
  return [((d.getHours() % 12) + min / 60) * 30, (min + s / 60) * 6, s * 6];
}

export interface ModuleCard {
  id: string;
  name: string;
  icon: string;
  path: string;
  badge: string;
  description: string;
  tag: string;
}

const CARD_KINDS: Array<[string, string, string, string, string]> = [
  ['bulanan', 'lapbul', 'OJK', 'Form F01-F34, TXT Validator & Otomasi Ekspor', 'POJK 25/2019'],
  ['slik', 'slik', 'OJK', 'Debitur, Fasilitas, Penjamin & 123 Tabel Dinamis', 'SEOJK 10/2021'],
  ['scv', 'scv', 'LPS', 'Single Customer View Simpanan & Kelayakan Klaim', 'PLPS No. 2/2020'],
  ['tahunan', 'ltbpr', 'OJK', 'Laporan Publikasi & Akuntabilitas Tata Kelola Tahunan', 'POJK 48/2020'],
  ['obox', 'obox', 'OJK', 'Pengawasan Rutin 2 Mingguan, Likuiditas & CRR', 'Siklus 14 Hari'],
  ['kesehatan', 'tks', 'OJK', 'Penilaian & Monitoring TKS BPR', 'POJK 3/2022'],
  ['rencana bisnis', 'rbb', 'OJK', 'RBB & REB Modul Pelaporan OJK', 'Tahunan'],
  ['insidental', 'insidental', 'OJK', 'Pelaporan Insidental OJK (PMDK)', 'PMDK'],
  ['anti-fraud', 'saft', 'OJK', 'Pelaporan SAFT OJK (Berkala & Signifikan)', 'SAFT'],
  ['akuntan publik', 'pkap', 'OJK', 'Penunjukan & Evaluasi AP/KAP OJK', 'PKAP & EKAP'],
  ['berkelanjutan', 'lsf', 'OJK', 'Pelaporan RAKB, LAKB & Kredit TKBI OJK', 'LSF'],
];

/** One card per top-level menu other than the dashboard; a click opens its first child. */
export function moduleCards(tree: readonly MenuNode[]): ModuleCard[] {
  return tree
    .filter((n) => n.path !== '/app')
    .map((n) => {
      const name = n.name.toLowerCase();
      const path = n.path.toLowerCase();
      const kind = CARD_KINDS.find(([byName, byPath]) => name.includes(byName) || path.includes(byPath));
      const [badge, description, tag] = kind ? kind.slice(2) : ['SYSTEM', 'Konfigurasi Param, Matrix Akses & Audit Trail', 'Administrasi'];
      return { id: n.id, name: n.name, icon: n.icon, path: n.children[0]?.path ?? n.path, badge, description, tag };
    });
}

export interface StatusBody {
  kode: string;
  periodeCode?: string;
  id?: number;
  status: string;
}

/** The toggle's request: the other status, members left out when the entry has none. */
export function toggleBody(e: ReportEntry): StatusBody {
  const body: StatusBody = { kode: e.kode, status: e.status === SUDAH ? BELUM : SUDAH };
  if (!e.custom && e.periodeCode) body.periodeCode = e.periodeCode;
  if (e.id !== undefined) body.id = e.id;
  return body;
}
