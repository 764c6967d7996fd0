// The working screen of one SLIK report: the nine segments as tabs, the summary bar and the
// toolbar. The monthly and the paid-off previews are this screen in its two variants.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { ArrowLeft, Calculator, FileArchive, FileDown, FileUp, History, RefreshCw, Save, Search, ShieldCheck, Upload, X } from 'lucide-react';
import { AuditAdjustmentModal } from '@/components/audit/AuditAdjustmentModal';
import type { Row } from '@/components/datatable';
import { Modal } from '@/components/Modal';
import { downloadBlob } from '@/lib/fileSave';
import { fetchBackup } from '@/lib/reportFiles';
import { useTabPath } from '@/lib/tabSheets';
import { useFillViewport } from '@/lib/useFillViewport';
import { useReferenceStore } from '@/stores/referenceStore';
import { useTabWorkspaceStore } from '@/stores/tabWorkspaceStore';
import { ReportControls, ReportMoreActions } from '@/components/report/ReportFrame';
import { SlikProsesHitung } from '../hitung/SlikProsesHitung';
import { FormImportDataSlik } from '../import/FormImportDataSlik';
import { apiUrl, authHeaders, firstRow, getJson, postFile, postJson, type Envelope } from '../slikReportApi';
import {
  backupStamp,
  countText,
  dispositionName,
  periodeLabel,
  rangeDatesQuery,
  rangeFromLunasPrefix,
  rangeLabel,
  rupiah,
  summaryPeriod,
  type SlikSelection,
} from '../slikReportLogic';
import { ask, errorText, notify, withLoader } from '../slikUi';
import { SlikSegmentForm } from '../segments/SlikSegmentForm';
import { LUNAS_TABS, SEGMENT_TABS, searchTabs, stepTab, type SegmentTab } from '../segments/slikSegments';
import { DetailModal } from './DetailModal';
import { GenerateFileKirimModal } from './GenerateFileKirimModal';
import { BulkStatusModal, ErrorFileResultModal, type EtlerrResult } from './previewDialogs';
import { matches, num, type CompareSummary, type ReportSummary } from './slikSummaries';

export interface SlikPreviewProps {
  selection: SlikSelection;
  onBack: () => void;
}

type Variant = 'monthly' | 'lunas';

const KIND_BADGE: Record<string, string> = { '0': 'Laporan Utama', '1': 'Koreksi BPR', '2': 'Koreksi OJK ' };

const btn =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-200 bg-white px-2.5 py-1 text-xs font-semibold text-slate-700 shadow-sm hover:bg-slate-50 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700';
const btnBlue = 'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-2.5 py-1 text-xs font-semibold text-white shadow-sm hover:bg-blue-700 disabled:opacity-50';

function kindBadge(kind: string, noSurat: string): string {
  if (kind === '2') return `${KIND_BADGE['2']}${noSurat ? `(${noSurat})` : ''}`;
  return KIND_BADGE[kind] ?? KIND_BADGE['0'];
}

/** Lets the user pick one file; resolves null when nothing was chosen. */
function pickFile(accept: string): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.style.display = 'none';
    input.addEventListener('change', () => {
      resolve(input.files?.[0] ?? null);
      input.remove();
    });
    input.addEventListener('cancel', () => {
      resolve(null);
      input.remove();
    });
    document.body.appendChild(input);
    input.click();
  });
}

export function SlikPreviewScreen({ selection, onBack, variant }: SlikPreviewProps & { variant: Variant }) {
  const lunas = variant === 'lunas';
  const { periode, prefixTable, jenisPelaporan, noSurat, idLaporan } = selection;
  const tabs = lunas ? LUNAS_TABS : SEGMENT_TABS;
  const [active, setActive] = useState(tabs[0].template);
  const [fillRef, fillHeight] = useFillViewport<HTMLDivElement>();
  const [refresh, setRefresh] = useState(0);
  const [office, setOffice] = useState('all');
  const [resume, setResume] = useState<ReportSummary | null>(null);
  const [core, setCore] = useState<CompareSummary | null>(null);
  const [lapbul, setLapbul] = useState<CompareSummary | null>(null);
  const [status, setStatus] = useState(selection.statusLapor || 'Draft');
  const [search, setSearch] = useState('');
  const [dialog, setDialog] = useState<null | 'hitung' | 'generate' | 'import' | 'audit' | 'detail' | 'bulk'>(null);
  const [etlerr, setEtlerr] = useState<EtlerrResult | null>(null);
  const [busy, setBusy] = useState({ status: false, importExcel: false, etlerr: false, flags: false });
  const [range, setRange] = useState({ start: selection.tglLunasMulai ?? '', end: selection.tglLunasSelesai ?? '' });
  const holder = useRef<Record<string, Row[]>>({});
  const offices = useReferenceStore((s) => s.data?.app_kode_kantor) ?? [];
  // Hidden workspace tabs stay mounted: only the shown preview answers the tab keys.
  const tabPath = useTabPath();
  const activeTab = useTabWorkspaceStore((s) => s.activeTabId);
  const shown = tabPath === null || tabPath === activeTab;

  const tab = tabs.find((t) => t.template === active) ?? tabs[0];
  const shownTabs = lunas ? tabs : searchTabs(tabs, search);
  const period = summaryPeriod(periode);
  const officeCode = office === 'all' ? '' : office;

  // ── Summaries ──
  const loadResume = useCallback(async () => {
    try {
      const q = new URLSearchParams({ prefixTable, kodeKantor: officeCode });
      const r = await getJson<{ Response?: ReportSummary }>(`/slik/resume?${q}`);
      setResume(r.ok && r.body?.Response ? r.body.Response : null);
    } catch {
      setResume(null);
    }
  }, [prefixTable, officeCode]);
  const loadCore = useCallback(async () => {
    try {
      const r = await getJson<CompareSummary>(`/slik/resume-core?${new URLSearchParams({ periode: period, kodeKantor: officeCode })}`);
      setCore(r.ok ? r.body : null);
    } catch {
      setCore(null);
    }
  }, [period, officeCode]);
  const loadLapbul = useCallback(async () => {
    try {
      const r = await getJson<CompareSummary>(`/slik/resume-lapbul?${new URLSearchParams({ prefixTable, periode: period, kodeKantor: officeCode })}`);
      setLapbul(r.ok ? r.body : null);
    } catch {
      setLapbul(null);
    }
  }, [prefixTable, period, officeCode]);
  const loadAll = useCallback(async () => {
    if (lunas) await loadResume();
    else await Promise.all([loadResume(), loadCore(), loadLapbul()]);
  }, [lunas, loadResume, loadCore, loadLapbul]);

  useEffect(() => {
    void loadAll();
  }, [loadAll]);

  const refreshView = useCallback(() => {
    setRefresh((n) => n + 1);
    void loadAll();
  }, [loadAll]);

  // ── Paid-off range: the selection, else the prefix, else the register ──
  useEffect(() => {
    if (!lunas || (range.start && range.end)) return;
    const fromPrefix = rangeFromLunasPrefix(prefixTable);
    const start = range.start || fromPrefix.start;
    const end = range.end || fromPrefix.end;
    if (start && end) {
      setRange({ start, end });
      return;
    }
    const query = rangeDatesQuery(prefixTable, idLaporan);
    if (!query) return;
    let alive = true;
    void firstRow(query).then((row) => {
      if (!alive || !row) return;
      setRange({ start: start || String(row.tgl_mulai ?? ''), end: end || String(row.tgl_akhir ?? '') });
    });
    return () => {
      alive = false;
    };
    // Once per opened report.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lunas, prefixTable, idLaporan]);

  // ── Alt+arrows between tabs (monthly) ──
  useEffect(() => {
    if (lunas || !shown) return;
    const onKey = (e: KeyboardEvent) => {
      if (!e.altKey || (e.key !== 'ArrowDown' && e.key !== 'ArrowUp')) return;
      const el = document.activeElement as HTMLElement | null;
      const tag = el?.tagName;
      if (tag === 'TEXTAREA' || (tag === 'INPUT' && (el as HTMLInputElement).type !== 'checkbox' && (el as HTMLInputElement).type !== 'radio')) return;
      e.preventDefault();
      setActive((cur) => stepTab(shownTabs, cur, e.key === 'ArrowDown' ? 1 : -1));
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [lunas, shown, shownTabs]);

  // ── Toolbar actions ──
  const updateStatus = async () => {
    if (!idLaporan || !prefixTable || !periode) {
      notify('warning', 'ID Kosong', 'Identitas laporan wajib diisi.');
      return;
    }
    setBusy((b) => ({ ...b, status: true }));
    try {
      const r = await postJson<Envelope>('/slik/update-status-laporan', { id: idLaporan, status_lapor: status, status, prefix_table: prefixTable, periode });
      if (r.body?.responseCode === '00') notify('success', 'Berhasil', r.body.responseMessage || 'Status laporan berhasil diperbarui.');
      else notify('error', 'Gagal', r.body?.responseMessage || 'Gagal update status laporan.');
    } catch (err) {
      notify('error', 'Error', errorText(err, 'Gagal update status laporan.'));
    } finally {
      setBusy((b) => ({ ...b, status: false }));
    }
  };

  const importExcel = async () => {
    const file = await pickFile('.xlsx');
    if (!file) return;
    setBusy((b) => ({ ...b, importExcel: true }));
    try {
      const r = await postFile<Envelope>(`/slik/import-excel-folder?prefixTable=${encodeURIComponent(prefixTable)}`, file);
      if (!r.ok || r.body?.responseCode !== '00') {
        notify('error', 'Import Gagal', r.body?.responseMessage || r.body?.error || 'Gagal import data');
        return;
      }
      notify('success', 'Import Berhasil', r.body.responseMessage ?? '');
      if (lunas) refreshView();
    } catch (err) {
      notify('error', 'Import Gagal', errorText(err, 'Gagal import data'));
    } finally {
      setBusy((b) => ({ ...b, importExcel: false }));
    }
  };

  const exportExcel = async () => {
    try {
      await withLoader('Memproses data...', async () => {
        const res = await fetch(apiUrl('/slik/generate-excel-folder'), {
          method: 'POST',
          headers: authHeaders({ 'Content-Type': 'application/json', 'X-Silent': 'true' }),
          body: JSON.stringify({ periode, prefixTable }),
        });
        if (!res.ok) throw new Error('Gagal generate laporan');
        if (!res.body) throw new Error('Stream tidak tersedia dari server');
        const blob = await res.blob();
        const name = dispositionName(res.headers.get('Content-Disposition'), lunas ? `Laporan_Lunas_${periode}.xlsx` : `Laporan_${periode}.xlsx`);
        if (await downloadBlob(blob, name)) notify('success', 'Export Berhasil', `File Excel ${name} berhasil diunduh.`);
      });
    } catch (err) {
      notify('error', 'Export Gagal', errorText(err, 'Tidak dapat mengunduh file Excel dari server.'));
    }
  };

  const uploadEtlerr = async () => {
    const file = await pickFile('.etlerr,.txt');
    if (!file) return;
    setBusy((b) => ({ ...b, etlerr: true }));
    try {
      const r = await postFile<Envelope & EtlerrResult>(`/slik/upload-etlerr?prefixTable=${encodeURIComponent(prefixTable)}`, file);
      const body = r.body;
      if (body?.responseCode !== '00') {
        notify('error', 'Gagal', body?.responseMessage || 'Gagal memproses file error');
        return;
      }
      setEtlerr(body);
      notify('success', `Segmen ${body.segment ?? ''} diproses`, `${body.totalMatched ?? 0} dari ${body.totalErrorRecords ?? 0} baris error berhasil ditandai (status_kirim = 1).`);
      refreshView();
    } catch (err) {
      notify('error', 'Gagal', errorText(err, 'Gagal mengunggah file error'));
    } finally {
      setBusy((b) => ({ ...b, etlerr: false }));
    }
  };

  const backup = async () => {
    const yes = await ask({
      title: 'Konfirmasi Backup ke File',
      text: lunas ? 'Backup data pelaporan lunas akan disimpan ke file lokal (.zo4vezeve).' : 'Backup data SLIK akan disimpan ke file lokal (.zo4vezeve).',
      confirm: 'Lanjutkan',
    });
    if (!yes) return;
    try {
      const res = await fetchBackup('slik', prefixTable);
      if (!res.ok) {
        notify('error', 'Backup Gagal', 'Gagal mengunduh file backup dari server.');
        return;
      }
      const name = `${lunas ? 'slik-lunas-backup' : 'slik-backup'}-${backupStamp()}.zo4vezeve`;
      if (await downloadBlob(await res.blob(), name)) notify('success', 'Backup Sukses', `File backup berhasil disimpan: ${name}`);
    } catch {
      notify('error', 'Backup Gagal', 'Tidak dapat mengunduh file backup dari server.');
    }
  };

  const restore = async () => {
    const file = await pickFile('.zo4vezeve,.json');
    if (!file) return;
    const yes = await ask({
      title: 'Konfirmasi Restore',
      text: lunas
        ? `Restore data pelaporan lunas dari file "${file.name}"? Seluruh data laporan periode ini akan ditimpa.`
        : `Restore data SLIK dari file "${file.name}"? Seluruh data laporan periode ini akan ditimpa.`,
      confirm: 'Ya, Restore Sekarang',
      icon: 'warning',
    });
    if (!yes) return;
    try {
      const r = await postFile<{ success?: boolean; message?: string; error?: string }>(`/backup/slik-restore-file?prefixTable=${encodeURIComponent(prefixTable)}`, file);
      if (r.body?.success === true) {
        notify('success', 'Restore Berhasil', lunas ? 'Data berhasil dipulihkan. Memuat ulang data...' : 'Data SLIK berhasil dipulihkan. Memuat ulang data...');
        if (lunas) refreshView();
        else void Promise.all([loadResume(), loadCore()]);
      } else {
        notify('error', 'Restore Gagal', r.body?.message || r.body?.error || 'Gagal restore data');
      }
    } catch (err) {
      notify('error', 'Restore Gagal', errorText(err, 'Gagal memproses restore.'));
    }
  };

  const flagRequest = async (path: string, body: Record<string, unknown>) => {
    setBusy((b) => ({ ...b, flags: true }));
    try {
      const r = await postJson<Envelope>(path, body);
      if (r.body?.responseCode === '00') {
        notify('success', 'Berhasil', r.body.responseMessage ?? '');
        refreshView();
      } else {
        notify('error', 'Gagal', r.body?.responseMessage || 'Terjadi kesalahan.');
      }
    } catch (err) {
      notify('error', 'Error', errorText(err, 'Gagal menghubungi server.'));
    } finally {
      setBusy((b) => ({ ...b, flags: false }));
    }
  };

  const skipAllSegments = async () => {
    const yes = await ask({
      title: 'Konfirmasi Lewati Semua Segmen (status_kirim = 0)',
      text: 'Yakin ingin mengubah status_kirim menjadi 0 pada seluruh segmen SLIK (F01, F02, F06, D01, D02, A01, P01, M01, K01)?',
      confirm: 'Ya, Lanjutkan',
      icon: 'warning',
    });
    if (yes) await flagRequest('/slik/update-status-kirim-all', { prefixTable, statusKirim: 0 });
  };

  const closeHitung = (how: 'prev' | 'next' | 'close') => {
    setDialog(null);
    if (!lunas || how !== 'close') refreshView();
  };

  // ── Drawing ──
  const difference = num(resume?.baki_debet) - num(core?.kredit);
  // The heading and the actions flow on in the frame's lines (contents): as few lines as fit.
  const header = lunas ? (
    <div className="contents">
      <button type="button" className={btn} onClick={onBack}>
        <ArrowLeft size={14} /> Kembali ke Daftar Pelaporan
      </button>
      <h2 className="text-base font-bold text-slate-900 dark:text-white">Pelaporan Lunas SLIK — {rangeLabel(range.start, range.end)}</h2>
      <span className="rounded-md bg-indigo-100 px-2 py-0.5 text-xs font-semibold text-indigo-700">Laporan Lunas</span>
    </div>
  ) : (
    <div className="contents">
      <button type="button" className={btn} onClick={onBack}>
        <ArrowLeft size={14} /> Kembali
      </button>
      <h2 className="text-sm font-bold text-slate-900 dark:text-white">Pelaporan SLIK BPR</h2>
      <span className="text-xs text-slate-600 dark:text-slate-300">{periodeLabel(periode)}</span>
      <span className="rounded-md bg-blue-100 px-2 py-0.5 text-xs font-semibold text-blue-700">{kindBadge(jenisPelaporan, noSurat)}</span>
    </div>
  );

  const officeSelect = (
    <label className="flex items-center gap-2 text-xs font-semibold">
      Filter Cabang:
      <select
        aria-label="Filter Cabang"
        className="rounded-md border border-slate-300 bg-white px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800"
        value={office}
        onChange={(e) => setOffice(e.target.value)}
      >
        <option value="all">Semua Cabang (Konsolidasi)</option>
        {offices.map((o) => (
          <option key={String(o.value)} value={String(o.value)}>
            {`${o.value} - ${o.label}`}
          </option>
        ))}
      </select>
    </label>
  );

  const item = (label: string, value: ReactNode, testId?: string) => (
    <span className="flex items-center gap-1 text-xs">
      <span className="font-semibold text-slate-500">{label}</span>
      <span className="font-bold text-slate-800 dark:text-slate-100" data-testid={testId}>
        {value}
      </span>
    </span>
  );

  const summaryBar = lunas ? (
    <div className="flex shrink-0 flex-wrap items-center gap-x-4 gap-y-1 whitespace-nowrap rounded-xl border border-slate-200 bg-white px-3 py-1 dark:border-slate-800 dark:bg-slate-900" data-testid="slik-summary-bar">
      {officeSelect}
      {item('Jumlah Rekening Lunas (SLIK F01):', `${countText(num(resume?.jumlah_lunas))} Rek`, 'slik-sum-lunas')}
      {item('Total Baki Debet Pelaporan:', 'Rp 0,00 (Lunas-Only)')}
      <button type="button" className={btn} title="Refresh Resume" onClick={() => void loadResume()}>
        <RefreshCw size={13} /> Refresh
      </button>
    </div>
  ) : (
    <div className="flex shrink-0 flex-wrap items-center gap-x-4 gap-y-1 whitespace-nowrap rounded-xl border border-slate-200 bg-white px-3 py-1 dark:border-slate-800 dark:bg-slate-900" data-testid="slik-summary-bar">
      {officeSelect}
      {item('SLIK F01:', `${countText(num(resume?.jumlah_aktif))} Rek ${rupiah(num(resume?.baki_debet))}`, 'slik-sum-f01')}
      {item('Core Kredit:', rupiah(num(core?.kredit)), 'slik-sum-core')}
      {item('Lapbul (0600):', lapbul?.available ? `${countText(num(lapbul.jumlah_aktif))} Rek ${rupiah(num(lapbul.kredit))}` : 'Belum Hitung', 'slik-sum-lapbul')}
      {item('Lunas (02):', `${countText(num(resume?.jumlah_lunas))} Rek`, 'slik-sum-lunas')}
      {item('Debius (03):', `${countText(num(resume?.jumlah_debius))} Rek`, 'slik-sum-debius')}
      <button
        type="button"
        className="flex items-center gap-1 text-xs"
        title="Klik untuk melihat resume perkolektibilitas dan perbandingan SLIK vs Lapbul & Core"
        onClick={() => {
          void loadAll();
          setDialog('detail');
        }}
      >
        <span className="font-semibold text-slate-500">Selisih:</span>
        <span data-testid="slik-sum-selisih" className={`font-bold ${matches(difference, 0) ? 'text-emerald-600' : 'text-red-600'}`}>
          {rupiah(difference)}
        </span>
        <span className="rounded bg-slate-100 px-1.5 text-[10px] dark:bg-slate-800">Perkolek ↗</span>
      </button>
      <button type="button" className={btn} title="Perbarui resume data" onClick={() => void Promise.all([loadResume(), loadCore()])}>
        <RefreshCw size={13} /> Refresh
      </button>
    </div>
  );

  const code = tab.code;
  // Sets (1) or clears (0) the send flag of every row of the shown form.
  const formFlagButton = (statusKirim: 0 | 1, label: string) => (
    <button
      type="button"
      className={btn}
      title={`Set status_kirim = ${statusKirim} untuk form ${code}`}
      disabled={busy.flags}
      onClick={() => void flagRequest('/slik/update-status-kirim-table', { prefixTable, table: tab.template, statusKirim })}
    >
      {label}
    </button>
  );
  const toolbar = (
    <div className="contents">
      <select aria-label="Status laporan" className="rounded-md border border-slate-300 bg-white px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800" value={status} onChange={(e) => setStatus(e.target.value)}>
        <option value="" disabled>
          Pilih status...
        </option>
        {['Draft', 'Belum Lapor', 'Sudah Lapor'].map((s) => (
          <option key={s} value={s}>
            {s}
          </option>
        ))}
      </select>
      <button type="button" className={btnBlue} title="Simpan perubahan status pelaporan" disabled={busy.status} onClick={() => void updateStatus()}>
        <Save size={13} /> {busy.status ? 'Menyimpan...' : 'Update Status'}
      </button>
      <button type="button" className={btnBlue} onClick={() => setDialog('hitung')}>
        <Calculator size={13} /> {lunas ? 'Hitung Lunas' : 'Hitung'}
      </button>
      <button type="button" className={btn} onClick={() => setDialog('generate')}>
        <FileArchive size={13} /> Generate File Kirim
      </button>
      {/* What a report needs now and then: on a short window one menu, the table keeps its rows. */}
      <ReportMoreActions testId="slik-more-actions">
        <button type="button" className={btn} onClick={() => setDialog('import')}>
          <FileUp size={13} /> Import TXT
        </button>
        <button type="button" className={btn} disabled={busy.importExcel} onClick={() => void importExcel()}>
          <FileUp size={13} /> {busy.importExcel ? 'Importing...' : 'Import Excel'}
        </button>
        <button type="button" className={btn} onClick={() => void exportExcel()}>
          <FileDown size={13} /> Export Excel
        </button>
        {!lunas && (
          <button
            type="button"
            className={btn}
            title="Upload file .etlerr hasil reject OJK - status_kirim akan direset & ditandai otomatis"
            disabled={busy.etlerr}
            onClick={() => void uploadEtlerr()}
          >
            <Upload size={13} /> {busy.etlerr ? 'Proses File Error...' : 'Upload File Error'}
          </button>
        )}
        <button type="button" className={btn} onClick={() => void backup()}>
          <Save size={13} /> Backup Data
        </button>
        <button type="button" className={btn} onClick={() => void restore()}>
          <History size={13} /> Restore Data
        </button>
        {!lunas && (
          <>
            <button type="button" className={btn} title="Lihat riwayat audit penyesuaian kode default dan selisih SLIK" onClick={() => setDialog('audit')}>
              <ShieldCheck size={13} /> Audit Sistem
            </button>
            {formFlagButton(1, `Kirim Semua (${code})`)}
            {formFlagButton(0, `Lewati Semua (${code})`)}
            <button type="button" className={btn} title="Set status_kirim = 0 pada seluruh segmen SLIK (F01..K01)" disabled={busy.flags} onClick={() => void skipAllSegments()}>
              Lewati Semua Segmen
            </button>
            <button
              type="button"
              className={btn}
              title="Set status_kirim secara massal via daftar No. Rekening / CIF & sinkron otomatis ke segmen terkait"
              disabled={busy.flags}
              onClick={() => setDialog('bulk')}
            >
              Set Massal (Sinkron)
            </button>
          </>
        )}
      </ReportMoreActions>
    </div>
  );

  const tabList = (
    <aside className="flex w-44 shrink-0 flex-col gap-2 overflow-y-auto xl:w-52 rounded-xl border border-slate-200 bg-white p-2 dark:border-slate-800 dark:bg-slate-900">
      <div className="flex items-center justify-between text-xs font-semibold text-slate-600 dark:text-slate-300">
        <span>Form SLIK</span>
        {lunas ? (
          <span>{tabs.length} Form</span>
        ) : (
          <span className="flex items-center gap-1">
            <kbd title="Navigasi: Alt + Panah Atas / Bawah" className="rounded bg-slate-100 px-1 text-[10px] dark:bg-slate-800">
              Alt+↑↓
            </kbd>
            {shownTabs.length}
          </span>
        )}
      </div>
      {!lunas && (
        <div className="relative">
          <Search size={12} className="absolute left-2 top-2 text-slate-400" />
          <input
            className="w-full rounded-md border border-slate-300 py-1 pl-6 pr-6 text-xs dark:border-slate-700 dark:bg-slate-800"
            placeholder="Cari form..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          {search && (
            <button type="button" aria-label="Hapus pencarian" className="absolute right-1.5 top-1.5 text-slate-400" onClick={() => setSearch('')}>
              <X size={12} />
            </button>
          )}
        </div>
      )}
      <nav className="flex flex-col gap-1" role="tablist" aria-label="Form SLIK">
        {shownTabs.map((t: SegmentTab) => (
          <button
            key={t.template}
            type="button"
            role="tab"
            aria-selected={t.template === active}
            title={`${t.code} - ${t.label}`}
            onClick={() => setActive(t.template)}
            className={`flex items-center justify-between rounded-lg px-2 py-1.5 text-left text-xs ${
              t.template === active ? 'bg-blue-600 text-white' : 'text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800'
            }`}
          >
            <span>
              <b>{t.code}</b> {t.label}
            </span>
            {t.code === 'F01' && resume && <span className="rounded bg-white/20 px-1 text-[10px]">{countText(num(resume.jumlah_aktif))}</span>}
          </button>
        ))}
      </nav>
    </aside>
  );

  const hitungProps = useMemo(
    () => (lunas ? { tglLunasMulai: range.start || undefined, tglLunasSelesai: range.end || undefined } : {}),
    [lunas, range.start, range.end],
  );

  // The screen fills the window below its top: the segment's table is the only thing that scrolls.
  return (
    <div ref={fillRef} style={fillHeight ? { height: fillHeight } : undefined} className="flex flex-col gap-2 overflow-hidden p-2" data-testid={`slik-preview-${variant}`} data-prefix={prefixTable}>
      <ReportControls className="shrink-0">
        {header}
        {toolbar}
      </ReportControls>
      {summaryBar}
      <div className="flex min-h-0 flex-1 gap-3">
        {tabList}
        <section className="flex min-h-0 min-w-0 flex-1 flex-col rounded-xl border border-slate-200 bg-white p-2 dark:border-slate-800 dark:bg-slate-900">
          <SlikSegmentForm
            key={`${tab.template}-${refresh}`}
            tab={tab}
            prefixTable={prefixTable}
            periode={periode}
            setData={(rows) => {
              holder.current[tab.template] = rows;
            }}
          />
        </section>
      </div>

      {dialog === 'hitung' && (
        <Modal title="Proses Hitung" size="3xl" onClose={() => closeHitung('close')}>
          <SlikProsesHitung periode={periode} prefixTable={prefixTable} {...hitungProps} onPrev={() => closeHitung('prev')} onNext={() => closeHitung('next')} />
        </Modal>
      )}
      {dialog === 'generate' && <GenerateFileKirimModal periode={periode} prefixTable={prefixTable} jenisLaporan={jenisPelaporan} noSurat={noSurat} onClose={() => setDialog(null)} />}
      {dialog === 'import' && (
        <Modal title="Import TXT" size="lg" onClose={() => setDialog(null)}>
          <FormImportDataSlik periode={periode} prefixTable={prefixTable} />
        </Modal>
      )}
      {!lunas && (
        <AuditAdjustmentModal
          isOpen={dialog === 'audit'}
          onClose={() => setDialog(null)}
          modul="SLIK"
          periode={periode}
          prefixTable={prefixTable}
          formCode={code.toUpperCase()}
          title="Audit Penyesuaian & Nilai Default Sistem (SLIK)"
        />
      )}
      {dialog === 'detail' && <DetailModal resume={resume} core={core} lapbul={lapbul} prefixTable={prefixTable} onClose={() => setDialog(null)} />}
      {dialog === 'bulk' && <BulkStatusModal prefixTable={prefixTable} onClose={() => setDialog(null)} onDone={refreshView} />}
      {etlerr && <ErrorFileResultModal result={etlerr} onClose={() => setEtlerr(null)} />}
    </div>
  );
}

export function SlikPreview(props: SlikPreviewProps) {
  return <SlikPreviewScreen {...props} variant="monthly" />;
}

export function SlikPreviewLunas(props: SlikPreviewProps) {
  return <SlikPreviewScreen {...props} variant="lunas" />;
}
