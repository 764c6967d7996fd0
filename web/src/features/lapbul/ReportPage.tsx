// "Report" of LAPBUL: one form of one report, read whole from the form's own route and put out
// as a PDF, a CSV file or a printout.
import { useEffect, useMemo, useState } from 'react';
import { BarChart2, FileDown, FileText, Printer, RefreshCw } from 'lucide-react';
import { PrintReportModal } from '@/components/report/PrintReportModal';
import { apiFetch } from '@/lib/api';
import { exportCsv } from '@/lib/export/csv';
import { exportPdf } from '@/lib/export/pdf';
import { previewCellText, type ReportColumn, type ReportRow } from '@/lib/export/reportTable';
import { useAlertStore } from '@/stores/alertStore';
import { loadFormPage } from './lapbulApi';
import { LAPBUL_FORMS, findForm } from './lapbulForms';
import { choiceKey, REPORT_PAGE_QUERY, REPORT_ROW_CAP, reportChoices, reportColumns, reportFileBase, type ReportChoice } from './reportPageLogic';

const button =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 bg-white px-3 py-2 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700';
const select = 'h-9 rounded-lg border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800';
const PAGE_LIMIT = 5000;
const SCREEN_ROWS = 200;

interface Loaded {
  columns: ReportColumn[];
  rows: ReportRow[];
  capped: boolean;
}

async function readWholeForm(code: string, prefix: string, signal: AbortSignal): Promise<Loaded> {
  const rows: ReportRow[] = [];
  let columns: ReportColumn[] = [];
  for (let page = 1; rows.length < REPORT_ROW_CAP; page++) {
    const p = await loadFormPage(code, prefix, page, PAGE_LIMIT, {}, signal);
    if (p.columns.length > 0 && columns.length === 0) columns = reportColumns(p.columns);
    rows.push(...p.rows);
    // A slow count reads 0, so the rows themselves tell when the form is through.
    if (p.rows.length < PAGE_LIMIT || (p.total > 0 && rows.length >= p.total)) return { columns, rows, capped: false };
  }
  return { columns, rows: rows.slice(0, REPORT_ROW_CAP), capped: true };
}

export function ReportPage() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [choices, setChoices] = useState<ReportChoice[]>([]);
  const [chosen, setChosen] = useState('');
  const [formCode, setFormCode] = useState('form0100');
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [loading, setLoading] = useState(false);
  const [printing, setPrinting] = useState(false);
  const [reloadKey, setReloadKey] = useState(0);

  useEffect(() => {
    apiFetch<unknown>('/api/raw-query', { method: 'POST', body: { query: REPORT_PAGE_QUERY } })
      .then((env) => {
        const list = reportChoices(env.responseData);
        setChoices(list);
        setChosen((c) => c || (list[0] ? choiceKey(list[0]) : ''));
      })
      .catch((err: unknown) => showAlert({ icon: 'error', title: 'Gagal Memuat', text: err instanceof Error ? err.message : String(err) }));
  }, [showAlert]);

  const report = choices.find((c) => choiceKey(c) === chosen);
  const form = findForm(formCode) ?? LAPBUL_FORMS[0];

  useEffect(() => {
    if (!report) return;
    const ctl = new AbortController();
    setLoading(true);
    setLoaded(null);
    readWholeForm(form.code, report.prefix_table, ctl.signal)
      .then((l) => {
        if (!ctl.signal.aborted) setLoaded(l);
      })
      .catch((err: unknown) => {
        if (!ctl.signal.aborted) showAlert({ icon: 'error', title: 'Gagal Memuat', text: err instanceof Error ? err.message : String(err) });
      })
      .finally(() => {
        if (!ctl.signal.aborted) setLoading(false);
      });
    return () => ctl.abort();
  }, [report, form.code, reloadKey, showAlert]);

  const title = `Form ${form.short} - ${report?.nama_laporan ?? ''}`;
  const fileBase = reportFileBase(form.code, report?.periode ?? '');
  const columns = useMemo(() => loaded?.columns ?? [], [loaded]);
  const rows = useMemo(() => loaded?.rows ?? [], [loaded]);
  const ready = !!loaded && columns.length > 0 && !loading;

  const run = async (what: string, work: () => Promise<void>) => {
    try {
      await work();
    } catch (err) {
      showAlert({ icon: 'error', title: `Gagal ${what}`, text: err instanceof Error ? err.message : String(err) });
    }
  };

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-testid="lapbul-report-page">
      <header className="flex flex-wrap items-end gap-3">
        <div className="flex h-10 w-10 items-center justify-center rounded-xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">
          <BarChart2 className="h-5 w-5" />
        </div>
        <label className="flex flex-col text-xs font-semibold text-slate-600 dark:text-slate-300">
          Laporan
          <select id="lapbul-report-choice" className={select} value={chosen} onChange={(e) => setChosen(e.target.value)}>
            {choices.length === 0 ? <option value="">Belum ada laporan</option> : null}
            {choices.map((c) => (
              <option key={choiceKey(c)} value={choiceKey(c)}>
                {c.periode} - {c.nama_laporan || `Jenis ${c.jenis_pelaporan}`}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col text-xs font-semibold text-slate-600 dark:text-slate-300">
          Form
          <select id="lapbul-report-form" className={select} value={form.code} onChange={(e) => setFormCode(e.target.value)}>
            {LAPBUL_FORMS.map((f) => (
              <option key={f.code} value={f.code}>
                Form {f.short}
              </option>
            ))}
          </select>
        </label>
        <div className="ml-auto flex flex-wrap gap-2">
          <button type="button" className={button} disabled={!report || loading} onClick={() => setReloadKey((k) => k + 1)}>
            <RefreshCw size={14} /> Muat Ulang
          </button>
          <button type="button" className={button} disabled={!ready} onClick={() => void run('export PDF', () => exportPdf({ fileName: fileBase, title, subtitle: `Periode: ${report?.periode ?? ''}`, columns, data: rows }))}>
            <FileText size={14} /> PDF
          </button>
          <button type="button" className={button} disabled={!ready} onClick={() => void run('export CSV', () => exportCsv({ fileName: fileBase, columns, data: rows }))}>
            <FileDown size={14} /> CSV
          </button>
          <button type="button" className={button} disabled={!ready} onClick={() => setPrinting(true)}>
            <Printer size={14} /> Cetak
          </button>
        </div>
      </header>

      <p className="text-xs text-slate-500" data-testid="lapbul-report-count">
        {loading
          ? 'Memuat data form...'
          : loaded
            ? `${rows.length.toLocaleString('id-ID')} baris${loaded.capped ? ` (dibatasi ${REPORT_ROW_CAP.toLocaleString('id-ID')} baris pertama)` : ''}${rows.length > SCREEN_ROWS ? `, ${SCREEN_ROWS} baris pertama ditampilkan` : ''}`
            : ''}
      </p>
      <div className="min-h-0 flex-1 overflow-auto rounded-lg border border-slate-200 dark:border-slate-700">
        <table className="w-full text-xs">
          <thead className="sticky top-0 bg-slate-100 text-left text-slate-600 dark:bg-slate-800 dark:text-slate-300">
            <tr>
              {columns.map((c) => (
                <th key={c.key} className={`whitespace-nowrap px-3 py-2 ${c.isCurrency ? 'text-right' : ''}`}>
                  {c.label ?? c.key}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.slice(0, SCREEN_ROWS).map((row, i) => (
              <tr key={String(row.id ?? i)} className="border-t border-slate-100 dark:border-slate-800">
                {columns.map((c) => (
                  <td key={c.key} className={`whitespace-nowrap px-3 py-1.5 ${c.isCurrency ? 'text-right font-mono' : ''}`}>
                    {previewCellText(c, row)}
                  </td>
                ))}
              </tr>
            ))}
            {loaded && rows.length === 0 ? (
              <tr>
                <td className="px-3 py-8 text-center text-slate-500" colSpan={Math.max(1, columns.length)}>
                  Form ini belum berisi data.
                </td>
              </tr>
            ) : null}
          </tbody>
        </table>
      </div>

      <PrintReportModal open={printing} onClose={() => setPrinting(false)} title={title} formKey={form.code} periode={report?.periode ?? ''} columns={columns} data={rows} />
    </div>
  );
}
