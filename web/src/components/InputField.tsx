import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { fieldEvent, type FieldChangeEvent } from './fieldEvent';
import { fieldBorder, fieldClass } from './fieldStyles';
import { FieldFrame } from './FieldFrame';
import { isRealDate, toDateDigits } from './dateDigits';
import { heldMessage, useHeldText } from './fieldChecks';

export interface InputFieldProps {
  label?: string;
  name?: string;
  value?: unknown;
  /** "date" turns the field into an eight-digit YYYYMMDD entry; any other type is plain text. */
  type?: string;
  disabled?: boolean;
  onChange?: (event: FieldChangeEvent | ChangeEvent<HTMLInputElement>) => void;
}

const INVALID_MARK_MS = 1000;

function shake(element: HTMLElement | null) {
  element?.animate?.(
    [{ transform: 'translateX(0)' }, { transform: 'translateX(-4px)' }, { transform: 'translateX(4px)' }, { transform: 'translateX(0)' }],
    { duration: 240, iterations: 2 },
  );
}

export function InputField({ label, name, value, type = 'text', disabled = false, onChange }: InputFieldProps) {
  const isDate = type === 'date';
  const [typed, setTyped] = useState(() => toDateDigits(value));
  const [invalid, setInvalid] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const hold = useHeldText(isDate ? name : undefined);

  useEffect(() => {
    if (!isDate) return;
    setTyped(toDateDigits(value));
    hold(null);
  }, [value, isDate, hold]);

  useEffect(() => () => clearTimeout(timer.current), []);

  const markInvalid = () => {
    setInvalid(true);
    shake(inputRef.current);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setInvalid(false), INVALID_MARK_MS);
  };

  // A date is reported only once it is complete and real; until then the caller keeps the last
  // good value, the user sees the field flagged, and an editor around it refuses to save.
  const handleDate = (event: ChangeEvent<HTMLInputElement>) => {
    setTyped(event.target.value);
    const digits = event.target.value.replace(/\D/g, '');
    if (digits === '') {
      hold(null);
      onChange?.(fieldEvent(name, ''));
    } else if (isRealDate(digits)) {
      hold(null);
      onChange?.(fieldEvent(name, digits));
    } else {
      markInvalid();
      hold({ message: heldMessage(label, name, 'tanggal tidak valid', event.target.value), mark: markInvalid });
    }
  };

  return (
    <FieldFrame label={label} name={name}>
      <input
        ref={inputRef}
        id={name}
        name={name}
        type="text"
        autoComplete="off"
        disabled={disabled}
        aria-invalid={invalid || undefined}
        placeholder={isDate ? 'YYYYMMDD' : undefined}
        inputMode={isDate ? 'numeric' : undefined}
        value={isDate ? typed : value === null || value === undefined ? '' : String(value)}
        onChange={isDate ? handleDate : onChange}
        className={`h-9 ${fieldClass} ${invalid ? fieldBorder.invalid : fieldBorder.normal} ${isDate ? 'font-mono tracking-wide' : ''}`}
      />
    </FieldFrame>
  );
}
