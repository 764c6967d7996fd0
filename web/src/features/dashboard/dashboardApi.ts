import { apiFetch } from '@/lib/api';
import {
  applyRegister,
  customEntries,
  fixedEntries,
  registerQuery,
  toggleBody,
  type CustomReportItem,
  type RegisterRow,
  type ReportEntry,
} from './dashboardLogic';

/** The six fixed reports with their statuses, then the custom ones; rejects when either read fails. */
export async function loadEntries(now: Date): Promise<ReportEntry[]> {
  const fixed = fixedEntries(now);
  const [register, custom] = await Promise.all([
    apiFetch<RegisterRow[]>('/raw-query', { method: 'POST', body: { query: registerQuery(fixed) } }),
    apiFetch('/dashboard/pelaporan'),
  ]);
  const rows = Array.isArray(register.responseData) ? register.responseData : [];
  const items = Array.isArray(custom.customReports) ? (custom.customReports as CustomReportItem[]) : [];
  return [...applyRegister(fixed, rows), ...customEntries(items)];
}

export async function toggleStatus(entry: ReportEntry): Promise<void> {
  await apiFetch('/dashboard/pelaporan/status', { method: 'POST', body: toggleBody(entry) });
}

export async function addCustomReport(nama: string, periode: string, deadline: string): Promise<void> {
  await apiFetch('/dashboard/pelaporan/custom', { method: 'POST', body: { nama_laporan: nama, periode, deadline } });
}

export async function deleteCustomReport(id: number): Promise<void> {
  await apiFetch(`/dashboard/pelaporan/custom/${encodeURIComponent(String(id))}`, { method: 'DELETE' });
}
