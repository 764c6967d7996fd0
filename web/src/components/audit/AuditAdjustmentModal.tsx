import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ArrowRight, ChevronLeft, ChevronRight, FileSpreadsheet, Loader2, RefreshCw, ShieldCheck, X } from 'lucide-react';
import { downloadBlob } from '@/lib/fileSave';
import { PressedChoice, SearchInput } from '@/components/FilterControls';
import { ViewerFrame } from '@/components/ViewerFrame';
import {
  AUDIT_PAGE_SIZE,
  auditFileName,
  auditTime,
  buildAuditWorkbook,
  fetchAuditPage,
  filterAuditRows,
  type AuditAdjustmentEntry,
  type AuditTypeFilter,
} from './auditAdjustments';

export interface AuditAdjustmentModalProps {
  isOpen: boolean;
  onClose: () => void;
  modul?: string;
  periode?: string;
  prefixTable?: string;
  formCode?: string;
  title?: string;
}

const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

const TYPES: Array<[AuditTypeFilter, string]> = [
  ['ALL', 'Semua'],
  ['PENYESUAIAN_SELISIH', 'Selisih Matematika'],
  ['KODE_DEFAULT', 'Kode Default'],
];

/**
 * The log of the automatic corrections of one report (its module, period, table prefix and,
 * optionally, form), laid over the whole window. Search and the type filter work on the loaded
 * page; a new report or form starts again on page 1 with both cleared.
 */
export function AuditAdjustmentModal({ isOpen, onClose, modul, periode, prefixTable, formCode, title }: AuditAdjustmentModalProps) {
  const [rows, setRows] = useState<AuditAdjustmentEntry[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState('');
  const [type, setType] = useState<AuditTypeFilter>('ALL');
  // Only the newest request may fill the table: an older one answering late is dropped.
  const latest = useRef(0);

  const load = useCallback(
    async (target: number) => {
      const ticket = ++latest.current;
      setLoading(true);
      setPage(target);
      const result = await fetchAuditPage({ modul, periode, prefixTable, formCode }, target);
      if (ticket !== latest.current) return;
      setRows(result.rows);
      setTotal(result.total);
      setLoading(false);
    },
    [modul, periode, prefixTable, formCode],
  );

  useEffect(() => {
    if (!isOpen) return;
    setSearch('');
    setType('ALL');
    void load(1);
  }, [isOpen, load]);

  const shown = useMemo(() => filterAuditRows(rows, search, type), [rows, search, type]);
  const exportExcel = async () => {
    const wb = await buildAuditWorkbook(shown);
    const buffer = await wb.xlsx.writeBuffer();
    await downloadBlob(new Blob([buffer], { type: XLSX_TYPE }), auditFileName({ modul, periode, prefixTable, formCode }));
  };

  return (
    <ViewerFrame
      isOpen={isOpen}
      onClose={onClose}
      label={title || 'Audit Selisih & Penyesuaian Sistem'}
      backdropClass="fixed inset-0 z-[1000] flex items-center justify-center bg-slate-950/60 p-4 backdrop-blur-sm"
      boxClass="flex max-h-[94vh] w-full max-w-[90rem] flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white text-slate-900 shadow-2xl dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100"
    >
      <header className="flex items-start gap-3 border-b border-slate-200 px-5 py-4 dark:border-slate-700/80">
        <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-indigo-50 text-indigo-600 dark:bg-indigo-500/15 dark:text-indigo-300">
          <ShieldCheck size={20} />
        </div>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <h2 className="truncate text-[15px] font-semibold">{title || 'Audit Selisih & Penyesuaian Sistem'}</h2>
            <span data-testid="audit-total" className="rounded-full bg-indigo-100 px-2.5 py-0.5 text-xs font-semibold text-indigo-700 dark:bg-indigo-500/20 dark:text-indigo-200">
              {total} Log Tercatat
            </span>
          </div>
          <p className="mt-1 text-xs text-slate-500 dark:text-slate-400">
            Transparansi rekonsiliasi otomatis, penyelarasan selisih matematika, dan fallback kode default oleh VUVIROd.
          </p>
        </div>
        <button
          type="button"
          onClick={() => void load(page)}
          disabled={loading}
          title="Muat Ulang Log"
          className="inline-flex items-center gap-1.5 rounded-lg border border-slate-200 px-3 py-1.5 text-xs font-medium hover:bg-slate-50 disabled:opacity-50 dark:border-slate-700 dark:hover:bg-slate-800"
        >
          <RefreshCw size={14} className={loading ? 'animate-spin' : ''} /> Muat Ulang Log
        </button>
        <button
          type="button"
          onClick={onClose}
          title="Tutup"
          className="inline-flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-xs font-medium text-slate-500 hover:bg-red-50 hover:text-red-600 dark:hover:bg-red-500/10"
        >
          <X size={14} /> Tutup
        </button>
      </header>

      <div className="flex flex-wrap items-center gap-2 border-b border-slate-200 px-5 py-3 dark:border-slate-700/80">
        <SearchInput
          value={search}
          onChange={setSearch}
          placeholder="Cari berdasarkan No Rekening, Pos, Field, atau Keterangan..."
          className="min-w-[18rem] flex-1"
          iconSize={14}
          iconClassName="left-2.5 text-slate-400"
          inputClassName="w-full rounded-lg border border-slate-200 bg-white py-1.5 pl-8 pr-8 text-sm outline-none focus:border-indigo-400 dark:border-slate-700 dark:bg-slate-900"
          clear={{ size: 14, className: 'right-2 text-slate-400 hover:text-slate-600' }}
        />
        <div className="flex overflow-hidden rounded-lg border border-slate-200 dark:border-slate-700">
          <PressedChoice
            options={TYPES}
            value={type}
            onChange={setType}
            buttonClass={(chosen) => `px-3 py-1.5 text-xs font-medium ${chosen ? 'bg-indigo-600 text-white' : 'hover:bg-slate-50 dark:hover:bg-slate-800'}`}
          />
        </div>
        <button
          type="button"
          onClick={() => void exportExcel()}
          disabled={shown.length === 0}
          className="inline-flex items-center gap-1.5 rounded-lg bg-emerald-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-emerald-700 disabled:opacity-50"
        >
          <FileSpreadsheet size={14} /> Export Audit Excel
        </button>
      </div>

      <div className="min-h-[16rem] flex-1 overflow-auto">
        {loading && rows.length === 0 ? (
          <div className="flex h-full flex-col items-center justify-center gap-2 py-16 text-slate-500">
            <Loader2 size={28} className="animate-spin text-indigo-500" />
            <p className="text-sm font-medium">Mengambil riwayat penyesuaian sistem...</p>
            <p className="text-xs">Menyinkronkan data selisih dan rekonsiliasi</p>
          </div>
        ) : shown.length === 0 ? (
          <div className="flex h-full flex-col items-center justify-center gap-2 px-8 py-16 text-center text-slate-500">
            <ShieldCheck size={28} className="text-emerald-500" />
            <p className="text-sm font-semibold text-slate-700 dark:text-slate-200">Tidak Ada Penyesuaian Otomatis</p>
            <p className="max-w-xl text-xs">
              Seluruh data pada form/modul ini sudah 100% konsisten dan balance, sehingga sistem tidak perlu melakukan penyesuaian selisih atau fallback kode default.
            </p>
          </div>
        ) : (
          <table className="w-full border-collapse text-xs">
            <thead className="sticky top-0 bg-slate-50 text-left text-[11px] uppercase tracking-wide text-slate-500 dark:bg-slate-800 dark:text-slate-400">
              <tr>
                <th className="px-3 py-2">Tipe</th>
                <th className="px-3 py-2">Form / Tabel</th>
                <th className="px-3 py-2">No Rekening / Kunci Pos</th>
                <th className="px-3 py-2">Field</th>
                <th className="px-3 py-2">Nilai Sebelum</th>
                <th className="px-1 py-2" aria-label="menjadi" />
                <th className="px-3 py-2">Nilai Sesudah</th>
                <th className="px-3 py-2">Keterangan Alasan Rekonsiliasi</th>
                <th className="px-3 py-2">Waktu</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((r) => (
                <tr key={r.id} className="border-t border-slate-100 align-top dark:border-slate-800">
                  <td className="px-3 py-2">
                    {r.tipe_penyesuaian === 'PENYESUAIAN_SELISIH' ? (
                      <span className="rounded bg-amber-100 px-1.5 py-0.5 text-[10px] font-bold text-amber-700">SELISIH</span>
                    ) : (
                      <span className="rounded bg-sky-100 px-1.5 py-0.5 text-[10px] font-bold text-sky-700">DEFAULT</span>
                    )}
                  </td>
                  <td className="px-3 py-2">
                    <div className="font-semibold">{r.form_code}</div>
                    <div className="text-slate-500">{r.table_name}</div>
                  </td>
                  <td className="px-3 py-2 font-mono">{r.record_id || '-'}</td>
                  <td className="px-3 py-2 font-mono">{r.field_name}</td>
                  <td className="px-3 py-2 text-red-600">{r.nilai_awal ? <s>{r.nilai_awal}</s> : 'NULL'}</td>
                  <td className="px-1 py-2 text-slate-400">
                    <ArrowRight size={12} />
                  </td>
                  <td className="px-3 py-2 font-semibold text-emerald-700">{r.nilai_baru || 'NULL'}</td>
                  <td className="px-3 py-2">{r.keterangan}</td>
                  <td className="whitespace-nowrap px-3 py-2 text-slate-500">{auditTime(r.created_at)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>

      <footer className="flex items-center justify-between gap-3 border-t border-slate-200 px-5 py-3 text-xs dark:border-slate-700/80">
        <span>
          Menampilkan {shown.length} dari {total} catatan log sistem.
        </span>
        <div className="flex items-center gap-2">
          <button
            type="button"
            onClick={() => void load(page - 1)}
            disabled={page <= 1 || loading}
            className="inline-flex items-center gap-1 rounded-lg border border-slate-200 px-2.5 py-1 disabled:opacity-40 dark:border-slate-700"
          >
            <ChevronLeft size={14} /> Prev
          </button>
          <span>Halaman {page}</span>
          <button
            type="button"
            onClick={() => void load(page + 1)}
            disabled={page * AUDIT_PAGE_SIZE >= total || loading}
            className="inline-flex items-center gap-1 rounded-lg border border-slate-200 px-2.5 py-1 disabled:opacity-40 dark:border-slate-700"
          >
            Next <ChevronRight size={14} />
          </button>
        </div>
      </footer>
    </ViewerFrame>
  );
}
