import { useEffect, useMemo, useRef, useState } from 'react';
import { Columns3, Download, FileText, Info, Loader2, Printer, X } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { useEscapeLayer } from '@/components/escapeLayers';
import { clickDownloadLink } from '@/lib/fileSave';
import { columnAlign, columnLabel, previewCellText, type ReportColumn, type ReportRow } from '@/lib/export/reportTable';
import { printFileTitle, printReport, reportPdf, type PrintSheet } from './printReport';

export interface PrintReportModalProps {
  open: boolean;
  onClose: () => void;
  title: string;
  subtitle?: string;
  formKey: string;
  periode: string;
  columns: ReportColumn[];
  /** All rows of the report. */
  data: ReportRow[];
  /** The rows the page's filters leave. */
  filteredData?: ReportRow[];
}

export type PrintScope = 'all' | 'filtered' | 'first100';

/** The rows a scope prints. "first100" takes them from the filtered rows when there are any. */
export function scopedRows(scope: PrintScope, data: ReportRow[], filteredData: ReportRow[] | undefined): ReportRow[] {
  const filtered = filteredData && filteredData.length > 0 ? filteredData : null;
  if (scope === 'filtered' && filtered && filtered.length !== data.length) return filtered;
  if (scope === 'first100') return (filtered ?? data).slice(0, 100);
  return data;
}

// Drawing a whole bank's table into the preview would stall the dialog; the printout and the
// PDF still carry every row.
const PREVIEW_LIMIT = 200;
const RESET_COUNT = 8;

const barButton =
  'inline-flex h-9 items-center gap-2 rounded-lg px-4 text-sm font-semibold shadow-sm transition disabled:cursor-not-allowed disabled:opacity-50';

export function PrintReportModal(props: PrintReportModalProps) {
  // Mounting afresh on every opening gives the reset the dialog promises: all columns, all rows,
  // no notice left from the last time.
  if (!props.open) return null;
  return <PrintReportDialog {...props} />;
}

function PrintReportDialog({ onClose, title, subtitle, formKey, periode, columns, data, filteredData }: PrintReportModalProps) {
  const [chosen, setChosen] = useState<Set<string>>(() => new Set(columns.map((c) => c.key)));
  const [scope, setScope] = useState<PrintScope>('all');
  const [notice, setNotice] = useState('');
  const [pickerOpen, setPickerOpen] = useState(false);
  const [pdfBusy, setPdfBusy] = useState(false);
  const [printBusy, setPrintBusy] = useState(false);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(noticeTimer.current), []);
  useEscapeLayer(() => setPickerOpen(false), pickerOpen);

  const notify = (text: string, clearAfterMs?: number) => {
    clearTimeout(noticeTimer.current);
    setNotice(text);
    if (clearAfterMs) noticeTimer.current = setTimeout(() => setNotice(''), clearAfterMs);
  };
  const clearNotice = () => {
    clearTimeout(noticeTimer.current);
    setNotice('');
  };

  const chosenColumns = useMemo(() => columns.filter((c) => chosen.has(c.key)), [columns, chosen]);
  const rows = useMemo(() => scopedRows(scope, data, filteredData), [scope, data, filteredData]);
  const offerFiltered = !!filteredData && filteredData.length > 0 && filteredData.length !== data.length;
  // The page's filters may change while the dialog is open; a scope no longer offered prints all.
  const shownScope: PrintScope = scope === 'filtered' && !offerFiltered ? 'all' : scope;
  const sheet: PrintSheet = { title, subtitle, formKey, periode, columns: chosenColumns, rows };
  const printedAt = new Date().toLocaleString('id-ID');

  const toggleColumn = (key: string) =>
    setChosen((prev) => {
      const next = new Set(prev);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  const downloadPdf = async () => {
    setPdfBusy(true);
    try {
      const blob = await reportPdf(sheet);
      clickDownloadLink(URL.createObjectURL(blob), `${printFileTitle(formKey, periode)}.pdf`, 5000);
    } catch (err) {
      console.error('Gagal menyusun dokumen PDF', err);
      window.alert('Gagal menyusun dokumen PDF. Silakan coba lagi.');
    } finally {
      setPdfBusy(false);
    }
  };

  const print = async () => {
    setPrintBusy(true);
    try {
      const route = await printReport(sheet, notify);
      if (route === 'frame') clearNotice();
    } catch (err) {
      console.error('Gagal memproses dokumen cetak', err);
      clearNotice();
      window.alert(`Gagal memproses dokumen cetak: ${err instanceof Error ? err.message : String(err)}`);
    } finally {
      setPrintBusy(false);
    }
  };

  const scopeButton = (value: PrintScope, label: string) => (
    <button
      type="button"
      role="radio"
      aria-checked={shownScope === value}
      onClick={() => setScope(value)}
      className={`h-8 rounded-md px-3 text-xs font-semibold transition ${
        shownScope === value
          ? 'bg-slate-800 text-white shadow-sm dark:bg-blue-600'
          : 'text-slate-600 hover:bg-white hover:text-slate-900 dark:text-slate-300 dark:hover:bg-slate-700 dark:hover:text-white'
      }`}
    >
      {label}
    </button>
  );

  const preview = useMemo(() => rows.slice(0, PREVIEW_LIMIT), [rows]);
  // The sheet's cells stay as they are while notices and busy marks come and go.
  const previewRows = useMemo(
    () =>
      preview.map((row, i) => (
        <tr key={i} className={i % 2 === 1 ? 'bg-slate-50' : undefined}>
          <td className="border border-slate-300 px-2 py-0.5 text-center text-slate-500">{i + 1}</td>
          {chosenColumns.map((col) => (
            <td
              key={col.key}
              style={{ textAlign: columnAlign(col) }}
              className={`border border-slate-300 px-2 py-0.5 ${col.isCurrency ? 'whitespace-nowrap font-mono' : ''}`}
            >
              {previewCellText(col, row)}
            </td>
          ))}
        </tr>
      )),
    [preview, chosenColumns],
  );

  return (
    <Modal
      onClose={onClose}
      size="full"
      className="h-[92vh]"
      icon={<Printer size={18} />}
      title="Cetak Laporan Resmi"
      subtitle={
        <span className="flex flex-wrap items-center gap-x-2 gap-y-0.5">
          <span className="rounded bg-slate-800 px-1.5 py-px font-mono text-[11px] font-semibold text-white dark:bg-slate-700">{formKey}</span>
          <span>Periode: {periode}</span>
          <span className="text-slate-400">•</span>
          <span className="truncate">{title}</span>
        </span>
      }
      footer={
        <>
          <div className="mr-auto flex min-w-0 flex-wrap items-center gap-x-4 gap-y-1 text-xs text-slate-500 dark:text-slate-400">
            <span className="font-semibold text-slate-700 dark:text-slate-200">Dokumen Cetak Resmi KUVO ROVALT</span>
            <span>Total Baris: {rows.length}</span>
            <span>Total Kolom: {chosenColumns.length}</span>
            <span className="flex items-center gap-1">
              <Info size={12} />
              &quot;Cetak ke Printer&quot; membuka dokumen di aplikasi cetak sistem.
            </span>
          </div>
          <button
            type="button"
            title="Unduh file dokumen PDF"
            disabled={chosenColumns.length === 0 || pdfBusy}
            onClick={downloadPdf}
            className={`${barButton} border border-slate-300 bg-white text-slate-700 hover:bg-slate-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700`}
          >
            {pdfBusy ? <Loader2 size={15} className="animate-spin" /> : <Download size={15} />}
            {pdfBusy ? 'Menyusun PDF...' : 'Unduh PDF'}
          </button>
          <button
            type="button"
            disabled={chosenColumns.length === 0 || rows.length === 0 || printBusy}
            onClick={print}
            className={`${barButton} bg-blue-600 text-white shadow-blue-500/25 hover:bg-blue-700`}
          >
            {printBusy ? <Loader2 size={15} className="animate-spin" /> : <Printer size={15} />}
            {printBusy ? 'Membuka Cetakan...' : 'Cetak ke Printer'}
          </button>
        </>
      }
    >
      <div className="flex h-full min-h-0 flex-col gap-3">
        {notice && (
          <div role="status" className="flex items-center gap-3 rounded-lg border border-blue-200 bg-blue-50 px-3 py-2 text-sm text-blue-800 dark:border-blue-500/30 dark:bg-blue-500/10 dark:text-blue-200">
            <Info size={16} className="shrink-0" />
            <span className="flex-1">{notice}</span>
            <button type="button" onClick={clearNotice} className="rounded-md px-2 py-0.5 text-xs font-semibold hover:bg-blue-100 dark:hover:bg-blue-500/20">
              Tutup
            </button>
          </div>
        )}

        <div className="flex flex-wrap items-center gap-x-6 gap-y-2">
          <div className="flex items-center gap-2">
            <span className="text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">Cakupan Data:</span>
            <div role="radiogroup" aria-label="Cakupan Data" className="inline-flex items-center gap-0.5 rounded-lg border border-slate-200 bg-slate-100 p-0.5 dark:border-slate-700 dark:bg-slate-800">
              {scopeButton('all', `Semua Data (${data.length})`)}
              {offerFiltered && scopeButton('filtered', `Hasil Filter (${filteredData!.length})`)}
              {scopeButton('first100', '100 Baris Pertama')}
            </div>
          </div>
          <div className="relative flex items-center gap-2">
            <button
              type="button"
              aria-expanded={pickerOpen}
              onClick={() => setPickerOpen((v) => !v)}
              className="inline-flex h-9 items-center gap-2 rounded-lg border border-slate-300 bg-white px-3 text-sm font-medium text-slate-700 shadow-sm transition hover:bg-slate-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700"
            >
              <Columns3 size={15} />
              Pilih Kolom ({chosenColumns.length}/{columns.length})
            </button>
            <button
              type="button"
              onClick={() => setChosen(new Set(columns.map((c) => c.key)))}
              className="h-9 rounded-lg px-3 text-xs font-semibold text-blue-600 hover:bg-blue-50 dark:text-blue-300 dark:hover:bg-blue-500/10"
            >
              Semua
            </button>
            <button
              type="button"
              onClick={() => setChosen(new Set(columns.slice(0, RESET_COUNT).map((c) => c.key)))}
              className="h-9 rounded-lg px-3 text-xs font-semibold text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800"
            >
              Reset ({RESET_COUNT})
            </button>
          </div>
        </div>

        {pickerOpen && (
          <div className="rounded-xl border border-slate-200 bg-slate-50 p-3 dark:border-slate-700 dark:bg-slate-800/60">
            <div className="mb-2 flex items-center justify-between">
              <span className="text-sm font-semibold text-slate-700 dark:text-slate-200">Pilih Kolom Cetak</span>
              <button
                type="button"
                title="Tutup"
                aria-label="Tutup daftar kolom"
                onClick={() => setPickerOpen(false)}
                className="rounded p-1 text-slate-400 hover:bg-slate-200 hover:text-slate-700 dark:hover:bg-slate-700 dark:hover:text-slate-200"
              >
                <X size={14} />
              </button>
            </div>
            <div className="grid max-h-48 grid-cols-2 gap-1.5 overflow-y-auto sm:grid-cols-3 lg:grid-cols-5">
              {columns.map((col, i) => {
                const on = chosen.has(col.key);
                return (
                  <button
                    key={col.key}
                    type="button"
                    role="checkbox"
                    aria-checked={on}
                    onClick={() => toggleColumn(col.key)}
                    className={`flex items-center gap-2 truncate rounded-lg border px-2 py-1.5 text-left text-xs transition ${
                      on
                        ? 'border-blue-300 bg-blue-50 text-blue-800 dark:border-blue-500/40 dark:bg-blue-500/15 dark:text-blue-200'
                        : 'border-slate-200 bg-white text-slate-500 hover:border-slate-300 dark:border-slate-700 dark:bg-slate-900 dark:text-slate-400'
                    }`}
                  >
                    <span className="font-mono text-[10px] opacity-70">#{i + 1}</span>
                    <span className="truncate">{columnLabel(col)}</span>
                  </button>
                );
              })}
            </div>
          </div>
        )}

        <div className="flex items-center justify-between text-xs text-slate-500 dark:text-slate-400">
          <span className="flex items-center gap-1.5 font-semibold text-slate-600 dark:text-slate-300">
            <FileText size={14} />
            Pratinjau Kertas Resmi (Landscape)
          </span>
          <span>
            Menampilkan {preview.length} baris • {chosenColumns.length} kolom
          </span>
        </div>

        <div className="min-h-0 flex-1 overflow-auto rounded-xl bg-slate-200/70 p-4 dark:bg-slate-950/60">
          <div data-testid="print-preview" className="mx-auto min-w-fit max-w-none rounded-sm bg-white p-6 text-slate-900 shadow-lg">
            <div className="flex items-end justify-between gap-6 border-b-2 border-slate-800 pb-3">
              <div>
                <div className="text-[11px] font-semibold uppercase tracking-wider text-slate-500">Laporan Pelaporan Bank Resmi • {formKey}</div>
                <div className="mt-0.5 text-lg font-bold tracking-wide">{title.toUpperCase()}</div>
                <div className="text-xs text-slate-600">
                  Periode Laporan: {periode}
                  {subtitle ? ` • ${subtitle}` : ''}
                </div>
              </div>
              <div className="whitespace-nowrap text-right text-[11px] text-slate-600">
                <div>Dicetak: {printedAt}</div>
                <div>Jumlah Data: {rows.length} baris</div>
              </div>
            </div>

            {rows.length === 0 ? (
              <div className="py-10 text-center text-sm text-slate-500">Tidak ada baris data untuk dicetak.</div>
            ) : (
              <table className="mt-3 w-full border-collapse text-[11px]">
                <thead>
                  <tr>
                    <th className="border border-slate-800 bg-slate-800 px-2 py-1 text-center font-semibold text-white">#</th>
                    {chosenColumns.map((col) => (
                      <th key={col.key} className="border border-slate-800 bg-slate-800 px-2 py-1 text-center font-semibold text-white">
                        {columnLabel(col)}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {previewRows}
                  {rows.length > preview.length && (
                    <tr>
                      <td colSpan={chosenColumns.length + 1} className="border border-slate-300 px-2 py-1.5 text-center italic text-slate-500">
                        … {rows.length - preview.length} baris berikutnya tidak ditampilkan di pratinjau, tetapi ikut dicetak.
                      </td>
                    </tr>
                  )}
                </tbody>
              </table>
            )}

            <div className="mt-4 flex items-center justify-between border-t border-slate-300 pt-2 text-[10px] text-slate-500">
              <span>ROVALT Enterprise Zuzov • Sistem Otomasi Pelaporan Bank</span>
              <span>Dokumen Sah Pelaporan Perbankan</span>
            </div>
          </div>
        </div>
      </div>
    </Modal>
  );
}
