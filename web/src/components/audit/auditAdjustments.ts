// The audit log of automatic corrections as the viewer reads, filters and exports it.
import type { Workbook } from 'exceljs';
import { API_CONFIG } from '@/lib/baseUrl';
import { currentToken } from '@/lib/session';

export const AUDIT_PAGE_SIZE = 50;

export interface AuditAdjustmentEntry {
  id: number;
  modul: string;
  periode: string;
  prefix_table: string;
  form_code: string;
  table_name: string;
  record_id: string;
  field_name: string;
  tipe_penyesuaian: string;
  nilai_awal: string;
  nilai_baru: string;
  keterangan: string;
  created_at: string;
}

export interface AuditQuery {
  modul?: string;
  periode?: string;
  prefixTable?: string;
  formCode?: string;
}

export interface AuditPage {
  rows: AuditAdjustmentEntry[];
  total: number;
}

export type AuditTypeFilter = 'ALL' | 'PENYESUAIAN_SELISIH' | 'KODE_DEFAULT';

/** The page's URL on the window's own API address; empty parameters are left out. */
export function auditPageUrl(query: AuditQuery, page: number, base: string = API_CONFIG.BASE_URL): string {
  const params = new URLSearchParams();
  const add = (key: string, value: string | undefined) => {
    if (value) params.set(key, value);
  };
  add('modul', query.modul);
  add('periode', query.periode);
  add('prefixTable', query.prefixTable);
  add('formCode', query.formCode);
  params.set('page', String(page));
  params.set('limit', String(AUDIT_PAGE_SIZE));
  return `${base.replace(/\/+$/, '')}/audit/adjustments?${params.toString()}`;
}

/**
 * One page of the log. Whatever goes wrong (no answer, an error status, a reply without
 * `success` true) gives an empty page: the viewer shows no rows rather than an error.
 */
export async function fetchAuditPage(query: AuditQuery, page: number): Promise<AuditPage> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  const token = currentToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  try {
    const res = await fetch(auditPageUrl(query, page), { method: 'GET', headers });
    if (!res.ok) return { rows: [], total: 0 };
    const body = (await res.json()) as { success?: unknown; data?: unknown; total?: unknown };
    if (body?.success !== true) return { rows: [], total: 0 };
    return {
      rows: Array.isArray(body.data) ? (body.data as AuditAdjustmentEntry[]) : [],
      total: typeof body.total === 'number' ? body.total : 0,
    };
  } catch {
    return { rows: [], total: 0 };
  }
}

/** The loaded rows the search and the type filter let through. */
export function filterAuditRows(rows: AuditAdjustmentEntry[], search: string, type: AuditTypeFilter): AuditAdjustmentEntry[] {
  const needle = search.trim().toLowerCase();
  return rows.filter((r) => {
    if (type !== 'ALL' && r.tipe_penyesuaian !== type) return false;
    if (!needle) return true;
    return [r.record_id, r.field_name, r.keterangan, r.form_code, r.table_name].some((v) =>
      (v ?? '').toLowerCase().includes(needle),
    );
  });
}

/** The time of day of `created_at` in Indonesian notation, "-" when it cannot be read. */
export function auditTime(createdAt: string): string {
  if (!createdAt) return '-';
  const d = new Date(createdAt);
  return Number.isNaN(d.getTime()) ? '-' : d.toLocaleTimeString('id-ID');
}

export function auditFileName(query: AuditQuery): string {
  return `Audit_Selisih_Sistem_${query.modul || 'ALL'}_${query.formCode || 'FORM'}_${query.periode || 'ALL'}.xlsx`;
}

export const AUDIT_SHEET = 'Audit Penyesuaian';

export const AUDIT_COLUMNS: Array<{ header: string; width: number; value: (r: AuditAdjustmentEntry, n: number) => string | number }> = [
  { header: 'No', width: 6, value: (_, n) => n },
  { header: 'Modul', width: 12, value: (r) => r.modul },
  { header: 'Periode', width: 12, value: (r) => r.periode },
  { header: 'Form / Pos', width: 14, value: (r) => r.form_code },
  { header: 'Tabel Database', width: 18, value: (r) => r.table_name },
  { header: 'Tipe Penyesuaian', width: 22, value: (r) => r.tipe_penyesuaian },
  { header: 'Record / No Rekening', width: 26, value: (r) => r.record_id },
  { header: 'Field Kolom', width: 18, value: (r) => r.field_name },
  { header: 'Nilai Awal (Sebelum)', width: 20, value: (r) => r.nilai_awal },
  { header: 'Nilai Baru (Sesudah)', width: 20, value: (r) => r.nilai_baru },
  { header: 'Keterangan / Alasan Rekonsiliasi', width: 50, value: (r) => r.keterangan },
  { header: 'Waktu Pencatatan', width: 22, value: (r) => r.created_at },
];

/** The workbook of the rows shown: one sheet, a bold white header on dark slate, numbered rows. */
export async function buildAuditWorkbook(rows: AuditAdjustmentEntry[]): Promise<Workbook> {
  const mod = await import('exceljs');
  const ExcelJS = (mod as unknown as { default?: typeof mod }).default ?? mod;
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet(AUDIT_SHEET);
  ws.columns = AUDIT_COLUMNS.map((c) => ({ header: c.header, width: c.width }));
  ws.getRow(1).eachCell((cell) => {
    cell.font = { bold: true, color: { argb: 'FFFFFFFF' } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0F172A' } };
  });
  rows.forEach((r, i) => ws.addRow(AUDIT_COLUMNS.map((c) => c.value(r, i + 1))));
  return wb;
}
