// The tabs of a module's set-up screen: by default its settings and its reference tables, or
// the module's own list of tabs, the first shown on opening. Only the shown tab is mounted, so
// each reads its data when opened.
import { useState, type ReactNode } from 'react';
import { Settings2, Table2 } from 'lucide-react';

export interface SetupTab {
  id: string;
  text: string;
  icon: typeof Settings2;
  render: () => ReactNode;
}

export interface SetupTabsProps {
  /** The tab list's accessible name, e.g. "SLIK Pengaturan". */
  label: string;
  testId: string;
  settings?: () => ReactNode;
  reference?: () => ReactNode;
  /** The second tab's button, "Referensi" with a table icon unless given. */
  referenceText?: string;
  referenceIcon?: typeof Settings2;
  /** A module with more than the two tabs lists them all here; settings and reference are then unused. */
  tabs?: readonly SetupTab[];
}

export function SetupTabs({ label, testId, settings, reference, referenceText = 'Referensi', referenceIcon = Table2, tabs }: SetupTabsProps) {
  const list: readonly SetupTab[] = tabs ?? [
    { id: 'pengaturan', text: 'Pengaturan', icon: Settings2, render: settings ?? (() => null) },
    { id: 'referensi', text: referenceText, icon: referenceIcon, render: reference ?? (() => null) },
  ];
  const [tab, setTab] = useState(list[0]?.id ?? '');
  const shown = list.find((t) => t.id === tab) ?? list[0];
  return (
    <div className="flex flex-col gap-3 p-4" data-testid={testId}>
      <div role="tablist" aria-label={label} className="flex gap-2">
        {list.map(({ id, text, icon: Icon }) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={shown?.id === id}
            onClick={() => setTab(id)}
            className={`inline-flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-sm font-semibold ${shown?.id === id ? 'bg-blue-600 text-white' : 'text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800'}`}
          >
            <Icon size={14} /> {text}
          </button>
        ))}
      </div>
      {shown?.render()}
    </div>
  );
}
