// The report screen's form list: a search, the three groups, and Alt with an arrow to move.
import { FormSidebar, FormSidebarItem } from '@/components/report/ReportWorkspace';
import { OBOX_FORMS } from './oboxForms';
import { groupForms, searchForms, stepForm } from './oboxLogic';

export interface OboxSidebarProps {
  selected: string;
  onSelect: (template: string) => void;
}

const header = (
  <div className="flex items-center justify-between gap-2">
    <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">
      Form OBOX <span className="ml-1 rounded-full bg-blue-100 px-2 py-0.5 text-[11px] font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">{OBOX_FORMS.length}</span>
    </h3>
    <span title="Navigasi: Alt + Panah Atas / Bawah" className="rounded border border-slate-300 px-1.5 py-0.5 font-mono text-[10px] text-slate-500 dark:border-slate-600">
      Alt+↑↓
    </span>
  </div>
);

export function OboxSidebar({ selected, onSelect }: OboxSidebarProps) {
  return (
    <FormSidebar testId="obox-sidebar" theme="blue" header={header} searchLabel="Cari form OBOX" search={searchForms} step={stepForm} selected={selected} onSelect={onSelect}>
      {(shown) => (
        <nav className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto" aria-label="Form OBOX">
          {groupForms(shown).map((g) => (
            <div key={g.group}>
              <p className="mb-1 px-1 text-[11px] font-bold uppercase tracking-wide text-slate-500 dark:text-slate-400">{`Kategori ${g.group}`}</p>
              <ul className="space-y-1">
                {g.forms.map((f) => (
                  <FormSidebarItem key={f.template} theme="blue" on={f.template === selected} testId={`obox-form-${f.template}`} layout="flex-col" onClick={() => onSelect(f.template)}>
                    {(note) => (
                      <>
                        <span className="font-mono text-xs font-bold">{f.code}</span>
                        <span className={`text-xs ${note}`}>{f.label}</span>
                      </>
                    )}
                  </FormSidebarItem>
                ))}
              </ul>
            </div>
          ))}
        </nav>
      )}
    </FormSidebar>
  );
}
