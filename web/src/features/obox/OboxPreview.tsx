// The screen of one OBOX report: its fortnight, the whole-report actions, the form list and the
// selected form. The rows each form screen loaded are kept per report, so going from form to
// form does not read them again; a restore drops them.
import { useCallback, useMemo, useRef, useState } from 'react';
import { ArrowLeft, Calculator, DatabaseBackup, FileArchive, FileSpreadsheet, FileUp, History, Save, ShieldCheck } from 'lucide-react';
import { AuditAdjustmentModal } from '@/components/audit/AuditAdjustmentModal';
import { FilePickButton } from '@/components/FilePickButton';
import { LoaderOverlay } from '@/components/LoaderOverlay';
import { ask, notify } from '@/lib/alertDialogs';
import { downloadBlob } from '@/lib/fileSave';
import { fetchBackup, restoreBackup } from '@/lib/reportFiles';
import { firstText } from '@/lib/reportRequests';
import { exportExcel, importExcel, postRegister } from './oboxApi';
import { OBOX_FORMS } from './oboxForms';
import { OboxFormScreen, type OboxRow, type OboxRowSlot } from './OboxFormScreen';
import { OboxGenerate } from './OboxGenerate';
import { backupName, reportHeading, statusBody, type OboxSelection } from './oboxLogic';
import { OboxProsesHitung } from './OboxProsesHitung';
import { OboxSidebar } from './OboxSidebar';

export const STATUS_CHOICES = ['Draft', 'Belum Lapor', 'Sudah Lapor'] as const;

const button =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 bg-white px-3 py-2 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700';

const errorText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

export interface ToolbarSectionProps {
  report: OboxSelection;
  onHitung: () => void;
  onGenerate: () => void;
  onAudit: () => void;
  /** A restore went through: the rows kept for the form screens are stale. */
  onRestored: () => void;
}

/** The report's status and its whole-report actions. */
export function ToolbarSection({ report, onHitung, onGenerate, onAudit, onRestored }: ToolbarSectionProps) {
  const [status, setStatus] = useState(report.statusLapor || 'Draft');
  const [saving, setSaving] = useState(false);
  const [importing, setImporting] = useState(false);
  const [exporting, setExporting] = useState(false);
  const restoreInput = useRef<HTMLInputElement>(null);

  const saveStatus = async () => {
    if (!report.idLaporan || !report.prefixTable || !report.periode) {
      notify('warning', 'ID Kosong', 'Identitas laporan wajib diisi.');
      return;
    }
    setSaving(true);
    try {
      const reply = await postRegister('update-status-laporan', statusBody(report, status));
      if (reply.responseCode === '00') notify('success', 'Berhasil', reply.responseMessage || 'Status laporan berhasil diperbarui.');
      else notify('error', 'Gagal', reply.responseMessage || 'Gagal update status laporan.');
    } catch (err) {
      notify('error', 'Error', errorText(err, 'Gagal update status laporan.'));
    } finally {
      setSaving(false);
    }
  };

  const exportXls = async () => {
    setExporting(true);
    try {
      const file = await exportExcel(report);
      if (await downloadBlob(file.blob, file.name)) notify('success', 'Export Berhasil', `File Excel ${file.name} berhasil diunduh.`);
    } catch (err) {
      notify('error', 'Export Gagal', errorText(err, 'Tidak dapat mengunduh file Excel dari server.'));
    } finally {
      setExporting(false);
    }
  };

  const importXls = async (file: File) => {
    setImporting(true);
    try {
      const reply = await importExcel(file, report.prefixTable);
      notify('success', 'Import Berhasil', firstText(reply, ['message', 'responseMessage'], 'Data berhasil diimpor.'));
    } catch (err) {
      notify('error', 'Import Gagal', errorText(err, 'Gagal import data'));
    } finally {
      setImporting(false);
    }
  };

  const backup = async () => {
    const yes = await ask({ title: 'Konfirmasi Backup ke File', text: 'Backup data OBOX akan disimpan ke file lokal (.zo4vezeve).', confirm: 'Lanjutkan' });
    if (!yes) return;
    try {
      const res = await fetchBackup('obox', report.prefixTable);
      if (!res.ok) throw new Error('Gagal mengunduh file backup dari server.');
      const name = backupName();
      if (await downloadBlob(await res.blob(), name)) notify('success', 'Backup Berhasil', `File backup ${name} berhasil diunduh.`);
    } catch (err) {
      notify('error', 'Backup Gagal', errorText(err, 'Gagal membuat file backup.'));
    }
  };

  const restore = async (file: File) => {
    const yes = await ask({
      title: 'Konfirmasi Restore',
      text: `Restore data OBOX dari file "${file.name}"? Seluruh data laporan periode ini akan ditimpa.`,
      confirm: 'Ya, Restore Sekarang',
      icon: 'warning',
    });
    if (!yes) return;
    try {
      const reply = await restoreBackup('obox', report.prefixTable, file);
      if (reply.success === true) {
        notify('success', 'Restore Berhasil', 'Data OBOX berhasil dipulihkan. Halaman akan memuat ulang data.');
        onRestored();
      } else {
        notify('error', 'Restore Gagal', firstText(reply, ['message', 'error'], 'Gagal restore data'));
      }
    } catch {
      notify('error', 'Restore Gagal', 'Gagal memproses file restore.');
    }
  };

  return (
    <div className="flex flex-wrap items-center gap-2" data-testid="obox-toolbar">
      {exporting && <LoaderOverlay text="Memproses data..." absolute={false} />}
      <button type="button" className={button} onClick={onHitung}>
        <Calculator size={14} /> Hitung Data
      </button>
      <button type="button" className={button} onClick={onGenerate}>
        <FileArchive size={14} /> Generate File Kirim
      </button>
      <button type="button" className={button} disabled={exporting} onClick={() => void exportXls()}>
        <FileSpreadsheet size={14} /> Export Excel
      </button>
      <FilePickButton accept=".xlsx" label="Pilih file Excel OBOX" className={button} disabled={importing} onFiles={([f]) => void importXls(f)}>
        <FileUp size={14} /> {importing ? 'Mengimpor...' : 'Import Excel'}
      </FilePickButton>
      <button type="button" className={button} onClick={() => void backup()}>
        <DatabaseBackup size={14} /> Backup
      </button>
      <input
        ref={restoreInput}
        type="file"
        accept=".zo4vezeve,.json"
        className="hidden"
        aria-label="Pilih file restore OBOX"
        onChange={(e) => {
          const f = e.target.files?.[0];
          e.target.value = '';
          if (f) void restore(f);
        }}
      />
      <button type="button" className={button} onClick={() => restoreInput.current?.click()}>
        <History size={14} /> Restore
      </button>
      <button type="button" className={button} onClick={onAudit}>
        <ShieldCheck size={14} /> Audit Sistem
      </button>
      <span className="flex-1" />
      <label className="flex items-center gap-2 text-xs font-semibold text-slate-600 dark:text-slate-300">
        Status
        <select
          aria-label="Status laporan"
          value={status}
          onChange={(e) => setStatus(e.target.value)}
          className="h-9 rounded-lg border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100"
        >
          {(STATUS_CHOICES as readonly string[]).includes(status) ? null : <option value={status}>{status}</option>}
          {STATUS_CHOICES.map((s) => (
            <option key={s} value={s}>
              {s}
            </option>
          ))}
        </select>
      </label>
      <button type="button" className={button} disabled={saving} onClick={() => void saveStatus()}>
        <Save size={14} /> {saving ? 'Menyimpan...' : 'Simpan Status'}
      </button>
    </div>
  );
}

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
        <button type="button" className={button} onClick={onBack}>
          <ArrowLeft size={14} /> Kembali ke Daftar Pelaporan
        </button>
        <div className="min-w-0">
          <h2 className="truncate text-base font-bold text-slate-800 dark:text-slate-100" data-testid="obox-heading">
            {reportHeading(report.periode)}
          </h2>
          <p className="text-xs text-slate-500 dark:text-slate-400">Otoritas Jasa Keuangan • On-line Banking System</p>
        </div>
      </div>

      <ToolbarSection
        report={report}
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
