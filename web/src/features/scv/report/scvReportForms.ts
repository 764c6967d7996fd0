// The SCV report page's forms and choices. A form's columns are its upload file's, in file order.
import { BULAN_NAMES } from '@/lib/indonesianDate';
import type { FormReportColumn, FormReportDef } from '@/components/report/formReport';
import { SCV_FORMS, formColumns, type ScvFormKey } from '../forms/scvForms';

export interface ScvReportForm extends FormReportDef {
  /** The data endpoint's word under /api/scv. */
  endpoint: ScvFormKey;
}

const OWN_LABELS: Readonly<Record<string, string>> = {
  cif: 'CIF',
  tgl_lahir: 'Tanggal Lahir',
  no_id_usaha: 'No ID Usaha',
  jenis_id: 'Jenis ID',
  jenis_id_pemegang_kuasa: 'Jenis ID Pemegang Kuasa',
  no_id_pemegang_kuasa: 'No ID Pemegang Kuasa',
  kota_kab: 'Kota/Kab',
  hub_dgn_bank: 'Hub. dgn Bank',
  hub_pihak_terkait: 'Hub. Pihak Terkait',
  gol_nasabah: 'Gol. Nasabah',
  jml_pemilik: 'Jumlah Pemilik',
  tgl_jt: 'Tgl Jatuh Tempo',
  tingkat_bunga_lps: 'Tingkat Bunga LPS',
};

const RIGHT = new Set([
  'plafon', 'baki_debet', 'tunggakan_pokok', 'tunggakan_bunga', 'jml_pemilik', 'tingkat_bunga', 'cashback',
  'tingkat_bunga_lps', 'saldo', 'nominal_blokir', 'bunga_accrual', 'persen_kepemilikan',
]);
const CURRENCY = new Set(['plafon', 'baki_debet', 'tunggakan_pokok', 'tunggakan_bunga', 'saldo', 'nominal_blokir']);

const titleCase = (key: string) => key.split('_').filter(Boolean).map((w) => w[0].toUpperCase() + w.slice(1)).join(' ');

export function scvColumn(key: string): FormReportColumn {
  return { key, label: OWN_LABELS[key] ?? titleCase(key), align: RIGHT.has(key) ? 'right' : 'left', isCurrency: CURRENCY.has(key) };
}

const ENTRIES: ReadonlyArray<readonly [string, string, string, ScvFormKey]> = [
  ['dn', 'DN', 'Data Nasabah', 'nasabah'],
  ['dk', 'DK', 'Data Kewajiban', 'kewajiban'],
  ['dsn', 'DSN', 'Data Simpanan', 'simpanan'],
  ['dsj', 'DSJ', 'Data Simpanan Joint', 'simpananjoint'],
];

export const REPORT_FORMS_SCV: readonly ScvReportForm[] = ENTRIES.map(([key, title, subtitle, endpoint]) => ({
  key,
  title,
  subtitle,
  endpoint,
  columns: formColumns(SCV_FORMS.find((f) => f.key === endpoint)!).map(scvColumn),
}));

export const REPORT_KINDS: ReadonlyArray<{ value: string; label: string }> = [
  { value: '0', label: 'Rutin' },
  { value: '1', label: 'K1 - Koreksi Pertama' },
  { value: '2', label: 'K2 - Koreksi Kedua' },
  { value: '3', label: 'K3 - Koreksi Ketiga' },
];

/** The SCV reports of the register, newest period first, kinds in order. */
export const SCV_REGISTER_QUERY =
  "SELECT DISTINCT periode, nama_laporan, jenis_pelaporan FROM status_pelaporan WHERE kode_laporan = 'SCV' ORDER BY periode DESC, jenis_pelaporan ASC";

export interface ScvPeriodOption {
  value: string;
  label: string;
  jenis: string;
}

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

function monthYear(periode: string): string {
  const m = Number(periode.slice(4, 6));
  return /^\d{6}$/.test(periode) && m >= 1 && m <= 12 ? `${BULAN_NAMES[m - 1]} ${periode.slice(0, 4)}` : periode;
}

/** One option per period, the first row of it as read (its kind preselected with it). */
export function scvPeriodOptions(rows: readonly Record<string, unknown>[]): ScvPeriodOption[] {
  const out: ScvPeriodOption[] = [];
  for (const r of rows) {
    const periode = text(r.periode);
    if (periode === '' || out.some((o) => o.value === periode)) continue;
    const nama = text(r.nama_laporan).trim();
    out.push({ value: periode, label: nama ? `${nama} (${monthYear(periode)})` : `${monthYear(periode)} (${periode})`, jenis: text(r.jenis_pelaporan) || '0' });
  }
  return out;
}

/** The data read of a form: the routine or correction table of the period and kind. */
export function scvReportPath(form: ScvReportForm, periode: string, jenis: string): string {
  return `/scv/${form.endpoint}?${new URLSearchParams({ periode, prefixTable: `${periode}_${jenis}` })}`;
}
