// The preview of one LAPBUL report: its identity and status, the whole-report files (out and
// back in), and one tab per form of the report.
import { useState } from 'react';
import { ArrowLeft, Calculator, FileArchive, FileSpreadsheet, FileUp, ShieldCheck, Upload } from 'lucide-react';
import { AuditAdjustmentModal } from '@/components/audit/AuditAdjustmentModal';
import { DEFAULT_JENIS_LABELS, formatPeriode } from '@/components/report/ReportListCard';
import { notifyExported } from '@/lib/exportNotice';
import { downloadBlob } from '@/lib/fileSave';
import { useAlertStore } from '@/stores/alertStore';
import { ReportControls, ReportFrame, ReportHeading, frameButton as button } from '@/components/report/ReportFrame';
import { exportTxt, exportWorkbook, importTxt, importWorkbook, isSuccess, postRegister, replyMessage, statusBody, type LapbulReport } from './lapbulApi';
import { LapbulProsesHitung } from './calc/LapbulProsesHitung';
import { UpdateDataButton } from './calc/UpdateDataButton';
import { LAPBUL_FORMS, formDisplayCode, formLabel } from './lapbulForms';
import { FilePickButton } from '@/components/FilePickButton';
import { FormTab } from './FormTab';
import { ReportPanels } from './ReportPanels';
import { previousReport } from './lapbulChecks';
import { StatusPicker } from './StatusPicker';


export interface ReportPreviewProps {
  report: LapbulReport;
  /** Every register row, for last month's report of the comparison. */
  reports: readonly LapbulReport[];
  onBack: () => void;
  /** Reloads the register (the status, an import's new reports). */
  onChanged: () => unknown;
}

export function ReportPreview({ report, reports, onBack, onChanged }: ReportPreviewProps) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [active, setActive] = useState(LAPBUL_FORMS[0].code);
  const [busy, setBusy] = useState<string | null>(null);
  const [audit, setAudit] = useState(false);
  const [hitung, setHitung] = useState(false);
  const [reloadKey, setReloadKey] = useState(0);
  const prefix = report.prefix_table ?? '';
  const periode = report.periode ?? '';
  const jenis = report.jenis_pelaporan || '0';
  const form = LAPBUL_FORMS.find((f) => f.code === active) ?? LAPBUL_FORMS[0];

  const run = async (what: string, job: () => Promise<void>) => {
    setBusy(what);
    try {
      await job();
    } catch (err) {
      showAlert({ icon: 'error', title: `Gagal ${what}`, text: err instanceof Error ? err.message : String(err) });
    } finally {
      setBusy(null);
    }
  };

  const setStatus = (status: string) =>
    run('Memperbarui Status', async () => {
      const reply = await postRegister('update-status-laporan', statusBody(report, status));
      const ok = isSuccess(reply);
      showAlert({ icon: ok ? 'success' : 'error', title: ok ? 'Berhasil' : 'Gagal Memperbarui Status', text: replyMessage(reply) });
      if (ok) await onChanged();
    });

  const save = (what: string, job: () => Promise<{ blob: Blob; name: string }>) =>
    run(what, async () => {
      const file = await job();
      if (await downloadBlob(file.blob, file.name)) notifyExported(file.name);
    });

  const importFiles = (files: File[]) =>
    run('Import TXT', async () => {
      const out = await importTxt(files);
      showAlert({ icon: out.ok ? 'success' : 'error', title: out.ok ? 'Import TXT Selesai' : 'Gagal Import TXT', text: out.messages.join('\n') });
      setReloadKey((k) => k + 1);
      await onChanged();
    });

  const importXls = (file: File) =>
    run('Import Excel', async () => {
      const reply = await importWorkbook(file, prefix);
      const ok = isSuccess(reply);
      showAlert({ icon: ok ? 'success' : 'error', title: ok ? 'Berhasil' : 'Gagal Import Excel', text: replyMessage(reply) });
      if (ok) setReloadKey((k) => k + 1);
    });

  return (
    <ReportFrame testId="lapbul-preview" padded>
      {/* The check panels' buttons and office share the report's card; an opened panel shows under it. */}
      <ReportPanels
        report={report}
        reports={reports}
        reloadKey={reloadKey}
        layout={(bar, panel) => (
          <>
            <ReportControls boxed>
              <button type="button" className={button} onClick={onBack}>
                <ArrowLeft size={14} /> Kembali
              </button>
              <ReportHeading
                title={report.nama_laporan ?? '-'}
                subtitle={`Periode: ${formatPeriode(periode)} • Jenis: ${DEFAULT_JENIS_LABELS[jenis] ?? 'Rutin'} • Prefix: ${prefix || '-'}`}
              />
              <button type="button" className={button} onClick={() => setHitung(true)}>
                <Calculator size={14} /> Hitung
              </button>
              {/* The resume, the checks and the open tab read the new figures when the work ends. */}
              <UpdateDataButton periode={periode} prefixTable={prefix} onDone={() => setReloadKey((k) => k + 1)} />
              <button type="button" className={button} onClick={() => setAudit(true)}>
                <ShieldCheck size={14} /> Audit Penyesuaian & Selisih Sistem (LAPBUL)
              </button>
              <button type="button" className={button} disabled={busy !== null} onClick={() => void save('Export TXT', () => exportTxt(report))}>
                <FileArchive size={14} /> {busy === 'Export TXT' ? 'Menyusun TXT...' : 'Export TXT (ZIP)'}
              </button>
              <button type="button" className={button} disabled={busy !== null} onClick={() => void save('Export Excel', () => exportWorkbook(report))}>
                <FileSpreadsheet size={14} /> Export Excel
              </button>
              <FilePickButton accept=".txt,.zip" multiple label="Pilih file TXT atau ZIP Lapbul" className={button} disabled={busy !== null} onFiles={(files) => void importFiles(files)}>
                <Upload size={14} /> Import TXT
              </FilePickButton>
              <FilePickButton accept=".xlsx" label="Pilih file Excel Lapbul" className={button} disabled={busy !== null} onFiles={([f]) => void importXls(f)}>
                <FileUp size={14} /> Import Excel
              </FilePickButton>
              {bar}
              <StatusPicker stored={report.status_lapor ?? ''} disabled={busy !== null} onPick={(s) => void setStatus(s)} />
            </ReportControls>
            {panel && <section className="rounded-xl border border-slate-200 bg-white px-2 py-1.5 dark:border-slate-700 dark:bg-slate-900">{panel}</section>}
          </>
        )}
      />

      <div role="tablist" aria-label="Form Lapbul" className="flex gap-1 overflow-x-auto border-b border-slate-200 pb-1 dark:border-slate-700">
        {LAPBUL_FORMS.map((f) => (
          <button
            key={f.code}
            type="button"
            role="tab"
            aria-selected={f.code === active}
            className={`shrink-0 rounded-t-lg px-3 py-1 text-xs font-semibold ${f.code === active ? 'bg-blue-600 text-white' : 'text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800'}`}
            onClick={() => setActive(f.code)}
            title={formLabel(f)}
          >
            <span className="font-mono">{formDisplayCode(f)}</span> <span className="ml-1 font-normal opacity-80">{f.name}</span>
          </button>
        ))}
      </div>
      <FormTab
        key={`${prefix}-${form.code}`}
        form={form}
        prefixTable={prefix}
        periode={periode}
        reloadKey={reloadKey}
        previousPrefix={previousReport(reports, report)?.prefix_table ?? undefined}
      />

      {hitung && (
        <LapbulProsesHitung
          periode={periode}
          prefixTable={prefix}
          onClose={() => {
            setHitung(false);
            setReloadKey((k) => k + 1);
          }}
        />
      )}
      <AuditAdjustmentModal isOpen={audit} onClose={() => setAudit(false)} modul="LAPBUL" periode={periode} prefixTable={prefix} title="Audit Penyesuaian & Selisih Sistem (LAPBUL)" />
    </ReportFrame>
  );
}
