// The LSF list of one kind and the worksheet of one report: a tab per form of the kind, the
// PDF upload tab, and the previews with the archive.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Download, Plus, RefreshCw, Trash2 } from 'lucide-react';
import { downloadZip } from '../eventApi';
import { fallbackBankCode } from '../bankCode';
import { toCompactDate, toIsoDate } from '../eventDates';
import { SmartNarrativeButton } from '../SmartNarrativeButton';
import { grouped, lsfLapbulPeriod, pullLapbul } from '../lapbulPull';
import { CellInput, Choice, DocCard, Field, FirstReport, RowActions, Tabs, attempt, btnBlue, btnGreen, btnPlain, btnRed, cardCls, confirmBox, isPdfName, messageOf, pdfSizeRefusal, say, sizeKb, tableCls, useBusyAction, useReportList, type Failure, type Option, useHeldFields } from '../eventUi';
import { FieldCheckScope, useColumnWatch } from '@/components/fieldChecks';
import { CLASSES, KINDS, SECTORS, SEC_NATURE, SEC_STATUS, TABS, UPLOAD_TABS, USES, applyGreenPull, applyNarrative, docName, firstTab, needsCompletion, newReport, periodCode, saveBody, templateL01, templateL03, templateR01, type FormKey, type GreenSummary, type LsfKind, type LsfReport, type Row } from './lsfLogic';
import { lsfApi } from './lsfApi';

interface Preview { kode_form?: string; expected_file?: string; jumlah_baris?: number; file_content?: string }
type Col = readonly [head: string, member: string, kind?: 'text' | 'num' | 'date8' | 'ro' | readonly Option[]];

/** This screen's failures show the server's message alone under a title, or a fallback when it is empty. */
const listReports = (k: LsfKind) => lsfApi.getList<LsfReport>(k);
const failed = (fallback: string, title: string): Failure => (err) => say(messageOf(err) || fallback, 'error', title);

function Grid({ rows, cols, onChange, onRemove, mark }: { rows: Row[]; cols: readonly Col[]; onChange: (i: number, member: string, v: string | number) => void; onRemove: (i: number) => void; mark?: (r: Row) => boolean }) {
  const cell = (r: Row, i: number, [h, m, kind = 'text']: Col) => {
    const v = r[m];
    const cls = 'w-full rounded border px-1 py-0.5 dark:bg-slate-800';
    if (kind === 'ro') return <span>{String(v ?? '')}</span>;
    if (Array.isArray(kind)) return <select className={cls} name={m} value={String(v ?? '')} onChange={(e) => onChange(i, m, e.target.value)}>{(kind as readonly Option[]).map(([o, l]) => <option key={o} value={o}>{l}</option>)}</select>;
    if (kind === 'num') return <CellInput className={cls} label={h} type="number" name={m} value={String(v ?? 0)} onChange={(t) => onChange(i, m, Number(t) || 0)} />;
    if (kind === 'date8') return <CellInput className={cls} label={h} type="date" name={m} value={toIsoDate(v)} onChange={(t) => onChange(i, m, toCompactDate(t))} />;
    return <CellInput className={cls} label={h} name={m} value={String(v ?? '')} onChange={(t) => onChange(i, m, t)} />;
  };
  return (
    <table className={tableCls}>
      <thead><tr>{cols.map(([h]) => <th key={h}>{h}</th>)}<th>Aksi</th></tr></thead>
      <tbody>{rows.map((r, i) => (
        <tr key={i} data-incomplete={mark?.(r) ? 'true' : undefined} className={mark?.(r) ? 'bg-amber-50 dark:bg-amber-900/30' : ''}>
          {cols.map((c) => <td key={c[1]}>{cell(r, i, c)}</td>)}
          <td><button type="button" className={btnRed} title="Hapus Baris" onClick={() => onRemove(i)}><Trash2 size={13} /></button></td>
        </tr>
      ))}</tbody>
    </table>
  );
}

/** A row's text area, checked against its column's declared length. */
function RowText({ name, column, label, placeholder, value, onChange }: { name: string; column: string; label: string; placeholder: string; value: string; onChange: (v: string) => void }) {
  useColumnWatch(column, label, value);
  return <textarea className="rounded border p-2 text-sm font-normal dark:bg-slate-800" rows={3} name={name} placeholder={placeholder} value={value} onChange={(e) => onChange(e.target.value)} />;
}

const R01_COLS: readonly Col[] = [['Kode', 'kode_komponen'], ['Nama Komponen', 'nama_komponen'], ['Posisi 2 Thn Lalu', 'posisi_tahun1', 'num'], ['Realisasi 1 Thn Lalu', 'realisasi_thn2', 'num'], ['Target 1 Thn Lalu', 'target_thn2', 'num'], ['Target Thn Berjalan', 'target_thn3', 'num']];
const L01_COLS: readonly Col[] = [['Kode Sandi', 'kode_komponen'], ['Nama Indikator Kinerja', 'nama_komponen'], ['Target Thn-1', 'target_thn1', 'num'], ['Realisasi Thn-1', 'realisasi_thn1', 'num'], ['Realisasi Thn-2', 'realisasi_thn2', 'num'], ['Realisasi Thn-3', 'realisasi_thn3', 'num']];
const U01_COLS: readonly Col[] = [['Nama Efek', 'nama_surat_berharga'], ['Status', 'status', SEC_STATUS], ['Sifat', 'sifat', SEC_NATURE], ['Tgl Efektif', 'tanggal_efektif', 'date8'], ['Nominal (Rp)', 'nominal', 'num']];
const T1_COLS: readonly Col[] = [['No Rekening', 'nomor_rekening', 'ro'], ['Nama Debitur', 'nama_debitur'], ['Klasifikasi', 'klasifikasi', CLASSES], ['Penggunaan', 'jenis_penggunaan', USES], ['Plafon', 'plafon', 'num'], ['Baki Debet', 'baki_debet', 'num'], ['Bunga (%)', 'suku_bunga', 'num']];
const T2_COLS: readonly Col[] = [['Sektor Usaha', 'sektor_usaha_potensial', SECTORS], ['Penggunaan', 'jenis_penggunaan', USES], ['Rata Bunga (%)', 'rata_suku_bunga_setahun', 'num'], ['Plafon (Rp)', 'plafon', 'num'], ['Baki Debet (Rp)', 'baki_debet', 'num'], ['NPL (Rp)', 'jumlah_npl', 'num']];

export function LsfProsesLaporan() {
  const held = useHeldFields();
  const [view, setView] = useState<'list' | 'detail'>('list');
  const [kind, setKind] = useState<LsfKind>('RAKB');
  const [tab, setTab] = useState('R01');
  const [busy, run] = useBusyAction();
  const [syncing, setSyncing] = useState(false);
  const [reports, loadList] = useReportList(listReports);
  const [previews, setPreviews] = useState<Preview[]>([]);
  const [shown, setShown] = useState<Preview | null>(null);
  const [bank, setBank] = useState(fallbackBankCode);
  const [report, setReport] = useState<LsfReport>(() => newReport('RAKB', fallbackBankCode()));
  const fileInput = useRef<HTMLInputElement>(null);

  const loadConfig = useCallback(async () => {
    try {
      const cfg = await lsfApi.getConfig();
      const code = cfg?.sandi_ljk || cfg?.sandi_bank || fallbackBankCode();
      setBank(code);
      setReport((r) => ({ ...r, sandi_ljk: r.id ? r.sandi_ljk : code, kode_sektor: cfg?.kode_sektor || '010201', kode_jenis_usaha: cfg?.kode_jenis_usaha || '01' }));
    } catch {
      setReport((r) => ({ ...r, sandi_ljk: fallbackBankCode() }));
    }
  }, []);

  const pickKind = (k: LsfKind) => {
    setKind(k);
    setTab(firstTab(k));
    setReport((r) => ({ ...r, kode_laporan: k, period_code: periodCode(k) }));
    void loadConfig();
    void loadList(k);
  };

  useEffect(() => {
    void loadConfig();
    void loadList('RAKB');
  }, [loadConfig, loadList]);

  const fresh = () => {
    setReport(newReport(kind, bank));
    setPreviews([]);
    setShown(null);
    setTab(firstTab(kind));
    setView('detail');
  };

  const reload = async (id: string) => {
    const r = await lsfApi.getDetail<LsfReport>(id);
    setReport((cur) => ({ ...cur, ...r }));
    return r;
  };

  const open = (id: string, periode?: string) => attempt(async () => {
    const r = await reload(id);
    const k = (r.kode_laporan as LsfKind) || kind;
    setKind(k);
    setTab(firstTab(k));
    setPreviews([]);
    setShown(null);
    setView('detail');
    say(`Memuat laporan periode ${r.periode_data ?? periode ?? ''}`, 'info', 'Memuat Data');
  }, failed('Gagal memuat detail laporan', 'Gagal'));

  const save = async () => (await held.stopped()) ? undefined : run(async () => {
    const saved = await lsfApi.save<LsfReport>(saveBody(report, kind));
    if (saved) setReport((cur) => ({ ...cur, ...saved }));
    say(`Laporan ${kind} berhasil disimpan!`, 'success', 'Berhasil Disimpan');
    await loadList(kind);
  }, failed('Gagal menyimpan laporan LSF', 'Gagal Menyimpan'));

  const remove = async (id: string) => {
    if (!confirmBox('Apakah Anda yakin ingin menghapus laporan ini?')) return;
    await attempt(async () => {
      await lsfApi.delete(id);
      say('Laporan berhasil dihapus', 'success', 'Berhasil');
      if (report.id === id) setReport((r) => ({ ...r, id: undefined }));
      await loadList(kind);
    }, failed('Gagal menghapus laporan', 'Gagal Menghapus'));
  };

  const generate = async () => {
    const id = report.id;
    if (!id) return say('Silakan simpan laporan terlebih dahulu sebelum membuat preview VOZAV', 'warning', 'Perhatian');
    await run(async () => {
      const list = await lsfApi.generateTxt<Preview>(id);
      setPreviews(list);
      setShown(list[0] ?? null);
      say(`Berhasil membuat preview ${list.length} form VOZAV`, 'success', 'Preview Berhasil');
    }, failed('Gagal membuat preview VOZAV TXT', 'Gagal'));
  };

  const upload = async (form: string, file: File | undefined) => {
    const input = fileInput.current;
    await attempt(async () => {
      if (!file) return;
      if (!report.id) return say('Simpan laporan terlebih dahulu sebelum mengunggah dokumen pendukung PDF', 'warning', 'Perhatian');
      if (!isPdfName(file.name)) return say('Hanya berkas berformat .pdf yang diperbolehkan untuk VOZAV OJK', 'error', 'Format Tidak Sesuai');
      const tooBig = pdfSizeRefusal(file);
      if (tooBig) return say(tooBig, 'error', 'Upload Gagal');
      await lsfApi.uploadDoc(report.id, form, file);
      say(`Dokumen ${form} (${file.name}) berhasil diunggah!`, 'success', 'Upload Sukses');
      await reload(report.id);
    }, failed('Gagal mengunggah berkas', 'Upload Gagal'));
    if (input) input.value = '';
  };

  const removeDoc = async (id: string) => {
    if (!confirmBox('Hapus dokumen PDF ini?')) return;
    await attempt(async () => {
      await lsfApi.deleteDoc(id);
      say('Dokumen berhasil dihapus', 'success', 'Berhasil');
      if (report.id) await reload(report.id);
    }, failed('Gagal menghapus dokumen', 'Gagal'));
  };

  const pullGreen = async () => {
    const periode = lsfLapbulPeriod(report.periode_data);
    setSyncing(true);
    try {
      const r = await pullLapbul<GreenSummary>('kredit-hijau', periode, 'Gagal sinkronisasi kredit hijau dari Lapbul');
      if (!r.ok) return say(r.message, 'error', 'Gagal Sinkronisasi');
      const s = r.data ?? {};
      const next = applyGreenPull(report, s);
      setReport(next);
      const per = s.periode_lapbul || periode;
      if (!Number(s.total_rekening)) {
        return say(`Tidak ditemukan rekening kredit bertema sektor hijau / KKUB pada data Lapbul ${per}. Anda dapat melengkapi rincian secara manual pada Form T1.`, 'info', 'Sinkronisasi Selesai');
      }
      const incomplete = s.items?.length ? next.items_t1.filter(needsCompletion).length : 0;
      say(`Ditemukan ${s.total_rekening} rekening Kredit Berkelanjutan (KKUB) senilai Rp ${grouped(s.total_baki_debet_kkub)} dari Lapbul ${per}` + (incomplete ? ` ${incomplete} debitur perlu dilengkapi (Kab/Kota, suku bunga).` : ''), 'success', 'Sinkronisasi Berhasil');
    } finally {
      setSyncing(false);
    }
  };

  const downloadPackage = (id: string) => attempt(() => downloadZip(lsfApi.zipUrl(id), `${kind}_${bank}.zip`), failed('', 'Gagal'));

  const rowsOf = (f: FormKey) => report[`items_${f}`] ?? [];
  const setRows = (f: FormKey, rows: Row[]) => setReport((r) => ({ ...r, [`items_${f}`]: rows }));
  const edit = (f: FormKey) => (i: number, m: string, v: string | number) => setRows(f, rowsOf(f).map((x, j) => (j === i ? { ...x, [m]: v } : x)));
  const drop = (f: FormKey) => (i: number) => setRows(f, rowsOf(f).filter((_, j) => j !== i));
  const add = (f: FormKey, row: (n: number) => Row) => setRows(f, [...rowsOf(f), row(rowsOf(f).length + 1)]);
  const narrative = (form: string) => <SmartNarrativeButton modul="LSF" kodeForm={form} onApply={(sg) => setReport((r) => applyNarrative(form, r, sg))} />;
  const texts = (f: FormKey, member: string, title: (r: Row) => string, placeholder: string) => rowsOf(f).map((r, i) => (
    <label key={i} className="mt-2 flex flex-col gap-1 text-xs font-semibold">{title(r)}
      <RowText name={`${f}_${i}`} column={member} label={title(r)} placeholder={placeholder} value={String(r[member] ?? '')} onChange={(v) => edit(f)(i, member, v)} />
    </label>
  ));
  const cards = (f: FormKey, title: (r: Row, i: number) => string, fields: readonly (readonly [string, string, ('num')?])[]) => rowsOf(f).map((r, i) => (
    <div key={i} className="mt-2 rounded border p-2">
      <div className="flex items-center justify-between text-xs font-semibold">{title(r, i)}<button type="button" className={btnRed} onClick={() => drop(f)(i)}><Trash2 size={13} /> Hapus</button></div>
      <div className="grid grid-cols-1 gap-2 md:grid-cols-3">
        {fields.map(([label, m, t]) => <Field key={m} label={label} column={m} type={t === 'num' ? 'number' : 'text'} value={r[m] as string | number} onChange={(v) => edit(f)(i, m, t === 'num' ? Math.trunc(Number(v) || 0) : v)} />)}
      </div>
    </div>
  ));
  const head = (title: string, extra?: React.ReactNode) => <div className="mb-2 flex flex-wrap items-center justify-between gap-2"><h3 className="font-semibold">{title}</h3><div className="flex gap-2">{extra}</div></div>;
  const kindTabs = <Tabs<LsfKind> active={kind} onPick={pickKind} tabs={KINDS.map((k) => [k.code, k.nama] as const)} />;
  const penyampaian = (j?: string) => (j === 'R' ? 'Rutin (R)' : 'Koreksi (K)');

  if (view === 'list') {
    return (
      <div className="space-y-4 p-4" data-testid="lsf-screen">
        <div className="flex flex-wrap items-start justify-between gap-2">
          <div>
            <h1 className="text-lg font-bold">Keuangan Berkelanjutan (LSF) <span className="ml-2 rounded bg-emerald-100 px-2 py-0.5 text-xs text-emerald-700">POJK 51 &amp; VOZAV OJK</span></h1>
            <p className="text-xs text-slate-500">Penyusunan Rencana Aksi (RAKB), Laporan Aksi (LAKB), serta Pembiayaan Tematik Taksonomi TKBI &amp; Sektor Usaha Potensial.</p>
          </div>
          <div className="flex gap-2">
            <button type="button" className={btnPlain} onClick={() => void loadList(kind)}><RefreshCw size={13} /> Refresh</button>
            <button type="button" className={btnBlue} onClick={fresh}>+ Buat Laporan LSF Baru</button>
          </div>
        </div>
        {kindTabs}
        <div className="grid grid-cols-3 gap-2">
          <div className={cardCls}><div className="text-xs">Total Berkas</div><b>{kind}: {reports.length} Sesi</b></div>
          <div className={cardCls}><div className="text-xs">Status Kepatuhan POJK 51</div><b>Terintegrasi</b></div>
          <div className={cardCls}><div className="text-xs">Sinkronisasi Kredit Hijau</div><b>Auto-Pull Lapbul Form 0600 (TKBI)</b></div>
        </div>
        <section className={cardCls}>
          <h2 className="mb-2 font-semibold">Daftar Sesi Pelaporan ({kind}) <span className="text-xs text-slate-500">{reports.length} Berkas</span></h2>
          {reports.length === 0 ? (
            <FirstReport text={`Belum ada riwayat laporan ${kind} tersimpan.`} onStart={fresh} />
          ) : (
            <table className={tableCls}>
              <thead><tr><th>ID Sesi</th><th>Kode Laporan</th><th>Periode Data</th><th>Sandi LJK</th><th>Penyampaian</th><th>Status</th><th>Aksi</th></tr></thead>
              <tbody>{reports.map((r) => (
                <tr key={r.id} className="cursor-pointer hover:bg-slate-50 dark:hover:bg-slate-800" onClick={() => void open(r.id!, r.periode_data)}>
                  <td>{r.id}</td><td>{r.kode_laporan}</td><td>{r.periode_data}</td><td>{r.sandi_ljk}</td><td>{penyampaian(r.jenis_penyampaian)}</td><td><span className="rounded bg-emerald-100 px-2 text-emerald-700">Tersimpan</span></td>
                  <RowActions onOpen={() => void open(r.id!, r.periode_data)} onDownload={() => void downloadPackage(r.id!)} downloadTitle="Unduh ZIP VOZAV" onRemove={() => void remove(r.id!)} />
                </tr>
              ))}</tbody>
            </table>
          )}
        </section>
      </div>
    );
  }

  const uploadTab = UPLOAD_TABS.includes(tab);
  const docs = (report.dokumen_list ?? []).filter((d) => (d.kode_form ?? '').toUpperCase() === tab);
  return (
    <FieldCheckScope checks={held.checks} table="rovalt_lsf_laporan">
    <div className="space-y-3 p-4" data-testid="lsf-screen">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <button type="button" className={btnPlain} onClick={() => { setView('list'); void loadList(kind); }}>← Kembali</button>
          <span className="ml-2 rounded bg-emerald-100 px-2 py-0.5 text-xs text-emerald-700"> Keuangan Berkelanjutan (LSF)</span>
          <span className="ml-1 rounded bg-blue-100 px-2 py-0.5 text-xs text-blue-700">POJK 51 &amp; VOZAV OJK</span>
          <h1 className="mt-1 text-lg font-bold">Lembar Kerja Pelaporan LSF ({kind})</h1>
        </div>
        <div className="flex gap-2">
          <button type="button" className={btnPlain} disabled={syncing} title="Tarik Otomatis Data Kredit Berkelanjutan dari Lapbul Form 0600" onClick={() => void pullGreen()}>
            <RefreshCw size={13} className={syncing ? 'animate-spin' : ''} /> Tarik Kredit Hijau dari Lapbul
          </button>
          <button type="button" className={btnGreen} disabled={busy} onClick={() => void save()}>{busy ? 'Menyimpan...' : 'Simpan Data'}</button>
          {report.id && <button type="button" className={btnPlain} onClick={() => void downloadPackage(report.id!)}><Download size={13} /> Unduh ZIP VOZAV</button>}
        </div>
      </div>
      {kindTabs}
      <div className={`${cardCls} grid grid-cols-2 gap-2 md:grid-cols-4`}>
        <Field label="Kode Laporan" value={`${kind} ${kind === 'LSFQ' ? '(Triwulanan)' : '(Tahunan)'}`} readOnly />
        <Field label="Periode Data" name="periode_data" type="date" value={toIsoDate(report.periode_data) || report.periode_data} onChange={(v) => setReport((r) => ({ ...r, periode_data: v }))} />
        <Field label="Sandi LJK (Paten SysParam)" value={report.sandi_ljk || bank} readOnly />
        <div className="flex flex-col gap-1">
          <Choice label="Penyampaian" value={report.jenis_penyampaian} options={[['R', 'Rutin (R)'], ['K', 'Koreksi (K)']]} onChange={(v) => setReport((r) => ({ ...r, jenis_penyampaian: v }))} />
          {report.jenis_penyampaian === 'K' && <input className="rounded border px-2 py-1 text-sm" placeholder="No Surat Koreksi" value={report.nomor_surat} onChange={(e) => setReport((r) => ({ ...r, nomor_surat: e.target.value }))} />}
        </div>
      </div>
      <Tabs<string> active={tab} onPick={setTab} tabs={[...TABS[kind], ['export', 'Preview & Ekspor VOZAV']]} />
      <FieldCheckScope checks={held.checks} table={tab === 'export' ? undefined : `rovalt_lsf_items_${tab.toLowerCase()}`}>
      <section className={cardCls}>
        {tab === 'R01' && <>{head('Form R01 - Pencapaian Target RAKB (Dalam Ribuan Rupiah)', <>
          <button type="button" className={btnPlain} onClick={() => setRows('r01', templateR01())}>Muat Template Standar</button>
          <button type="button" className={btnBlue} onClick={() => add('r01', (n) => ({ kode_komponen: `0${n}`, nama_komponen: 'Komponen Keberlanjutan Baru', posisi_tahun1: 0, realisasi_thn2: 0, target_thn2: 0, target_thn3: 0 }))}><Plus size={13} /> Tambah Baris</button></>)}
          <Grid rows={rowsOf('r01')} cols={R01_COLS} onChange={edit('r01')} onRemove={drop('r01')} /></>}
        {tab === 'R02' && <>{head('Form R02 - Prioritas Pengembangan, Visi & Misi, Alokasi SDM', narrative('R02'))}{texts('r02', 'isian_rakb', (r) => `${r.kode_komponen}. ${r.nama_komponen}`, 'Masukkan uraian kebijakan bank...')}</>}
        {tab === 'R03' && <>{head('Form R03 - Rencana Program Kerja Berkelanjutan', <>{narrative('R03')}
          <button type="button" className={btnBlue} onClick={() => add('r03', (n) => ({ kode_komponen: `P0${n}`, periode: '2025', jenis_produk: 'Kredit UMKM Ramah Lingkungan', target_produk: 'Rp 5.000.000.000,-', indikator_produk: 'Realisasi penyaluran kredit hijau', jenis_kapasitas: 'Pelatihan analis kredit hijau', target_kapasitas: '20 pegawai', indikator_kapasitas: 'Sertifikat pelatihan', jenis_organisasi_tata: 'Penyusunan kebijakan LSF', target_organisasi_tata: 'SK Direksi', indikator_organisasi: 'Kebijakan berlaku', nama_kegiatan_lain: '-', target_kegiatan_lain: '-', indikator_kegiatan_lain: '-' }))}><Plus size={13} /> Tambah Program Kerja</button></>)}
          {cards('r03', (r, i) => `Program #${i + 1} - Periode ${r.periode ?? ''}`, [['Pengembangan Produk', 'jenis_produk'], ['Target Produk', 'target_produk'], ['Indikator Keberhasilan', 'indikator_produk']])}</>}
        {tab === 'R04' && <>{head('Form R04 - Faktor Penentu Keberhasilan RAKB', narrative('R04'))}{texts('r04', 'isian_rakb', (r) => `${r.kode_komponen}. ${r.nama_komponen}`, 'Masukkan uraian kebijakan bank...')}</>}
        {tab === 'R05' && <>{head('Form R05 - Evaluasi Pelaksanaan RAKB', <>{narrative('R05')}
          <button type="button" className={btnBlue} onClick={() => add('r05', (n) => ({ kode_komponen: `E0${n}`, aspek: 'Penyaluran Kredit Sektor Hijau', penanggung_jwb: 'Divisi Bisnis & Kepatuhan', waktu_realisasi: 'Semester I & II', tindak_lanjut: '', mitigasi_risiko: '' }))}><Plus size={13} /> Tambah Evaluasi</button></>)}
          {cards('r05', (r) => `Aspek: ${r.aspek ?? ''}`, [['Unit Penanggung Jawab', 'penanggung_jwb'], ['Waktu Realisasi / Evaluasi', 'waktu_realisasi'], ['Tindak Lanjut', 'tindak_lanjut'], ['Mitigasi Risiko Jika Tidak Tercapai', 'mitigasi_risiko']])}</>}
        {tab === 'L01' && <>{head('Form L01 - Kinerja Keuangan Berkelanjutan (Realisasi vs Target)', <>
          <button type="button" className={btnPlain} onClick={() => setRows('l01', templateL01())}> Muat Template Standar (13 Pos)</button>
          <button type="button" className={btnBlue} onClick={() => add('l01', (n) => ({ kode_komponen: `010${n}000000`, nama_komponen: 'Indikator Kinerja Keberlanjutan Tambahan', target_thn1: 0, realisasi_thn1: 0, realisasi_thn2: 0, realisasi_thn3: 0 }))}><Plus size={13} /> Tambah Indikator</button></>)}
          <Grid rows={rowsOf('l01')} cols={L01_COLS} onChange={edit('l01')} onRemove={drop('l01')} /></>}
        {tab === 'L02' && <>{head('Form L02 - Tata Kelola & Penjelasan Direksi atas Penerapan LSF', narrative('L02'))}{texts('l02', 'penjelasan', (r) => `${r.aspek ?? ''} (${r.kode_komponen})`, 'Masukkan uraian komitmen / kebijakan direksi...')}</>}
        {tab === 'L03' && <>{head('Form L03 - Pengembangan Kapasitas & Kompetensi SDM', <button type="button" className={btnPlain} onClick={() => setRows('l03', templateL03())}> Muat Template Standar (4 Level)</button>)}
          {cards('l03', (r) => String(r.aspek ?? r.kode_komponen ?? ''), [['Jumlah Peserta (Thn-1 / Berjalan)', 'jumlah_thn1', 'num'], ['Jumlah Peserta (Thn-2 Lalu)', 'jumlah_thn2', 'num'], ['Jumlah Peserta (Thn-3 Lalu)', 'jumlah_thn3', 'num']])}</>}
        {tab === 'U01' && <>{head('Form U01 - Surat Berharga Berkelanjutan (Green Bonds / Sukuk Hijau)', <button type="button" className={btnBlue} onClick={() => add('u01', (n) => ({ kode_komponen: `SB0${n}`, nama_surat_berharga: 'Obligasi Hijau BPR', status: '1', sifat: '1', jenis_efek: 'Obligasi', rincian: '-', tanggal_efektif: '20240115', nominal: 1_000_000_000 }))}><Plus size={13} /> Tambah Surat Berharga</button>)}
          <Grid rows={rowsOf('u01')} cols={U01_COLS} onChange={edit('u01')} onRemove={drop('u01')} /></>}
        {tab === 'T1' && <>{head('Form T1 - Kredit Tematik Taksonomi TKBI', <button type="button" className={btnBlue} onClick={() => add('t1', () => ({ nomor_rekening: `KREDIT-${String(Date.now()).slice(-6)}`, nama_debitur: 'Debitur Contoh', id_debitur: '3201010101010001', npwp: '000000000000000', jenis_kredit: '1', tanggal_mulai: '20240101', tanggal_jatuh_tempo: '20290101', kategori_usaha: '3', kategori_portofolio: '1', sifat_kredit: '1', jenis_penggunaan: '2', taksonomi: 'TKBI_01', klasifikasi: '1', sektor_ekonomi: '011110', kabupaten_kota: '0151', plafon: 500_000_000, baki_debet: 450_000_000, suku_bunga: 9.5, kualitas_data_emisi: '1', jumlah_emisi_dihasilkan: 0 }))}><Plus size={13} /> Tambah Debitur TKBI</button>)}
          <Grid rows={rowsOf('t1')} cols={T1_COLS} onChange={edit('t1')} onRemove={drop('t1')} mark={needsCompletion} /></>}
        {tab === 'T2' && <>{head('Form T2 - Sektor Usaha Potensial (PLTS / KBLBB Kendaraan Listrik)', <button type="button" className={btnBlue} onClick={() => add('t2', () => ({ sektor_usaha_potensial: 'SU01', jenis_penggunaan: '2', rata_suku_bunga_setahun: 10.5, suku_bunga_tertinggi: 12, suku_bunga_terendah: 9, plafon: 1_000_000_000, baki_debet: 950_000_000, jumlah_npl: 0 }))}><Plus size={13} /> Tambah Sektor Potensial</button>)}
          <Grid rows={rowsOf('t2')} cols={T2_COLS} onChange={edit('t2')} onRemove={drop('t2')} /></>}
        {uploadTab && <>
          {head(`Upload Dokumen PDF Pendukung OJK (Form ${tab})`)}
          <p className="text-xs">Format resmi penamaan otomatis OJK: <code>{docName({ ...report, kode_laporan: kind, period_code: periodCode(kind), sandi_ljk: report.sandi_ljk || bank }, tab)}</code></p>
          <label className="mt-2 flex cursor-pointer flex-col items-center rounded-lg border-2 border-dashed p-6 text-center text-sm">
            <span>Pilih atau seret berkas PDF dokumen publikasi/pendukung</span>
            <span className="text-xs text-slate-500">Maksimal ukuran berkas 20MB. Berkas otomatis dibundel ke ZIP VOZAV.</span>
            <span className={`${btnBlue} mt-2`}> Pilih Berkas PDF</span>
            <input ref={fileInput} type="file" accept=".pdf,application/pdf" name="pdf" className="sr-only" onChange={(e) => void upload(tab, e.target.files?.[0])} />
          </label>
          <h4 className="mt-3 text-sm font-semibold">Berkas Terlampir:</h4>
          {docs.length === 0 ? <p className="text-sm text-slate-500">Belum ada dokumen PDF yang diunggah untuk form ini.</p> : docs.map((d) => (
            <DocCard key={d.id} compact onRemove={() => void removeDoc(d.id)}>
              <div><b>{d.nama_dokumen}</b> · {d.file_nama_ojk} · {sizeKb(d.file_size_byte)} KB</div>
            </DocCard>
          ))}
        </>}
        {tab === 'export' && <>
          {head('Preview & Ekspor VOZAV OJK', <>
            <button type="button" className={btnBlue} disabled={busy} onClick={() => void generate()}> Generate Teks VOZAV</button>
            {report.id && <button type="button" className={btnGreen} onClick={() => void downloadPackage(report.id!)}><Download size={13} /> Download Paket ZIP VOZAV</button>}</>)}
          <p className="text-xs text-slate-500">Setiap form dibentuk sebagai berkas teks dengan pemisah &quot;|&quot;, diawali baris header H01.</p>
          {previews.length === 0 ? <p className="py-4 text-center text-sm text-slate-500">Belum ada preview VOZAV yang digenerate. Tekan tombol &quot;Generate Teks VOZAV&quot; untuk membentuk berkas.</p> : (
            <div className="mt-2 grid grid-cols-1 gap-2 md:grid-cols-4">
              <div>
                <h4 className="text-xs font-semibold">Daftar Form Terbentuk:</h4>
                {previews.map((p) => (
                  <button key={p.expected_file} type="button" className={`${btnPlain} mt-1 w-full flex-col items-start`} onClick={() => setShown(p)}>
                    <span>Form {p.kode_form}</span><span>{p.jumlah_baris ?? 0} baris</span><span className="text-[10px]">{p.expected_file}</span>
                  </button>
                ))}
              </div>
              <div className="md:col-span-3">
                {shown ? <>
                  <p className="text-xs">Nama Berkas: <b>{shown.expected_file}</b> · Total Baris: <b>{shown.jumlah_baris ?? 0}</b></p>
                  <pre className="mt-1 max-h-80 overflow-auto bg-slate-50 p-2 font-mono text-[11px] dark:bg-slate-800" data-testid="lsf-preview">{shown.file_content}</pre>
                </> : <p className="text-sm text-slate-500">Pilih form untuk melihat isi berkas TXT</p>}
              </div>
            </div>
          )}
        </>}
      </section>
      </FieldCheckScope>
      <section className={cardCls}>
        <div className="flex items-center justify-between"><h3 className="font-semibold">Riwayat Pelaporan LSF Tersimpan ({reports.length})</h3><button type="button" className={btnPlain} onClick={() => void loadList(kind)}><RefreshCw size={13} /> Refresh</button></div>
        {reports.length === 0 ? <p className="text-sm text-slate-500">Belum ada laporan {kind} yang tersimpan.</p> : reports.map((r) => (
          <div key={r.id} className="mt-1 flex items-center justify-between rounded border p-2 text-xs">
            <div><b>{r.kode_laporan} - {r.periode_data}</b> · Penyampaian: {r.jenis_penyampaian === 'R' ? 'Rutin' : 'Koreksi'}</div>
            <div className="flex gap-1">
              <button type="button" className={btnPlain} onClick={() => void open(r.id!, r.periode_data)}>Buka</button>
              <button type="button" className={btnPlain} title="Unduh ZIP VOZAV" onClick={() => void downloadPackage(r.id!)}><Download size={13} /></button>
              <button type="button" className={btnRed} title="Hapus Laporan" onClick={() => void remove(r.id!)}><Trash2 size={13} /></button>
            </div>
          </div>
        ))}
      </section>
    </div>
    </FieldCheckScope>
  );
}
