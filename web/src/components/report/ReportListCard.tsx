import type { ReactNode } from 'react';
import { CalendarDays, Copy, FolderOpen, Pencil, Trash2, UserRound } from 'lucide-react';
import { formatNamaLaporan } from './reportNames';
import { themeClasses, type ReportListTheme } from './reportListTheme';

export type { ReportListTheme } from './reportListTheme';

/** One row of the report register as a list screen's query returns it. */
export interface ReportInstance {
  id: string | number;
  /** Usually YYYYMM. */
  periode?: string | null;
  nama_laporan?: string | null;
  status_lapor?: string | null;
  /** "0" to "3"; see DEFAULT_JENIS_LABELS. */
  jenis_pelaporan?: string | null;
  /** "M" monthly, "S" half-yearly, or another code shown as it is. */
  periode_pengiriman?: string | null;
  tgl_lunas_mulai?: string | null;
  tgl_lunas_selesai?: string | null;
  no_surat?: string | null;
  dibuat_oleh?: string | null;
  /** The creation time, already formatted by the list's query. */
  dibuat?: string | null;
  [field: string]: unknown;
}

/** What a list hands to the report screen of the card opened. */
export interface ReportSelection {
  periode: string;
  jenisPelaporan: string;
  noSurat: string;
  prefixTable: string;
  idLaporan: string | number;
  statusLapor: string;
}

export const DEFAULT_JENIS_LABELS: Record<string, string> = {
  '0': 'Rutin',
  '1': 'Koreksi Inisiatif BPR',
  '2': 'Koreksi Permintaan OJK',
  '3': 'Koreksi Permintaan KAP',
};

export interface ReportListCardProps {
  report: ReportInstance;
  /** Default "blue". */
  theme?: ReportListTheme;
  jenisLabelMap?: Record<string, string>;
  onOpen: (report: ReportInstance) => void;
  /** Each of these buttons is drawn only when its action is given. */
  onEdit?: (report: ReportInstance) => void;
  onDuplicate?: (report: ReportInstance) => void;
  onDelete?: (report: ReportInstance) => void;
}

export function formatPeriode(periode: string | null | undefined): string {
  if (!periode) return '-';
  return periode.length === 6 ? `${periode.slice(0, 4)}-${periode.slice(4)}` : periode;
}

const JENIS_COLOURS: Record<string, string> = {
  '0': 'bg-blue-50 text-blue-700 ring-blue-200 dark:bg-blue-500/10 dark:text-blue-300 dark:ring-blue-500/30',
  '1': 'bg-purple-50 text-purple-700 ring-purple-200 dark:bg-purple-500/10 dark:text-purple-300 dark:ring-purple-500/30',
  '2': 'bg-rose-50 text-rose-700 ring-rose-200 dark:bg-rose-500/10 dark:text-rose-300 dark:ring-rose-500/30',
  '3': 'bg-indigo-50 text-indigo-700 ring-indigo-200 dark:bg-indigo-500/10 dark:text-indigo-300 dark:ring-indigo-500/30',
};
const GREY_TAG = 'bg-slate-100 text-slate-600 ring-slate-200 dark:bg-slate-800 dark:text-slate-300 dark:ring-slate-700';
const TAG = 'inline-flex max-w-full items-center truncate rounded-md px-2 py-0.5 text-[11px] font-medium ring-1 ring-inset';

function kirimLabel(code: string): string {
  if (code === 'M') return 'Bulanan';
  if (code === 'S') return 'Semesteran';
  return code;
}

const iconButton =
  'inline-flex h-8 w-8 items-center justify-center rounded-lg border border-slate-200 text-slate-500 transition dark:border-slate-700 dark:text-slate-400';

/** One of the card's icon buttons; `tone` holds its hover colours. */
function CardAction({ label, tone, onClick, children }: { label: string; tone: string; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" title={label} aria-label={label} onClick={onClick} className={`${iconButton} ${tone}`}>
      {children}
    </button>
  );
}

export function ReportListCard({ report, theme = 'blue', jenisLabelMap = DEFAULT_JENIS_LABELS, onOpen, onEdit, onDuplicate, onDelete }: ReportListCardProps) {
  const t = themeClasses(theme);
  const reported = report.status_lapor === 'Sudah Lapor';
  const jenis = report.jenis_pelaporan || '0';
  const jenisLabel = jenisLabelMap[jenis] ?? 'Rutin';
  const lunas = report.tgl_lunas_mulai && report.tgl_lunas_selesai;

  return (
    <article
      data-testid="report-list-card"
      className="group relative flex flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white shadow-sm transition hover:-translate-y-0.5 hover:shadow-md dark:border-slate-800 dark:bg-slate-900"
    >
      <div data-testid="report-card-bar" className={`h-1 w-full ${reported ? 'bg-emerald-500' : 'bg-amber-400'}`} />
      <div className="flex flex-1 flex-col gap-3 p-4">
        <div className="flex items-center justify-between gap-2">
          <span className="text-xs text-slate-500 dark:text-slate-400">
            Periode: <span data-testid="report-periode" className="font-mono font-semibold text-slate-700 dark:text-slate-200">{formatPeriode(report.periode)}</span>
          </span>
          <span
            data-testid="report-status"
            className={`inline-flex shrink-0 items-center gap-1.5 rounded-full px-2.5 py-0.5 text-[11px] font-semibold ring-1 ring-inset ${
              reported
                ? 'bg-emerald-50 text-emerald-700 ring-emerald-200 dark:bg-emerald-500/10 dark:text-emerald-300 dark:ring-emerald-500/30'
                : 'bg-amber-50 text-amber-700 ring-amber-200 dark:bg-amber-500/10 dark:text-amber-300 dark:ring-amber-500/30'
            }`}
          >
            {reported && (
              <span className="relative flex h-1.5 w-1.5">
                <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-emerald-400 opacity-75" />
                <span className="relative inline-flex h-1.5 w-1.5 rounded-full bg-emerald-500" />
              </span>
            )}
            {report.status_lapor || 'Draft'}
          </span>
        </div>

        <button
          type="button"
          onClick={() => onOpen(report)}
          className={`text-left text-[15px] font-semibold leading-snug text-slate-800 transition dark:text-slate-100 ${t.hoverText}`}
        >
          {formatNamaLaporan(report.nama_laporan, report.periode)}
        </button>

        <div className="flex flex-wrap gap-1.5">
          <span className={`${TAG} ${JENIS_COLOURS[jenis] ?? GREY_TAG}`}>{jenisLabel}</span>
          {report.periode_pengiriman && <span className={`${TAG} ${GREY_TAG}`}>Kirim: {kirimLabel(report.periode_pengiriman)}</span>}
          {lunas && (
            <span className={`${TAG} ${GREY_TAG}`} title={`Lunas: ${report.tgl_lunas_mulai} s.d ${report.tgl_lunas_selesai}`}>
              Lunas: {report.tgl_lunas_mulai} ~ {report.tgl_lunas_selesai}
            </span>
          )}
          {report.no_surat && <span className={`${TAG} ${GREY_TAG}`}>No: {report.no_surat}</span>}
        </div>
      </div>

      <footer className="flex items-center justify-between gap-2 border-t border-slate-100 bg-slate-50/70 px-4 py-2.5 dark:border-slate-800 dark:bg-slate-900/60">
        <div className="min-w-0 space-y-0.5 text-[11px] text-slate-500 dark:text-slate-400">
          <div className="flex items-center gap-1.5 truncate">
            <UserRound size={12} className="shrink-0" />
            <span className="truncate">{report.dibuat_oleh || '-'}</span>
          </div>
          <div className="flex items-center gap-1.5 truncate">
            <CalendarDays size={12} className="shrink-0" />
            <span className="truncate">{report.dibuat || '-'}</span>
          </div>
        </div>
        <div className="flex shrink-0 items-center gap-1.5">
          {onDuplicate && (
            <CardAction label="Duplikasi Laporan (Ubah Jenis / Koreksi)" tone="hover:border-sky-200 hover:bg-sky-50 hover:text-sky-600 dark:hover:border-sky-500/30 dark:hover:bg-sky-500/10 dark:hover:text-sky-300" onClick={() => onDuplicate(report)}>
              <Copy size={14} />
            </CardAction>
          )}
          {onEdit && (
            <CardAction label="Koreksi Laporan" tone="hover:border-amber-200 hover:bg-amber-50 hover:text-amber-600 dark:hover:border-amber-500/30 dark:hover:bg-amber-500/10 dark:hover:text-amber-300" onClick={() => onEdit(report)}>
              <Pencil size={14} />
            </CardAction>
          )}
          {onDelete && (
            <CardAction label="Hapus Laporan" tone="hover:border-red-200 hover:bg-red-50 hover:text-red-600 dark:hover:border-red-500/30 dark:hover:bg-red-500/10 dark:hover:text-red-400" onClick={() => onDelete(report)}>
              <Trash2 size={14} />
            </CardAction>
          )}
          <button
            type="button"
            onClick={() => onOpen(report)}
            className={`inline-flex h-8 items-center gap-1.5 rounded-lg px-3 text-xs font-semibold shadow-sm transition ${t.button}`}
          >
            <FolderOpen size={14} />
            Buka
          </button>
        </div>
      </footer>
    </article>
  );
}
