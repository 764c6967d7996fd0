import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { ChevronLeft, ChevronRight, Copy, FileSpreadsheet, Layers, Loader2, Play, Search, Terminal, Zap } from 'lucide-react';
import { useAlertStore } from '@/stores/alertStore';
import { SqlEditor } from './SqlEditor';
import {
  PAGE_SIZE,
  ROW_HEIGHT,
  cellDisplay,
  columnWidth,
  columnsOf,
  copyText,
  exportResult,
  failureOf,
  filterRows,
  isAllowedQuery,
  nextSort,
  pageCount,
  runQuery,
  sortRows,
  type ResultRow,
  type SortState,
} from './sqlAnalyzer';

type ViewMode = 'virtual' | 'paged';

const alert = (icon: 'success' | 'error' | 'warning', title: string, text: string) => useAlertStore.getState().showAlert({ icon, title, text });
const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function SqlAnalyzerPage() {
  const [query, setQuery] = useState('');
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<unknown>(null);
  const [replyColumns, setReplyColumns] = useState<string[] | null>(null);
  const [elapsed, setElapsed] = useState<number | null>(null);
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<SortState | null>(null);
  const [page, setPage] = useState(1);
  const [mode, setMode] = useState<ViewMode>('virtual');
  const [exporting, setExporting] = useState(false);

  const rows: ResultRow[] | null = Array.isArray(result) ? (result as ResultRow[]) : null;
  const kept = useMemo(() => (rows ? filterRows(rows, search) : []), [rows, search]);
  const shown = useMemo(() => sortRows(kept, sort), [kept, sort]);
  const columns = useMemo(() => columnsOf(rows ?? [], replyColumns), [rows, replyColumns]);
  const pages = pageCount(shown.length);
  const pageRows = shown.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE);

  const state = useRef({ query, running });
  state.current = { query, running };

  const execute = useCallback(async () => {
    const { query: text, running: busy } = state.current;
    if (busy || text.trim() === '') return;
    setPage(1);
    setSearch('');
    setSort(null);
    if (!isAllowedQuery(text)) {
      alert('warning', 'Query Tidak Diizinkan', 'Hanya query SELECT, SHOW, atau CALL yang diizinkan.');
      return;
    }
    setRunning(true);
    try {
      const out = await runQuery(text);
      setResult(out.data);
      setReplyColumns(out.columns);
      setElapsed(out.ms);
    } catch (err) {
      const failure = failureOf(messageOf(err));
      alert(failure.icon, failure.title, failure.text);
    } finally {
      setRunning(false);
    }
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.ctrlKey && e.key === 'Enter') {
        e.preventDefault();
        void execute();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [execute]);

  // Copy and export follow the reply's order, whatever the sort.
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(copyText(kept, columns));
      alert('success', 'Disalin!', 'Hasil query telah disalin ke clipboard.');
    } catch (err) {
      alert('error', 'Gagal Menyalin', messageOf(err));
    }
  };

  const exportExcel = async () => {
    const source = kept.length > 0 ? kept : (rows ?? []);
    if (source.length === 0) {
      alert('warning', 'Data Kosong', 'Tidak ada data untuk diekspor ke Excel.');
      return;
    }
    setExporting(true);
    try {
      const name = await exportResult(source, columns);
      alert('success', 'Berhasil Diekspor', `Berhasil mengekspor ${source.length.toLocaleString()} baris ke file ${name}`);
    } catch (err) {
      alert('error', 'Gagal Ekspor Excel', messageOf(err));
    } finally {
      setExporting(false);
    }
  };

  const blank = query.trim() === '';
  const btn = 'inline-flex items-center gap-1.5 rounded-lg px-3 py-2 text-sm font-semibold disabled:cursor-not-allowed disabled:opacity-50';

  return (
    <div className="flex flex-col gap-4 p-4">
      <div className="flex items-center gap-2">
        <Terminal className="h-6 w-6 text-blue-600" />
        <h1 className="text-xl font-bold text-slate-900 dark:text-white">SQL Analyzer</h1>
      </div>

      <section className="rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900">
        <label className="mb-2 block text-sm font-semibold text-slate-700 dark:text-slate-200">Tulis Query SQL:</label>
        <SqlEditor value={query} onChange={setQuery} placeholderText="Contoh: SELECT * FROM nasabah;" />
        <div className="mt-3 flex flex-wrap items-center justify-between gap-2">
          <p className="text-xs text-slate-500">
            Tekan <kbd className="rounded border border-slate-300 bg-slate-100 px-1.5 py-0.5 font-mono text-[11px] dark:border-slate-600 dark:bg-slate-800">Ctrl + Enter</kbd> untuk menjalankan query.
          </p>
          <div className="flex gap-2">
            <button type="button" className={`${btn} border border-slate-300 text-slate-700 dark:text-slate-200`} onClick={() => void copy()} disabled={!rows || rows.length === 0}>
              <Copy className="h-4 w-4" /> Salin
            </button>
            <button type="button" className={`${btn} bg-emerald-600 text-white hover:bg-emerald-700`} onClick={() => void exportExcel()} disabled={exporting}>
              <FileSpreadsheet className="h-4 w-4" />
              {exporting ? 'Mengekspor...' : 'Excel'}
            </button>
            <button type="button" className={`${btn} bg-blue-600 text-white hover:bg-blue-700`} onClick={() => void execute()} disabled={running || blank}>
              {running ? <Loader2 className="h-4 w-4 animate-spin" /> : <Play className="h-4 w-4" />}
              {running ? ' Memproses...' : ' Jalankan Query'}
            </button>
          </div>
        </div>
      </section>

      {running && <p className="text-sm text-slate-500">Menjalankan query, harap tunggu...</p>}

      {result !== null && !rows && (
        <pre className="overflow-auto rounded-xl bg-slate-900 p-4 text-xs text-slate-100">{JSON.stringify(result, null, 2)}</pre>
      )}

      {rows && rows.length > 0 && (
        <section className="rounded-xl border border-slate-200 bg-white shadow-sm dark:border-slate-800 dark:bg-slate-900" data-testid="sql-result">
          <div className="flex flex-wrap items-center gap-2 border-b border-slate-200 p-3 dark:border-slate-800">
            <div className="relative">
              <Search className="absolute left-2 top-2.5 h-4 w-4 text-slate-400" />
              <input
                className="rounded-lg border border-slate-300 py-2 pl-8 pr-3 text-sm dark:border-slate-700 dark:bg-slate-800"
                placeholder="Cari di hasil..."
                value={search}
                onChange={(e) => {
                  setSearch(e.target.value);
                  setPage(1);
                }}
              />
            </div>
            <button type="button" className={`${btn} ${mode === 'virtual' ? 'bg-blue-600 text-white' : 'border border-slate-300'}`} onClick={() => setMode('virtual')}>
              <Zap className="h-4 w-4" /> Virtual Scroll
            </button>
            <button type="button" title="Paginasi per 100 baris" className={`${btn} ${mode === 'paged' ? 'bg-blue-600 text-white' : 'border border-slate-300'}`} onClick={() => setMode('paged')}>
              <Layers className="h-4 w-4" /> Paginasi
            </button>
            <button type="button" className={`${btn} ml-auto bg-emerald-600 text-white`} onClick={() => void exportExcel()} disabled={exporting}>
              <FileSpreadsheet className="h-4 w-4" />
              {exporting ? 'Mengekspor...' : `Export Excel (${kept.length})`}
            </button>
            {elapsed !== null && <span className="text-xs text-slate-500">{elapsed} ms</span>}
          </div>
          {mode === 'virtual' ? (
            <VirtualTable columns={columns} rows={shown} />
          ) : (
            <PagedTable columns={columns} rows={pageRows} sort={sort} onSort={(c) => setSort((s) => nextSort(s, c))} />
          )}
          <div className="flex flex-wrap items-center gap-3 border-t border-slate-200 p-3 text-xs text-slate-600 dark:border-slate-800 dark:text-slate-300">
            <span data-testid="sql-total">Total Data: {shown.length.toLocaleString()} baris</span>
            {sort && <span>(Diurutkan berdasarkan: {sort.column})</span>}
            <span>Mode: {mode === 'virtual' ? '⚡ Virtual Scroll (Semua Baris)' : '📄 Paginasi (100 baris/hlm)'}</span>
            {mode === 'paged' && (
              <span className="ml-auto flex items-center gap-2">
                <button type="button" aria-label="Sebelumnya" disabled={page <= 1} onClick={() => setPage((p) => Math.max(1, p - 1))}>
                  <ChevronLeft className="h-4 w-4" />
                </button>
                <span>
                  {page} / {pages}
                </span>
                <button type="button" aria-label="Berikutnya" disabled={page >= pages} onClick={() => setPage((p) => Math.min(pages, p + 1))}>
                  <ChevronRight className="h-4 w-4" />
                </button>
              </span>
            )}
          </div>
        </section>
      )}
    </div>
  );
}

const cellClass = 'truncate border-b border-r border-slate-100 px-2 text-xs dark:border-slate-800';

function HeaderCells({ columns, sort, onSort }: { columns: string[]; sort?: SortState | null; onSort?: (c: string) => void }) {
  return (
    <>
      {columns.map((c) => (
        <div
          key={c}
          role="columnheader"
          onClick={onSort ? () => onSort(c) : undefined}
          style={{ width: columnWidth(c), minWidth: columnWidth(c) }}
          className={`truncate border-r border-slate-200 bg-slate-100 px-2 py-2 text-xs font-bold text-slate-700 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200 ${onSort ? 'cursor-pointer' : ''}`}
        >
          {c}
          {sort && sort.column === c ? (sort.direction === 'asc' ? ' ▲' : ' ▼') : ''}
        </div>
      ))}
    </>
  );
}

function RowCells({ columns, row }: { columns: string[]; row: ResultRow }) {
  return (
    <>
      {columns.map((c) => (
        <div key={c} role="cell" className={cellClass} style={{ width: columnWidth(c), minWidth: columnWidth(c), height: ROW_HEIGHT, lineHeight: `${ROW_HEIGHT}px` }}>
          {cellDisplay(row[c])}
        </div>
      ))}
    </>
  );
}

function VirtualTable({ columns, rows }: { columns: string[]; rows: ResultRow[] }) {
  const scroll = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({ count: rows.length, getScrollElement: () => scroll.current, estimateSize: () => ROW_HEIGHT, overscan: 10 });
  const width = columns.reduce((sum, c) => sum + columnWidth(c), 0);
  return (
    <div ref={scroll} role="table" className="overflow-auto" style={{ height: '62vh' }}>
      <div role="row" className="sticky top-0 z-10 flex" style={{ width }}>
        <HeaderCells columns={columns} />
      </div>
      <div style={{ height: virtualizer.getTotalSize(), width, position: 'relative' }}>
        {virtualizer.getVirtualItems().map((item) => (
          <div key={item.key} role="row" className="absolute left-0 flex" style={{ top: item.start, height: ROW_HEIGHT }}>
            <RowCells columns={columns} row={rows[item.index]} />
          </div>
        ))}
      </div>
    </div>
  );
}

function PagedTable({ columns, rows, sort, onSort }: { columns: string[]; rows: ResultRow[]; sort: SortState | null; onSort: (c: string) => void }) {
  return (
    <div role="table" className="overflow-auto" style={{ maxHeight: '62vh' }}>
      <div role="row" className="sticky top-0 z-10 flex">
        <HeaderCells columns={columns} sort={sort} onSort={onSort} />
      </div>
      {rows.map((row, i) => (
        <div key={i} role="row" className="flex">
          <RowCells columns={columns} row={row} />
        </div>
      ))}
    </div>
  );
}
