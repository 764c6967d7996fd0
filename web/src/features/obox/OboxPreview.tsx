// The screen of one OBOX report: its fortnight, the whole-report actions, the form list and the
// selected form. The rows each form screen loaded are kept per report, so going from form to
// form does not read them again; a restore drops them.
import { useMemo, useRef, useState } from 'react';
import { ReportFrame, ReportHeading } from '@/components/report/ReportFrame';
import { ReportToolbar, registerToolbarActions } from '@/components/report/ReportToolbar';
import { ReportWorkspaceBar, ReportWorkspaceBody, WorkspaceDialogs, useRebuildKey, type WorkspaceDialog } from '@/components/report/ReportWorkspace';
import { exportExcel, importExcel, postRegister } from './oboxApi';
import { OBOX_FORMS } from './oboxForms';
import { OboxFormScreen, type OboxRow, type OboxRowSlot } from './OboxFormScreen';
import { OboxGenerate } from './OboxGenerate';
import { reportHeading, statusBody, type OboxSelection } from './oboxLogic';
import { OboxProsesHitung } from './OboxProsesHitung';
import { OboxSidebar } from './OboxSidebar';

const OBOX_LABELS = { hitung: 'Hitung Data', backup: 'Backup', restore: 'Restore', importing: 'Mengimpor...', saveStatus: 'Simpan Status' };

export interface OboxPreviewProps {
  report: OboxSelection;
  onBack: () => void;
}

export function OboxPreview({ report, onBack }: OboxPreviewProps) {
  const [active, setActive] = useState(OBOX_FORMS[0].template);
  const [dialog, setDialog] = useState<WorkspaceDialog | null>(null);
  // A new key rebuilds the form screen: after a calculation and after a restore.
  const [build, rebuild] = useRebuildKey();
  const rows = useRef(new Map<string, OboxRow[]>());
  const slot = useMemo<OboxRowSlot>(() => ({ get: (t) => rows.current.get(t), set: (t, r) => void rows.current.set(t, r) }), []);

  return (
    <ReportFrame testId="obox-preview">
      <ReportWorkspaceBar onBack={onBack}>
        <ReportHeading title={reportHeading(report.periode)} testId="obox-heading" subtitle="Otoritas Jasa Keuangan • On-line Banking System" />
        <ReportToolbar
          report={report}
          module="OBOX"
          backupType="obox"
          labels={OBOX_LABELS}
          testId="obox-toolbar"
          {...registerToolbarActions(report, { postRegister, statusBody, exportExcel, importExcel }, setDialog)}
          onRestored={() => {
            rows.current.clear();
            rebuild();
          }}
        />
      </ReportWorkspaceBar>

      <ReportWorkspaceBody side={<OboxSidebar selected={active} onSelect={setActive} />}>
        <OboxFormScreen key={`${report.prefixTable}-${active}-${build}`} template={active} prefixTable={report.prefixTable} periode={report.periode} slot={slot} />
      </ReportWorkspaceBody>

      <WorkspaceDialogs module="OBOX" report={report} dialog={dialog} onClose={() => setDialog(null)} onChanged={rebuild} Hitung={OboxProsesHitung} Generate={OboxGenerate} />
    </ReportFrame>
  );
}
