// The report screen's form list: a search, the three groups, and Alt with an arrow to move.
import { useCallback, useMemo, useState } from 'react';
import { Search } from 'lucide-react';
import { OBOX_FORMS } from './oboxForms';
import { useFormStepKeys } from '@/lib/useFormStepKeys';
import { groupForms, searchForms, stepForm } from './oboxLogic';

export interface OboxSidebarProps {
  selected: string;
  onSelect: (template: string) => void;
}

export function OboxSidebar({ selected, onSelect }: OboxSidebarProps) {
  const [needle, setNeedle] = useState('');
  const shown = useMemo(() => searchForms(needle), [needle]);
  const groups = useMemo(() => groupForms(shown), [shown]);

  const next = useCallback((step: 1 | -1) => stepForm(shown, selected, step), [shown, selected]);
  useFormStepKeys(next, onSelect);

  return (
    <aside className="flex w-72 shrink-0 flex-col gap-2 rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-700 dark:bg-slate-900" data-testid="obox-sidebar">
      <div className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">
          Form OBOX <span className="ml-1 rounded-full bg-blue-100 px-2 py-0.5 text-[11px] font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">{OBOX_FORMS.length}</span>
        </h3>
        <span title="Navigasi: Alt + Panah Atas / Bawah" className="rounded border border-slate-300 px-1.5 py-0.5 font-mono text-[10px] text-slate-500 dark:border-slate-600">
          Alt+↑↓
        </span>
      </div>
      <div className="relative">
        <Search className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-slate-400" />
        <input
          type="search"
          value={needle}
          onChange={(e) => setNeedle(e.target.value)}
          placeholder="Cari form OBOX..."
          aria-label="Cari form OBOX"
          className="h-9 w-full rounded-lg border border-slate-300 bg-white pl-8 pr-2 text-sm outline-none focus:ring-2 focus:ring-blue-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100"
        />
      </div>
      <nav className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto" aria-label="Form OBOX">
        {groups.map((g) => (
          <div key={g.group}>
            <p className="mb-1 px-1 text-[11px] font-bold uppercase tracking-wide text-slate-500 dark:text-slate-400">{`Kategori ${g.group}`}</p>
            <ul className="space-y-1">
              {g.forms.map((f) => {
                const on = f.template === selected;
                return (
                  <li key={f.template}>
                    <button
                      type="button"
                      role="tab"
                      aria-selected={on}
                      data-testid={`obox-form-${f.template}`}
                      onClick={() => onSelect(f.template)}
                      className={`flex w-full flex-col rounded-lg px-2.5 py-1.5 text-left ${on ? 'bg-blue-600 text-white' : 'text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800'}`}
                    >
                      <span className="font-mono text-xs font-bold">{f.code}</span>
                      <span className={`text-xs ${on ? 'text-blue-50' : 'text-slate-500 dark:text-slate-400'}`}>{f.label}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </div>
        ))}
      </nav>
    </aside>
  );
}
