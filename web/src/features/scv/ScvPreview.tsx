// The workspace of one SCV report: its month, the whole-report actions, the form tabs and the
// chosen form. Closing the calculation dialog or a restore reloads the shown form.
import { useState } from 'react';
import { FileUp } from 'lucide-react';
import { ReportFrame, ReportHeading } from '@/components/report/ReportFrame';
import { ReportToolbar, registerToolbarActions, toolbarButton } from '@/components/report/ReportToolbar';
import {
  FormSidebar,
  FormSidebarItem,
  ReportWorkspaceBar,
  ReportWorkspaceBody,
  TxtImportDialog,
  WorkspaceDialogs,
  useRebuildKey,
  type WorkspaceDialog,
} from '@/components/report/ReportWorkspace';
import { FormImportDataSCV } from './FormImportDataSCV';
import { exportExcel, importExcel, postRegister } from './scvApi';
import { ScvFormArea } from './ScvFormArea';
import { ScvGenerate } from './ScvGenerate';
import { SCV_FORM_TABS, reportHeading, searchTabs, statusBody, stepTab, type ScvSelection } from './scvLogic';
import { ScvProsesHitung } from './ScvProsesHitung';

const SCV_LABELS = { hitung: 'Hitung', backup: 'Backup Data', restore: 'Restore Data', importing: 'Import Sedang Berjalan...', saveStatus: 'Update Status Laporan' };

export interface ScvPreviewProps {
  report: ScvSelection;
  onBack: () => void;
}

export function ScvPreview({ report, onBack }: ScvPreviewProps) {
  const [active, setActive] = useState<string>(SCV_FORM_TABS[0].key);
  const [dialog, setDialog] = useState<WorkspaceDialog | null>(null);
  // A new key rebuilds the form area: after a calculation and after a restore.
  const [build, rebuild] = useRebuildKey();

  return (
    <ReportFrame testId="scv-preview">
      <ReportWorkspaceBar onBack={onBack}>
        <ReportHeading title={reportHeading(report.periode)} testId="scv-heading" />
        <span className="font-mono text-xs text-slate-500" data-testid="scv-prefix">
          {report.prefixTable}
        </span>
        <ReportToolbar
          report={report}
          module="SCV"
          backupType="scv"
          labels={SCV_LABELS}
          identity="any"
          testId="scv-toolbar"
          {...registerToolbarActions(report, { postRegister, statusBody, exportExcel, importExcel }, setDialog)}
          onRestored={rebuild}
          extra={
            <button type="button" className={toolbarButton} onClick={() => setDialog('import')}>
              <FileUp size={14} /> Import TXT
            </button>
          }
        />
      </ReportWorkspaceBar>

      <ReportWorkspaceBody side={<ScvFormTabs selected={active} onSelect={setActive} />}>
        <ScvFormArea key={`${report.prefixTable}-${active}-${build}`} form={active} prefixTable={report.prefixTable} periode={report.periode} />
      </ReportWorkspaceBody>

      <WorkspaceDialogs module="SCV" report={report} dialog={dialog} onClose={() => setDialog(null)} onChanged={rebuild} Hitung={ScvProsesHitung} Generate={ScvGenerate} />
      {dialog === 'import' && (
        <TxtImportDialog
          onClose={() => {
            setDialog(null);
            rebuild();
          }}
        >
          <FormImportDataSCV periode={report.periode} prefixTable={report.prefixTable} />
        </TxtImportDialog>
      )}
    </ReportFrame>
  );
}

function ScvFormTabs({ selected, onSelect }: { selected: string; onSelect: (key: string) => void }) {
  return (
    <FormSidebar
      testId="scv-sidebar"
      theme="emerald"
      header={<h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">Form SCV</h3>}
      searchLabel="Cari form SCV"
      search={searchTabs}
      step={stepTab}
      selected={selected}
      onSelect={onSelect}
    >
      {(shown) => (
        <ul className="space-y-1" role="tablist" aria-label="Form SCV">
          {shown.map((t) => (
            <FormSidebarItem key={t.key} theme="emerald" on={t.key === selected} testId={`scv-form-${t.key}`} layout="items-start gap-2" onClick={() => onSelect(t.key)}>
              {(note) => (
                <>
                  <span className="rounded bg-black/10 px-1.5 py-0.5 font-mono text-[10px] font-bold">{t.code}</span>
                  <span className="min-w-0">
                    <span className="block text-xs font-semibold">{t.label}</span>
                    <span className={`block text-[11px] ${note}`}>{t.description}</span>
                  </span>
                </>
              )}
            </FormSidebarItem>
          ))}
        </ul>
      )}
    </FormSidebar>
  );
}
