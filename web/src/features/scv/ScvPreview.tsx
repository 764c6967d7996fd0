// The workspace of one SCV report: its month, the whole-report actions, the form tabs and the
// chosen form. Closing the calculation dialog or a restore reloads the shown form.
import { useCallback, useMemo, useState } from 'react';
import { ArrowLeft, FileUp, Search } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { AuditAdjustmentModal } from '@/components/audit/AuditAdjustmentModal';
import { ReportToolbar, toolbarButton } from '@/components/report/ReportToolbar';
import { useFormStepKeys } from '@/lib/useFormStepKeys';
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
  const [dialog, setDialog] = useState<'hitung' | 'generate' | 'import' | 'audit' | null>(null);
  // A new key rebuilds the form area: after a calculation and after a restore.
  const [build, setBuild] = useState(0);
  const rebuild = useCallback(() => setBuild((k) => k + 1), []);

  return (
    <div className="flex flex-col gap-3" data-testid="scv-preview">
      <div className="flex flex-wrap items-center gap-3 rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-700 dark:bg-slate-900">
        <button type="button" className={toolbarButton} onClick={onBack}>
          <ArrowLeft size={14} /> Kembali ke Daftar Pelaporan
        </button>
        <h2 className="truncate text-base font-bold text-slate-800 dark:text-slate-100" data-testid="scv-heading">
          {reportHeading(report.periode)}
        </h2>
        <span className="font-mono text-xs text-slate-500" data-testid="scv-prefix">
          {report.prefixTable}
        </span>
      </div>

      <ReportToolbar
        report={report}
        module="SCV"
        backupType="scv"
        labels={SCV_LABELS}
        identity="any"
        testId="scv-toolbar"
        postStatus={(status) => postRegister('update-status-laporan', statusBody(report, status))}
        exportExcel={() => exportExcel(report)}
        importExcel={(file) => importExcel(file, report.prefixTable)}
        onHitung={() => setDialog('hitung')}
        onGenerate={() => setDialog('generate')}
        onAudit={() => setDialog('audit')}
        onRestored={rebuild}
        extra={
          <button type="button" className={toolbarButton} onClick={() => setDialog('import')}>
            <FileUp size={14} /> Import TXT
          </button>
        }
      />

      <div className="flex min-h-0 gap-3">
        <ScvFormTabs selected={active} onSelect={setActive} />
        <div className="min-w-0 flex-1 rounded-xl border border-slate-200 bg-white dark:border-slate-700 dark:bg-slate-900">
          <ScvFormArea key={`${report.prefixTable}-${active}-${build}`} form={active} prefixTable={report.prefixTable} periode={report.periode} />
        </div>
      </div>

      {dialog === 'hitung' && (
        <ScvProsesHitung
          periode={report.periode}
          prefixTable={report.prefixTable}
          onClose={() => {
            setDialog(null);
            rebuild();
          }}
        />
      )}
      {dialog === 'generate' && <ScvGenerate report={report} onClose={() => setDialog(null)} />}
      {dialog === 'import' && (
        <Modal
          title="Import TXT"
          size="lg"
          onClose={() => {
            setDialog(null);
            rebuild();
          }}
        >
          <FormImportDataSCV periode={report.periode} prefixTable={report.prefixTable} />
        </Modal>
      )}
      <AuditAdjustmentModal
        isOpen={dialog === 'audit'}
        onClose={() => setDialog(null)}
        modul="SCV"
        periode={report.periode}
        prefixTable={report.prefixTable}
        title="Audit Penyesuaian & Nilai Default Sistem (SCV)"
      />
    </div>
  );
}

function ScvFormTabs({ selected, onSelect }: { selected: string; onSelect: (key: string) => void }) {
  const [needle, setNeedle] = useState('');
  const shown = useMemo(() => searchTabs(needle), [needle]);

  const next = useCallback((step: 1 | -1) => stepTab(shown, selected, step), [shown, selected]);
  useFormStepKeys(next, onSelect);

  return (
    <aside className="flex w-72 shrink-0 flex-col gap-2 rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-700 dark:bg-slate-900" data-testid="scv-sidebar">
      <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">Form SCV</h3>
      <div className="relative">
        <Search className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-slate-400" />
        <input
          type="search"
          value={needle}
          onChange={(e) => setNeedle(e.target.value)}
          placeholder="Cari form SCV..."
          aria-label="Cari form SCV"
          className="h-9 w-full rounded-lg border border-slate-300 bg-white pl-8 pr-2 text-sm outline-none focus:ring-2 focus:ring-emerald-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100"
        />
      </div>
      <ul className="space-y-1" role="tablist" aria-label="Form SCV">
        {shown.map((t) => {
          const on = t.key === selected;
          return (
            <li key={t.key}>
              <button
                type="button"
                role="tab"
                aria-selected={on}
                data-testid={`scv-form-${t.key}`}
                onClick={() => onSelect(t.key)}
                className={`flex w-full items-start gap-2 rounded-lg px-2.5 py-1.5 text-left ${on ? 'bg-emerald-600 text-white' : 'text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800'}`}
              >
                <span className="rounded bg-black/10 px-1.5 py-0.5 font-mono text-[10px] font-bold">{t.code}</span>
                <span className="min-w-0">
                  <span className="block text-xs font-semibold">{t.label}</span>
                  <span className={`block text-[11px] ${on ? 'text-emerald-50' : 'text-slate-500 dark:text-slate-400'}`}>{t.description}</span>
                </span>
              </button>
            </li>
          );
        })}
      </ul>
    </aside>
  );
}
