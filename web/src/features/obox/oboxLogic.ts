// The OBOX report screens' rules that need no screen: what a register row opens as, the list's
// filters, the report's heading, the create dialog's date, the sidebar's search and keys, and
// the backup's name.
import type { ReportInstance, ReportSelection } from '@/components/report/ReportListCard';
import { reportKind, reportPrefix } from '@/components/report/reportSelection';
import { backupFileName } from '@/lib/reportFiles';
import { fortnightText, longDate } from '@/lib/indonesianDate';
import { OBOX_FORMS, OBOX_GROUPS, type OboxFormDef, type OboxGroup } from './oboxForms';

export const KODE_LAPORAN = 'OBOX';

/** One register row as the list's query returns it. */
export interface OboxReportRow extends ReportInstance {
  kode_laporan?: string | null;
  prefix_table?: string | null;
}

export type OboxSelection = ReportSelection;

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

export function selectionOf(row: OboxReportRow): OboxSelection {
  const periode = text(row.periode);
  const kind = reportKind(row.jenis_pelaporan);
  return { periode, jenisPelaporan: kind, noSurat: text(row.no_surat), prefixTable: reportPrefix(periode, kind, row.prefix_table), idLaporan: row.id, statusLapor: text(row.status_lapor) || 'Draft' };
}

/** The report that was just created, opened before the list is read again. */
export function createdSelection(periode: string, id: unknown): OboxSelection {
  return { periode, jenisPelaporan: '0', noSurat: '', prefixTable: `${periode}_0`, idLaporan: text(id), statusLapor: 'Draft' };
}

export interface OboxListFilter {
  /** YYYY-MM-DD or "". */
  date: string;
  /** "all" or a status; a row without one is "Draft". */
  status: string;
  search: string;
}

export const NO_FILTER: OboxListFilter = { date: '', status: 'all', search: '' };

export function filterReports(rows: readonly OboxReportRow[], f: OboxListFilter): OboxReportRow[] {
  const day = f.date.replace(/-/g, '');
  const needle = f.search.trim().toLowerCase();
  return rows.filter((r) => {
    if (day && !text(r.periode).replace(/-/g, '').startsWith(day)) return false;
    if (f.status !== 'all' && (text(r.status_lapor) || 'Draft') !== f.status) return false;
    if (!needle) return true;
    return [r.nama_laporan, r.periode, r.dibuat_oleh].some((v) => text(v).toLowerCase().includes(needle));
  });
}

export const reportHeading = (periode: string) => `Pelaporan OBOX BPR — ${fortnightText(periode)}`;

export { todayJakarta } from '@/lib/wibTime';

export interface CreateDate {
  tahun: string;
  bulan: string;
  tanggal: string;
  periode: string;
  /** "15 Desember 2025", for the loader. */
  label: string;
}

/** The create dialog's date (YYYY-MM-DD) split as the create call wants it; null when it is no date. */
export function createDate(iso: string): CreateDate | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso.trim());
  if (!m || longDate(iso) === '') return null;
  return { tahun: m[1], bulan: m[2], tanggal: m[3], periode: `${m[1]}${m[2]}${m[3]}`, label: longDate(iso) };
}

export function createBody(d: CreateDate, creator: string) {
  return {
    kode_laporan: KODE_LAPORAN,
    tahun: d.tahun,
    bulan: d.bulan,
    tanggal: d.tanggal,
    jenis_pelaporan: '0',
    nomor_surat: null,
    dibuat_oleh: creator.trim() || 'System',
    duplikasi_data: 'tidak',
  };
}

export function statusBody(s: OboxSelection, status: string) {
  return { id: Number(s.idLaporan), status_lapor: status, status, prefix_table: s.prefixTable, periode: s.periode };
}

export const backupName = (now: Date = new Date()) => backupFileName('obox', now);

// ── Sidebar ──

export function searchForms(needle: string, forms: readonly OboxFormDef[] = OBOX_FORMS): OboxFormDef[] {
  const n = needle.trim().toLowerCase();
  if (!n) return [...forms];
  return forms.filter((f) => [f.template, f.code, f.label].some((v) => v.toLowerCase().includes(n)));
}

/** The shown forms by group, in the sidebar's group order; an empty group is left out. */
export function groupForms(forms: readonly OboxFormDef[]): Array<{ group: OboxGroup; forms: OboxFormDef[] }> {
  return OBOX_GROUPS.map((group) => ({ group, forms: forms.filter((f) => f.group === group) })).filter((g) => g.forms.length > 0);
}

/** The form the sidebar's order shows after (`step` 1) or before (-1) the selected one, kept at the ends. */
export function stepForm(shown: readonly OboxFormDef[], selected: string, step: 1 | -1): string {
  const order = groupForms(shown).flatMap((g) => g.forms);
  if (order.length === 0) return selected;
  const at = order.findIndex((f) => f.template === selected);
  if (at < 0) return order[0].template;
  return order[Math.max(0, Math.min(order.length - 1, at + step))].template;
}

export { isFormStepKey } from '@/lib/shortcutKeys';
