// The printable report table of one form: four header rows (title, subtitle, column numbers,
// labels), a search, pages of 50, the workbook, CSV and PDF exports and the print dialog.
import { useMemo, useState } from 'react';
import { FileDown, FileSpreadsheet, FileText, Loader2, Printer } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { PageNav, SearchField } from '@/components/PageControls';
import { exportCsv } from '@/lib/export/csv';
import { exportExcel } from '@/lib/export/exportExcel';
import { exportPdf } from '@/lib/export/pdf';
import type { ReportRow } from '@/lib/export/reportTable';
import { PrintReportModal } from './PrintReportModal';
import { REPORT_PAGE_SIZE, reportCellText, reportFileName, searchReportRows, shownBadge, toRoman, type FormReportDef } from './formReport';

const btn =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 bg-white px-3 py-1.5 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200';

interface ExportState {
  running: boolean;
  step: string;
  progress: number;
  result: { ok: boolean; text: string } | null;
}

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));
const failText = (err: unknown) => (err instanceof Error && err.message ? err.message : 'Terjadi kesalahan sistem');

export interface FormReportProps {
  form: FormReportDef;
  periode: string;
  rows: readonly ReportRow[];
  loading: boolean;
  error: string;
  /** The test ids' lead ("slik-report"). */
  idPrefix?: string;
}

/** A new read of the caller renders a new FormReport (a new key): search and page start over. */
export function FormReport({ form, periode, rows: given, loading, error, idPrefix = 'form-report' }: FormReportProps) {
  const rows = useMemo(() => [...given], [given]);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [printing, setPrinting] = useState(false);
  const [exporting, setExporting] = useState<ExportState | null>(null);
  const kept = useMemo(() => searchReportRows(rows, form.columns, search), [rows, form, search]);
  const pages = Math.max(1, Math.ceil(kept.length / REPORT_PAGE_SIZE));
  const current = Math.min(page, pages);
  const pageRows = kept.slice((current - 1) * REPORT_PAGE_SIZE, current * REPORT_PAGE_SIZE);
  const filtering = search.trim() !== '';
  const shown = { error };

  const runExport = async (kind: 'xlsx' | 'csv' | 'pdf') => {
    const file = reportFileName(form.key, periode, kind);
    const step = { xlsx: ['Menyiapkan data...', 10], csv: ['Menyiapkan data CSV...', 20], pdf: ['Menyiapkan dokumen PDF...', 15] } as const;
    setExporting({ running: true, step: step[kind][0], progress: step[kind][1], result: null });
    try {
      if (kind === 'xlsx') await exportExcel({ sheetName: form.title.slice(0, 31), fileName: file, columns: form.columns, rows });
      else if (kind === 'csv') await exportCsv({ fileName: file, columns: form.columns, data: rows });
      else {
        await pause(60);
        setExporting({ running: true, step: 'Menyusun format tabel laporan...', progress: 40, result: null });
        await exportPdf({ fileName: file, title: form.title, subtitle: form.subtitle, columns: form.columns, data: rows });
      }
      setExporting({ running: false, step: '', progress: 100, result: { ok: true, text: file } });
    } catch (err) {
      const lead = { xlsx: 'Gagal export', csv: 'Gagal export CSV', pdf: 'Gagal export PDF' }[kind];
      setExporting({ running: false, step: '', progress: 0, result: { ok: false, text: `${lead}: ${failText(err)}` } });
    }
  };

  return (
    <>
        <div className="flex min-h-0 flex-1 flex-col gap-2" data-testid={`${idPrefix}-view`}>
          {rows.length > 0 && !loading && !shown.error && (
            <div className="flex flex-wrap items-center gap-2" data-testid={`${idPrefix}-toolbar`}>
              <span className="rounded-full bg-blue-50 px-2.5 py-1 text-xs font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300" data-testid={`${idPrefix}-badge`}>
                {shownBadge(current, kept.length)}
              </span>
              <SearchField
                placeholder="Cari data laporan..."
                value={search}
                onChange={(v) => {
                  setSearch(v);
                  setPage(1);
                }}
              />
              <span className="text-xs text-slate-500" data-testid={`${idPrefix}-count`}>
                Total {kept.length} baris{filtering ? ' (Tersaring)' : ''}
              </span>
              <div className="ml-auto flex flex-wrap gap-2">
                <button type="button" className={btn} title="Export format XLSX (.xlsx)" onClick={() => void runExport('xlsx')}>
                  <FileSpreadsheet size={14} /> Export Excel
                </button>
                <button type="button" className={btn} title="Export format Comma Separated Values (.csv)" onClick={() => void runExport('csv')}>
                  <FileDown size={14} /> Export CSV
                </button>
                <button type="button" className={btn} title="Export format PDF (.pdf)" onClick={() => void runExport('pdf')}>
                  <FileText size={14} /> Export PDF
                </button>
                <button type="button" className={btn} title="Buka dialog pengaturan cetak" onClick={() => setPrinting(true)}>
                  <Printer size={14} /> Cetak / Print
                </button>
              </div>
            </div>
          )}
          <div className="overflow-auto rounded-xl border border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900" style={{ maxHeight: '68vh' }}>
            <table className="w-full text-xs" data-testid={`${idPrefix}-table`}>
              <thead className="sticky top-0 z-10 bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200">
                <tr>
                  <th colSpan={form.columns.length} className="px-3 pt-2 text-left text-sm font-bold">
                    {/* The head is wider than the window: the titles stay where the eye is. */}
                    <span className="sticky left-3">{form.title}</span>
                  </th>
                </tr>
                <tr>
                  <th colSpan={form.columns.length} className="px-3 pb-2 text-left text-xs font-semibold">
                    <span className="sticky left-3">{form.subtitle}</span>
                  </th>
                </tr>
                <tr data-testid={`${idPrefix}-numbers`}>
                  {form.columns.map((c, i) => (
                    <th key={c.key} className="border-t border-slate-200 px-3 py-1 text-center font-mono text-[10px] dark:border-slate-700">
                      {toRoman(i + 1)}
                    </th>
                  ))}
                </tr>
                <tr data-testid={`${idPrefix}-labels`}>
                  {form.columns.map((c) => (
                    <th key={c.key} className={`whitespace-nowrap border-t border-slate-200 px-3 py-1.5 dark:border-slate-700 ${c.align === 'right' ? 'text-right' : 'text-left'}`}>
                      {c.label}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {loading ? (
                  <tr>
                    <td colSpan={form.columns.length} className="py-8 text-center text-slate-500">
                      <Loader2 size={16} className="mr-2 inline animate-spin" />
                      Memuat data laporan...
                    </td>
                  </tr>
                ) : shown.error ? (
                  <tr>
                    <td colSpan={form.columns.length} className="py-8 text-center text-red-600" data-testid={`${idPrefix}-error`}>
                      {shown.error}
                    </td>
                  </tr>
                ) : pageRows.length === 0 ? (
                  <tr>
                    <td colSpan={form.columns.length} className="py-8 text-center text-slate-500">
                      Tidak ada data ditemukan
                    </td>
                  </tr>
                ) : (
                  pageRows.map((r, i) => (
                    <tr key={i} className={i % 2 === 0 ? 'bg-white dark:bg-slate-900' : 'bg-slate-50 dark:bg-slate-800/50'} data-testid={`${idPrefix}-row`}>
                      {form.columns.map((c) => (
                        <td key={c.key} className={`whitespace-nowrap px-3 py-1 ${c.align === 'right' ? 'text-right' : ''}`}>
                          {reportCellText(c, r)}
                        </td>
                      ))}
                    </tr>
                  ))
                )}
              </tbody>
            </table>
          </div>
          {!loading && !shown.error && pages > 1 && (
            <div className="flex items-center justify-end gap-2 text-xs text-slate-600" data-testid={`${idPrefix}-pager`}>
              <PageNav page={current} pages={pages} onPage={setPage} />
            </div>
          )}
        </div>
      {(
        <PrintReportModal
          open={printing}
          onClose={() => setPrinting(false)}
          title={form.title}
          subtitle={form.subtitle}
          formKey={form.key}
          periode={periode}
          columns={form.columns}
          data={rows}
          filteredData={kept}
        />
      )}
      {exporting && (
        <Modal size="sm" title="Status Export" onClose={() => !exporting.running && setExporting(null)}>
          <div className="flex flex-col gap-2 p-4 text-sm" data-testid={`${idPrefix}-export-status`}>
            {exporting.running ? (
              <>
                <p className="font-semibold">Export sedang berjalan</p>
                <p className="text-xs text-slate-500">{exporting.step}</p>
                <div className="h-2 overflow-hidden rounded bg-slate-200">
                  <div className="h-full bg-blue-600 transition-all" style={{ width: `${exporting.progress}%` }} />
                </div>
              </>
            ) : exporting.result?.ok ? (
              <>
                <p className="font-semibold text-emerald-700">Export Berhasil</p>
                <p className="text-xs">{exporting.result.text}</p>
              </>
            ) : (
              <>
                <p className="font-semibold text-red-700">Export Gagal</p>
                <p className="text-xs">{exporting.result?.text}</p>
              </>
            )}
          </div>
        </Modal>
      )}
    </>
  );
}
