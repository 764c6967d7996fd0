import type { ReactNode } from 'react';
import { CalendarDays, FolderClock, Plus, X } from 'lucide-react';
import { SearchInput } from '../FilterControls';
import { themeClasses, type ReportListTheme } from './reportListTheme';

export type ReportStatusFilter = 'all' | 'Sudah Lapor' | 'Draft';

export interface ReportListToolbarProps {
  title: string;
  /** Default "Kelola riwayat pembuatan dan pemrosesan data pelaporan". */
  subtitle?: string;
  /** Default a folder-with-clock icon. */
  icon?: ReactNode;
  totalItems: number;
  /** Default "blue", as the cards. */
  theme?: ReportListTheme;
  // Each filter control is drawn only when its change action is given.
  searchTerm?: string;
  onSearchChange?: (value: string) => void;
  /** "all" when no year is chosen. */
  selectedYear?: string;
  onYearChange?: (value: string) => void;
  availableYears?: Array<string | number>;
  /** "01" to "12", or "all". */
  selectedMonth?: string;
  onMonthChange?: (value: string) => void;
  /** YYYY-MM-DD, or "" for none. */
  selectedDate?: string;
  onDateChange?: (value: string) => void;
  statusFilter?: ReportStatusFilter | string;
  onStatusFilterChange?: (value: ReportStatusFilter) => void;
  onCreateNew?: () => void;
  /** Default "Buat Laporan Baru". */
  createButtonLabel?: string;
  /** Controls placed before the create button. */
  extraActions?: ReactNode;
}

export const BULAN_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  'Januari',
  'Februari',
  'Maret',
  'April',
  'Mei',
  'Juni',
  'Juli',
  'Agustus',
  'September',
  'Oktober',
  'November',
  'Desember',
].map((label, i) => ({ value: String(i + 1).padStart(2, '0'), label }));

const STATUS_OPTIONS: ReadonlyArray<{ value: ReportStatusFilter; label: string }> = [
  { value: 'all', label: 'Semua' },
  { value: 'Sudah Lapor', label: 'Sudah Lapor' },
  { value: 'Draft', label: 'Draft' },
];

const control =
  'h-9 rounded-lg border border-slate-300 bg-white px-3 text-sm text-slate-800 outline-none transition focus:ring-2 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100';

export function ReportListToolbar({
  title,
  subtitle = 'Kelola riwayat pembuatan dan pemrosesan data pelaporan',
  icon,
  totalItems,
  theme = 'blue',
  searchTerm = '',
  onSearchChange,
  selectedYear = 'all',
  onYearChange,
  availableYears = [],
  selectedMonth = 'all',
  onMonthChange,
  selectedDate = '',
  onDateChange,
  statusFilter = 'all',
  onStatusFilterChange,
  onCreateNew,
  createButtonLabel = 'Buat Laporan Baru',
  extraActions,
}: ReportListToolbarProps) {
  const t = themeClasses(theme);
  const hasFilters = onSearchChange || onYearChange || onMonthChange || onDateChange || onStatusFilterChange;

  return (
    <div className="space-y-4 rounded-2xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="flex min-w-0 items-center gap-3">
          <div className={`flex h-11 w-11 shrink-0 items-center justify-center rounded-xl bg-gradient-to-br text-white shadow-lg ${t.tile}`}>
            {icon ?? <FolderClock size={22} />}
          </div>
          <div className="min-w-0">
            <div className="flex flex-wrap items-center gap-2">
              <h1 className="text-xl font-semibold text-slate-900 dark:text-white">{title}</h1>
              <span
                data-testid="report-total"
                className="rounded-full bg-slate-100 px-2.5 py-0.5 text-xs font-semibold text-slate-600 dark:bg-slate-800 dark:text-slate-300"
              >
                {totalItems} Laporan
              </span>
            </div>
            <p className="text-sm text-slate-500 dark:text-slate-400">{subtitle}</p>
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {extraActions}
          {onCreateNew && (
            <button
              type="button"
              onClick={onCreateNew}
              className={`inline-flex h-9 items-center gap-2 rounded-lg px-4 text-sm font-semibold shadow-sm transition ${t.button}`}
            >
              <Plus size={16} />
              {createButtonLabel}
            </button>
          )}
        </div>
      </div>

      {hasFilters && (
        <div className="flex flex-wrap items-center gap-2">
          {onSearchChange && (
            <SearchInput
              type="search"
              value={searchTerm}
              placeholder="Cari laporan, periode, atau nama..."
              onChange={onSearchChange}
              className="min-w-[240px] flex-1"
              iconSize={15}
              iconClassName="left-3 text-slate-400"
              inputClassName={`${control} ${t.focus} w-full pl-9 placeholder:text-slate-400 dark:placeholder:text-slate-500`}
            />
          )}
          {onDateChange && (
            <div className="relative flex items-center">
              <CalendarDays size={15} className="pointer-events-none absolute left-3 text-slate-400" />
              <input
                type="date"
                aria-label="Tanggal"
                value={selectedDate}
                onChange={(e) => onDateChange(e.target.value)}
                className={`${control} ${t.focus} pl-9 ${selectedDate ? 'pr-8' : ''} dark:[color-scheme:dark]`}
              />
              {selectedDate && (
                <button
                  type="button"
                  title="Hapus filter tanggal"
                  aria-label="Hapus filter tanggal"
                  onClick={() => onDateChange('')}
                  className="absolute right-2 rounded p-0.5 text-slate-400 hover:bg-slate-100 hover:text-red-500 dark:hover:bg-slate-700"
                >
                  <X size={14} />
                </button>
              )}
            </div>
          )}
          {onYearChange && (
            <select aria-label="Tahun" value={selectedYear || 'all'} onChange={(e) => onYearChange(e.target.value)} className={`${control} ${t.focus}`}>
              <option value="all">Semua Tahun</option>
              {availableYears.map((y) => (
                <option key={String(y)} value={String(y)}>
                  Tahun {y}
                </option>
              ))}
            </select>
          )}
          {onMonthChange && (
            <select aria-label="Bulan" value={selectedMonth || 'all'} onChange={(e) => onMonthChange(e.target.value)} className={`${control} ${t.focus}`}>
              <option value="all">Semua Bulan</option>
              {BULAN_OPTIONS.map((m) => (
                <option key={m.value} value={m.value}>
                  {m.label}
                </option>
              ))}
            </select>
          )}
          {onStatusFilterChange && (
            <div role="radiogroup" aria-label="Status" className="inline-flex h-9 items-center rounded-lg border border-slate-200 bg-slate-100 p-0.5 dark:border-slate-700 dark:bg-slate-800">
              {STATUS_OPTIONS.map((s) => {
                const active = (statusFilter || 'all') === s.value;
                return (
                  <button
                    key={s.value}
                    type="button"
                    role="radio"
                    aria-checked={active}
                    onClick={() => onStatusFilterChange(s.value)}
                    className={`h-full rounded-md px-3 text-xs font-semibold transition ${
                      active ? `${t.segment} shadow-sm` : 'text-slate-600 hover:text-slate-900 dark:text-slate-300 dark:hover:text-white'
                    }`}
                  >
                    {s.label}
                  </button>
                );
              })}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
