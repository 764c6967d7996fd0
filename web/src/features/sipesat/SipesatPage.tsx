// The financial-intelligence customer list: the period's customers paged and searched, their
// counts, the reporter id, and the legacy upload file written in the page.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Download, RefreshCw, Settings } from 'lucide-react';
import { DataTable } from '@/components/datatable';
import { notify } from '@/lib/alertDialogs';
import { downloadBlob } from '@/lib/fileSave';
import { loadXlsx } from '@/lib/export/loaders';
import { ControlsGap, ReportControls, ReportFigure, ReportFrame } from '@/components/report/ReportFrame';
import { fetchIdPjk, fetchList, saveIdPjk } from './sipesatApi';
import {
  PAGE_SIZES, QUARTER_OPTIONS, REPORTER_ID, clampBatch, dataQuery, displayRow, initialFilters,
  jakartaToday, pageCount, quarterRange, registerSpan, xlsFileName,
  type SipesatFilters, type SipesatList, type SipesatMode,
} from './sipesatLogic';
import { writeXlsFiles, xlsRefusal } from './sipesatXls';

// Every column as text: dates and numbers are shown exactly as the upload file carries them.
const COLUMNS = ([
  { key: 'no', label: 'No' },
  { key: 'id_pjk', label: 'ID PJK' },
  { key: 'kode_nasabah', label: 'Kode Nasabah' },
  { key: 'nama_nasabah', label: 'Nama Nasabah' },
  { key: 'tempat_lahir', label: 'Tempat Lahir' },
  { key: 'tanggal_lahir', label: 'Tgl Lahir' },
  { key: 'alamat', label: 'Alamat', fullTextTitle: true },
  { key: 'nik', label: 'NIK / No. KTP' },
  { key: 'identitas_lain', label: 'Identitas Lain' },
  { key: 'cif', label: 'Nomor CIF' },
  { key: 'npwp', label: 'Nomor NPWP' },
  { key: 'tanggal_register', label: 'Tgl Register' },
] as const).map((c) => ({ ...c, type: 'text' }));

const count = (n: number | undefined) => (n ?? 0).toLocaleString('id-ID');

export function SipesatPage() {
  const today = useMemo(() => jakartaToday(), []);
  const [f, setF] = useState<SipesatFilters>(() => initialFilters(today));
  const [batch, setBatch] = useState(1);
  const [idPjk, setIdPjk] = useState('');
  const [list, setList] = useState<SipesatList | null>(null);
  const [loading, setLoading] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [dialog, setDialog] = useState(false);
  const [draft, setDraft] = useState('');
  const seq = useRef(0);

  const update = (patch: Partial<SipesatFilters>, toFirstPage = false) =>
    setF((old) => ({ ...old, ...patch, ...(toFirstPage ? { page: 1 } : {}) }));

  const load = useCallback(async (filters: SipesatFilters) => {
    const mine = ++seq.current;
    setLoading(true);
    try {
      const data = await fetchList(dataQuery(filters));
      if (mine === seq.current) setList(data);
    } catch (err) {
      if (mine === seq.current)
        notify('error', 'Gagal Mengambil Data', err instanceof Error && err.message ? err.message : 'Terjadi kesalahan saat memuat data nasabah SIPESAT.');
    } finally {
      if (mine === seq.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void fetchIdPjk().then(setIdPjk).catch(() => setIdPjk(''));
  }, []);
  useEffect(() => {
    void load(f);
  }, [f, load]);

  const openDialog = () => {
    setDraft(idPjk);
    setDialog(true);
  };

  const saveDialog = async () => {
    const id = draft.trim();
    if (!id) return notify('warning', 'Peringatan', 'ID PJK PPATK tidak boleh kosong.');
    if (!REPORTER_ID.test(id)) return notify('warning', 'Peringatan', 'ID PJK hanya boleh berisi huruf dan angka.');
    if (!(await saveIdPjk(id).catch(() => false))) return notify('error', 'Gagal Menyimpan', 'Gagal menyimpan ID PJK ke sistem.');
    setIdPjk(id);
    setDialog(false);
    notify('success', 'Berhasil Disimpan', `ID PJK PPATK berhasil diperbarui menjadi ${id}.`);
    void load(f);
  };

  const exportXls = async () => {
    if (!idPjk) {
      notify('warning', 'Peringatan', 'ID PJK PPATK belum diatur.');
      return openDialog();
    }
    if (!REPORTER_ID.test(idPjk)) return notify('warning', 'Peringatan', `ID PJK tidak valid untuk nama berkas: ${idPjk}`);
    setExporting(true);
    try {
      // The whole period: the search only narrows the table.
      const all = await fetchList(dataQuery(f, { search: '', page: 1, pageSize: -1 }));
      const records = all.records ?? [];
      if (records.length === 0) {
        notify('warning', 'Data Kosong', 'Tidak ada data pengguna jasa yang dapat diekspor untuk periode ini.');
        return;
      }
      const refusal = xlsRefusal(records, batch);
      if (refusal) return notify('warning', 'Peringatan', refusal);
      const XLSX = await loadXlsx();
      const files = writeXlsFiles(XLSX, records, idPjk, batch,
        (b) => xlsFileName(f.mode, idPjk, f.triwulan, f.tahun, today, b));
      for (const file of files) await downloadBlob(new Blob([file.bytes], { type: 'application/vnd.ms-excel' }), file.name);
      notify('success', 'Export SIPESAT Berhasil',
        `Berkas resmi ${files.map((x) => x.name).join(', ')} (${count(records.length)} pengguna jasa) berhasil disimpan ke komputer Anda.`);
    } catch (err) {
      notify('error', 'Gagal Ekspor SIPESAT', err instanceof Error && err.message ? err.message : 'Terjadi kesalahan saat mengekspor file .xls.');
    } finally {
      setExporting(false);
    }
  };

  const total = list?.total ?? 0;
  const pages = pageCount(total, f.pageSize);
  const rows = useMemo(
    () => (list?.records ?? []).map((r, i) => displayRow(r, (f.page - 1) * f.pageSize + i + 1, idPjk)),
    [list, f.page, f.pageSize, idPjk],
  );
  const setMode = (mode: SipesatMode) => update({ mode }, true);
  const setQuarter = (triwulan: number, tahun: number) => {
    const r = quarterRange(triwulan, tahun);
    update({ triwulan, tahun, tglAwal: r.start, tglAkhir: r.end });
  };
  const years = [today.year - 2, today.year - 1, today.year, today.year + 1];
  const btn = 'inline-flex items-center gap-1 rounded-lg border px-3 py-1 text-sm font-semibold disabled:opacity-50';

  return (
    <ReportFrame testId="sipesat-page" padded>
      <ReportControls>
        <h1 className="text-lg font-bold">SIPESAT PPATK</h1>
        <span className="rounded bg-blue-100 px-2 py-0.5 text-xs text-blue-700">Pusat Pelaporan &amp; Analisis Transaksi Keuangan</span>
        <p className="text-sm text-slate-500">Sistem Informasi Pengguna Jasa Terpadu — Penarikan &amp; Ekspor Data Nasabah Resmi PPATK</p>
        <ControlsGap />
        <div className="flex items-center gap-2">
          <span className="text-sm">ID PJK Bank: <b data-testid="sipesat-id">{idPjk || 'belum diatur'}</b></span>
          <button type="button" className={btn} title="Ubah ID PJK PPATK" onClick={openDialog}><Settings className="h-4 w-4" /></button>
          <button type="button" className={`${btn} bg-emerald-600 text-white`} disabled={exporting || loading || total === 0} onClick={() => void exportXls()}>
            <Download className="h-4 w-4" />{exporting ? 'Membuat Berkas .xls...' : 'Ekspor SIPESAT (.xls)'}
          </button>
        </div>
      </ReportControls>

      <ReportControls>
        <button type="button" className={`${btn} ${f.mode === 'baru' ? 'bg-blue-600 text-white' : ''}`} onClick={() => setMode('baru')}>
          2. Penambahan Pengguna Jasa Baru <span className="text-xs">Triwulanan</span>
        </button>
        <button type="button" className={`${btn} ${f.mode === 'initial' ? 'bg-blue-600 text-white' : ''}`} onClick={() => setMode('initial')}>
          1. Data Pertama Kali (Initial Data) <span className="text-xs">Seluruh CIF</span>
        </button>
        <span className="text-sm">Kondisi: <b data-testid="sipesat-periode">{list?.summary.periode_desc || 'Sedang memuat filter...'}</b></span>
      </ReportControls>

      <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
        {[
          ['Total Pengguna Jasa', count(list?.summary.total_nasabah), 'sipesat-total'],
          ['Perorangan (Kode 1)', count(list?.summary.total_perorangan), 'sipesat-perorangan'],
          ['Korporasi / Badan Usaha (2)', count(list?.summary.total_korporasi), 'sipesat-korporasi'],
          ['Tgl Register Terawal - Terakhir', registerSpan(list?.summary ?? null), 'sipesat-register'],
        ].map(([label, value, id]) => (
          <ReportFigure key={id} title={label} value={value} testId={id} />
        ))}
      </div>

      <ReportControls className="text-sm">
        {f.mode === 'baru' && !f.customDates && (
          <>
            <label>Triwulan: <select aria-label="Triwulan" value={f.triwulan} onChange={(e) => setQuarter(Number(e.target.value), f.tahun)}>
              {QUARTER_OPTIONS.map((o) => <option key={o.value} value={o.value}>{o.label}</option>)}
            </select></label>
            <label>Tahun: <select aria-label="Tahun" value={f.tahun} onChange={(e) => setQuarter(f.triwulan, Number(e.target.value))}>
              {years.map((y) => <option key={y} value={y}>{y}</option>)}
            </select></label>
          </>
        )}
        {f.mode === 'baru' && f.customDates && (
          <>
            <label>Mulai: <input type="date" value={f.tglAwal} onChange={(e) => update({ tglAwal: e.target.value })} /></label>
            <label>Sampai: <input type="date" value={f.tglAkhir} onChange={(e) => update({ tglAkhir: e.target.value })} /></label>
          </>
        )}
        {f.mode === 'baru' && (
          <button type="button" className={btn} title="Pilih rentang tanggal bebas tanpa batas triwulan"
            onClick={() => update({ customDates: !f.customDates })}>
            {f.customDates ? 'Rentang Bebas (Aktif)' : 'Kustom Tanggal'}
          </button>
        )}
        {f.mode === 'initial' && (
          <label>Cut-Off Tanggal: <input type="date" placeholder="Semua Tanggal" value={f.tglAkhir} onChange={(e) => update({ tglAkhir: e.target.value })} />
            <span className="text-xs text-slate-500"> (Kosongkan untuk menarik seluruh riwayat nasabah CIF)</span></label>
        )}
        <label>Batch: <input aria-label="Batch" type="number" min={1} max={99} value={batch} className="w-16"
          onChange={(e) => setBatch(clampBatch(Number(e.target.value)))} /></label>
        <input aria-label="Cari" placeholder="Cari Nama / CIF / NIK..." value={f.search} onChange={(e) => update({ search: e.target.value }, true)} />
        <button type="button" className={btn} onClick={() => void load(f)}><RefreshCw className="h-4 w-4" />Tarik Data</button>
      </ReportControls>

      {loading ? (
        <div className="p-6 text-center text-sm">Mengambil data nasabah SIPESAT...</div>
      ) : rows.length === 0 ? (
        <div className="p-6 text-center text-sm">
          <div className="font-semibold">Tidak ada data nasabah ditemukan</div>
          <div>Sesuaikan pilihan periode atau gunakan tombol Tarik Data.</div>
        </div>
      ) : (
        // The server pages the list: the footer below is its one pager.
        <DataTable columns={COLUMNS} data={rows} exportable={false} sortable={false} />
      )}

      <div className="flex flex-wrap items-center gap-2 text-sm">
        <span>Menampilkan</span>
        <select aria-label="Ukuran halaman" value={f.pageSize} onChange={(e) => update({ pageSize: Number(e.target.value) }, true)}>
          {PAGE_SIZES.map((n) => <option key={n} value={n}>{n}</option>)}
        </select>
        <span>dari {count(total)} pengguna jasa</span>
        <button type="button" className={btn} disabled={f.page <= 1} onClick={() => update({ page: f.page - 1 })}>Sebelumnya</button>
        <button type="button" className={btn} disabled={f.page >= pages} onClick={() => update({ page: f.page + 1 })}>Berikutnya</button>
        <span data-testid="sipesat-halaman">Halaman {f.page} dari {pages}</span>
      </div>

      {dialog && (
        <div role="dialog" aria-label="Pengaturan ID PJK PPATK" className="fixed inset-0 z-50 flex items-center justify-center bg-black/40">
          <div className="w-96 rounded-xl bg-white p-4 dark:bg-slate-800">
            <h2 className="text-lg font-bold">Pengaturan ID PJK PPATK</h2>
            <label className="mt-2 block text-sm">Nomor ID PJK Bank (Penyedia Jasa Keuangan)
              <input aria-label="Nomor ID PJK Bank" className="mt-1 w-full rounded border px-2 py-1" placeholder="contoh: 0012345"
                value={draft} onChange={(e) => setDraft(e.target.value)} />
            </label>
            <p className="mt-1 text-xs text-slate-500">ID PJK ini tertera pada akun pelaporan SIPESAT PPATK resmi BPR Anda.</p>
            <div className="mt-3 flex justify-end gap-2">
              <button type="button" className={btn} onClick={() => setDialog(false)}>Batal</button>
              <button type="button" className={`${btn} bg-blue-600 text-white`} onClick={() => void saveDialog()}>Simpan ID PJK</button>
            </div>
          </div>
        </div>
      )}
    </ReportFrame>
  );
}
