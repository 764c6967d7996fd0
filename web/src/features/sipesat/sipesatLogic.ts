// The customer list screen's rules: its dates in Asia/Jakarta, the request it sends, the table's
// texts, the upload file's name and its split into legacy sheets.

export type SipesatMode = 'baru' | 'initial';

export interface SipesatRecord {
  id_pjk: string;
  kode_nasabah: string;
  nama_nasabah: string;
  tempat_lahir: string;
  tanggal_lahir: string;
  alamat: string;
  nik: string;
  identitas_lain: string;
  cif: string;
  npwp: string;
  tanggal_register: string;
  jenis_debitur_desc: string;
}

export interface SipesatSummary {
  total_nasabah: number;
  total_perorangan: number;
  total_korporasi: number;
  min_tgl_register: string;
  max_tgl_register: string;
  periode_desc: string;
}

export interface SipesatList {
  records: SipesatRecord[] | null;
  total: number;
  page: number;
  summary: SipesatSummary;
}

export interface SipesatFilters {
  mode: SipesatMode;
  triwulan: number;
  tahun: number;
  customDates: boolean;
  tglAwal: string;
  tglAkhir: string;
  search: string;
  page: number;
  pageSize: number;
}

export interface JakartaDay {
  year: number;
  month: number;
  day: number;
}

/** The calendar day in Asia/Jakarta (UTC+7 all year), whatever the computer's own zone. */
export function jakartaToday(now: Date = new Date()): JakartaDay {
  const t = new Date(now.getTime() + 7 * 3600 * 1000);
  return { year: t.getUTCFullYear(), month: t.getUTCMonth() + 1, day: t.getUTCDate() };
}

export function quarterOf(d: JakartaDay): number {
  return Math.floor((d.month - 1) / 3) + 1;
}

const QUARTER_DAYS: Record<number, [string, string]> = {
  1: ['01-01', '03-31'],
  2: ['04-01', '06-30'],
  3: ['07-01', '09-30'],
  4: ['10-01', '12-31'],
};

export function quarterRange(triwulan: number, tahun: number): { start: string; end: string } {
  const [a, b] = QUARTER_DAYS[triwulan] ?? QUARTER_DAYS[1];
  const y = String(tahun).padStart(4, '0');
  return { start: `${y}-${a}`, end: `${y}-${b}` };
}

export const QUARTER_OPTIONS = [
  { value: 1, label: 'TW 1 (Jan - Mar)' },
  { value: 2, label: 'TW 2 (Apr - Jun)' },
  { value: 3, label: 'TW 3 (Jul - Sep)' },
  { value: 4, label: 'TW 4 (Okt - Des)' },
];

export const PAGE_SIZES = [25, 50, 100, 200, 500];

export function initialFilters(today: JakartaDay): SipesatFilters {
  const q = quarterOf(today);
  const r = quarterRange(q, today.year);
  return {
    mode: 'baru', triwulan: q, tahun: today.year, customDates: false,
    tglAwal: r.start, tglAkhir: r.end, search: '', page: 1, pageSize: 50,
  };
}

/**
 * The query of GET /api/sipesat/data: `mode` always; the quarter unless free dates are on; the
 * start date in mode "baru" only; the end date when set; search and paging when given.
 */
export function dataQuery(f: SipesatFilters, over: Partial<SipesatFilters> = {}): string {
  const v = { ...f, ...over };
  const p = new URLSearchParams();
  p.set('mode', v.mode);
  if (!v.customDates) {
    p.set('triwulan', String(v.triwulan));
    p.set('tahun', String(v.tahun));
  }
  let awal = v.tglAwal;
  let akhir = v.tglAkhir;
  if (v.mode === 'baru' && !v.customDates) ({ start: awal, end: akhir } = quarterRange(v.triwulan, v.tahun));
  if (v.mode === 'baru' && awal) p.set('tgl_awal', awal);
  if (akhir) p.set('tgl_akhir', akhir);
  if (v.search.trim()) p.set('search', v.search);
  if (v.page) p.set('page', String(v.page));
  if (v.pageSize) p.set('page_size', String(v.pageSize));
  return p.toString();
}

export function pageCount(total: number, size: number): number {
  return Math.max(1, Math.ceil(total / Math.max(1, size)));
}

export function clampBatch(n: number): number {
  if (!Number.isFinite(n)) return 1;
  return Math.min(99, Math.max(1, Math.trunc(n)));
}

/** A record as the table shows it: the code spelled out, "-" for empty values but name and CIF. */
export function displayRow(r: SipesatRecord, no: number, idPjk: string): Record<string, string | number> {
  const dash = (s: string) => (s && s.trim() ? s : '-');
  return {
    no,
    id_pjk: dash(r.id_pjk || idPjk),
    kode_nasabah: r.kode_nasabah === '2' ? '2 - Korporasi' : '1 - Perorangan',
    nama_nasabah: r.nama_nasabah,
    tempat_lahir: dash(r.tempat_lahir),
    tanggal_lahir: dash(r.tanggal_lahir),
    alamat: dash(r.alamat),
    nik: dash(r.nik),
    identitas_lain: dash(r.identitas_lain),
    cif: r.cif,
    npwp: dash(r.npwp),
    tanggal_register: dash(r.tanggal_register),
  };
}

export function registerSpan(s: SipesatSummary | null): string {
  if (!s || (!s.min_tgl_register && !s.max_tgl_register)) return '-';
  return `${s.min_tgl_register} s/d ${s.max_tgl_register}`;
}

function ddmmyyyy(d: JakartaDay): string {
  return `${String(d.day).padStart(2, '0')}${String(d.month).padStart(2, '0')}${d.year}`;
}

/** The upload file's name; the screen's quarter and year even with free dates on. */
export function xlsFileName(mode: SipesatMode, idPjk: string, triwulan: number, tahun: number,
  today: JakartaDay, batch: number): string {
  if (mode === 'initial') return `SIPESAT_${idPjk}_INITIAL_${ddmmyyyy(today)}_${batch}.xls`;
  return `SIPESAT_${idPjk}_TW_${triwulan}${tahun}_${ddmmyyyy(today)}_${batch}.xls`;
}

export const UPLOAD_HEADINGS = [
  'IDPJK', 'Kode Nasabah', 'Nama Nasabah', 'Tempat Lahir', 'Tanggal Lahir', 'Alamat',
  'NIK / Nomor KTP', 'Nomor Identitas Lain', 'Nomor CIF / Kepesertaan', 'Nomor NPWP',
];

/** Data rows a legacy sheet holds below its heading row. */
export const XLS_MAX_DATA_ROWS = 65535;
/** The longest text the legacy writer is trusted with (its shared-string writer breaks above). */
export const XLS_MAX_TEXT = 4000;
export const XLS_MAX_BATCH = 99;
/** An id the server would refuse in a file name, refused here too. */
export const REPORTER_ID = /^[A-Za-z0-9]{1,20}$/;
