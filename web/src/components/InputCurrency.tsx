import { useEffect, useState, type ChangeEvent } from 'react';
import { RotateCcw } from 'lucide-react';
import { fieldEvent, type FieldChangeEvent } from './fieldEvent';
import { heldMessage, useHeldText } from './fieldChecks';
import { formatCurrency } from './formatCurrency';

export const CURRENCY_CEILING = 999_999_999_999;

export interface InputCurrencyProps {
  label?: string;
  name?: string;
  value?: number | string | null;
  disabled?: boolean;
  max?: number;
  className?: string;
  placeholder?: string;
  onChange?: (event: FieldChangeEvent<number>) => void;
}

/**
 * Reads a typed amount as a whole number of rupiah. The comma is the decimal separator, so
 * whatever follows the first comma is dropped; every other non-digit (group dots, "Rp", a
 * misplaced "-") is ignored. A lone "-" is an amount still being typed, and a text without a
 * digit ("satu juta") is no amount at all: both null, never 0. An emptied field is 0.
 */
export function parseCurrencyInput(text: string, max: number): number | null {
  if (text.trim() === '') return 0;
  const whole = text.split(',')[0];
  const kept = whole.replace(/[^\d-]/g, '').replace(/(?!^)-/g, '');
  if (!/\d/.test(text) || kept === '-') return null;
  const negative = kept.startsWith('-');
  const digits = negative ? kept.slice(1) : kept;
  const amount = Math.min(Number(digits || '0'), max);
  return negative && amount !== 0 ? -amount : amount;
}

export function InputCurrency({
  label,
  name,
  value,
  disabled = false,
  max = CURRENCY_CEILING,
  className = '',
  placeholder = '0',
  onChange,
}: InputCurrencyProps) {
  const [text, setText] = useState(() => formatCurrency(value));
  const [held, setHeld] = useState(false);
  const hold = useHeldText(name);

  const release = () => {
    setHeld(false);
    hold(null);
  };

  useEffect(() => {
    setText(formatCurrency(value));
    release();
    // `release` is the same work every time; the caller's value is what matters.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);

  const handleChange = (event: ChangeEvent<HTMLInputElement>) => {
    const typed = event.target.value;
    const amount = parseCurrencyInput(typed, max);
    if (amount === null) {
      // Nothing is reported: the caller keeps its last amount, and an editor around the field
      // refuses to save while the field shows something else.
      setText(/^\s*(Rp\s*)?-\s*$/i.test(typed) ? '-' : '');
      setHeld(true);
      hold({ message: heldMessage(label, name, 'harus berupa angka', typed) });
      return;
    }
    setText(formatCurrency(amount));
    release();
    onChange?.({ ...event, ...fieldEvent(name, amount) });
  };

  const reset = () => {
    setText('');
    release();
    onChange?.(fieldEvent(name, 0));
  };

  const negative = text.startsWith('-');
  return (
    <div className={`flex flex-col gap-1 ${className}`}>
      {label && (
        <label htmlFor={name} className="text-xs font-semibold text-slate-600 dark:text-slate-300">
          {label}
        </label>
      )}
      <div className="relative flex items-center">
        <span className="pointer-events-none absolute left-3 font-mono text-xs font-semibold text-slate-400">Rp</span>
        <input
          id={name}
          name={name}
          type="text"
          inputMode="numeric"
          autoComplete="off"
          value={text}
          placeholder={placeholder}
          disabled={disabled}
          aria-invalid={held || undefined}
          onChange={handleChange}
          className={`h-9 w-full rounded-lg border ${held ? 'border-red-500' : 'border-slate-300'} bg-white pl-9 pr-9 text-right font-mono text-sm outline-none transition focus:border-blue-500 focus:ring-2 focus:ring-blue-500/20 disabled:cursor-not-allowed disabled:bg-slate-100 disabled:text-slate-500 dark:border-slate-600 dark:bg-slate-800 dark:focus:border-blue-400 dark:disabled:bg-slate-900 ${
            negative ? 'text-red-600 dark:text-red-400' : 'text-slate-900 dark:text-slate-100'
          }`}
        />
        {text !== '' && !disabled && (
          <button
            type="button"
            title="Reset ke 0"
            aria-label="Reset ke 0"
            onClick={reset}
            className="absolute right-2 rounded p-1 text-slate-400 transition hover:bg-slate-100 hover:text-slate-600 dark:hover:bg-slate-700 dark:hover:text-slate-200"
          >
            <RotateCcw size={13} />
          </button>
        )}
      </div>
    </div>
  );
}
