import { Search, X } from 'lucide-react';

export interface SearchInputProps {
  value: string;
  placeholder: string;
  /** Every change goes through here, the clearing too. */
  onChange: (value: string) => void;
  /** The box's width and place in its row. */
  className: string;
  /** The field itself; it must leave room on the left for the magnifier (and on the right for the clear button). */
  inputClassName: string;
  /** The magnifier's offset from the left and its colour. */
  iconClassName: string;
  iconSize: number;
  /** `search` leaves clearing to the browser's own button. */
  type?: 'text' | 'search';
  /** The clear button, shown while there is text: its offset and colours, its icon size, and whether it carries a tooltip. */
  clear?: { className: string; size: number; titled?: boolean };
}

/** A search field with its magnifier, in the palette of the screen that holds it. */
export function SearchInput({ value, placeholder, onChange, className, inputClassName, iconClassName, iconSize, type = 'text', clear }: SearchInputProps) {
  return (
    <div className={`relative ${className}`}>
      <Search size={iconSize} className={`pointer-events-none absolute top-1/2 -translate-y-1/2 ${iconClassName}`} />
      <input type={type} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} className={inputClassName} />
      {clear && value && (
        <button
          type="button"
          title={clear.titled ? 'Hapus pencarian' : undefined}
          aria-label="Hapus pencarian"
          onClick={() => onChange('')}
          className={`absolute top-1/2 -translate-y-1/2 ${clear.className}`}
        >
          <X size={clear.size} />
        </button>
      )}
    </div>
  );
}

export interface PressedChoiceProps<T extends string> {
  /** Each choice as its value and its caption. */
  options: ReadonlyArray<readonly [T, string]>;
  value: T;
  onChange: (value: T) => void;
  /** The classes of one button, chosen or not. */
  buttonClass: (chosen: boolean) => string;
}

/** A row of buttons of which exactly one is pressed; the caller frames the row. */
export function PressedChoice<T extends string>({ options, value, onChange, buttonClass }: PressedChoiceProps<T>) {
  return (
    <>
      {options.map(([option, caption]) => (
        <button key={option} type="button" aria-pressed={value === option} onClick={() => onChange(option)} className={buttonClass(value === option)}>
          {caption}
        </button>
      ))}
    </>
  );
}
