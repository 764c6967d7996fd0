// Small pieces every tab of the ratio work paper uses: the rating badge, amount and ratio texts,
// tiles, formula boxes, rows of a detail list and the amount input.
import { useEffect, useState, type ReactNode } from 'react';
import { formatAmount, formatRatio, num, peringkatBadge, readInput } from './rasioLogic';

export function PeringkatBadge({ rating, predikat }: { rating: unknown; predikat?: unknown }) {
  const b = peringkatBadge(rating, predikat);
  if (!b) return null;
  return <span className={`inline-flex rounded-full px-2 py-0.5 text-xs font-semibold ${b.tone}`}>{b.text}</span>;
}

export const rp = (v: unknown) => `Rp ${formatAmount(v)}`;
export const pct = (v: unknown) => `${formatRatio(v)}%`;

export function TabHeading({ title, line, children }: { title: string; line?: string; children?: ReactNode }) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-3 border-b border-slate-200 pb-3">
      <div>
        <h3 className="text-base font-bold text-slate-800">{title}</h3>
        {line && <p className="text-xs text-slate-500">{line}</p>}
      </div>
      {children && <div className="flex flex-wrap items-center gap-3 text-sm">{children}</div>}
    </div>
  );
}

export function Tile({ title, value, note, badge, testId }: { title: string; value: ReactNode; note?: ReactNode; badge?: ReactNode; testId?: string }) {
  return (
    <div className="rounded-lg border border-slate-200 bg-white p-3 shadow-sm" data-testid={testId}>
      <div className="flex items-center justify-between gap-2 text-xs font-semibold uppercase text-slate-500">
        <span>{title}</span>
        {badge}
      </div>
      <div className="mt-1 text-lg font-bold text-slate-900">{value}</div>
      {note && <div className="mt-1 text-xs text-slate-500">{note}</div>}
    </div>
  );
}

export function FormulaBox({ title, lhs, rhs, lines }: { title: string; lhs: string; rhs: string; lines: ReadonlyArray<[string, string]> }) {
  return (
    <div className="rounded-lg border border-indigo-200 bg-indigo-50 p-3 text-sm">
      <div className="font-semibold text-indigo-800">{title}</div>
      <div className="mt-1 font-mono">
        <span className="font-semibold">{lhs}</span> {rhs}
      </div>
      {lines.map(([name, text]) => (
        <div key={name} className="text-xs text-slate-600">
          <span className="font-semibold">{name}</span>
          {text}
        </div>
      ))}
    </div>
  );
}

export function Panel({ title, chip, children }: { title: string; chip?: string; children: ReactNode }) {
  return (
    <div className="rounded-lg border border-slate-200 bg-white p-4">
      <div className="mb-3 flex flex-wrap items-center gap-2">
        <h4 className="text-sm font-bold text-slate-800">{title}</h4>
        {chip && <span className="rounded-full bg-slate-100 px-2 py-0.5 text-xs text-slate-600">{chip}</span>}
      </div>
      {children}
    </div>
  );
}

export function ListRow({ label, children, strong }: { label: string; children: ReactNode; strong?: boolean }) {
  return (
    <div className={`flex items-center justify-between gap-3 border-b border-slate-100 py-1 text-sm ${strong ? 'font-semibold' : ''}`}>
      <span>{label}</span>
      <span className="text-right">{children}</span>
    </div>
  );
}

/** A table's head row of plain column titles. */
export function TableHead({ columns }: { columns: ReadonlyArray<string> }) {
  return (
    <thead className="bg-slate-100 text-left text-xs uppercase text-slate-600">
      <tr>
        {columns.map((h) => (
          <th key={h} className="px-2 py-2">
            {h}
          </th>
        ))}
      </tr>
    </thead>
  );
}

export function Matrix({ title, lines }: { title: string; lines: ReadonlyArray<string> }) {
  return (
    <div className="mt-3 rounded-md bg-slate-50 p-2 text-xs text-slate-600">
      <div className="font-semibold">{title}</div>
      {lines.map((l) => (
        <div key={l}>{l}</div>
      ))}
    </div>
  );
}

/**
 * An amount typed freely: the text stays as typed while it reads as the value held, so a
 * half-typed number is not rewritten under the cursor; what cannot be read counts as 0.
 */
export function AmountInput({ value, onValue, label, className = '' }: { value: unknown; onValue: (v: number) => void; label: string; className?: string }) {
  const held = num(value);
  const [text, setText] = useState(String(held));
  useEffect(() => {
    setText((t) => (readInput(t) === held ? t : String(held)));
  }, [held]);
  return (
    <input
      type="number"
      step="any"
      aria-label={label}
      className={`w-40 rounded-md border border-slate-300 px-2 py-1 text-right text-sm ${className}`}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        onValue(readInput(e.target.value));
      }}
    />
  );
}
