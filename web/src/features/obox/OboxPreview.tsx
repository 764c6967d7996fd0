// The screen of one OBOX report: its fortnight, the whole-report actions, the form list and the
// selected form. The rows each form screen loaded are kept per report, so going from form to
// form does not read them again; a restore drops them.
import { useCallback, useMemo, useRef, useState } from 'react';
import { ArrowLeft } from 'lucide-react';
import { AuditAdjustmentModal } from '@/components/audit/AuditAdjustmentModal';
import { ReportToolbar, toolbarButton } from '@/components/report/ReportToolbar';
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
  const [dialog, setDialog] = useState<'hitung' | 'generate' | 'audit' | null>(null);
  // A new key rebuilds the form screen: after a calculation and after a restore.
  const [build, setBuild] = useState(0);
  const rows = useRef(new Map<string, OboxRow[]>());
  const slot = useMemo<OboxRowSlot>(() => ({ get: (t) => rows.current.get(t), set: (t, r) => void rows.current.set(t, r) }), []);
  const rebuild = useCallback(() => setBuild((k) => k + 1), []);

  return (
    <div className="flex flex-col gap-3" data-testid="obox-preview">
      <div className="flex flex-wrap items-center gap-3 rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-700 dark:bg-slate-900">
        <button type="button" className={toolbarButton} onClick={onBack}>
          <ArrowLeft size={14} /> Kembali ke Daftar Pelaporan
        </button>
        <div className="min-w-0">
          <h2 className="truncate text-base font-bold text-slate-800 dark:text-slate-100" data-testid="obox-heading">
            {reportHeading(report.periode)}
          </h2>
          <p className="text-xs text-slate-500 dark:text-slate-400">Otoritas Jasa Keuangan • On-line Banking System</p>
        </div>
      </div>

      <ReportToolbar
        report={report}
        module="OBOX"
        backupType="obox"
        labels={OBOX_LABELS}
        testId="obox-toolbar"
        postStatus={(status) => postRegister('update-status-laporan', statusBody(report, status))}
        exportExcel={() => exportExcel(report)}
        importExcel={(file) => importExcel(file, report.prefixTable)}
        onHitung={() => setDialog('hitung')}
        onGenerate={() => setDialog('generate')}
        onAudit={() => setDialog('audit')}
        onRestored={() => {
          rows.current.clear();
          rebuild();
        }}
      />

      <div className="flex min-h-0 gap-3">
        <OboxSidebar selected={active} onSelect={setActive} />
        <div className="min-w-0 flex-1 rounded-xl border border-slate-200 bg-white dark:border-slate-700 dark:bg-slate-900">
          <OboxFormScreen key={`${report.prefixTable}-${active}-${build}`} template={active} prefixTable={report.prefixTable} periode={report.periode} slot={slot} />
        </div>
      </div>

      {dialog === 'hitung' && (
        <OboxProsesHitung
          periode={report.periode}
          prefixTable={report.prefixTable}
          onClose={() => {
            setDialog(null);
            rebuild();
          }}
        />
      )}
      {dialog === 'generate' && <OboxGenerate report={report} onClose={() => setDialog(null)} />}
      <AuditAdjustmentModal
        isOpen={dialog === 'audit'}
        onClose={() => setDialog(null)}
        modul="OBOX"
        periode={report.periode}
        prefixTable={report.prefixTable}
        title="Audit Penyesuaian & Nilai Default Sistem (OBOX)"
      />
    </div>
  );
}
