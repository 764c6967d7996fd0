// The four SCV form screens of one report as tabs.
import { useState } from 'react';
import type { Row } from '@/components/datatable';
import { ScvFormScreen } from './ScvFormScreen';
import { SCV_FORMS, type ScvFormKey } from './scvForms';

export interface ScvFormsProps {
  prefixTable: string;
  periode: string;
  setData?: (rows: Row[]) => void;
}

export function ScvForms({ prefixTable, periode, setData }: ScvFormsProps) {
  const [active, setActive] = useState<ScvFormKey>('nasabah');
  const def = SCV_FORMS.find((f) => f.key === active) ?? SCV_FORMS[0];
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2">
      <div role="tablist" className="flex gap-1 border-b border-slate-200 dark:border-slate-700">
        {SCV_FORMS.map((f) => (
          <button
            key={f.key}
            type="button"
            role="tab"
            aria-selected={f.key === active}
            onClick={() => setActive(f.key)}
            className={`px-3 py-1.5 text-xs font-semibold ${f.key === active ? 'border-b-2 border-blue-600 text-blue-700 dark:text-blue-300' : 'text-slate-500 hover:text-slate-700 dark:text-slate-400'}`}
          >
            {f.tab}
          </button>
        ))}
      </div>
      <ScvFormScreen key={`${def.key}|${prefixTable}|${periode}`} def={def} prefixTable={prefixTable} periode={periode} setData={setData} />
    </div>
  );
}
