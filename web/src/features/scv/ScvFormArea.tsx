// The workspace's form area: the screen of the form chosen in the side list.
import { ScvFormScreen } from './forms/ScvFormScreen';
import { SCV_FORMS } from './forms/scvForms';

export interface ScvFormAreaProps {
  /** The tab chosen in the workspace's side list (nasabah, kewajiban, simpanan, simpananjoint). */
  form?: string;
  prefixTable: string;
  periode: string;
}

export function ScvFormArea({ form, prefixTable, periode }: ScvFormAreaProps) {
  const def = SCV_FORMS.find((f) => f.key === form) ?? SCV_FORMS[0];
  return (
    <div className="flex min-h-0 flex-1 flex-col p-2" data-testid="scv-form-area">
      <ScvFormScreen key={`${def.key}|${prefixTable}|${periode}`} def={def} prefixTable={prefixTable} periode={periode} />
    </div>
  );
}
