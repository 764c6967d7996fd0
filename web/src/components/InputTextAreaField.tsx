import type { ChangeEvent } from 'react';
import { fieldEvent, type FieldChangeEvent } from './fieldEvent';
import { fieldBorder, fieldClass } from './fieldStyles';
import { FieldFrame } from './FieldFrame';
import { toDateDigits } from './dateDigits';

export const TEXT_LIMIT = 2000;

export interface InputTextAreaFieldProps {
  label?: string;
  name?: string;
  value?: unknown;
  /** "date" shows the value as YYYYMMDD and reports the typed digits unchecked. */
  type?: string;
  disabled?: boolean;
  maxLength?: number;
  onChange?: (event: FieldChangeEvent | ChangeEvent<HTMLTextAreaElement>) => void;
}

export function InputTextAreaField({
  label,
  name,
  value,
  type = 'text',
  disabled = false,
  maxLength = TEXT_LIMIT,
  onChange,
}: InputTextAreaFieldProps) {
  const isDate = type === 'date';
  const shown = isDate ? toDateDigits(value) : value === null || value === undefined ? '' : String(value);

  const handleChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    if (isDate) onChange?.(fieldEvent(name, event.target.value.replace(/\D/g, '')));
    else onChange?.(event);
  };

  return (
    <FieldFrame label={label} name={name}>
      <textarea
        id={name}
        name={name}
        rows={4}
        maxLength={maxLength}
        disabled={disabled}
        placeholder={`Tulis di sini (max ${maxLength} karakter)`}
        value={shown}
        onChange={handleChange}
        className={`resize-y py-2 ${fieldClass} ${fieldBorder.normal}`}
      />
      <div className="text-right text-[11px] text-slate-400 dark:text-slate-500">
        {shown.length}/{maxLength} karakter
      </div>
    </FieldFrame>
  );
}
