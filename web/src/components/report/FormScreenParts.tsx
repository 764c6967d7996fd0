// The frame a report's working-table screen is built in: its heading with the row count, the
// workbook and row buttons beside it, the editor's footer, and the words of a failed read.
import type { MutableRefObject, ReactNode } from 'react';
import { Download, FileUp, Pencil, Plus } from 'lucide-react';
import { FilePickButton } from '@/components/FilePickButton';
import { ReportControls } from '@/components/report/ReportFrame';
import type { FilterParams } from '@/components/datatable';
import { ask, notify } from '@/lib/alertDialogs';

export const formScreenButton =
  'inline-flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-lg border border-slate-200 bg-white px-2.5 py-1 text-xs font-semibold text-slate-700 shadow-sm hover:bg-slate-50 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200';

/** In place of the table when its rows could not be read. */
export function FormScreenFailure({ text, testId }: { text: string; testId?: string }) {
  return (
    <div className="flex min-h-[40vh] items-center justify-center text-center font-semibold text-red-600" data-testid={testId}>
      {text}
    </div>
  );
}

export interface FormScreenHeaderProps {
  /** Shown in a tinted square before the title. */
  icon?: ReactNode;
  title: string;
  /** The line under the title (the row count); none leaves the title alone. */
  subtitle?: ReactNode;
  subtitleTestId?: string;
  /** Put before the workbook buttons: the month comparison. */
  compare?: ReactNode;
  onExport: () => void;
  onImport: (file: File) => void;
  importing: boolean;
  onUpdate: () => void;
  updateLabel: string;
  onAdd: () => void;
  addLabel: string;
}

/**
 * As few lines as fit: the buttons go on to a next line on a narrow window; the title keeps
 * room enough to be read, and what a narrow window shortens of it is its tooltip.
 */
export function FormScreenHeader({ icon, title, subtitle, subtitleTestId, compare, onExport, onImport, importing, onUpdate, updateLabel, onAdd, addLabel }: FormScreenHeaderProps) {
  return (
    <ReportControls>
      {icon && <div className="flex h-7 w-7 shrink-0 items-center justify-center rounded-lg bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">{icon}</div>}
      <div className="min-w-[10rem] flex-1" data-testid="form-screen-heading">
        <h3 className="truncate text-sm font-semibold text-slate-900 dark:text-white" title={title}>
          {title}
        </h3>
        {subtitle !== undefined && (
          <p className="truncate text-xs text-slate-500 dark:text-slate-400" title={typeof subtitle === 'string' ? subtitle : undefined} data-testid={subtitleTestId}>
            {subtitle}
          </p>
        )}
      </div>
      {/* The comparison and the buttons flow on after the title, each to the next line when full. */}
      <div className="contents">
        {compare}
        <button type="button" className={formScreenButton} onClick={onExport}>
          <Download size={13} /> Export Excel
        </button>
        <FilePickButton accept=".xlsx" label="Import Excel" disabled={importing} className={`${formScreenButton} ${importing ? 'opacity-50' : ''}`} onFiles={([f]) => onImport(f)}>
          <FileUp size={13} /> Import Excel
        </FilePickButton>
        <button type="button" className={formScreenButton} onClick={onUpdate}>
          <Pencil size={13} /> {updateLabel}
        </button>
        <button type="button" className="inline-flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-lg bg-blue-600 px-2.5 py-1 text-xs font-semibold text-white" onClick={onAdd}>
          <Plus size={13} /> {addLabel}
        </button>
      </div>
    </ReportControls>
  );
}

export interface EditorFooterProps {
  onCancel: () => void;
  onDelete: () => void;
  deleteDisabled: boolean;
  onSave: () => void;
  saveDisabled: boolean;
  saving: boolean;
}

export function EditorFooter({ onCancel, onDelete, deleteDisabled, onSave, saveDisabled, saving }: EditorFooterProps) {
  return (
    <div className="flex gap-2">
      <button type="button" className={formScreenButton} onClick={onCancel}>
        Batal
      </button>
      <button type="button" className="rounded-lg bg-red-600 px-3 py-1.5 text-xs font-semibold text-white disabled:opacity-40" disabled={deleteDisabled} onClick={onDelete}>
        Hapus
      </button>
      <button type="button" className="rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white disabled:opacity-50" disabled={saveDisabled} onClick={onSave}>
        {saving ? 'Menyimpan...' : 'Simpan'}
      </button>
    </div>
  );
}

/** Whether the opened row may go: one must be open (a double click), then the user says yes. */
export async function confirmDelete(rowOpen: boolean): Promise<boolean> {
  if (!rowOpen) {
    notify('warning', 'Pilih Data', 'Silakan pilih data yang ingin dihapus dengan klik dua kali pada baris tabel.');
    return false;
  }
  return ask({ title: 'Konfirmasi Hapus', text: 'Yakin ingin menghapus data ?', confirm: 'Ya, hapus!', icon: 'warning' });
}

/** The table's filter change: kept for the next read, which runs only when the filters changed. */
export function filterChangeHandler(filters: MutableRefObject<FilterParams>, load: () => Promise<void>): (params: FilterParams) => void {
  return (params) => {
    const same = JSON.stringify(params) === JSON.stringify(filters.current);
    filters.current = params;
    if (!same) void load();
  };
}
