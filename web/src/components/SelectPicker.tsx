import { useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { Check, ChevronDown, Search, X } from 'lucide-react';
import { useEscapeLayer } from './escapeLayers';
import { labelClass } from './fieldStyles';
import type { FieldChangeEvent } from './fieldEvent';

/** Reference lists run to thousands of codes; drawing all of them makes the list crawl. */
export const MAX_DISPLAY_OPTIONS = 100;

export type PickerOptionInput =
  | string
  | number
  | { value: unknown; label?: unknown; description?: string; badge?: string };

export interface PickerOption {
  value: string;
  label: string;
  description?: string;
  badge?: string;
}

/** The picker's change event: input-like, and readable as the value itself. */
export interface PickerChangeEvent extends FieldChangeEvent<string> {
  currentTarget: { name: string; value: string };
  value: string;
  toString(): string;
  stopPropagation(): void;
  preventDefault(): void;
}

export interface SelectPickerProps {
  label?: string;
  name?: string;
  value?: unknown;
  options?: readonly PickerOptionInput[];
  placeholder?: string;
  searchPlaceholder?: string;
  disabled?: boolean;
  isClearable?: boolean;
  align?: 'start' | 'center' | 'end';
  size?: 'sm' | 'md' | 'lg';
  className?: string;
  triggerClassName?: string;
  contentClassName?: string;
  onValueChange?: (value: string) => void;
  onChange?: (event: PickerChangeEvent) => void;
  /** The chosen option's code beside its label (off where the label says it all). */
  showValue?: boolean;
}

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

export function normalizeOption(option: PickerOptionInput): PickerOption {
  if (typeof option !== 'object' || option === null) return { value: text(option), label: text(option) };
  const value = text(option.value);
  const label = text(option.label);
  return { value, label: label || value, description: option.description, badge: option.badge };
}

/** Every option matching the trimmed, case-blind query in label, value or description. */
export function filterOptions(options: readonly PickerOption[], query: string): PickerOption[] {
  const q = query.trim().toLowerCase();
  if (!q) return options.slice();
  return options.filter(
    (o) => o.label.toLowerCase().includes(q) || o.value.toLowerCase().includes(q) || (o.description ?? '').toLowerCase().includes(q),
  );
}

function pickerEvent(name: string, value: string): PickerChangeEvent {
  const target = { name, value };
  return { target, currentTarget: target, value, toString: () => value, stopPropagation() {}, preventDefault() {} };
}

const SIZE_CLASS = { sm: 'min-h-[32px] text-xs', md: 'min-h-[38px] text-sm', lg: 'min-h-[44px] text-sm' };
const LIST_MIN_WIDTH = 240;
const LIST_MAX_WIDTH = 460;
const LIST_HEIGHT = 16 * 16 + 96; // list body plus search field and footer

function listPosition(trigger: HTMLElement, align: SelectPickerProps['align']): CSSProperties {
  const rect = trigger.getBoundingClientRect();
  const width = Math.min(Math.max(rect.width, LIST_MIN_WIDTH), LIST_MAX_WIDTH);
  let left = align === 'end' ? rect.right - width : align === 'center' ? rect.left + (rect.width - width) / 2 : rect.left;
  left = Math.max(8, Math.min(left, window.innerWidth - width - 8));
  const below = window.innerHeight - rect.bottom;
  // Below the trigger unless the window ends there and there is more room above.
  if (below < LIST_HEIGHT && rect.top > below) return { left, width, bottom: window.innerHeight - rect.top + 4 };
  return { left, width, top: rect.bottom + 4 };
}

export function SelectPicker({
  label,
  name,
  value,
  options = [],
  placeholder = '-- Pilih Opsi --',
  searchPlaceholder = 'Cari opsi... (↑↓ navigasi, Enter pilih)',
  disabled = false,
  isClearable = true,
  align = 'start',
  size = 'sm',
  className = '',
  triggerClassName = '',
  contentClassName = '',
  onValueChange,
  onChange,
  showValue = true,
}: SelectPickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [highlight, setHighlight] = useState(0);
  const [position, setPosition] = useState<CSSProperties>({});
  const boxRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const itemRefs = useRef<(HTMLLIElement | null)[]>([]);

  const normalized = useMemo(() => options.map(normalizeOption), [options]);
  const wanted = text(value);
  const selected = wanted === '' ? undefined : normalized.find((o) => o.value === wanted);
  const matches = useMemo(() => (open ? filterOptions(normalized, query) : []), [open, normalized, query]);
  const shown = matches.slice(0, MAX_DISPLAY_OPTIONS);

  const close = () => {
    setOpen(false);
    setQuery('');
    setHighlight(0);
  };

  const report = (next: string) => {
    onValueChange?.(next);
    onChange?.(pickerEvent(name ?? '', next));
  };

  const take = (option: PickerOption) => {
    report(option.value);
    close();
  };

  const startAt = (list: PickerOption[]) => Math.max(0, selected ? list.findIndex((o) => o.value === selected.value) : 0);

  const openList = () => {
    if (disabled || !boxRef.current) return;
    setPosition(listPosition(boxRef.current, align));
    setHighlight(startAt(filterOptions(normalized, '').slice(0, MAX_DISPLAY_OPTIONS)));
    setOpen(true);
  };

  useEscapeLayer(close, open);

  useEffect(() => {
    if (!open) return;
    const focusTimer = setTimeout(() => searchRef.current?.focus(), 50);
    const onPointerDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!boxRef.current?.contains(target) && !listRef.current?.contains(target)) close();
    };
    const follow = (event: Event) => {
      if (listRef.current?.contains(event.target as Node)) return;
      if (boxRef.current) setPosition(listPosition(boxRef.current, align));
    };
    document.addEventListener('mousedown', onPointerDown);
    window.addEventListener('scroll', follow, true);
    window.addEventListener('resize', follow);
    return () => {
      clearTimeout(focusTimer);
      document.removeEventListener('mousedown', onPointerDown);
      window.removeEventListener('scroll', follow, true);
      window.removeEventListener('resize', follow);
    };
  }, [open, align]);

  useLayoutEffect(() => {
    if (open) itemRefs.current[highlight]?.scrollIntoView?.({ block: 'nearest' });
  }, [open, highlight]);

  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (shown.length === 0) return;
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setHighlight((h) => (h + 1) % shown.length);
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight((h) => (h - 1 + shown.length) % shown.length);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      take(shown[Math.min(highlight, shown.length - 1)]);
    }
  };

  const onQuery = (next: string) => {
    setQuery(next);
    setHighlight(startAt(filterOptions(normalized, next).slice(0, MAX_DISPLAY_OPTIONS)));
  };

  const searching = query.trim() !== '';
  const showClear = isClearable && !disabled && selected !== undefined;

  return (
    <div className={`flex flex-col gap-1 ${className}`}>
      {label && <span className={labelClass}>{label}</span>}
      <div ref={boxRef} className="relative">
        <button
          type="button"
          role="combobox"
          aria-expanded={open}
          aria-haspopup="listbox"
          aria-label={label}
          name={name}
          disabled={disabled}
          onClick={() => (open ? close() : openList())}
          className={`flex w-full items-center gap-2 rounded-lg border bg-white px-3 py-1 text-left outline-none transition focus-visible:ring-2 focus-visible:ring-blue-500/30 disabled:cursor-not-allowed disabled:bg-slate-100 disabled:text-slate-500 dark:bg-slate-800 dark:disabled:bg-slate-900 ${
            open ? 'border-blue-500 ring-2 ring-blue-500/20 dark:border-blue-400' : 'border-slate-300 hover:border-slate-400 dark:border-slate-600 dark:hover:border-slate-500'
          } ${SIZE_CLASS[size] ?? SIZE_CLASS.sm} ${showClear ? 'pr-14' : 'pr-8'} ${triggerClassName}`}
        >
          <span className="min-w-0 flex-1 truncate">
            {selected ? (
              <span className="text-slate-900 dark:text-slate-100">
                {selected.label}
                {showValue && selected.label !== selected.value && (
                  <span className="ml-1 font-mono text-[10px] text-slate-400">({selected.value})</span>
                )}
              </span>
            ) : (
              <span className="text-slate-400 dark:text-slate-500">{placeholder}</span>
            )}
          </span>
        </button>
        {showClear && (
          <button
            type="button"
            title="Hapus pilihan"
            aria-label="Hapus pilihan"
            onClick={() => report('')}
            className="absolute right-7 top-1/2 -translate-y-1/2 rounded p-0.5 text-slate-400 transition hover:bg-slate-100 hover:text-red-500 dark:hover:bg-slate-700"
          >
            <X size={13} />
          </button>
        )}
        <ChevronDown
          size={14}
          className={`pointer-events-none absolute right-2.5 top-1/2 -translate-y-1/2 text-slate-400 transition-transform ${open ? 'rotate-180' : ''}`}
        />
      </div>
      {open &&
        createPortal(
          <div
            ref={listRef}
            style={{ position: 'fixed', ...position }}
            className={`z-[1100] overflow-hidden rounded-lg border border-slate-200 bg-white shadow-xl dark:border-slate-700 dark:bg-slate-800 ${contentClassName}`}
          >
            <div className="flex items-center gap-2 border-b border-slate-100 px-2.5 py-2 dark:border-slate-700">
              <Search size={14} className="shrink-0 text-slate-400" />
              <input
                ref={searchRef}
                type="text"
                value={query}
                placeholder={searchPlaceholder}
                onChange={(e) => onQuery(e.target.value)}
                onKeyDown={onSearchKey}
                className="w-full bg-transparent text-xs text-slate-900 outline-none placeholder:text-slate-400 dark:text-slate-100"
              />
            </div>
            <ul role="listbox" className="max-h-64 overflow-y-auto py-1">
              {shown.length === 0 ? (
                <li className="px-3 py-6 text-center text-xs text-slate-500 dark:text-slate-400">
                  <div>Tidak ada opsi ditemukan</div>
                  {searching && <div className="mt-1 text-[11px] text-slate-400">Coba kata kunci lain</div>}
                </li>
              ) : (
                shown.map((option, index) => {
                  const isSelected = option.value === selected?.value;
                  return (
                    <li
                      key={`${option.value}\u0000${index}`}
                      ref={(el) => {
                        itemRefs.current[index] = el;
                      }}
                      role="option"
                      aria-selected={isSelected}
                      onMouseEnter={() => setHighlight(index)}
                      onMouseDown={(e) => e.preventDefault()}
                      onClick={() => take(option)}
                      className={`flex cursor-pointer items-start gap-2 px-3 py-1.5 text-xs ${
                        index === highlight ? 'bg-blue-50 dark:bg-blue-500/15' : ''
                      } ${isSelected ? 'font-semibold text-blue-700 dark:text-blue-300' : 'text-slate-700 dark:text-slate-200'}`}
                    >
                      <span className="mt-0.5 w-3.5 shrink-0">{isSelected && <Check size={13} />}</span>
                      <span className="min-w-0 flex-1">
                        <span className="flex items-center gap-1.5">
                          <span className="break-words">{option.label}</span>
                          {option.badge && (
                            <span className="rounded bg-slate-100 px-1.5 py-px font-mono text-[10px] font-medium text-slate-500 dark:bg-slate-700 dark:text-slate-300">
                              {option.badge}
                            </span>
                          )}
                        </span>
                        {option.description && (
                          <span className="block text-[11px] font-normal text-slate-400 dark:text-slate-400">{option.description}</span>
                        )}
                      </span>
                    </li>
                  );
                })
              )}
            </ul>
            {normalized.length > 5 && (
              <div className="flex justify-between gap-2 border-t border-slate-100 bg-slate-50 px-3 py-1.5 text-[10px] text-slate-500 dark:border-slate-700 dark:bg-slate-900/40 dark:text-slate-400">
                <span>
                  {matches.length > MAX_DISPLAY_OPTIONS
                    ? `Menampilkan ${MAX_DISPLAY_OPTIONS} dari ${matches.length} hasil`
                    : `${matches.length} total opsi`}
                </span>
                {searching && <span className="font-medium text-blue-600 dark:text-blue-400">{matches.length} cocok</span>}
              </div>
            )}
          </div>,
          document.body,
        )}
    </div>
  );
}
