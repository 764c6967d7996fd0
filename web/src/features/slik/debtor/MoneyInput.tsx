// An amount in whole rupiah, typed with or without thousands dots.
import { useState } from 'react';
import { moneyText, parseMoneyTyping } from './debtorLogic';

export interface MoneyInputProps {
  label: string;
  value: unknown;
  onChange: (value: number) => void;
  name?: string;
}

export function MoneyInput({ label, value, onChange, name }: MoneyInputProps) {
  // A text that is no number yet ("" or a lone "-") is shown as typed until the field is left.
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <label className="flex flex-col gap-0.5 text-[11px] font-semibold text-slate-600 dark:text-slate-300">
      {label}
      <span className="flex items-center rounded-md border border-slate-300 bg-white focus-within:border-blue-500 dark:border-slate-700 dark:bg-slate-800">
        <span className="px-2 text-xs text-slate-400">Rp</span>
        <input
          aria-label={label}
          name={name}
          inputMode="numeric"
          className="w-full bg-transparent py-1 pr-2 text-right text-xs font-mono text-slate-900 outline-none dark:text-slate-100"
          value={draft ?? moneyText(value)}
          onFocus={(e) => e.currentTarget.select()}
          onBlur={() => setDraft(null)}
          onChange={(e) => {
            const { value: v, text } = parseMoneyTyping(e.target.value);
            setDraft(text === '' || text === '-' ? text : null);
            onChange(v);
          }}
        />
      </span>
    </label>
  );
}
