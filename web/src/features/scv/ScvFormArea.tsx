// The workspace's form area for the chosen SCV form tab.
export interface ScvFormAreaProps {
  /** The tab chosen in the workspace's side list (nasabah, kewajiban, simpanan, simpananjoint). */
  form?: string;
  prefixTable: string;
  periode: string;
}

export function ScvFormArea({ form, prefixTable, periode }: ScvFormAreaProps) {
  return (
    <div className="p-6 text-sm text-slate-500 dark:text-slate-400" data-testid="scv-form-area">
      Form {form ?? 'SCV'} untuk {periode} ({prefixTable}) sedang disiapkan.
    </div>
  );
}
