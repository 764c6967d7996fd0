// Small controls shared by the four event worksheets: labelled native inputs (the date input
// shows ISO dates as the reports' headers keep them), tabs, the plain alert, the action runner
// with its failure alert, the list's row actions and the PDF checks.
import { useCallback, useId, useState, type ReactNode } from 'react';
import { Download, Trash2 } from 'lucide-react';
import { notify } from '@/lib/alertDialogs';
import type { AlertIcon } from '@/stores/alertStore';
import { fieldBorder, fieldClass, labelClass } from '@/components/fieldStyles';
import { useColumnWatch, useFieldChecks, useHeldText } from '@/components/fieldChecks';

export type Option = readonly [value: string, label: string];

const inputCls = `${fieldClass} ${fieldBorder.normal} py-1.5`;

/** One message in the shell's alert, as the browser's plain alert would show it. */
export function say(text: string, icon: AlertIcon = 'info', title = ''): void {
  notify(icon, title, text);
}

/** The message of a thrown value, for "<what failed>: " + message alerts. */
export const messageOf = (err: unknown): string => (err instanceof Error ? err.message : String(err));

/** What a failed action shows: a prefix before the thrown message in an error alert, or its own handler. */
export type Failure = string | ((err: unknown) => void);

/**
 * Runs `work` and turns a throw into its failure alert. Resolves true when the work finished,
 * false when it threw; it never rejects, so callers may chain on it without their own catch.
 */
export async function attempt(work: () => Promise<unknown>, fail: Failure): Promise<boolean> {
  try {
    await work();
    return true;
  } catch (err) {
    if (typeof fail === 'string') say(fail + messageOf(err), 'error');
    else fail(err);
    return false;
  }
}

/**
 * `busy` stays true while an action started by `run` is going, so the buttons it guards stay
 * disabled; `run` is `attempt` under that flag. Nested runs are allowed: the inner one clears the
 * flag when it ends, as the screens always did.
 */
export function useBusyAction(): [busy: boolean, run: typeof attempt] {
  const [busy, setBusy] = useState(false);
  const run = useCallback(async (work: () => Promise<unknown>, fail: Failure) => {
    setBusy(true);
    try {
      return await attempt(work, fail);
    } finally {
      setBusy(false);
    }
  }, []);
  return [busy, run];
}

interface FieldProps {
  label: ReactNode;
  value: string | number | undefined;
  onChange?: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  readOnly?: boolean;
  title?: string;
  type?: 'text' | 'date' | 'number';
  className?: string;
  name?: string;
  /** The column a text is saved to, when it is not the field's name. */
  column?: string;
}

export function Field({ label, className = '', ...input }: FieldProps) {
  const caption = typeof label === 'string' ? label.replace(/\s*\*$/, '') : input.name;
  return (
    <label className={`flex flex-col gap-1 ${className}`}>
      <span className={labelClass}>{label}</span>
      <NativeInput caption={caption} className={inputCls} {...input} />
    </label>
  );
}

/**
 * One value of a worksheet's row table, typed in its cell; held and watched as `Field` is, and
 * named by `label` (the column's heading).
 */
export function CellInput({ label, className = 'w-full rounded border px-1 py-0.5 dark:bg-slate-800', ...input }: Omit<FieldProps, 'label'> & { label: string }) {
  return <NativeInput caption={label} aria-label={label} className={className} inRow {...input} />;
}

function NativeInput({ caption, value, onChange, type = 'text', name, column = name, inRow = false, ...rest }: Omit<FieldProps, 'label'> & { caption: string | undefined; 'aria-label'?: string; inRow?: boolean }) {
  // The rows of a table repeat their columns: each cell holds its own text.
  const id = useId();
  const held = name ?? caption;
  const hold = useHeldText(type === 'text' || !held ? undefined : inRow ? `${held}@${id}` : held);
  // A text saved to a column of the worksheet's table is checked against its declared length.
  useColumnWatch(type === 'text' && !rest.readOnly ? column : undefined, caption, value);
  return (
    <input
      type={type}
      name={name}
      value={value ?? ''}
      // A date or number the browser cannot read (half a date, "1e") is reported as empty, and
      // an empty field's change may not be reported at all: every input is looked at, nothing
      // is reported while it is unreadable, and the screen's save is held until it is readable.
      onInput={(e) => {
        if (e.currentTarget.validity?.badInput) hold({ message: `${caption || 'Isian'}: ${type === 'date' ? 'tanggal tidak valid' : 'harus berupa angka'}` });
        else hold(null);
      }}
      onChange={(e) => {
        if (!e.target.validity?.badInput) onChange?.(e.target.value);
      }}
      {...rest}
    />
  );
}

/**
 * The held fields of an event worksheet: give `checks` to its fields through
 * `FieldCheckScope` (with the table they are saved to); `stopped()` names the first field whose
 * text was not reported, or is longer than its column (once the declarations are read), in the
 * warning alert, and answers true while one is.
 */
export function useHeldFields() {
  const checks = useFieldChecks();
  const stopped = async () => {
    const held = checks.first() ?? (await checks.firstTooLong());
    if (held) say(held.message, 'warning', 'Periksa Isian');
    return held !== null;
  };
  return { checks, stopped };
}

export function Area({ label, value, onChange, rows = 2, placeholder, name, extra }: { label: ReactNode; value: string | undefined; onChange: (v: string) => void; rows?: number; placeholder?: string; name?: string; extra?: ReactNode }) {
  useColumnWatch(name, typeof label === 'string' ? label : name, value);
  return (
    <label className="flex flex-col gap-1">
      <span className={`${labelClass} flex items-center justify-between gap-2`}>{label}{extra}</span>
      <textarea className={`${inputCls} py-1.5`} rows={rows} name={name} value={value ?? ''} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function Choice({ label, value, options, onChange, disabled, name, className = '' }: { label: ReactNode; value: string | undefined; options: readonly Option[]; onChange: (v: string) => void; disabled?: boolean; name?: string; className?: string }) {
  return (
    <label className={`flex flex-col gap-1 ${className}`}>
      <span className={labelClass}>{label}</span>
      <select className={inputCls} name={name} value={value ?? ''} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
        {options.map(([v, l]) => <option key={v} value={v}>{l}</option>)}
      </select>
    </label>
  );
}

export function Tabs<K extends string>({ tabs, active, onPick }: { tabs: readonly (readonly [K, string])[]; active: K; onPick: (k: K) => void }) {
  return (
    <div role="tablist" className="flex flex-wrap gap-1 border-b border-slate-200 dark:border-slate-700">
      {tabs.map(([k, caption]) => (
        <button key={k} type="button" role="tab" aria-selected={active === k} onClick={() => onPick(k)}
          className={`rounded-t-md px-3 py-1.5 text-xs font-semibold ${active === k ? 'bg-blue-600 text-white' : 'text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800'}`}>
          {caption}
        </button>
      ))}
    </div>
  );
}

export const btn = 'inline-flex items-center gap-1.5 rounded-md px-3 py-1.5 text-xs font-semibold disabled:cursor-not-allowed disabled:opacity-60';
export const btnBlue = `${btn} bg-blue-600 text-white hover:bg-blue-700`;
export const btnGreen = `${btn} bg-emerald-600 text-white hover:bg-emerald-700`;
export const btnPlain = `${btn} border border-slate-300 bg-white text-slate-700 hover:bg-slate-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200`;
export const btnRed = `${btn} text-red-600 hover:bg-red-50`;
export const tableCls = 'w-full text-left text-xs [&_td]:border-t [&_td]:border-slate-200 [&_td]:px-2 [&_td]:py-1.5 [&_th]:bg-slate-100 [&_th]:px-2 [&_th]:py-1.5 dark:[&_th]:bg-slate-800 dark:[&_td]:border-slate-700';
export const cardCls = 'rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-700 dark:bg-slate-900';

/** The caption of a code in a fixed list, else `fallback` (the code itself unless given). */
export function captionOf(list: readonly Option[], code: unknown, fallback?: string): string {
  const c = String(code ?? '');
  return list.find(([v]) => v === c)?.[1] ?? (fallback ?? c);
}

export const MAX_PDF_BYTES = 20 * 1024 * 1024;
export const PDF_TOO_BIG = 'Ukuran berkas melebihi 20 MB';
export const isPdfName = (name: string): boolean => name.toLowerCase().endsWith('.pdf');

/** Why a chosen file may not be sent: its size first (the server refuses it too), else null. */
export const pdfSizeRefusal = (file: { size: number }): string | null => (file.size > MAX_PDF_BYTES ? PDF_TOO_BIG : null);

export const sizeKb = (bytes: unknown): string => (Number(bytes || 0) / 1024).toFixed(1);

export function readDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(String(r.result));
    r.onerror = () => reject(r.error ?? new Error('Berkas tidak dapat dibaca'));
    r.readAsDataURL(file);
  });
}

export const confirmBox = (text: string): boolean => window.confirm(text);

/**
 * The documents shown for the open report and their remove: asked with `question` first, then
 * `del` on the server, then dropped from the list; a failure shows `fail` and keeps the list.
 */
export function useDocList<D extends { id: string }>() {
  const [docs, setDocs] = useState<D[]>([]);
  const removeDoc = async (id: string, question: string, del: (id: string) => Promise<unknown>, fail: Failure) => {
    if (!confirmBox(question)) return;
    await attempt(async () => {
      await del(id);
      setDocs((d) => d.filter((x) => x.id !== id));
      say('Dokumen berhasil dihapus', 'success');
    }, fail);
  };
  return [docs, setDocs, removeDoc] as const;
}

/** The actions cell of a report in a list; its clicks do not reach the row's own open. */
export function RowActions({ onOpen, onDownload, downloadTitle = 'Generate / Unduh VOZAV', onRemove }: { onOpen: () => void; onDownload: () => void; downloadTitle?: string; onRemove: () => void }) {
  return (
    <td onClick={(e) => e.stopPropagation()} className="whitespace-nowrap">
      <button type="button" className={btnPlain} onClick={onOpen}>Buka Lembar Kerja →</button>
      <button type="button" className={btnPlain} title={downloadTitle} onClick={onDownload}><Download size={13} /></button>
      <button type="button" className={btnRed} title="Hapus Laporan" onClick={onRemove}><Trash2 size={13} /></button>
    </td>
  );
}

/** The actions cell of an event line: edit it, or drop it from the worksheet once confirmed. */
export function LineActions({ onEdit, onRemove }: { onEdit: () => void; onRemove: () => void }) {
  return (
    <td className="whitespace-nowrap">
      <button type="button" className={btnPlain} onClick={onEdit}>Edit</button>
      <button type="button" className={btnRed} title="Hapus" onClick={() => { if (confirmBox('Hapus baris kejadian ini?')) onRemove(); }}><Trash2 size={13} /></button>
    </td>
  );
}

/**
 * One stored document with its remove button: a "Hapus" text button, or in the `compact` lists
 * under an upload field a bin icon, set closer together.
 */
export function DocCard({ children, onRemove, compact = false }: { children: ReactNode; onRemove: () => void; compact?: boolean }) {
  return (
    <div className={`${compact ? 'mt-1' : 'mt-2'} flex items-center justify-between rounded border p-2 text-xs`} data-testid="doc-card">
      {children}
      {compact
        ? <button type="button" className={btnRed} title="Hapus Dokumen" onClick={onRemove}><Trash2 size={13} /></button>
        : <button type="button" className={btnRed} onClick={onRemove}>Hapus</button>}
    </div>
  );
}

/** The empty list's note with the button that starts the first report. */
export function FirstReport({ text, onStart }: { text: string; onStart: () => void }) {
  return (
    <div className="py-6 text-center text-sm">
      <p>{text}</p>
      <button type="button" className={`${btnBlue} mt-2`} onClick={onStart}>+ Mulai Buat Laporan Pertama</button>
    </div>
  );
}

/** The worksheet's bar of a report kept as one session: back, new, save, generate and delete. */
export function SessionBar({ busy, selected, onBack, onFresh, onSave, onGenerate, onRemove }: { busy: boolean; selected: string; onBack: () => void; onFresh: () => void; onSave: () => void; onGenerate: () => void; onRemove: () => void }) {
  return (
    <div className="flex flex-wrap gap-2">
      <button type="button" className={btnPlain} onClick={onBack}>← Kembali ke Daftar Laporan</button>
      <button type="button" className={btnPlain} onClick={onFresh}>Sesi Baru</button>
      <button type="button" className={btnGreen} disabled={busy} onClick={onSave}>Simpan Data</button>
      <button type="button" className={btnBlue} disabled={busy || !selected} onClick={onGenerate}>Generate VOZAV TXT</button>
      {selected && <button type="button" className={btnRed} title="Hapus Laporan Ini" disabled={busy} onClick={onRemove}><Trash2 size={14} /></button>}
    </div>
  );
}

/** A dialog's footer: cancel, then the action that keeps what was entered. */
export function DialogFooter({ okLabel, onCancel, onOk, disabled }: { okLabel: string; onCancel: () => void; onOk: () => void; disabled?: boolean }) {
  return (
    <div className="flex justify-end gap-2">
      <button type="button" className={btnPlain} onClick={onCancel}>Batal</button>
      <button type="button" className={btnBlue} disabled={disabled} onClick={onOk}>{okLabel}</button>
    </div>
  );
}

export interface GenResult { txt_file_name?: string; zip_file_name?: string; total_items?: number; total_docs?: number; txt_content?: string }

/**
 * The stored reports and the loader that reads them again through `fetch` (module-level, so the
 * loader stays stable); a failed read is logged and leaves the list as it was.
 */
export function useReportList<R, A extends unknown[]>(fetch: (...args: A) => Promise<R[] | null>) {
  const [reports, setReports] = useState<R[]>([]);
  const loadList = useCallback(async (...args: A) => {
    try {
      setReports((await fetch(...args)) ?? []);
    } catch (err) {
      console.error(err);
    }
  }, [fetch]);
  return [reports, loadList] as const;
}

/** The calls a report kept as one session answers; module-level, so the list loader stays stable. */
export interface SessionApi<R> {
  list: () => Promise<R[] | null>;
  remove: (id: string) => Promise<unknown>;
  generate: (id: string) => Promise<GenResult>;
}

/**
 * The list, the open session, the last generation and the busy runner of a report kept as one
 * session (insidental, SAFT), with the save, delete and generate both screens offer; `onGenerated`
 * runs after a generation is shown.
 */
export function useSessionReports<R extends { id: string }>(api: SessionApi<R>, onGenerated: () => void) {
  const [view, setView] = useState<'list' | 'detail'>('list');
  const [reports, loadList] = useReportList(api.list);
  const [selected, setSelected] = useState('');
  const [result, setResult] = useState<GenResult | null>(null);
  const [busy, run] = useBusyAction();

  /** Sends the session, then shows `done`, reads the list again and reopens the saved session with `reopen`. */
  const save = (send: () => Promise<{ id?: string } | null>, done: string, reopen: (id: string) => Promise<unknown>) => run(async () => {
    const saved = await send();
    const id = saved?.id || selected;
    setSelected(id);
    say(done, 'success');
    await loadList();
    await reopen(id);
  }, '❌ Gagal menyimpan: ');

  const remove = async (id: string, question: string) => {
    if (!confirmBox(question)) return;
    await run(async () => {
      await api.remove(id);
      say('Laporan berhasil dihapus', 'success');
      if (id === selected) {
        setSelected('');
        setView('list');
      }
      await loadList();
    }, 'Gagal menghapus: ');
  };

  const generate = async (id = selected) => {
    if (!id) return say('Simpan laporan terlebih dahulu!', 'warning');
    await run(async () => {
      setResult(await api.generate(id));
      onGenerated();
    }, '❌ Gagal generate berkas teks: ');
  };

  return { view, setView, reports, selected, setSelected, result, setResult, busy, run, loadList, save, remove, generate };
}

/** The four cards and the text preview of the last generation, or the hint before one. */
export function GenerationCards({ result, itemsCaption, itemsUnit, docsCaption, previewCaption }: { result: GenResult | null; itemsCaption: string; itemsUnit: string; docsCaption: string; previewCaption: string }) {
  if (!result) return <p className="text-sm text-slate-500">Klik tombol &quot;Generate VOZAV TXT&quot; di atas untuk memproses data.</p>;
  const cards: [string, string][] = [['Nama File TXT', result.txt_file_name ?? ''], ['Nama File ZIP', result.zip_file_name ?? ''], [itemsCaption, `${result.total_items ?? 0} ${itemsUnit}`], [docsCaption, `${result.total_docs ?? 0} Berkas PDF`]];
  return (
    <>
      <div className="grid grid-cols-2 gap-2 md:grid-cols-4" data-testid="gen-cards">
        {cards.map(([c, v]) => <div key={c} className={cardCls}><div className="text-xs">{c}</div><b>{v}</b></div>)}
      </div>
      <label className="mt-2 flex flex-col gap-1">
        <span className={labelClass}>{previewCaption} ({result.txt_file_name ?? ''}):</span>
        <textarea className={`${inputCls} py-1.5 font-mono`} rows={12} readOnly name="txt_preview" value={result.txt_content ?? ''} />
      </label>
    </>
  );
}
