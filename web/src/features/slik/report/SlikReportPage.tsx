// "Report" of SLIK: one segment of one report as a numbered, labelled form, searched on screen
// and put out whole as a workbook, a CSV file, a PDF or a printout.
import { useEffect, useMemo, useState } from 'react';
import { FileDown, FileSpreadsheet, FileText, Loader2, Printer } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { SelectPicker } from '@/components/SelectPicker';
import { PrintReportModal } from '@/components/report/PrintReportModal';
import { exportCsv } from '@/lib/export/csv';
import { exportExcel } from '@/lib/export/exportExcel';
import { exportPdf } from '@/lib/export/pdf';
import type { ReportRow } from '@/lib/export/reportTable';
import { PageNav, SearchField } from '../pageControls';
import { getJson, postJson, type Envelope } from '../slikReportApi';
import { SILENT } from '../slikUi';
import {
  REGISTER_QUERY,
  REPORT_FORMS_SLIK,
  REPORT_PAGE_SIZE,
  currentMonthInput,
  periodOptions,
  previousMonth,
  reportCellText,
  reportFileName,
  rowsOfReply,
  searchReportRows,
  shownBadge,
  toRoman,
  type PeriodOption,
} from './reportPageLogic';

const NO_DATA = 'Data tidak tersedia. Pastikan proses simpan data telah dilakukan.';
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

export function SlikReportPage() {
  const [options, setOptions] = useState<PeriodOption[]>([]);
  const [manual, setManual] = useState(false);
  const [prefix, setPrefix] = useState('');
  const [periode, setPeriode] = useState('');
  const [formKey, setFormKey] = useState('');
  const [shown, setShown] = useState<{ key: string; periode: string; rows: ReportRow[]; error: string } | null>(null);
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [printing, setPrinting] = useState(false);
  const [exporting, setExporting] = useState<ExportState | null>(null);

  useEffect(() => {
    let live = true;
    const fallback = () => {
      const p = previousMonth();
      setPeriode(p);
      setPrefix(`${p}_0`);
    };
    postJson<Envelope>('/raw-query', { query: REGISTER_QUERY }, SILENT)
      .then((reply) => {
        if (!live) return;
        const list = reply.body?.responseCode === '00' && Array.isArray(reply.body.responseData) ? periodOptions(reply.body.responseData as Record<string, unknown>[]) : [];
        setOptions(list);
        if (list.length > 0) {
          setPrefix(list[0].value);
          setPeriode(list[0].periode);
        } else fallback();
      })
      .catch(() => live && fallback());
    return () => {
      live = false;
    };
  }, []);

  const form = REPORT_FORMS_SLIK.find((f) => f.key === (shown?.key ?? formKey));
  const rows = useMemo(() => shown?.rows ?? [], [shown]);
  const kept = useMemo(() => (form ? searchReportRows(rows, form.columns, search) : []), [rows, form, search]);
  const pages = Math.max(1, Math.ceil(kept.length / REPORT_PAGE_SIZE));
  const current = Math.min(page, pages);
  const pageRows = kept.slice((current - 1) * REPORT_PAGE_SIZE, current * REPORT_PAGE_SIZE);
  const filtering = search.trim() !== '';

  const show = async () => {
    const key = formKey;
    const p = prefix || `${periode}_0`;
    setLoading(true);
    setShown({ key, periode, rows: [], error: '' });
    setSearch('');
    setPage(1);
    try {
      const q = new URLSearchParams({ periode, prefixTable: p, prefix: p });
      const reply = await getJson<unknown>(`/slik/${key}?${q.toString()}`);
      const refused = reply.body !== null && typeof reply.body === 'object' && (reply.body as Envelope).success === false;
      if (!reply.ok || reply.body === null || refused) setShown({ key, periode, rows: [], error: NO_DATA });
      else setShown({ key, periode, rows: rowsOfReply(reply.body), error: '' });
    } catch {
      setShown({ key, periode, rows: [], error: NO_DATA });
    } finally {
      setLoading(false);
    }
  };

  const runExport = async (kind: 'xlsx' | 'csv' | 'pdf') => {
    if (!form || !shown) return;
    const file = reportFileName(form.key, shown.periode, kind);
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

  const monthValue = /^\d{6}$/.test(periode) ? `${periode.slice(0, 4)}-${periode.slice(4)}` : '';
  const monthField = (
    <input
      type="month"
      aria-label="Bulan manual"
      className="h-9 rounded-lg border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800"
      max={currentMonthInput()}
      value={monthValue}
      onChange={(e) => {
        const v = e.target.value.replace('-', '');
        if (!/^\d{6}$/.test(v) || v > currentMonthInput().replace('-', '')) return;
        setPeriode(v);
        setPrefix(`${v}_0`);
      }}
    />
  );

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-testid="slik-report-page" data-prefix={prefix}>
      <header>
        <h2 className="text-lg font-bold text-slate-900 dark:text-white">Laporan SLIK OJK BPR</h2>
        <p className="text-xs text-slate-500">Pelaporan Sistem Layanan Informasi Keuangan</p>
      </header>

      <div className="flex flex-wrap items-end gap-3 rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-800 dark:bg-slate-900">
        <div className="flex w-80 flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300" data-testid="slik-report-periode">
          {options.length === 0 || manual ? <span>Periode Data</span> : null}
          {options.length > 0 && !manual ? (
            <SelectPicker
              label="Periode Data"
              value={prefix}
              options={options.map((o) => ({ value: o.value, label: o.label }))}
              placeholder="Pilih periode data"
              isClearable={false}
              onValueChange={(v) => {
                const o = options.find((x) => x.value === v);
                if (!o) return;
                setPrefix(o.value);
                setPeriode(o.periode);
              }}
            />
          ) : (
            monthField
          )}
          {options.length > 0 && (
            <button type="button" className="self-start text-xs font-medium text-blue-600 hover:underline" onClick={() => setManual((m) => !m)}>
              {manual ? 'Pilih dari daftar' : 'Bulan manual'}
            </button>
          )}
        </div>
        <div className="flex w-96 flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300" data-testid="slik-report-form">
          <SelectPicker
            label="Jenis Form SLIK"
            value={formKey}
            options={REPORT_FORMS_SLIK.map((f) => ({ value: f.key, label: `${f.title} — ${f.subtitle}` }))}
            placeholder="Pilih form SLIK"
            searchPlaceholder="Cari form SLIK..."
            onValueChange={setFormKey}
          />
        </div>
        <button
          type="button"
          className="inline-flex h-9 items-center gap-1.5 rounded-lg bg-blue-600 px-4 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50"
          disabled={loading || !formKey || (!prefix && !periode)}
          onClick={() => void show()}
        >
          {loading && <Loader2 size={14} className="animate-spin" />}
          {loading ? 'Memuat data...' : 'Tampilkan Laporan'}
        </button>
      </div>

      {!shown || !form ? (
        <p className="rounded-xl border border-dashed border-slate-300 p-8 text-center text-sm text-slate-500" data-testid="slik-report-empty">
          Silakan pilih periode dan form SLIK, kemudian klik <em className="font-semibold">Tampilkan Laporan</em>.
        </p>
      ) : (
        <div className="flex min-h-0 flex-1 flex-col gap-2" data-testid="slik-report-view">
          {rows.length > 0 && !loading && !shown.error && (
            <div className="flex flex-wrap items-center gap-2" data-testid="slik-report-toolbar">
              <span className="rounded-full bg-blue-50 px-2.5 py-1 text-xs font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300" data-testid="slik-report-badge">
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
              <span className="text-xs text-slate-500" data-testid="slik-report-count">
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
            <table className="w-full text-xs" data-testid="slik-report-table">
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
                <tr data-testid="slik-report-numbers">
                  {form.columns.map((c, i) => (
                    <th key={c.key} className="border-t border-slate-200 px-3 py-1 text-center font-mono text-[10px] dark:border-slate-700">
                      {toRoman(i + 1)}
                    </th>
                  ))}
                </tr>
                <tr data-testid="slik-report-labels">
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
                    <td colSpan={form.columns.length} className="py-8 text-center text-red-600" data-testid="slik-report-error">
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
                    <tr key={i} className={i % 2 === 0 ? 'bg-white dark:bg-slate-900' : 'bg-slate-50 dark:bg-slate-800/50'} data-testid="slik-report-row">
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
            <div className="flex items-center justify-end gap-2 text-xs text-slate-600" data-testid="slik-report-pager">
              <PageNav page={current} pages={pages} onPage={setPage} />
            </div>
          )}
        </div>
      )}

      {form && shown && (
        <PrintReportModal
          open={printing}
          onClose={() => setPrinting(false)}
          title={form.title}
          subtitle={form.subtitle}
          formKey={form.key}
          periode={shown.periode}
          columns={form.columns}
          data={rows}
          filteredData={kept}
        />
      )}
      {exporting && (
        <Modal size="sm" title="Status Export" onClose={() => !exporting.running && setExporting(null)}>
          <div className="flex flex-col gap-2 p-4 text-sm" data-testid="slik-report-export-status">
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
    </div>
  );
}
