// The workspace of one annual report: its heading and kind, the whole-report actions, the form
// tabs by category and the chosen tab's pane. A restore clears the rows kept per tab.
import { useCallback, useRef, useState } from 'react';
import { DatabaseBackup, FileArchive, FileSpreadsheet, FileUp, History, RefreshCw, Save } from 'lucide-react';
import { FilePickButton } from '@/components/FilePickButton';
import { toolbarButton } from '@/components/report/ReportToolbar';
import { ReportWorkspaceBar, ReportWorkspaceBody, TxtImportDialog } from '@/components/report/ReportWorkspace';
import { ask, notify, withLoader } from '@/lib/alertDialogs';
import { downloadBlob } from '@/lib/fileSave';
import { backupFileName, fetchBackup, restoreBackup } from '@/lib/reportFiles';
import { authHeaders, envelopeOf, fileOrFailure, firstText, postForm } from '@/lib/reportRequests';
import { ReportFrame, ReportHeading, frameSelect } from '@/components/report/ReportFrame';
import { postLtbpr, ltbprUrl } from './ltbprApi';
import { STATUS_CHOICES, kindBadge, missingIdentity, reportHeading, statusBody, type LtbprSelection } from './ltbprLogic';
import { LAPBUL_VIEW_TABS, LTBPR_TAB_CATEGORIES, FIRST_TAB, tabLabel } from './ltbprTabs';
import { LapbulView } from './LapbulView';
import { formScreen } from './forms';
import { LTBPRGenerate } from './LTBPRGenerate';
import { FormImportDataInti } from './FormImportDataInti';

export interface LTBPRPreviewProps {
  report: LtbprSelection;
  onBack: () => void;
}

const SYNC_QUESTION = 'Data E0100, E0201, E0202 dan E0204 akan ditimpa dari Lapbul & TKS. Lanjutkan?';
const errorText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

export function LTBPRPreview({ report, onBack }: LTBPRPreviewProps) {
  const [active, setActive] = useState(FIRST_TAB);
  const Screen = formScreen(active);
  const [status, setStatus] = useState(report.statusLapor || 'Draft');
  const [saving, setSaving] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [generating, setGenerating] = useState(false);
  const [importingTxt, setImportingTxt] = useState(false);
  // Rows each tab read, kept while the workspace is open; a restore makes them stale.
  const cache = useRef(new Map<string, unknown>());
  const [cacheGeneration, setCacheGeneration] = useState(0);
  const clearCache = useCallback(() => {
    cache.current.clear();
    setCacheGeneration((g) => g + 1);
  }, []);

  const saveStatus = async () => {
    if (missingIdentity(report)) {
      notify('warning', 'ID Kosong', 'Identitas laporan wajib diisi.');
      return;
    }
    setSaving(true);
    try {
      const reply = await postLtbpr('update-status-laporan', statusBody(report, status));
      if (reply.responseCode === '00') notify('success', 'Berhasil', reply.responseMessage || 'Status laporan berhasil diperbarui.');
      else notify('error', 'Gagal', reply.responseMessage || 'Gagal update status laporan.');
    } catch (err) {
      notify('error', 'Error', errorText(err, 'Gagal update status laporan.'));
    } finally {
      setSaving(false);
    }
  };

  const sync = async () => {
    if (!(await ask({ title: 'Tarik Lapbul & TKS', text: SYNC_QUESTION, confirm: 'Lanjutkan', icon: 'warning' }))) return;
    setSyncing(true);
    try {
      const res = await fetch(ltbprUrl('sync-lapbul'), {
        method: 'POST',
        headers: authHeaders({ 'Content-Type': 'application/json' }),
        body: JSON.stringify({ prefixTable: report.prefixTable, periode: report.periode, jenisPelaporan: report.jenisPelaporan }),
      });
      const reply = (await res.json().catch(() => ({}))) as { message?: string; error?: string; skipped?: { form?: string; reason?: string }[] };
      if (!res.ok) {
        notify('error', 'Sinkronisasi Gagal', reply.message || reply.error || 'Gagal sinkronisasi data');
      } else if (Array.isArray(reply.skipped) && reply.skipped.length > 0) {
        notify('warning', 'Sinkronisasi Sebagian', reply.skipped.map((s) => `${s.form ?? ''}: ${s.reason ?? ''}`).join('\n'));
      } else {
        notify('success', 'Sinkronisasi Berhasil', 'Data Direksi, Dewan Komisaris, Komite, dan Hasil Penilaian Tata Kelola (GCG) berhasil ditarik ke LTBPR!');
      }
      clearCache();
    } catch {
      notify('error', 'Sinkronisasi Gagal', 'Gagal menghubungi server');
    } finally {
      setSyncing(false);
    }
  };

  const exportExcel = async () => {
    try {
      const file = await withLoader('Memproses data...', async () => {
        const res = await fetch(ltbprUrl('generate-excel-folder'), {
          method: 'POST',
          headers: authHeaders({ 'Content-Type': 'application/json' }),
          body: JSON.stringify({ periode: report.periode, prefixTable: report.prefixTable }),
        });
        return fileOrFailure(res, `LaporanLTBPR_${report.periode}.xlsx`, (e) => firstText(e, ['message', 'error', 'responseMessage'], 'Gagal generate laporan Excel'));
      });
      if (await downloadBlob(file.blob, file.name)) notify('success', 'Export Berhasil', `File Excel ${file.name} berhasil diunduh.`);
    } catch (err) {
      notify('error', 'Export Gagal', errorText(err, 'Gagal mengunduh Excel.'));
    }
  };

  const importExcel = async (file: File) => {
    const form = new FormData();
    form.append('file', file, file.name);
    try {
      const reply = await withLoader('Import Sedang Berjalan...', async () => {
        const res = await postForm(`${ltbprUrl('import-excel-folder')}?${new URLSearchParams({ prefixTable: report.prefixTable })}`, form);
        const env = await envelopeOf(res);
        if (!res.ok) throw new Error(firstText(env, ['error', 'message'], 'Gagal import data'));
        return env;
      });
      notify('success', 'Import Berhasil', firstText(reply, ['message', 'responseMessage'], 'Data berhasil diimpor.'));
      clearCache();
    } catch (err) {
      notify('error', 'Import Gagal', errorText(err, 'Gagal import data'));
    }
  };

  const backup = async () => {
    if (!(await ask({ title: 'Konfirmasi Backup', text: 'Backup data LTBPR akan disimpan ke file lokal (.zo4vezeve).', confirm: 'Lanjutkan' }))) return;
    try {
      const blob = await withLoader('Memproses data...', async () => {
        const res = await fetchBackup('ltbpr', report.prefixTable);
        if (!res.ok) throw new Error('Gagal mengunduh file backup dari server.');
        return res.blob();
      });
      const name = backupFileName('ltbpr');
      if (await downloadBlob(blob, name)) notify('success', 'Backup Berhasil', `File backup ${name} berhasil diunduh.`);
    } catch (err) {
      notify('error', 'Backup Gagal', errorText(err, 'Gagal mengunduh file backup dari server.'));
    }
  };

  const restore = async (file: File) => {
    const yes = await ask({
      title: 'Konfirmasi Restore',
      text: `Restore data LTBPR dari file "${file.name}"? Seluruh data laporan periode ini akan ditimpa.`,
      confirm: 'Ya, Restore Sekarang',
      icon: 'warning',
    });
    if (!yes) return;
    try {
      const reply = await withLoader('Memproses data...', () => restoreBackup('ltbpr', report.prefixTable, file));
      if (reply.success === true) {
        notify('success', 'Restore Berhasil', 'Data LTBPR berhasil dipulihkan. Halaman akan memuat ulang data.');
        clearCache();
      } else {
        notify('error', 'Restore Gagal', firstText(reply, ['message', 'error'], 'Gagal restore data'));
      }
    } catch {
      notify('error', 'Restore Gagal', 'Gagal memproses file restore.');
    }
  };

  const badge = kindBadge(report.jenisPelaporan);
  return (
    <ReportFrame testId="ltbpr-preview">
      <ReportWorkspaceBar onBack={onBack}>
        <ReportHeading title={reportHeading(report.periode)} testId="ltbpr-heading" />
        <span className="rounded-full bg-purple-50 px-2.5 py-0.5 text-xs font-semibold text-purple-700 dark:bg-purple-500/10 dark:text-purple-300" data-testid="ltbpr-kind-badge">
          {badge}
          {report.noSurat ? ` — Nomor Surat: ${report.noSurat}` : ''}
        </span>
        {/* The whole-report actions flow on in the card's lines. */}
        <div className="contents" data-testid="ltbpr-toolbar">
          <button type="button" className={toolbarButton} onClick={() => setGenerating(true)}>
            <FileArchive size={14} /> Generate File Kirim
          </button>
          <button type="button" className={toolbarButton} title="Tarik data Direksi, Dewan Komisaris, Komite, dan Hasil Penilaian Tata Kelola (GCG)" disabled={syncing} onClick={() => void sync()}>
            <RefreshCw size={14} /> {syncing ? 'Menyinkronkan...' : 'Tarik Lapbul & TKS'}
          </button>
          <button type="button" className={toolbarButton} onClick={() => setImportingTxt(true)}>
            <FileUp size={14} /> Import TXT
          </button>
          <button type="button" className={toolbarButton} onClick={() => void exportExcel()}>
            <FileSpreadsheet size={14} /> Export Excel
          </button>
          <FilePickButton accept=".xlsx" label="Pilih file Excel LTBPR" className={toolbarButton} onFiles={([f]) => f && void importExcel(f)}>
            <FileUp size={14} /> Import Excel
          </FilePickButton>
          <button type="button" className={toolbarButton} onClick={() => void backup()}>
            <DatabaseBackup size={14} /> Backup Data
          </button>
          <FilePickButton accept=".zo4vezeve,.json" label="Pilih file backup LTBPR" className={toolbarButton} onFiles={([f]) => f && void restore(f)}>
            <History size={14} /> Restore Data
          </FilePickButton>
          <select aria-label="Status Laporan" className={frameSelect} value={status} onChange={(e) => setStatus(e.target.value)}>
            <option value="" disabled>
              Pilih status...
            </option>
            {STATUS_CHOICES.map((s) => (
              <option key={s} value={s}>
                {s}
              </option>
            ))}
          </select>
          <button type="button" className={toolbarButton} title="Simpan perubahan status" disabled={saving} onClick={() => void saveStatus()}>
            <Save size={14} /> {saving ? 'Menyimpan...' : 'Update Status Laporan'}
          </button>
        </div>
      </ReportWorkspaceBar>

      <ReportWorkspaceBody side={<LtbprTabBar selected={active} onSelect={setActive} />} padded paneTestId="ltbpr-pane">
        {LAPBUL_VIEW_TABS.has(active) ? (
          <LapbulView key={`${active}-${cacheGeneration}`} tab={active} prefixTable={report.prefixTable} cache={cache.current} />
        ) : Screen ? (
          <Screen key={`${active}-${cacheGeneration}`} tab={active} report={report} cache={cache.current} />
        ) : (
          <p className="py-10 text-center text-sm text-slate-500">Form {tabLabel(active)} menyusul pada pembaruan berikutnya.</p>
        )}
      </ReportWorkspaceBody>
      {generating && <LTBPRGenerate report={report} onClose={() => setGenerating(false)} />}
      {importingTxt && (
        <TxtImportDialog
          onClose={() => {
            setImportingTxt(false);
            clearCache();
          }}
        >
          <FormImportDataInti periode={report.periode} prefixTable={report.prefixTable} />
        </TxtImportDialog>
      )}
    </ReportFrame>
  );
}

function LtbprTabBar({ selected, onSelect }: { selected: string; onSelect: (key: string) => void }) {
  return (
    <aside className="flex w-64 shrink-0 flex-col gap-3 overflow-y-auto rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-700 dark:bg-slate-900" data-testid="ltbpr-tabs">
      {LTBPR_TAB_CATEGORIES.filter((c) => c.tabs.length > 0).map((c) => (
        <div key={c.title}>
          <h3 className="mb-1 text-xs font-bold uppercase text-slate-500">{c.title}</h3>
          <ul className="flex flex-wrap gap-1" role="tablist" aria-label={c.title}>
            {c.tabs.map((t) => (
              <li key={t.key}>
                <button
                  type="button"
                  role="tab"
                  aria-selected={t.key === selected}
                  onClick={() => onSelect(t.key)}
                  className={`rounded-md px-2 py-1 text-xs font-semibold ${t.key === selected ? 'bg-purple-600 text-white' : 'bg-slate-100 text-slate-700 hover:bg-purple-50 dark:bg-slate-800 dark:text-slate-200'}`}
                >
                  {t.label}
                </button>
              </li>
            ))}
          </ul>
        </div>
      ))}
    </aside>
  );
}
