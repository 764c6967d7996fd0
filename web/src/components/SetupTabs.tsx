// The two tabs of a module's set-up screen: its settings and its reference tables. Only the
// shown tab is mounted, so each reads its data when opened.
import { useState, type ReactNode } from 'react';
import { Settings2, Table2 } from 'lucide-react';

export interface SetupTabsProps {
  /** The tab list's accessible name, e.g. "SLIK Pengaturan". */
  label: string;
  testId: string;
  settings: () => ReactNode;
  reference: () => ReactNode;
  /** The second tab's button, "Referensi" with a table icon unless given. */
  referenceText?: string;
  referenceIcon?: typeof Settings2;
}

export function SetupTabs({ label, testId, settings, reference, referenceText = 'Referensi', referenceIcon = Table2 }: SetupTabsProps) {
  const [tab, setTab] = useState<'pengaturan' | 'referensi'>('pengaturan');
  const tabBtn = (id: typeof tab, text: string, Icon: typeof Settings2) => (
    <button
      type="button"
      role="tab"
      aria-selected={tab === id}
      onClick={() => setTab(id)}
      className={`inline-flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-sm font-semibold ${tab === id ? 'bg-blue-600 text-white' : 'text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800'}`}
    >
      <Icon size={14} /> {text}
    </button>
  );
  return (
    <div className="flex flex-col gap-3 p-4" data-testid={testId}>
      <div role="tablist" aria-label={label} className="flex gap-2">
        {tabBtn('pengaturan', 'Pengaturan', Settings2)}
        {tabBtn('referensi', referenceText, referenceIcon)}
      </div>
      {tab === 'pengaturan' ? settings() : reference()}
    </div>
  );
}
