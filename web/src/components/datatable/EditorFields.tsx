// The fields of a row editor, one look and one behaviour for every module: dates in the kit's
// eight-digit entry, amounts as numbers, codes with a reference list in the picker, a column's
// length shown and checked on save, and the field a refused save names marked and brought into
// view.
import { useEffect, useRef, useState } from 'react';
import { AlertTriangle } from 'lucide-react';
import { SelectPicker } from '../SelectPicker';
import { fieldBorder, fieldClass, labelClass } from '../fieldStyles';
import { isRealDate, toDateDigits } from '../dateDigits';
import { isoDate, type EditRefusal, type EditorField } from './rowEditor';

export interface EditorFieldsProps {
  fields: readonly EditorField[];
  values: Readonly<Record<string, unknown>>;
  refusal: EditRefusal | null;
  onChange: (key: string, value: unknown) => void;
  /** The grid's classes. */
  className?: string;
  /** Prefix of the inputs' ids (unique on the page). */
  idPrefix: string;
}

// A column this short has its length shown under the field; a long one only stops the typing.
const SHORT_COLUMN = 100;

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** The refusal over the fields: what the server (or the editor) said. */
export function RefusalBanner({ refusal }: { refusal: EditRefusal | null }) {
  if (!refusal) return null;
  return (
    <div role="alert" data-testid="row-editor-refusal" className="mb-3 flex items-start gap-2 rounded-lg border border-red-300 bg-red-50 px-3 py-2 text-sm text-red-700 dark:border-red-500/40 dark:bg-red-500/10 dark:text-red-300">
      <AlertTriangle size={16} className="mt-0.5 shrink-0" />
      <span>{refusal.message}</span>
    </div>
  );
}

function DateEntry({ id, value, invalid, readOnly, onChange }: { id: string; value: unknown; invalid: boolean; readOnly?: boolean; onChange: (v: string) => void }) {
  const [typed, setTyped] = useState(() => toDateDigits(value));
  const shown = useRef(text(value));
  useEffect(() => {
    // A value set from outside (another row opened) replaces what was typed.
    if (text(value) !== shown.current) {
      shown.current = text(value);
      setTyped(toDateDigits(value));
    }
  }, [value]);
  const report = (next: string) => {
    shown.current = next;
    onChange(next);
  };
  return (
    <input
      id={id}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      placeholder="YYYYMMDD"
      maxLength={8}
      readOnly={readOnly}
      aria-invalid={invalid || undefined}
      value={typed}
      onChange={(e) => {
        const digits = e.target.value.replace(/\D/g, '').slice(0, 8);
        setTyped(digits);
        // A date that is not complete and real goes on as typed: the editor stops it on save.
        report(digits === '' ? '' : isRealDate(digits) ? isoDate(digits) : digits);
      }}
      className={`h-8 font-mono tracking-wide ${fieldClass} ${invalid ? fieldBorder.invalid : fieldBorder.normal}`}
    />
  );
}

export function EditorFields({ fields, values, refusal, onChange, className = 'grid grid-cols-2 gap-3 md:grid-cols-4', idPrefix }: EditorFieldsProps) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!refusal?.field) return;
    const el = box.current?.querySelector<HTMLElement>(`[data-field="${CSS.escape(refusal.field)}"]`);
    el?.scrollIntoView?.({ block: 'center' });
    el?.querySelector<HTMLElement>('input,button')?.focus({ preventScroll: true });
  }, [refusal]);

  return (
    <div ref={box} className={className}>
      {fields.map((f) => {
        const id = `${idPrefix}-${f.key}`;
        const invalid = refusal?.field === f.key;
        const v = values[f.key];
        const border = invalid ? fieldBorder.invalid : fieldBorder.normal;
        let control;
        if (f.kind === 'date') {
          control = <DateEntry id={id} value={v} invalid={invalid} readOnly={f.readOnly} onChange={(x) => onChange(f.key, x)} />;
        } else if (f.kind === 'select' && f.options && f.options.length > 0 && !f.readOnly) {
          control = (
            <div id={id} aria-invalid={invalid || undefined} className={invalid ? 'rounded-lg ring-2 ring-red-500' : ''}>
              <SelectPicker name={f.key} value={text(v)} options={f.options} showValue={false} placeholder="-- Pilih Kode --" searchPlaceholder={`Cari ${f.label}...`} onValueChange={(x) => onChange(f.key, x)} />
            </div>
          );
        } else {
          control = (
            // A number is typed as text (the decimal comma, and letters the check can name), and a
            // text over its column's length stays as typed: the save names it, nothing is cut.
            <input
              id={id}
              type="text"
              inputMode={f.kind === 'number' ? 'decimal' : undefined}
              readOnly={f.readOnly}
              aria-invalid={invalid || undefined}
              value={text(v)}
              onChange={(e) => onChange(f.key, e.target.value)}
              className={`h-8 ${fieldClass} ${border} read-only:bg-slate-100 dark:read-only:bg-slate-900 ${f.kind === 'number' ? 'text-right' : ''}`}
            />
          );
        }
        return (
          <div key={f.key} data-field={f.key} data-invalid={invalid ? 'true' : undefined} className="flex min-w-0 flex-col gap-0.5">
            <label htmlFor={id} className={labelClass}>
              {f.label}
            </label>
            {control}
            {invalid && refusal ? (
              <span className="text-[11px] text-red-600 dark:text-red-400" data-testid="row-editor-field-error">
                {refusal.message}
              </span>
            ) : f.maxLength !== undefined && f.maxLength <= SHORT_COLUMN && f.kind !== 'date' && f.kind !== 'number' && !f.readOnly ? (
              <span className="text-[10px] text-slate-400">maks. {f.maxLength} karakter</span>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
