// The editor of one opened report: its forms in a sidebar, the active one as a grid, a narrative
// editor or an attachment, the toolbar of the engine's actions, and the dialogs they open.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from 'react';
import { ArrowLeft, Calculator, Download, FileSpreadsheet, FileUp, Maximize2, Minimize2, PanelLeftClose, PanelLeftOpen, Plus, RefreshCw, Send, Upload, Wand2 } from 'lucide-react';
import { ask, notify, withLoader } from '@/lib/alertDialogs';
import { getDesktop } from '@/lib/desktop';
import { downloadUrl } from '@/lib/fileSave';
import { loadLongRefs, rbbUrl } from './rbbApi';
import { deleteRow, errorText, getJson, loadFooter, loadRows, postMultipart, postRbb, successText, type ReportKey } from './rbbEditorApi';
import { filterForms, groupForms, pdfFileRefusal, previousYear, rowDialogBody, rowDialogRefusal, toolbarItems, WIZARD_KEYS, type ToolbarItem } from './rbbEditor';
import {
  buildBatchRowsPayload,
  countDraftCells,
  DEFAULT_ROW_SANDI,
  FIXED_SANDI_FORMS,
  formatGrouped,
  formsFor,
  INLINE_EDITABLE_FORMS,
  liveTotalsFor,
  MODAL_INTI_THRESHOLD,
  parseRbbNumber,
  rowLimitMessage,
  visibleColumns,
  type DraftEdits,
  type GridRow,
} from './rbbForms';
import { formatRupiahShort, type RbbProjectionSummary } from './rbbDashboardFormat';
import { isRebCode, type LongRefLists } from './rbbRefs';
import { buildNarrativeEntries, hasUnsavedNarrative, type NarrativeEntry } from './rbbNarrative';
import type { RbbSelection } from './rbbLogic';
import { JENIS_BADGES } from './rbbLogic';
import { RbbGrid } from './RbbGrid';
import { RbbNarrativeEditor, saveNarratives } from './RbbNarrativeEditor';
import { RbbLapbulUploadDialog, RbbRowDialog, RbbWizardDialog, rbbEditorFields, type WizardValues } from './RbbEditorDialogs';
import { refusalOf, type EditRefusal } from '@/components/datatable';
import { ModalPdfPreview } from './ModalPdfPreview';
import { ModalOnly } from '@/components/ModalOnly';
import { RbbGenerate } from './RbbGenerate';
import { RbbPdfGeneratorModal } from './RbbPdfGeneratorModal';
import { RbbProjectionDashboard } from './RbbProjectionDashboard';
import { getNarrativeSandiList } from './rbbRefs';
import { storedZip } from './rbbZip';

type Dialog = 'wizard' | 'lapbul' | 'pdf-preview' | 'pdf-generator' | 'generate' | null;

const BTN = 'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 px-2.5 py-1.5 text-xs font-semibold hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:hover:bg-slate-800';
const PRIMARY = 'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-700 disabled:opacity-50';

const failureText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

export function RbbPreview({ report, onBack }: { report: RbbSelection; onBack: () => void }) {
  const forms = formsFor(report.kodeLaporan);
  const reb = isRebCode(report.kodeLaporan);
  const key: ReportKey = useMemo(() => ({ prefixTable: report.prefixTable, kodeLaporan: report.kodeLaporan }), [report.prefixTable, report.kodeLaporan]);
  const [active, setActive] = useState(forms[0]?.code ?? '');
  const form = forms.find((f) => f.code === active) ?? forms[0];
  const [search, setSearch] = useState('');
  const [rows, setRows] = useState<GridRow[]>([]);
  const [entries, setEntries] = useState<NarrativeEntry[]>([]);
  const [style, setStyle] = useState('moderat');
  const [footer, setFooter] = useState({ alasan: '', strategi: '' });
  const [footerOpen, setFooterOpen] = useState(false);
  const [pdfPath, setPdfPath] = useState('');
  const [drafts, setDrafts] = useState<DraftEdits>({});
  const [inline, setInline] = useState(true);
  const [view, setView] = useState<'table' | 'dashboard'>('table');
  const [summary, setSummary] = useState<RbbProjectionSummary | null>(null);
  const [collapsed, setCollapsed] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);
  const [rowDialog, setRowDialog] = useState<{ row: GridRow; isNew: boolean } | null>(null);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [longRefs, setLongRefs] = useState<LongRefLists | null>(null);
  // Bumped after each data-changing action so the dashboard reads the summary again.
  const [reloadKey, setReloadKey] = useState(0);
  const excelInput = useRef<HTMLInputElement>(null);
  const pdfInput = useRef<HTMLInputElement>(null);
  const loadSeq = useRef(0);

  useEffect(() => {
    loadLongRefs().then(setLongRefs, (err) => console.error(err));
  }, []);

  const loadForm = useCallback(async () => {
    if (!form) return;
    const seq = ++loadSeq.current;
    setDrafts({});
    try {
      const data = await withLoader('Memuat data formulir...', () => loadRows(key, form.code));
      if (seq !== loadSeq.current || data === null) return;
      setRows(data);
      if (form.isNarrative) setEntries(buildNarrativeEntries(data, getNarrativeSandiList(key.kodeLaporan, form.code)));
      if (form.isPdf) setPdfPath(String(data[0]?.path ?? ''));
      setFooter(form.hasFooter ? await loadFooter(key.prefixTable, form.code) : { alasan: '', strategi: '' });
    } catch (err) {
      console.error('Gagal memuat formulir', err);
    }
  }, [form, key]);

  const loadSummary = useCallback(async () => {
    if (reb) return;
    try {
      const env = await getJson('projection-summary', { prefixTable: key.prefixTable, kodeLaporan: key.kodeLaporan });
      if (env.success === true) setSummary((env.data ?? null) as RbbProjectionSummary | null);
    } catch (err) {
      console.error('Gagal memuat ringkasan proyeksi', err);
    }
  }, [key, reb]);

  useEffect(() => {
    void loadForm();
  }, [loadForm]);
  useEffect(() => {
    void loadSummary();
  }, [loadSummary]);

  const reloadAll = () => {
    setReloadKey((k) => k + 1);
    return Promise.all([loadForm(), loadSummary()]);
  };
  const draftCount = countDraftCells(drafts);
  const columns = useMemo(() => (form ? visibleColumns(form) : []), [form]);
  const live = useMemo(() => {
    if (!form) return null;
    const labels = Object.fromEntries(columns.map((c) => [c.column, c.label]));
    return liveTotalsFor(form.code, rows, drafts, report.modalInti, labels);
  }, [form, rows, drafts, report.modalInti, columns]);

  const choose = async (code: string) => {
    if (code === active) return;
    if (draftCount > 0 || hasUnsavedNarrative(entries)) {
      const yes = await ask({
        title: 'Perubahan Belum Disimpan',
        text: `Masih ada perubahan yang belum disimpan pada Form ${active}. Pindah formulir sekarang dan buang perubahan tersebut?`,
        confirm: 'Ya, Pindah & Buang',
        icon: 'warning',
      });
      if (!yes) return;
    }
    setDrafts({});
    setEntries([]);
    setActive(code);
  };

  const setCell = (rowKey: string, column: string, value: string) => setDrafts((d) => ({ ...d, [rowKey]: { ...d[rowKey], [column]: value } }));

  const batchRows = () => (form ? buildBatchRowsPayload(rows, drafts, form.code, report.modalInti) : []);

  const saveDrafts = async () => {
    if (!form) return;
    const payload = batchRows();
    if (payload.length === 0) return;
    setBusy('batch');
    try {
      const env = await withLoader(`Menyimpan ${payload.length} baris Form ${form.code} & menghitung ulang...`, () =>
        postRbb('batch-save', { ...key, formCode: form.code, rows: payload }, true),
      );
      if (env.success !== true) return notify('error', 'Gagal Simpan', errorText(env, 'Gagal menyimpan perubahan inline.'));
      notify('success', 'Berhasil Disimpan', successText(env, `Perubahan pada Form ${form.code} berhasil disimpan.`));
      setDrafts({});
      await reloadAll();
    } catch (err) {
      notify('error', 'Error', failureText(err, 'Gagal menghubungi server.'));
    } finally {
      setBusy(null);
    }
  };

  const recalculate = async () => {
    if (!form) return;
    const payload = batchRows();
    try {
      if (payload.length > 0) {
        const ok = await withLoader('Menyimpan edit inline & menjalankan Hitung Ulang seluruh formulir...', async () => {
          const saved = await postRbb('batch-save', { ...key, formCode: form.code, rows: payload }, true);
          if (saved.success !== true) {
            notify('error', 'Gagal Simpan', errorText(saved, 'Gagal menyimpan perubahan.'));
            return false;
          }
          const env = await postRbb('recalculate', { ...key, formCode: 'ALL' }, true);
          if (env.success !== true) {
            notify('error', 'Gagal Hitung Ulang', errorText(env, 'Gagal menghitung ulang.'));
            return false;
          }
          notify('success', 'Hitung Ulang Selesai', typeof env.message === 'string' && env.message ? env.message : 'Seluruh subtotal, keterkaitan form, dan 25 rasio telah dihitung ulang.');
          return true;
        });
        if (ok) {
          setDrafts({});
          await reloadAll();
        }
        return;
      }
      const env = await withLoader('Menghitung ulang 0320 -> 0310 -> 0620 -> 0630 -> 0400 (25 Rasio)...', () => postRbb('recalculate', { ...key, formCode: 'ALL' }, true));
      if (env.success !== true) return notify('error', 'Gagal Hitung Ulang', errorText(env, 'Gagal menjalankan hitung ulang.'));
      notify('success', 'Hitung Ulang Berhasil', successText(env, 'Subtotal, keterkaitan form, dan 25 rasio 0400 berhasil dihitung ulang.'));
      await reloadAll();
    } catch (err) {
      notify('error', 'Error', failureText(err, 'Gagal menghubungi server.'));
    }
  };

  const pullLapbul = async () => {
    if (draftCount > 0)
      return notify('warning', 'Simpan atau Batalkan Edit Dulu', 'Masih ada perubahan inline yang belum disimpan. Simpan atau klik Batal terlebih dahulu sebelum menarik ulang data Lapbul.');
    const y = previousYear(report.periode);
    const yes = await ask({
      title: 'Tarik Data Realisasi dari Lapbul?',
      text: `Sistem akan menarik saldo historis November (${y}-11) dan Desember (${y}-12) dari modul Lapbul BPR ke Form 0310, 0320, 0330, 0400, 0610, 0620, 0630, dan 0700 lalu menghitung ulang seluruh subtotal & 25 rasio.`,
      confirm: 'Ya, Tarik Data Lapbul',
    });
    if (!yes) return;
    try {
      const env = await withLoader('Menghubungkan ke database Lapbul, memetakan sandi pos & menghitung rasio 0400...', () =>
        postRbb('tarik-lapbul', { prefixTable: key.prefixTable, periode: report.periode, kodeLaporan: key.kodeLaporan }, true),
      );
      if (env.success !== true) return notify('error', 'Gagal Tarik Lapbul', errorText(env, 'Gagal menarik data Lapbul BPR.'));
      notify('success', 'Sukses Menarik Data', successText(env, 'Data realisasi dari Lapbul BPR berhasil ditarik ke form proyeksi.'));
      await reloadAll();
    } catch (err) {
      notify('error', 'Error', failureText(err, 'Gagal menghubungi server.'));
    }
  };

  // The desktop window's bridge carries one file per upload: several files go as one archive.
  const lapbulForm = async (files: File[]) => {
    const form = new FormData();
    if (getDesktop() && files.length > 1) {
      const entries = await Promise.all(files.map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
      form.append('files', new Blob([storedZip(entries)], { type: 'application/zip' }), 'lapbul_txt.zip');
    } else {
      for (const f of files) form.append('files', f, f.name);
    }
    form.append('prefixTable', key.prefixTable);
    form.append('kodeLaporan', key.kodeLaporan);
    form.append('tahunRbb', report.periode.slice(0, 4));
    return form;
  };

  const uploadLapbul = async (files: File[]) => {
    if (files.length === 0) return notify('warning', 'Pilih File Terlebih Dahulu', 'Silakan pilih minimal 1 file ZIP arsip kirim atau multiple file TXT kirim Lapbul.');
    setBusy('lapbul');
    try {
      const env = await withLoader(`Sedang mengimpor ${files.length} berkas kirim ke Lapbul & menyinkronkan realisasi RBB...`, async () => postMultipart('import-lapbul-txt', await lapbulForm(files)));
      if (env.success !== true) return notify('error', 'Gagal Mengimpor Berkas', errorText(env, 'Terjadi kesalahan saat memproses file kirim Lapbul.'));
      setDialog(null);
      const total = (env.data as { importSummary?: { totalFiles?: number } } | undefined)?.importSummary?.totalFiles;
      notify(
        'success',
        'Import & Sinkronisasi Berhasil',
        total !== undefined
          ? `Terdeteksi ${total} file. Laporan Lapbul berhasil didaftarkan dan realisasi Nov & Des otomatis disinkronkan ke RBB.`
          : 'Data TXT kirim berhasil diimpor ke Lapbul dan realisasi RBB berhasil disinkronkan.',
      );
      await reloadAll();
    } catch (err) {
      notify('error', 'Error', failureText(err, 'Gagal menghubungi server.'));
    } finally {
      setBusy(null);
    }
  };

  const syncTks = async () => {
    setBusy('tks');
    try {
      const env = await withLoader('Menghubungkan ke Kertas Kerja TKS (ATMR, Modal, APB, NPL)...', () => postRbb('sync-tks-rasio', { prefixTable: key.prefixTable }));
      if (env.success !== true) return notify('error', 'Gagal Tarik TKS', errorText(env, 'Gagal menarik data dari kertas kerja TKS'));
      notify('success', 'Terkoneksi ke Kertas Kerja TKS', typeof env.message === 'string' && env.message ? env.message : 'Berhasil menarik ATMR, Modal, dan menghitung seluruh rasio Form 0400!');
      await reloadAll();
    } catch (err) {
      notify('error', 'Gagal Tarik TKS', failureText(err, 'Pastikan Kertas Kerja Rasio TKS telah disimpan di menu Tingkat Kesehatan.'));
    } finally {
      setBusy(null);
    }
  };

  const openWizard = () => {
    if (draftCount > 0)
      return notify('warning', 'Simpan Perubahan Inline Dulu?', 'Masih ada edit inline yang belum disimpan. Simpan perubahan dulu atau klik Batal pada form sebelum menjalankan Proyeksi Cepat.');
    setDialog('wizard');
  };

  const runWizard = async (v: WizardValues) => {
    setBusy('wizard');
    try {
      const pct = Object.fromEntries(WIZARD_KEYS.map((k) => [k, parseRbbNumber(v.pct[k])]));
      const env = await withLoader('Menyusun proyeksi otomatis & menyeimbangkan Neraca 0310...', () =>
        postRbb('auto-project', { ...key, basePeriod: v.basePeriod, overwriteExisting: v.overwriteExisting, ...pct }, true),
      );
      if (env.success !== true) return notify('error', 'Gagal Proyeksi', errorText(env, 'Gagal menjalankan proyeksi otomatis.'));
      setDialog(null);
      setDrafts({});
      notify('success', 'Proyeksi Cepat Selesai', successText(env, 'Proyeksi keuangan & rasio berhasil dihitung.'));
      await reloadAll();
    } catch (err) {
      notify('error', 'Error', failureText(err, 'Gagal menghubungi server.'));
    } finally {
      setBusy(null);
    }
  };

  const autoBalance = async () => {
    if (draftCount > 0) return notify('warning', 'Simpan Perubahan Inline Dulu?', 'Masih ada perubahan yang belum disimpan. Simpan perubahan terlebih dahulu sebelum Auto-Balance.');
    try {
      const env = await withLoader('Menyeimbangkan Neraca Form 0310 via Penempatan Bank Lain / Pinjaman...', () => postRbb('auto-balance', key, true));
      if (env.success !== true) return notify('error', 'Gagal Auto-Balance', errorText(env, 'Gagal menyeimbangkan neraca.'));
      notify('success', 'Neraca Seimbang', typeof env.message === 'string' && env.message ? env.message : 'Neraca Form 0310 berhasil diseimbangkan.');
      await reloadAll();
    } catch (err) {
      notify('error', 'Error', failureText(err, 'Gagal menghubungi server.'));
    }
  };

  const importExcel = async (file: File | undefined) => {
    if (excelInput.current) excelInput.current.value = '';
    if (!file) return;
    try {
      const fd = new FormData();
      fd.append('file', file, file.name);
      fd.append('prefixTable', key.prefixTable);
      fd.append('kodeLaporan', key.kodeLaporan);
      const env = await withLoader(`Sedang membaca & mengimpor file ${file.name}...`, () => postMultipart('import-excel', fd));
      if (env.success !== true) return notify('error', 'Gagal Impor Excel', errorText(env, 'Gagal mengimpor file Excel.'));
      notify('success', 'Berhasil Diimpor', typeof env.message === 'string' && env.message ? env.message : `File Excel ${file.name} berhasil diimpor ke seluruh form ${report.kodeLaporan}.`);
      await loadForm();
    } catch (err) {
      notify('error', 'Gagal Impor Excel', failureText(err, 'Gagal mengimpor file Excel.'));
    }
  };

  const exportExcel = async () => {
    const q = new URLSearchParams({ prefixTable: key.prefixTable, kodeLaporan: key.kodeLaporan, periode: report.periode });
    const ok = await downloadUrl(`${rbbUrl('export-excel')}?${q}`, `Template_${report.kodeLaporan}_${report.periode}.xlsx`);
    if (!ok) notify('info', 'Ekspor Dibatalkan', 'Unduhan template Excel dibatalkan atau gagal diakses.');
  };

  const uploadPdf = async (file: File | undefined) => {
    if (pdfInput.current) pdfInput.current.value = '';
    if (!file || !form) return;
    const refusal = pdfFileRefusal(file);
    if (refusal) return notify('warning', refusal.title, refusal.text);
    try {
      const fd = new FormData();
      fd.append('file', file, file.name);
      fd.append('prefixTable', key.prefixTable);
      fd.append('formCode', form.code);
      fd.append('kodeLaporan', key.kodeLaporan);
      const env = await withLoader(`Mengunggah file ${file.name}...`, () => postMultipart('upload-pdf', fd));
      if (env.success !== true) return notify('error', 'Gagal Upload', errorText(env, 'Gagal mengunggah PDF.'));
      notify('success', 'Berhasil Diunggah', `Dokumen ${form.name} berhasil diunggah.`);
      await loadForm();
    } catch (err) {
      notify('error', 'Error', failureText(err, 'Gagal mengirim file ke server.'));
    }
  };

  const saveFooter = async () => {
    if (!form) return;
    try {
      const env = await postRbb('footer', { prefixTable: key.prefixTable, formCode: form.code, alasan: footer.alasan, ...(form.hasF02 ? { strategi: footer.strategi } : {}) });
      if (env.success !== true) return notify('error', 'Gagal Menyimpan Footer', errorText(env, 'Gagal simpan footer.'));
      notify('success', form.hasF02 ? 'Footer F01 & F02 Disimpan' : 'Footer F01 Disimpan', `Catatan footer Form ${form.code} berhasil disimpan.`);
    } catch (err) {
      notify('error', 'Error', failureText(err, 'Gagal menghubungi server.'));
    }
  };

  const addRow = () => {
    if (!form) return;
    const limit = rowLimitMessage(form, rows.length);
    if (limit) return notify('warning', limit, `Form ${form.code} maksimal berisi ${form.maxRows} baris sektor ekonomi terbesar sesuai ketentuan VOZAV OJK.`);
    setRowDialog({ row: { flag_detail: 'D01', ...(DEFAULT_ROW_SANDI[form.code] ? { sandi: DEFAULT_ROW_SANDI[form.code] } : {}) }, isNew: true });
  };

  // Answers the row dialog: null once saved (the dialog closes), else the refusal it keeps open.
  const saveRow = async (row: GridRow): Promise<EditRefusal | null> => {
    if (!form) return null;
    const refusal = rowDialogRefusal(form, row);
    if (refusal) {
      notify('warning', refusal.title, refusal.text);
      return { message: refusal.text, field: 'kantor_induk' };
    }
    setBusy('row');
    try {
      const env = await postRbb(encodeURIComponent(form.code), { ...key, row: rowDialogBody(form, row, report.modalInti) });
      if (env.success !== true) {
        const text = errorText(env, 'Gagal menyimpan baris data.');
        notify('error', 'Gagal Simpan', text);
        return refusalOf(env, text, rbbEditorFields(form));
      }
      notify('success', 'Berhasil Disimpan', `Baris data form ${form.code} berhasil disimpan.`);
      setRowDialog(null);
      await loadForm();
      return null;
    } catch (err) {
      const text = failureText(err, 'Gagal menghubungi server.');
      notify('error', 'Error', text);
      return { message: text };
    } finally {
      setBusy(null);
    }
  };

  const removeRow = async (row: GridRow) => {
    if (!form) return;
    const yes = await ask({ title: 'Hapus Baris Data?', text: 'Baris data ini akan dihapus dari tabel formulir. Lanjutkan?', confirm: 'Ya, Hapus', icon: 'warning' });
    if (!yes) return;
    try {
      const env = await deleteRow(key, form.code, row.id);
      if (env.success !== true) return notify('error', 'Gagal Menghapus', errorText(env, 'Gagal menghapus baris data.'));
      notify('success', 'Terhapus', 'Baris data berhasil dihapus.');
      await reloadAll();
    } catch (err) {
      notify('error', 'Error', failureText(err, 'Gagal menghubungi server.'));
    }
  };

  const saveAllNarratives = async () => {
    if (!form) return;
    if (await saveNarratives(key, form.code, entries)) await loadForm();
  };

  if (!form) return null;
  const items = toolbarItems(report.kodeLaporan, form.code);
  const fixed = FIXED_SANDI_FORMS.has(form.code);
  const inlineForm = !reb && INLINE_EDITABLE_FORMS.has(form.code);
  const shown = filterForms(forms, search);
  const sidebarOpen = !collapsed && !fullscreen;

  const toolbar: Record<ToolbarItem, ReactElement> = {
    'tarik-lapbul': (
      <button key="tl" type="button" className={BTN} onClick={() => void pullLapbul()} title="Tarik saldo realisasi Nov & Des tahun sebelumnya dari Lapbul BPR ke Form 0310, 0320, 0330, 0400, 0610, 0620, 0630, dan 0700">
        <Download size={13} /> Tarik Lapbul
      </button>
    ),
    'upload-txt': (
      <button key="ut" type="button" className={BTN} onClick={() => setDialog('lapbul')} title="Unggah berkas ZIP arsip atau file-file TXT kirim Lapbul untuk otomatis daftarkan ke Lapbul & isi realisasi RBB">
        <Upload size={13} /> Upload TXT
      </button>
    ),
    proyeksi: (
      <button key="pc" type="button" className={BTN} onClick={openWizard} title="Hitung proyeksi Jun (X) s.d. Des (X+2) otomatis berdasarkan target % pertumbuhan & seimbangkan Neraca">
        <Wand2 size={13} /> Proyeksi Cepat
      </button>
    ),
    'hitung-ulang': (
      <button key="hu" type="button" className={BTN} onClick={() => void recalculate()} title="Hitung ulang otomatis subtotal 0320, 0310, 0620, 0630, dan 25 rasio pada Form 0400">
        <Calculator size={13} /> Hitung Ulang
      </button>
    ),
    tks: (
      <button key="tks" type="button" className={BTN} disabled={busy === 'tks'} onClick={() => void syncTks()} title="Tarik ATMR, Modal, APB, dan data pembentuk rasio dari Kertas Kerja TKS untuk menghitung KPMM otomatis">
        <RefreshCw size={13} /> {busy === 'tks' ? 'Menghubungkan TKS...' : 'Tarik dari Kertas Kerja TKS'}
      </button>
    ),
    'import-excel': (
      <button key="ie" type="button" className={BTN} onClick={() => excelInput.current?.click()} title="Import data langsung dari file Template Resmi OJK (.xlsm / .xlsx)">
        <FileUp size={13} /> Import Excel
      </button>
    ),
    export: (
      <button key="ex" type="button" className={BTN} onClick={() => void exportExcel()} title="Export data formulir ke format Excel (.xlsx)">
        <FileSpreadsheet size={13} /> Export
      </button>
    ),
    vozav: (
      <button key="vz" type="button" className={PRIMARY} onClick={() => setDialog('generate')}>
        <Send size={13} /> Validasi &amp; Kirim VOZAV
      </button>
    ),
    fullscreen: (
      <button
        key="fs"
        type="button"
        className={BTN}
        onClick={() => {
          if (!fullscreen) setCollapsed(true);
          setFullscreen((f) => !f);
        }}
        title={fullscreen ? 'Kembali ke tampilan standar' : 'Mode Layar Penuh (Area formulir & tabel maksimal lega)'}
      >
        {fullscreen ? <Minimize2 size={13} /> : <Maximize2 size={13} />} {fullscreen ? 'Standar' : 'Layar Penuh'}
      </button>
    ),
  };

  const bannerPeriods = (summary?.periods ?? []).slice(2);
  const showBanner = !reb && view === 'table' && ['0310', '0320', '0400'].includes(form.code) && summary !== null;

  return (
    <div className="flex flex-col gap-3" data-testid="rbb-preview">
      <div className="flex flex-wrap items-center gap-3">
        <button type="button" onClick={onBack} className={BTN}>
          <ArrowLeft size={14} /> Kembali
        </button>
        <h2 className="text-base font-bold text-slate-800 dark:text-slate-100" data-testid="rbb-preview-title">
          {report.kodeLaporan} — Periode: {report.periode}
        </h2>
        {!reb && (
          <span className="text-xs text-slate-600 dark:text-slate-300" data-testid="rbb-editor-modal">
            Modal Inti: Rp {formatGrouped(report.modalInti)} ({report.modalInti >= MODAL_INTI_THRESHOLD ? '≥ 50M' : '< 50M'})
          </span>
        )}
        <span className="rounded-full bg-slate-100 px-2 py-0.5 text-xs text-slate-600 dark:bg-slate-800 dark:text-slate-300">{JENIS_BADGES[report.jenisPelaporan] ?? report.jenisPelaporan}</span>
      </div>
      <div className="flex flex-wrap gap-2" data-testid="rbb-toolbar">
        {items.map((i) => toolbar[i])}
        <input ref={excelInput} type="file" accept=".xlsm,.xlsx" className="hidden" data-testid="rbb-excel-input" onChange={(e) => void importExcel(e.target.files?.[0])} />
      </div>
      <div className="flex gap-3">
        <aside className={`${sidebarOpen ? 'w-64' : 'w-14'} shrink-0 rounded-xl border border-slate-200 p-2 dark:border-slate-700`} data-testid="rbb-sidebar">
          {sidebarOpen ? (
            <div className="flex flex-col gap-2">
              <input value={search} onChange={(e) => setSearch(e.target.value)} placeholder="Cari formulir..." className="rounded border border-slate-300 px-2 py-1 text-xs dark:border-slate-600 dark:bg-slate-900" />
              <button type="button" className={BTN} onClick={() => setCollapsed(true)}>
                <PanelLeftClose size={13} /> Ciutkan Sidebar (Tabel Lebih Lega)
              </button>
              {groupForms(shown).map((g) => (
                <div key={g.category}>
                  <h3 className="mb-1 text-[10px] font-bold uppercase text-slate-500">{g.category}</h3>
                  {g.forms.map((f) => (
                    <button
                      key={f.code}
                      type="button"
                      data-testid="rbb-form-link"
                      data-code={f.code}
                      onClick={() => void choose(f.code)}
                      className={`mb-1 flex w-full items-start gap-1.5 rounded px-1.5 py-1 text-left text-xs ${f.code === active ? 'bg-blue-100 text-blue-800 dark:bg-blue-900/40' : 'hover:bg-slate-50 dark:hover:bg-slate-800'}`}
                    >
                      <span className="font-mono font-bold">{f.code}</span>
                      <span className="flex-1">{f.name}</span>
                      {f.isPdf && <span className="rounded bg-rose-100 px-1 text-[9px] font-bold text-rose-700">PDF</span>}
                      {f.isNarrative && <span className="rounded bg-violet-100 px-1 text-[9px] font-bold text-violet-700">NAR</span>}
                    </button>
                  ))}
                </div>
              ))}
            </div>
          ) : (
            <div className="flex flex-col items-center gap-1">
              <button type="button" title="Buka Sidebar Formulir (Lebih Lengkap)" aria-label="Buka Sidebar Formulir (Lebih Lengkap)" onClick={() => { setCollapsed(false); setFullscreen(false); }} className="rounded p-1 hover:bg-slate-100 dark:hover:bg-slate-800">
                <PanelLeftOpen size={14} />
              </button>
              {forms.map((f) => (
                <button key={f.code} type="button" data-testid="rbb-form-link" data-code={f.code} title={`${f.code} — ${f.name}`} onClick={() => void choose(f.code)} className={`w-full rounded px-1 py-0.5 font-mono text-[10px] ${f.code === active ? 'bg-blue-100 text-blue-800' : ''}`}>
                  {f.code}
                  {f.isPdf ? '•' : f.isNarrative ? '≡' : ''}
                </button>
              ))}
            </div>
          )}
        </aside>
        <main className="flex min-w-0 flex-1 flex-col gap-3">
          <div className="flex flex-wrap items-start gap-3">
            <div className="min-w-0 flex-1">
              <h3 className="text-sm font-bold" data-testid="rbb-form-title">
                Form {form.code} — {form.name}
              </h3>
              {form.maxRows ? (
                <span className="text-xs text-slate-500">
                  Maks {form.maxRows} baris ({rows.length}/{form.maxRows})
                </span>
              ) : null}
              {inlineForm && (
                <button type="button" className="ml-2 text-xs text-blue-700 underline" onClick={() => setInline((v) => !v)} title="Klik untuk beralih antara mode Edit Inline langsung di tabel vs mode Lihat Saja">
                  {inline ? 'Edit Inline Aktif' : 'Mode Lihat'}
                </button>
              )}
              <p className="text-xs text-slate-500">{form.description}</p>
            </div>
            <div className="flex flex-wrap gap-2">
              {draftCount > 0 && (
                <>
                  <button type="button" className={BTN} onClick={() => setDrafts({})}>
                    Batal
                  </button>
                  <button type="button" className={PRIMARY} disabled={busy === 'batch'} onClick={() => void saveDrafts()}>
                    {busy === 'batch' ? 'Menyimpan...' : `Simpan Perubahan (${draftCount} sel)`}
                  </button>
                </>
              )}
              {form.isNarrative && (
                <button type="button" className={PRIMARY} onClick={() => void saveAllNarratives()}>
                  Simpan Semua Narasi
                </button>
              )}
              {!form.isPdf && !form.isNarrative && !fixed && (
                <button type="button" className={BTN} onClick={addRow}>
                  <Plus size={13} /> Tambah Baris
                </button>
              )}
              {!reb && (
                <>
                  <button type="button" className={view === 'table' ? PRIMARY : BTN} onClick={() => setView('table')} title="Lihat & edit spreadsheet Form OJK">
                    Tabel Form
                  </button>
                  <button type="button" className={view === 'dashboard' ? PRIMARY : BTN} onClick={() => setView('dashboard')} title="Lihat Executive Dashboard Proyeksi & Analisis Rasio">
                    Dashboard Proyeksi
                  </button>
                </>
              )}
            </div>
          </div>

          {showBanner && (
            <div className={`flex flex-wrap items-center gap-2 rounded-lg px-3 py-2 text-xs ${summary?.neracaIsBalanced ? 'bg-emerald-50 text-emerald-800' : 'bg-amber-50 text-amber-800'}`} data-testid="rbb-balance-banner">
              <span className="font-semibold">
                {summary?.neracaIsBalanced ? 'Status Neraca Form 0310: Seimbang (Total Aset = Total Pasiva di seluruh periode).' : 'Status Neraca: Terdapat selisih antara Total Aset dan Total Pasiva pada proyeksi.'}
              </span>
              {bannerPeriods.map((p) => (
                <span key={p.periodKey}>
                  {p.periodLabel}: {p.isBalanced ? '✓ Balance' : `Δ ${formatRupiahShort(p.selisihNeraca)}`}
                </span>
              ))}
              {!summary?.neracaIsBalanced && (
                <button type="button" className={BTN} onClick={() => void autoBalance()} title="Seimbangkan Form 0310 secara otomatis via Penempatan Bank Lain / Pinjaman">
                  Auto-Balance
                </button>
              )}
              <button type="button" className={BTN} onClick={() => setView('dashboard')}>
                Buka Dashboard
              </button>
            </div>
          )}

          {view === 'dashboard' && !reb ? (
            <RbbProjectionDashboard prefixTable={key.prefixTable} modalInti={report.modalInti} reloadKey={reloadKey} onOpenWizard={openWizard} onAutoBalance={() => void autoBalance()} onSwitchToSpreadsheet={() => setView('table')} />
          ) : form.isPdf ? (
            <div className="rounded-xl border border-slate-200 p-4 text-sm dark:border-slate-700" data-testid="rbb-pdf-form">
              {pdfPath ? (
                <>
                  <h4 className="font-bold">Dokumen PDF Terlampir</h4>
                  <p className="break-all text-xs text-slate-500">{pdfPath}</p>
                  <div className="mt-2 flex gap-2">
                    <button type="button" className={BTN} onClick={() => setDialog('pdf-preview')}>
                      Preview Dokumen
                    </button>
                    <button type="button" className={BTN} onClick={() => setDialog('pdf-generator')}>
                      Edit via Generator
                    </button>
                    <button type="button" className={BTN} onClick={() => pdfInput.current?.click()}>
                      Ganti Dokumen
                    </button>
                  </div>
                </>
              ) : (
                <>
                  <h4 className="font-bold">Lampiran Dokumen PDF Form {form.code}</h4>
                  <p className="text-xs text-slate-500">Format resmi berstandar POJK 5/POJK.03/2015. Anda dapat membuat dan merender dokumen otomatis atau mengunggah berkas PDF manual.</p>
                  <div className="mt-2 flex gap-2">
                    <button type="button" className={PRIMARY} onClick={() => setDialog('pdf-generator')}>
                      Buat Dokumen Standar Bank (Editable)
                    </button>
                    <button type="button" className={BTN} onClick={() => pdfInput.current?.click()}>
                      Pilih File PDF Manual
                    </button>
                  </div>
                </>
              )}
              <input ref={pdfInput} type="file" accept="application/pdf,.pdf" className="hidden" data-testid="rbb-pdf-input" onChange={(e) => void uploadPdf(e.target.files?.[0])} />
            </div>
          ) : form.isNarrative ? (
            <RbbNarrativeEditor reportKey={key} formCode={form.code} entries={entries} onEntries={setEntries} style={style} onStyle={setStyle} onSave={() => void saveAllNarratives()} />
          ) : (
            <>
              {inline && inlineForm && (
                <p className="text-xs text-slate-500">
                  Klik langsung sel angka untuk mengedit (gunakan <b>Enter</b> / <b>↑↓</b> / <b>Tab</b> berpindah sel). Sel bertanda <span className="rounded bg-slate-200 px-1 text-[9px] font-bold">AUTO</span> dihitung otomatis saat <b>Simpan Perubahan</b>.
                  {draftCount > 0 && <span className="ml-2 font-semibold text-amber-600">{draftCount} sel belum disimpan</span>}
                </p>
              )}
              <RbbGrid
                form={form}
                rows={rows}
                columns={columns}
                drafts={drafts}
                modalInti={report.modalInti}
                inline={inline && inlineForm}
                fixedSandi={fixed}
                totals={live?.totals ?? null}
                balance={live?.balance ?? []}
                longRefs={longRefs}
                onCell={setCell}
                onEditRow={(row, rowKey) => setRowDialog({ row: { ...row, ...drafts[rowKey] }, isNew: false })}
                onDeleteRow={(row) => void removeRow(row)}
              />
              {form.hasFooter && (
                <section className="rounded-xl border border-slate-200 p-3 text-xs dark:border-slate-700" data-testid="rbb-footer">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="rounded bg-slate-100 px-1.5 font-bold dark:bg-slate-800">Footer F01{form.hasF02 ? ' & F02' : ''}</span>
                    <span className="font-semibold">Catatan &amp; Penjelasan Footer Formulir {form.code}</span>
                    {!footerOpen && footer.alasan && <span className="truncate text-slate-500">— “{footer.alasan}”</span>}
                    <button type="button" className={`${BTN} ml-auto`} onClick={() => setFooterOpen((o) => !o)}>
                      {footerOpen ? 'Tutup Catatan' : 'Buka Catatan'}
                    </button>
                    <button type="button" className={PRIMARY} onClick={() => void saveFooter()}>
                      {form.hasF02 ? 'Simpan Footer F01 & F02' : 'Simpan Footer F01'}
                    </button>
                  </div>
                  {footerOpen && (
                    <div className="mt-2 grid gap-2 md:grid-cols-2">
                      <label className="flex flex-col gap-1 font-semibold">
                        [F01] {form.footerLabel ?? 'Alasan/Pertimbangan'}
                        <textarea rows={3} value={footer.alasan} placeholder={`Isi ${form.footerLabel ?? 'Alasan/Pertimbangan'} untuk Form ${form.code}...`} onChange={(e) => setFooter((f) => ({ ...f, alasan: e.target.value }))} className="rounded border border-slate-300 px-2 py-1 font-normal dark:border-slate-600 dark:bg-slate-900" />
                      </label>
                      {form.hasF02 && (
                        <label className="flex flex-col gap-1 font-semibold">
                          [F02] {form.footerF02Label ?? 'Strategi'}
                          <textarea rows={3} value={footer.strategi} placeholder={`Isi ${form.footerF02Label ?? 'Strategi'} untuk Form ${form.code}...`} onChange={(e) => setFooter((f) => ({ ...f, strategi: e.target.value }))} className="rounded border border-slate-300 px-2 py-1 font-normal dark:border-slate-600 dark:bg-slate-900" />
                        </label>
                      )}
                    </div>
                  )}
                </section>
              )}
            </>
          )}
        </main>
      </div>

      {rowDialog && (
        <RbbRowDialog form={form} row={rowDialog.row} isNew={rowDialog.isNew} modalInti={report.modalInti} longRefs={longRefs} saving={busy === 'row'} onClose={() => setRowDialog(null)} onSave={saveRow} />
      )}
      {dialog === 'wizard' && <RbbWizardDialog modalInti={report.modalInti} running={busy === 'wizard'} onClose={() => setDialog(null)} onRun={(v) => void runWizard(v)} />}
      {dialog === 'lapbul' && <RbbLapbulUploadDialog running={busy === 'lapbul'} onClose={() => setDialog(null)} onUpload={(f) => void uploadLapbul(f)} />}
      <ModalPdfPreview open={dialog === 'pdf-preview'} onClose={() => setDialog(null)} pdfUrl={pdfPath} />
      {dialog === 'pdf-generator' && (
        <RbbPdfGeneratorModal formCode={form.code} prefixTable={key.prefixTable} kodeLaporan={key.kodeLaporan} onClose={() => setDialog(null)} onUploaded={() => void loadForm()} />
      )}
      <ModalOnly open={dialog === 'generate'} onClose={() => setDialog(null)} title="Validasi & Generate File VOZAV OJK" maxWidth="72rem">
        {dialog === 'generate' && <RbbGenerate selection={report} onClose={() => setDialog(null)} />}
      </ModalOnly>
    </div>
  );
}
