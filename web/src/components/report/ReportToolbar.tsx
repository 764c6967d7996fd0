// A report workspace's whole-report actions and its status: calculation, the upload archive,
// the workbook out and in, backup and restore, the audit viewer, and the register's status.
// Each module brings its endpoints and its own words.
import { useRef, useState, type ReactNode } from 'react';
import { Calculator, DatabaseBackup, FileArchive, FileSpreadsheet, FileUp, History, Save, ShieldCheck } from 'lucide-react';
import { FilePickButton } from '@/components/FilePickButton';
import { LoaderOverlay } from '@/components/LoaderOverlay';
import { ask, notify } from '@/lib/alertDialogs';
import { downloadBlob } from '@/lib/fileSave';
import { backupFileName, fetchBackup, restoreBackup } from '@/lib/reportFiles';
import { firstText, type Envelope, type FileReply } from '@/lib/reportRequests';
import { frameButton, frameSelect } from '@/components/report/ReportFrame';

export const STATUS_CHOICES = ['Draft', 'Belum Lapor', 'Sudah Lapor'] as const;

/** The whole-report actions' buttons: those of every report screen's controls. */
export const toolbarButton = frameButton;

const errorText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

export interface ReportToolbarReport {
  periode: string;
  prefixTable: string;
  idLaporan: string | number;
  statusLapor: string;
}

export interface ReportToolbarLabels {
  hitung: string;
  backup: string;
  restore: string;
  importing: string;
  saveStatus: string;
}

export interface ReportToolbarProps {
  report: ReportToolbarReport;
  /** "OBOX", "SCV": in the dialogs' words and the file pickers' names. */
  module: string;
  /** The backup endpoints' type ("obox" for /api/backup/obox-backup-file). */
  backupType: string;
  labels: ReportToolbarLabels;
  postStatus: (status: string) => Promise<Envelope>;
  exportExcel: () => Promise<FileReply>;
  importExcel: (file: File) => Promise<Envelope>;
  onHitung: () => void;
  onGenerate: () => void;
  onAudit: () => void;
  /** A restore went through: the rows kept for the form screens are stale. */
  onRestored: () => void;
  /** Buttons put after "Generate File Kirim". */
  extra?: ReactNode;
  testId: string;
  /** Whether the status save refuses when any of id, prefix and period is missing, or only all. */
  identity?: 'every' | 'any';
}

/** What a module's register offers the toolbar: the status save and the report's workbook. */
export interface RegisterToolbarApi<R> {
  postRegister: (path: string, body: unknown) => Promise<Envelope>;
  statusBody: (report: R, status: string) => unknown;
  exportExcel: (report: R) => Promise<FileReply>;
  importExcel: (file: File, prefixTable: string) => Promise<Envelope>;
}

/** The toolbar's requests over a module's register, and its buttons opening the workspace's dialogs. */
export function registerToolbarActions<R extends ReportToolbarReport>(report: R, api: RegisterToolbarApi<R>, open: (dialog: 'hitung' | 'generate' | 'audit') => void) {
  return {
    postStatus: (status: string) => api.postRegister('update-status-laporan', api.statusBody(report, status)),
    exportExcel: () => api.exportExcel(report),
    importExcel: (file: File) => api.importExcel(file, report.prefixTable),
    onHitung: () => open('hitung'),
    onGenerate: () => open('generate'),
    onAudit: () => open('audit'),
  };
}

export function ReportToolbar({ report, module, backupType, labels, postStatus, exportExcel, importExcel, onHitung, onGenerate, onAudit, onRestored, extra, testId, identity = 'every' }: ReportToolbarProps) {
  const [status, setStatus] = useState(report.statusLapor || 'Draft');
  const [saving, setSaving] = useState(false);
  const [importing, setImporting] = useState(false);
  const [busy, setBusy] = useState(false);
  const restoreInput = useRef<HTMLInputElement>(null);

  const saveStatus = async () => {
    const known = [report.idLaporan, report.prefixTable, report.periode].map((v) => !!v);
    if (identity === 'every' ? known.includes(false) : !known.includes(true)) {
      notify('warning', 'ID Kosong', 'Identitas laporan wajib diisi.');
      return;
    }
    setSaving(true);
    try {
      const reply = await postStatus(status);
      if (reply.responseCode === '00') notify('success', 'Berhasil', reply.responseMessage || 'Status laporan berhasil diperbarui.');
      else notify('error', 'Gagal', reply.responseMessage || 'Gagal update status laporan.');
    } catch (err) {
      notify('error', 'Error', errorText(err, 'Gagal update status laporan.'));
    } finally {
      setSaving(false);
    }
  };

  // The export, backup and restore cover the workspace while they run.
  const covered = async (job: () => Promise<void>) => {
    setBusy(true);
    try {
      await job();
    } finally {
      setBusy(false);
    }
  };

  const exportXls = () =>
    covered(async () => {
      try {
        const file = await exportExcel();
        if (await downloadBlob(file.blob, file.name)) notify('success', 'Export Berhasil', `File Excel ${file.name} berhasil diunduh.`);
      } catch (err) {
        notify('error', 'Export Gagal', errorText(err, 'Tidak dapat mengunduh file Excel dari server.'));
      }
    });

  const importXls = async (file: File) => {
    setImporting(true);
    try {
      const reply = await importExcel(file);
      notify('success', 'Import Berhasil', firstText(reply, ['message', 'responseMessage'], 'Data berhasil diimpor.'));
    } catch (err) {
      notify('error', 'Import Gagal', errorText(err, 'Gagal import data'));
    } finally {
      setImporting(false);
    }
  };

  const backup = async () => {
    const yes = await ask({ title: 'Konfirmasi Backup ke File', text: `Backup data ${module} akan disimpan ke file lokal (.zo4vezeve).`, confirm: 'Lanjutkan' });
    if (!yes) return;
    await covered(async () => {
      try {
        const res = await fetchBackup(backupType, report.prefixTable);
        if (!res.ok) throw new Error('Gagal mengunduh file backup dari server.');
        const name = backupFileName(backupType);
        if (await downloadBlob(await res.blob(), name)) notify('success', 'Backup Berhasil', `File backup ${name} berhasil diunduh.`);
      } catch (err) {
        notify('error', 'Backup Gagal', errorText(err, 'Gagal membuat file backup.'));
      }
    });
  };

  const restore = async (file: File) => {
    const yes = await ask({
      title: 'Konfirmasi Restore',
      text: `Restore data ${module} dari file "${file.name}"? Seluruh data laporan periode ini akan ditimpa.`,
      confirm: 'Ya, Restore Sekarang',
      icon: 'warning',
    });
    if (!yes) return;
    await covered(async () => {
      try {
        const reply = await restoreBackup(backupType, report.prefixTable, file);
        if (reply.success === true) {
          notify('success', 'Restore Berhasil', `Data ${module} berhasil dipulihkan. Halaman akan memuat ulang data.`);
          onRestored();
        } else {
          notify('error', 'Restore Gagal', firstText(reply, ['message', 'error'], 'Gagal restore data'));
        }
      } catch {
        notify('error', 'Restore Gagal', 'Gagal memproses file restore.');
      }
    });
  };

  return (
    // Its buttons flow into the line of the bar it stands in (ReportWorkspaceBar).
    <div className="contents" data-testid={testId}>
      {busy && <LoaderOverlay text="Memproses data..." absolute={false} />}
      <button type="button" className={toolbarButton} onClick={onHitung}>
        <Calculator size={14} /> {labels.hitung}
      </button>
      <button type="button" className={toolbarButton} onClick={onGenerate}>
        <FileArchive size={14} /> Generate File Kirim
      </button>
      {extra}
      <button type="button" className={toolbarButton} disabled={busy} onClick={() => void exportXls()}>
        <FileSpreadsheet size={14} /> Export Excel
      </button>
      <FilePickButton accept=".xlsx" label={`Pilih file Excel ${module}`} className={toolbarButton} disabled={importing} onFiles={([f]) => void importXls(f)}>
        <FileUp size={14} /> {importing ? labels.importing : 'Import Excel'}
      </FilePickButton>
      <button type="button" className={toolbarButton} onClick={() => void backup()}>
        <DatabaseBackup size={14} /> {labels.backup}
      </button>
      <input
        ref={restoreInput}
        type="file"
        accept=".zo4vezeve,.json"
        className="hidden"
        aria-label={`Pilih file restore ${module}`}
        onChange={(e) => {
          const f = e.target.files?.[0];
          e.target.value = '';
          if (f) void restore(f);
        }}
      />
      <button type="button" className={toolbarButton} onClick={() => restoreInput.current?.click()}>
        <History size={14} /> {labels.restore}
      </button>
      <button type="button" className={toolbarButton} title={`Lihat riwayat audit penyesuaian sistem ${module}`} onClick={onAudit}>
        <ShieldCheck size={14} /> Audit Sistem
      </button>
      <span className="flex-1" />
      <label className="flex items-center gap-2 text-xs font-semibold text-slate-600 dark:text-slate-300">
        Status
        <select
          aria-label="Status laporan"
          value={status}
          onChange={(e) => setStatus(e.target.value)}
          className={frameSelect}
        >
          {(STATUS_CHOICES as readonly string[]).includes(status) ? null : <option value={status}>{status}</option>}
          {STATUS_CHOICES.map((s) => (
            <option key={s} value={s}>
              {s}
            </option>
          ))}
        </select>
      </label>
      <button type="button" className={toolbarButton} title="Simpan perubahan status" disabled={saving} onClick={() => void saveStatus()}>
        <Save size={14} /> {saving ? 'Menyimpan...' : labels.saveStatus}
      </button>
    </div>
  );
}
