// "History Data" of SLIK: one account, customer or identity number through every monthly report,
// a summary of the periods that hold it, the period-by-period detail and its workbook.
import { useState } from 'react';
import { FileSpreadsheet, History, Loader2, Search } from 'lucide-react';
import { SelectPicker } from '@/components/SelectPicker';
import { exportMultiSheetExcel } from '@/lib/export/multiSheetExcel';
import { getJson, type Envelope } from '../slikReportApi';
import { notify } from '../slikUi';
import {
  HISTORY_COLUMNS,
  HISTORY_SEGMENTS,
  columnInfo,
  detailCell,
  detailColumns,
  detailRows,
  historyFileName,
  historyPath,
  historyRows,
  historySheets,
  periodOf,
  periodsNewestFirst,
  type HistoryColumn,
  type HistoryRow,
} from './historyLogic';

const field = 'h-9 rounded-lg border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800';
const btn =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 bg-white px-3 py-1.5 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200';

interface Result {
  column: HistoryColumn;
  segmen: string;
  rows: HistoryRow[];
}

export function SlikHistoryPage() {
  const [column, setColumn] = useState<HistoryColumn>('no_rekening');
  const [keyword, setKeyword] = useState('');
  const [segmen, setSegmen] = useState('');
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const [result, setResult] = useState<Result | null>(null);
  const [detail, setDetail] = useState(false);

  const search = async () => {
    setResult(null);
    setError('');
    setDetail(false);
    setLoading(true);
    try {
      const reply = await getJson<Envelope>(historyPath(segmen, column, keyword));
      if (!reply.ok) setError(reply.body?.error || `HTTP ${reply.status}`);
      else setResult({ column, segmen, rows: historyRows(reply.body) });
    } catch (err) {
      setError(err instanceof Error && err.message ? err.message : 'Data tidak ditemukan. Periksa input dan segmen yang dipilih.');
    } finally {
      setLoading(false);
    }
  };

  const sample = result?.rows[0];
  const info = columnInfo(result?.column ?? column);
  const shownRows = result && sample ? detailRows(result.rows, result.column, sample) : [];
  const keys = result ? detailColumns(result.rows) : [];
  const sampleValue = sample ? String(sample[info.value] ?? '') : '';

  const exportWorkbook = async () => {
    if (!result || !sample) return;
    try {
      await exportMultiSheetExcel({ fileName: historyFileName(result.column, sample[result.column]), sheets: historySheets(result.column, sample, result.rows, shownRows) });
      notify('success', 'Export Berhasil', 'File Excel berhasil diunduh.');
    } catch (err) {
      notify('error', 'Export Gagal', err instanceof Error ? err.message : String(err));
    }
  };

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-testid="slik-history">
      <header className="flex items-center gap-3">
        <div className="flex h-10 w-10 items-center justify-center rounded-xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">
          <History className="h-5 w-5" />
        </div>
        <div>
          <h2 className="text-lg font-bold text-slate-900 dark:text-white">History Data SLIK OJK</h2>
          <p className="text-xs text-slate-500">Cari data berdasarkan nomor rekening, CIF atau NIK</p>
        </div>
      </header>

      <form
        className="flex flex-wrap items-end gap-3 rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-800 dark:bg-slate-900"
        onSubmit={(e) => {
          e.preventDefault();
          if (keyword && segmen && !loading) void search();
        }}
      >
        <label className="flex flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300">
          Cari Berdasarkan
          <select className={field} value={column} onChange={(e) => setColumn(e.target.value as HistoryColumn)} aria-label="Cari Berdasarkan">
            {HISTORY_COLUMNS.map((c) => (
              <option key={c.value} value={c.value}>
                {c.choice}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300">
          Kata Kunci
          <input className={`${field} w-64`} placeholder="Masukkan kata kunci pencarian..." value={keyword} onChange={(e) => setKeyword(e.target.value)} aria-label="Kata Kunci" />
        </label>
        <div className="flex w-72 flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300">
          <SelectPicker label="Segmen" value={segmen} options={HISTORY_SEGMENTS} placeholder="— Pilih Segmen —" searchPlaceholder="Cari segmen..." onValueChange={setSegmen} />
        </div>
        <button
          type="submit"
          className="inline-flex h-9 items-center gap-1.5 rounded-lg bg-blue-600 px-4 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50"
          disabled={!keyword || !segmen || loading}
        >
          {loading ? <Loader2 size={14} className="animate-spin" /> : <Search size={14} />}
          {loading ? 'Mencari...' : 'Cari'}
        </button>
      </form>

      {error ? (
        <p className="rounded-xl border border-red-200 bg-red-50 p-4 text-sm text-red-700" data-testid="slik-history-error">
          {error}
        </p>
      ) : !result ? (
        loading ? null : (
          <p className="rounded-xl border border-dashed border-slate-300 p-8 text-center text-sm text-slate-500">
            Masukkan <b>kata kunci</b> dan pilih <b>segmen</b>, lalu klik <b>Cari</b> untuk melihat hasil pencarian.
          </p>
        )
      ) : !detail ? (
        <section className="flex flex-col gap-2 rounded-xl border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900" data-testid="slik-history-summary">
          <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">Data Ditemukan di Segmen {result.segmen}</h3>
          {sample ? (
            <>
              <p className="text-sm">
                {info.lead}
                <b>{sampleValue || '-'}</b>
              </p>
              <p className="text-sm" data-testid="slik-history-periods">
                Ditemukan dalam {periodsNewestFirst(result.rows).length} periode: {periodsNewestFirst(result.rows).join(', ')}
              </p>
              <div>
                <button type="button" className={btn} onClick={() => setDetail(true)}>
                  Lihat History Detail
                </button>
              </div>
            </>
          ) : (
            <p className="text-sm text-slate-500">Tidak ada data ditemukan.</p>
          )}
        </section>
      ) : (
        <section className="flex min-h-0 flex-1 flex-col gap-2" data-testid="slik-history-detail">
          <div className="flex flex-wrap items-center gap-2">
            <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">
              Detail History Segmen {result.segmen} —{info.word}
              <b>{sampleValue}</b>
            </h3>
            <div className="ml-auto flex gap-2">
              <button type="button" className={btn} onClick={() => void exportWorkbook()}>
                <FileSpreadsheet size={14} /> Export Excel
              </button>
              <button type="button" className={btn} onClick={() => setDetail(false)}>
                ← Kembali ke Resume
              </button>
            </div>
          </div>
          <div className="overflow-auto rounded-xl border border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900">
            <table className="w-full text-xs">
              <thead className="sticky top-0 bg-slate-100 text-left text-slate-600 dark:bg-slate-800 dark:text-slate-300">
                <tr>
                  <th className="whitespace-nowrap px-3 py-2">Periode</th>
                  {keys.map((k) => (
                    <th key={k} className="whitespace-nowrap px-3 py-2">
                      {k}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {shownRows.map((r, i) => (
                  <tr key={i} className="border-t border-slate-100 dark:border-slate-800" data-testid="slik-history-row">
                    <td className="whitespace-nowrap px-3 py-1.5 font-semibold">{periodOf(r) || '-'}</td>
                    {keys.map((k) => (
                      <td key={k} className="whitespace-nowrap px-3 py-1.5">
                        {detailCell(r[k])}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </section>
      )}
    </div>
  );
}
