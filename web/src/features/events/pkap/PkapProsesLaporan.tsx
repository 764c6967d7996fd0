// The PKAP/EKAP list and worksheet. The kind decides which forms the tabs edit and which the
// save sends; documents can be added only once the report is stored.
import { useEffect, useRef, useState } from 'react';
import { Loader2, RefreshCw, Trash2 } from 'lucide-react';
import { useCopyText } from '@/lib/useCopyText';
import { downloadZip } from '../eventApi';
import { fallbackBankCode } from '../bankCode';
import { SmartNarrativeButton } from '../SmartNarrativeButton';
import { grouped, pkapLapbulPeriod, pullLapbul } from '../lapbulPull';
import { CellInput, Choice, DocCard, Field, FirstReport, RowActions, Tabs, attempt, btnBlue, btnGreen, btnPlain, btnRed, cardCls, confirmBox, isPdfName, pdfSizeRefusal, say, sizeKb, tableCls, useBusyAction, useDocList, useReportList, useHeldFields } from '../eventUi';
import { FieldCheckScope } from '@/components/fieldChecks';
import { ENGAGEMENTS, KINDS, MANNERS, OPINIONS, PARTIES, PURPOSES, QUARTERS, afterNarrative, newEvaluation, newForm0101, newHeader, newPayment, newProduct, saveBody, type PkapHeader, type PkapRows, type Row } from './pkapLogic';
import { pkapApi } from './pkapApi';

interface Doc { id: string; nama_dokumen?: string; file_size_byte?: number; created_at?: string }
interface Report extends Partial<PkapHeader> { id: string; pkap_form_0101?: Row | null; pkap_form_0103?: Row[] | null; ekap_form_0101?: Row[] | null; ekap_form_0103?: Row[] | null; dokumen_list?: Doc[] | null }
interface Preview { kode_form?: string; nama_form?: string; expected_file?: string; jumlah_baris?: number; file_content?: string }
type Tab = '0101' | '0102' | '0103' | 'export';

const listReports = () => pkapApi.getList<Report>();
const emptyRows = (): PkapRows => ({ form0101: newForm0101(), pkap0103: [], ekap0101: [], ekap0103: [] });
const rupiah = (v: unknown) => 'Rp ' + grouped(v);

type ListKey = 'pkap0103' | 'ekap0101' | 'ekap0103';
const LIST_TABLES: Readonly<Record<ListKey, string>> = { pkap0103: 'rovalt_pkap_form_0103', ekap0101: 'rovalt_pkap_ekap_0101', ekap0103: 'rovalt_pkap_ekap_0103' };

export function PkapProsesLaporan() {
  const held = useHeldFields();
  const [view, setView] = useState<'list' | 'detail'>('list');
  const [reports, loadList] = useReportList(listReports);
  const [bank, setBank] = useState(fallbackBankCode);
  const [header, setHeader] = useState<PkapHeader>(() => newHeader(fallbackBankCode()));
  const [rows, setRows] = useState<PkapRows>(emptyRows);
  const [docs, setDocs, dropDoc] = useDocList<Doc>();
  const [previews, setPreviews] = useState<Preview[]>([]);
  const [tab, setTab] = useState<Tab>('0101');
  const [busy, run] = useBusyAction();
  const [syncing, setSyncing] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [, copy] = useCopyText();
  const fileInput = useRef<HTMLInputElement>(null);
  const pkap = header.jenis_laporan === 'PKAP';

  useEffect(() => {
    void pkapApi.getConfig().then((cfg) => {
      const code = cfg?.sandi_ljk || fallbackBankCode();
      setBank(code);
      setHeader((h) => ({ ...h, sandi_ljk: h.id ? h.sandi_ljk : code, sektor_ljk: cfg?.kode_sektor || h.sektor_ljk }));
    }, () => setBank(fallbackBankCode()));
    void loadList();
  }, [loadList]);

  const reset = () => {
    setHeader({ ...newHeader(bank), sektor_ljk: header.sektor_ljk });
    setRows(emptyRows());
    setDocs([]);
    setPreviews([]);
    setTab('0101');
  };

  const load = (id: string, toTab: Tab = '0101'): Promise<boolean> => attempt(async () => {
    const r = await pkapApi.getDetail<Report>(id);
    setHeader({
      id: r.id, jenis_laporan: r.jenis_laporan || 'PKAP', periode: r.periode ?? '', sektor_ljk: r.sektor_ljk || '010201', sandi_ljk: r.sandi_ljk || fallbackBankCode(), jenis_penyampaian: r.jenis_penyampaian || 'R',
      nomor_surat_koreksi: r.nomor_surat_koreksi ?? '', flag_emiten: r.flag_emiten || '0', kode_emiten: r.kode_emiten ?? '', total_aset: Number(r.total_aset) || 0, tujuan_penunjukan: r.tujuan_penunjukan || '1', keterangan: r.keterangan ?? '', created_at: r.created_at,
    });
    setRows((cur) => ({ form0101: r.pkap_form_0101 ?? { ...cur.form0101, tujuan_penunjukan: r.tujuan_penunjukan || '1' }, pkap0103: r.pkap_form_0103 ?? [], ekap0101: r.ekap_form_0101 ?? [], ekap0103: r.ekap_form_0103 ?? [] }));
    setDocs(r.dokumen_list ?? []);
    setPreviews([]);
    setTab(toTab);
    setView('detail');
  }, 'Gagal mengambil detail laporan: ');

  const save = async () => (await held.stopped()) ? undefined : run(async () => {
    const saved = await pkapApi.save(saveBody(header, rows));
    say(`✅ Laporan ${header.jenis_laporan} berhasil disimpan!`, 'success');
    await loadList();
    if (saved?.id) await load(saved.id, tab);
  }, 'Gagal menyimpan: ');

  const removeReport = async (r: { id: string; jenis_laporan?: string; periode?: string }, fromList: boolean) => {
    if (!confirmBox(fromList ? `Hapus laporan ${r.jenis_laporan} periode ${r.periode}?` : `Hapus laporan ${r.jenis_laporan} untuk periode ${r.periode}?`)) return;
    await attempt(async () => {
      await pkapApi.delete(r.id);
      if (!fromList) {
        say('Laporan berhasil dihapus', 'success');
        reset();
        setView('list');
      }
      await loadList();
    }, 'Gagal menghapus: ');
  };

  const buildPreviews = async () => {
    if (!header.id) return say('Silakan simpan laporan terlebih dahulu!', 'warning');
    await run(async () => {
      setPreviews(await pkapApi.generateTxt<Preview>(header.id));
      setTab('export');
    }, 'Gagal generate VOZAV text: ');
  };

  const pullAssets = async () => {
    const periode = pkapLapbulPeriod(header.periode);
    setSyncing(true);
    try {
      const r = await pullLapbul<{ total_aset?: number; periode_lapbul?: string }>('keuangan', periode, 'Gagal sinkronisasi data keuangan dari Lapbul');
      if (!r.ok) return say('Error sinkronisasi: ' + r.message, 'error');
      const total = Number(r.data?.total_aset) || 0;
      if (total === 0) return say('Data Lapbul ditemukan, namun nilai total aset adalah 0.', 'warning');
      setHeader((h) => ({ ...h, total_aset: total }));
      say(`Berhasil sinkronisasi Total Aset dari Lapbul (${r.data?.periode_lapbul || periode}): Rp ${grouped(total)}`, 'success');
    } finally {
      setSyncing(false);
    }
  };

  const upload = async (file: File | undefined) => {
    const input = fileInput.current;
    await attempt(async () => {
      if (!file) return;
      if (!isPdfName(file.name)) return say('Hanya berkas format .pdf yang diperbolehkan!', 'error');
      const tooBig = pdfSizeRefusal(file);
      if (tooBig) return say(tooBig, 'error');
      setUploading(true);
      const doc = await pkapApi.uploadDoc<Doc>(header.id, file);
      setDocs((d) => [...d.filter((x) => x.id !== doc.id), doc]);
      say('✅ Berkas PDF berhasil diunggah!', 'success');
    }, 'Gagal mengunggah dokumen: ');
    setUploading(false);
    if (input) input.value = '';
  };

  const removeDoc = (id: string) => dropDoc(id, 'Hapus berkas dokumen PDF ini?', pkapApi.deleteDoc, 'Gagal menghapus dokumen: ');

  const downloadPackage = () => attempt(() => downloadZip(pkapApi.zipUrl(header.id), `${header.jenis_laporan}_${header.sandi_ljk}.zip`), '');

  const setH = <K extends keyof PkapHeader>(k: K) => (v: PkapHeader[K]) => setHeader((h) => ({ ...h, [k]: v }));
  const set0101 = (k: string, num = false) => (v: string) => setRows((r) => ({ ...r, form0101: { ...r.form0101, [k]: num ? Number(v) || 0 : v } }));
  const f = rows.form0101;
  const s = (k: string) => String(f[k] ?? '');
  const setCell = (list: ListKey, i: number, k: string, num = false) => (v: string) => setRows((r) => ({ ...r, [list]: r[list].map((x, j) => (j === i ? { ...x, [k]: num ? Number(v) || 0 : v } : x)) }));
  const dropRow = (list: ListKey, i: number) => setRows((r) => ({ ...r, [list]: r[list].filter((_, j) => j !== i) }));
  const addRow = (list: ListKey, row: Row) => setRows((r) => ({ ...r, [list]: [...r[list], row] }));
  // A cell is named by its column's heading; its text is checked against the row table's column.
  const cellIn = (list: ListKey, i: number, k: string, label: string, opts: { type?: 'text' | 'date' | 'number'; placeholder?: string } = {}) => (
    <FieldCheckScope checks={held.checks} table={LIST_TABLES[list]}>
      <CellInput className="w-full rounded border px-1 py-0.5" label={label} column={k} type={opts.type ?? 'text'} placeholder={opts.placeholder} value={String(rows[list][i][k] ?? '')} onChange={setCell(list, i, k, opts.type === 'number')} />
    </FieldCheckScope>
  );
  const cellSel = (list: ListKey, i: number, k: string, options: readonly (readonly [string, string])[]) => (
    <select className="w-full rounded border px-1 py-0.5" value={String(rows[list][i][k] ?? '')} onChange={(e) => setCell(list, i, k)(e.target.value)}>{options.map(([v, l]) => <option key={v} value={v}>{l}</option>)}</select>
  );
  const removeCell = (list: ListKey, i: number) => <td><button type="button" className={btnRed} title="Hapus Baris" onClick={() => dropRow(list, i)}><Trash2 size={13} /></button></td>;

  if (view === 'list') {
    const count = (k: string) => reports.filter((r) => r.jenis_laporan === k).length;
    return (
      <div className="space-y-4 p-4" data-testid="pkap-screen">
        <div className="flex flex-wrap items-start justify-between gap-2">
          <div>
            <h1 className="text-lg font-bold">Daftar Riwayat Pelaporan PKAP &amp; EKAP <span className="ml-2 rounded bg-blue-100 px-2 py-0.5 text-xs text-blue-700">POJK No. 9 Tahun 2023</span></h1>
            <p className="text-xs text-slate-500">Laporan Penunjukan AP &amp; KAP (PKAP) serta Evaluasi Komite Audit &amp; Transaksi (EKAP)</p>
          </div>
          <div className="flex gap-2">
            <button type="button" className={btnPlain} onClick={() => void loadList()}><RefreshCw size={13} /> Refresh</button>
            <button type="button" className={btnBlue} onClick={() => { reset(); setView('detail'); }}>+ Buat Laporan PKAP/EKAP Baru</button>
          </div>
        </div>
        <div className="grid grid-cols-3 gap-2">
          {([['Total Laporan Terdaftar', reports.length], ['Laporan PKAP (Penunjukan)', count('PKAP')], ['Laporan EKAP (Evaluasi Tahunan)', count('EKAP')]] as const).map(([c, n]) => (
            <div key={c} className={cardCls}><div className="text-xs">{c}</div><b className="text-xl">{n}</b></div>
          ))}
        </div>
        <section className={cardCls}>
          {reports.length === 0 ? (
            <FirstReport text="Belum ada riwayat laporan PKAP / EKAP." onStart={() => { reset(); setView('detail'); }} />
          ) : (
            <table className={tableCls}>
              <thead><tr><th>ID Sesi</th><th>Jenis Laporan</th><th>Periode Submisi</th><th>Sandi Bank</th><th>Penyampaian</th><th>Total Aset</th><th>Status</th><th>Aksi</th></tr></thead>
              <tbody>
                {reports.map((r) => (
                  <tr key={r.id} className="cursor-pointer hover:bg-slate-50 dark:hover:bg-slate-800" onClick={() => void load(r.id)}>
                    <td>{r.id}</td><td>{r.jenis_laporan}</td><td>{r.periode}</td><td>{r.sandi_ljk}</td><td>{r.jenis_penyampaian === 'R' ? 'Rutin (R)' : 'Koreksi (K)'}</td><td>{rupiah(r.total_aset)}</td>
                    <td><span className="rounded bg-emerald-100 px-2 text-emerald-700">Tersimpan</span></td>
                    <RowActions onOpen={() => void load(r.id)} onDownload={() => void load(r.id, 'export')} onRemove={() => void removeReport(r, true)} />
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      </div>
    );
  }

  const tabs: [Tab, string][] = [
    ['0101', pkap ? 'Form 01.01 - Penunjukan Lembaga' : 'Form 01.01 - Hasil Evaluasi Komite Audit'],
    ['0102', (pkap ? 'Form 01.02 - Dokumen Penunjukan (PDF)' : 'Form 01.02 - Dokumen Evaluasi (PDF)') + (docs.length ? ` (${docs.length})` : '')],
    ['0103', pkap ? 'Form 01.03 - Penunjukan Produk' : 'Form 01.03 - Informasi Transaksi Jasa KAP'],
  ];
  return (
    <FieldCheckScope checks={held.checks} table="rovalt_pkap_laporan">
    <div className="space-y-3 p-4" data-testid="pkap-screen">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <button type="button" className={btnPlain} onClick={() => { setView('list'); void loadList(); }}>← Kembali ke Daftar</button>
          <h1 className="mt-1 text-lg font-bold">Lembar Kerja PKAP &amp; EKAP OJK <span className="ml-2 rounded bg-blue-100 px-2 py-0.5 text-xs text-blue-700">POJK No. 9 Tahun 2023</span></h1>
          <p className="text-xs text-slate-500">Laporan Penunjukan (PKAP) &amp; Realisasi/Evaluasi Penggunaan Jasa Kantor Akuntan Publik (EKAP)</p>
        </div>
        <div className="flex gap-2">
          <button type="button" className={btnPlain} onClick={reset}>Laporan Baru</button>
          <button type="button" className={btnGreen} disabled={busy} onClick={() => void save()}>{busy && <Loader2 size={13} className="animate-spin" />} Simpan</button>
          {header.id && <button type="button" className={btnRed} title="Hapus Laporan" onClick={() => void removeReport(header, false)}><Trash2 size={14} /></button>}
        </div>
      </div>
      <div className={`${cardCls} grid grid-cols-2 gap-2 md:grid-cols-3 xl:grid-cols-6`}>
        <Choice label="Daftar Laporan Terdaftar" name="sesi" value={header.id} onChange={(id) => (id ? void load(id) : reset())}
          options={[['', '-- Buat Laporan Baru --'], ...reports.map((r) => [r.id, `${r.jenis_laporan} | ${r.periode} (${r.jenis_penyampaian === 'R' ? 'Rutin' : 'Koreksi'})`] as const)]} />
        <Choice label="Jenis Laporan" name="jenis_laporan" value={header.jenis_laporan} options={KINDS} onChange={(v) => { setH('jenis_laporan')(v); setPreviews([]); }} />
        <Field label="Periode Data" name="periode" type="date" value={header.periode} onChange={setH('periode')} />
        <Field label="Sandi LJK (Paten)" value={header.sandi_ljk || bank} readOnly title="Sandi LJK paten dari parameter sistem LBI_SANDI_BANK / APP_SANDI_BANK" />
        <div className="flex flex-col gap-1">
          <Choice label="Penyampaian" value={header.jenis_penyampaian} options={[['R', 'Rutin (R)'], ['K', 'Koreksi (K)']]} onChange={setH('jenis_penyampaian')} />
          {header.jenis_penyampaian === 'K' && <input className="rounded border px-2 py-1 text-sm" placeholder="No. Surat Koreksi" value={header.nomor_surat_koreksi} onChange={(e) => setH('nomor_surat_koreksi')(e.target.value)} />}
        </div>
        <div className="flex items-end gap-1">
          <Field className="flex-1" label="Total Aset (Rp)" name="total_aset" type="number" placeholder="Contoh: 150000000000" value={header.total_aset} onChange={(v) => setH('total_aset')(Number(v) || 0)} />
          <button type="button" className={btnPlain} disabled={syncing} title="Tarik data Total Aset langsung dari Neraca Lapbul Form 0100" onClick={() => void pullAssets()}>
            <RefreshCw size={13} className={syncing ? 'animate-spin' : ''} /> Tarik Lapbul
          </button>
        </div>
      </div>
      <div className="flex flex-wrap items-end justify-between gap-2">
        <Tabs<Tab> active={tab} onPick={setTab} tabs={tabs} />
        <button type="button" className={btnBlue} disabled={busy} onClick={() => void buildPreviews()}>Ekspor VOZAV OJK (TXT &amp; ZIP)</button>
      </div>
      {tab === '0101' && pkap && (
        <FieldCheckScope checks={held.checks} table="rovalt_pkap_form_0101">
        <section className={`${cardCls} space-y-3`}>
          <div className="flex items-start justify-between">
            <div><h3 className="font-semibold">Form 01.01 - Laporan Penunjukan AP dan KAP (Lembaga)</h3><p className="text-xs text-slate-500">Informasi penunjukan Kantor Akuntan Publik (KAP) dan Akuntan Publik (Signing Partner)</p></div>
            <SmartNarrativeButton modul="PKAP" kodeForm="0101" onApply={(sg) => setRows((r) => afterNarrative('PKAP', r, sg))} />
          </div>
          <div className="grid grid-cols-1 gap-2 md:grid-cols-3">
            <Choice label="Tujuan Penunjukan" value={s('tujuan_penunjukan') || header.tujuan_penunjukan} options={PURPOSES} onChange={(v) => { setH('tujuan_penunjukan')(v); set0101('tujuan_penunjukan')(v); }} />
            <Choice label="Jenis Perikatan" value={s('jenis_perikatan')} options={ENGAGEMENTS} onChange={set0101('jenis_perikatan')} />
            <Field name="posisi_audit" label="Posisi Audit (Tahun/Tanggal)" type="date" value={s('posisi_audit')} onChange={set0101('posisi_audit')} />
          </div>
          <fieldset className="grid grid-cols-1 gap-2 rounded border p-2 md:grid-cols-3">
            <legend className="px-1 text-xs font-semibold">Informasi Kantor Akuntan Publik (KAP)</legend>
            <Field label="Nama Kantor Akuntan Publik (KAP)" name="nama_kap" placeholder="Contoh: KAP Rekan & Mitra" value={s('nama_kap')} onChange={set0101('nama_kap')} />
            <Field name="nomor_sttd_kap" label="Nomor STTD KAP" placeholder="Contoh: STTD.KAP-0123/PM.1/2023" value={s('nomor_sttd_kap')} onChange={set0101('nomor_sttd_kap')} />
            <Field name="tanggal_sttd_kap" label="Tanggal STTD KAP" type="date" value={s('tanggal_sttd_kap')} onChange={set0101('tanggal_sttd_kap')} />
            <Field name="tahun_penugasan_kap" label="Tahun Penugasan KAP Ke-" type="number" value={f.tahun_penugasan_kap} onChange={set0101('tahun_penugasan_kap', true)} />
            <Choice label="Cara Penunjukan KAP" value={s('cara_penunjukan_kap')} options={MANNERS} onChange={set0101('cara_penunjukan_kap')} />
            <Field name="tanggal_penunjukan_kap" label="Tanggal Penunjukan KAP" type="date" value={s('tanggal_penunjukan_kap')} onChange={set0101('tanggal_penunjukan_kap')} />
          </fieldset>
          <fieldset className="grid grid-cols-1 gap-2 rounded border p-2 md:grid-cols-3">
            <legend className="px-1 text-xs font-semibold">Informasi Akuntan Publik (AP - Signing Partner)</legend>
            <Field label="Nama Akuntan Publik (AP)" name="nama_ap" placeholder="Contoh: Drs. Nama Akuntan, CPA" value={s('nama_ap')} onChange={set0101('nama_ap')} />
            <Field name="nomor_registrasi_ap" label="Nomor Registrasi AP dari Menteri" placeholder="Contoh: AP.0123" value={s('nomor_registrasi_ap')} onChange={set0101('nomor_registrasi_ap')} />
            <Field name="nomor_sttd_ap" label="Nomor STTD AP" value={s('nomor_sttd_ap')} onChange={set0101('nomor_sttd_ap')} />
            <Field name="tanggal_sttd_ap" label="Tanggal STTD AP" type="date" value={s('tanggal_sttd_ap')} onChange={set0101('tanggal_sttd_ap')} />
            <Field name="tahun_penugasan_ap" label="Tahun Penugasan AP Ke-" type="number" value={f.tahun_penugasan_ap} onChange={set0101('tahun_penugasan_ap', true)} />
            <Choice label="Cara Penunjukan AP" value={s('cara_penunjukan_ap')} options={MANNERS} onChange={set0101('cara_penunjukan_ap')} />
            <Field name="tanggal_penunjukan_ap" label="Tanggal Penunjukan AP" type="date" value={s('tanggal_penunjukan_ap')} onChange={set0101('tanggal_penunjukan_ap')} />
            <Field name="nomor_sttd_ap_multi" label="Nomor STTD AP Multi Sektor (Opsional)" value={s('nomor_sttd_ap_multi')} onChange={set0101('nomor_sttd_ap_multi')} />
            <Field name="tanggal_sttd_ap_multi" label="Tanggal STTD AP Multi Sektor (Opsional)" type="date" value={s('tanggal_sttd_ap_multi')} onChange={set0101('tanggal_sttd_ap_multi')} />
          </fieldset>
          <fieldset className="grid grid-cols-1 gap-2 rounded border p-2 md:grid-cols-4">
            <legend className="px-1 text-xs font-semibold">Informasi Perjanjian Kerja &amp; Imbalan Jasa</legend>
            <Field name="nomor_dokumen_perjanjian" label="Nomor Perjanjian Kerja / SPK" placeholder="Contoh: 001/SPK-KAP/2024" value={s('nomor_dokumen_perjanjian')} onChange={set0101('nomor_dokumen_perjanjian')} />
            <Field name="tanggal_perjanjian_kerja" label="Tanggal Perjanjian Kerja" type="date" value={s('tanggal_perjanjian_kerja')} onChange={set0101('tanggal_perjanjian_kerja')} />
            <Field name="imbalan_jasa_audit" label="Imbalan Jasa Audit (Rp)" type="number" placeholder="Contoh: 25000000" value={f.imbalan_jasa_audit} onChange={set0101('imbalan_jasa_audit', true)} />
            <Choice label="Pihak yang Melakukan Rekomendasi" name="pihak_rekomendasi" value={s('pihak_rekomendasi')} options={PARTIES} onChange={set0101('pihak_rekomendasi')} />
          </fieldset>
        </section>
        </FieldCheckScope>
      )}
      {tab === '0101' && !pkap && (
        <section className={cardCls}>
          <div className="mb-2 flex items-start justify-between gap-2">
            <div><h3 className="font-semibold">Form 01.01 - Hasil Evaluasi Komite Audit Terhadap KAP &amp; AP</h3><p className="text-xs text-slate-500">Evaluasi atas pelaksanaan pemberian jasa audit atas informasi keuangan historis tahunan</p></div>
            <div className="flex gap-2">
              <SmartNarrativeButton modul="EKAP" kodeForm="0101" onApply={(sg) => setRows((r) => afterNarrative('EKAP', r, sg))} />
              <button type="button" className={btnBlue} onClick={() => addRow('ekap0101', newEvaluation())}> Tambah Evaluasi AP/KAP</button>
            </div>
          </div>
          {rows.ekap0101.length === 0 ? <p className="py-4 text-center text-sm text-slate-500">Belum ada baris evaluasi. Klik &quot;Tambah Baris Evaluasi&quot; di atas untuk menambahkan hasil evaluasi komite audit.</p> : (
            <table className={tableCls}>
              <thead><tr><th>#</th><th>Nama KAP</th><th>STTD KAP</th><th>Nama AP</th><th>No. Reg Menteri</th><th>Opini Audit</th><th>Tgl TTD LAI</th><th>Pihak Evaluasi</th><th>Aksi</th></tr></thead>
              <tbody>{rows.ekap0101.map((r, i) => (
                <tr key={String(r.id ?? i)}><td>{i + 1}</td><td>{cellIn('ekap0101', i, 'nama_kap', 'Nama KAP', { placeholder: 'Nama KAP' })}</td><td>{cellIn('ekap0101', i, 'nomor_sttd_kap', 'STTD KAP', { placeholder: 'No. STTD KAP' })}</td><td>{cellIn('ekap0101', i, 'nama_ap', 'Nama AP', { placeholder: 'Nama AP' })}</td>
                  <td>{cellIn('ekap0101', i, 'nomor_registrasi_ap', 'No. Reg Menteri')}</td><td>{cellSel('ekap0101', i, 'hasil_opini_audit', OPINIONS)}</td><td>{cellIn('ekap0101', i, 'tanggal_ttd_lai', 'Tgl TTD LAI', { type: 'date' })}</td><td>{cellSel('ekap0101', i, 'pihak_evaluasi_audit', PARTIES)}</td>{removeCell('ekap0101', i)}</tr>
              ))}</tbody>
            </table>
          )}
        </section>
      )}
      {tab === '0102' && (
        <section className={cardCls}>
          <h3 className="font-semibold">Form 01.02 - Dokumen Pendukung (PDF)</h3>
          <p className="text-xs text-slate-500">{pkap ? 'Dokumen surat penunjukan AP dan KAP untuk audit tahunan (Format VOZAV: PKAP-0102-...-01.pdf)' : 'Dokumen hasil evaluasi Komite Audit terhadap pelaksanaan pemberian jasa audit (Format VOZAV: EKAP-0102-...-01.pdf)'}</p>
          {!header.id ? <p className="py-4 text-center text-sm text-amber-700">Silakan simpan laporan terlebih dahulu sebelum mengunggah dokumen PDF.</p> : (
            <label className="mt-2 flex cursor-pointer flex-col items-center rounded-lg border-2 border-dashed p-6 text-center text-sm">
              <span>Klik atau seret file PDF penunjukan/evaluasi ke sini</span>
              <span className="text-xs text-slate-500">Maksimal ukuran file: 20 MB (Hanya format .pdf)</span>
              <input ref={fileInput} type="file" accept=".pdf" name="pdf" className="mt-2" disabled={uploading} onChange={(e) => void upload(e.target.files?.[0])} />
            </label>
          )}
          <h4 className="mt-3 text-sm font-semibold">Daftar Berkas PDF Terlampir</h4>
          {docs.map((d) => (
            <DocCard key={d.id} compact onRemove={() => void removeDoc(d.id)}>
              <div><b>{d.nama_dokumen}</b><div className="text-slate-500">{sizeKb(d.file_size_byte)} KB • Diunggah {d.created_at} <span className="rounded bg-blue-100 px-1 text-blue-700">Form 0102</span></div></div>
            </DocCard>
          ))}
        </section>
      )}
      {tab === '0103' && pkap && (
        <section className={cardCls}>
          <div className="mb-2 flex items-start justify-between gap-2">
            <div><h3 className="font-semibold">Form 01.03 - Laporan Penunjukan AP dan KAP (Produk)</h3><p className="text-xs text-slate-500">Diisi jika Tujuan Penunjukan = 2 (Lembaga &amp; Produk) atau 3 (Produk). Jika Tujuan Penunjukan = 1 (Lembaga), form ini otomatis hanya melaporkan header H01 saja.</p></div>
            <button type="button" className={btnBlue} onClick={() => addRow('pkap0103', newProduct(rows.form0101))}>Tambah Produk</button>
          </div>
          {rows.pkap0103.length === 0 ? <p className="py-4 text-center text-sm text-slate-500">Belum ada baris produk audit. Jika tujuan penunjukan adalah Lembaga saja (Tujuan = 1), tabel ini boleh kosong.</p> : (
            <table className={tableCls}>
              <thead><tr><th>#</th><th>Kode Produk</th><th>Nama Produk</th><th>Nama KAP</th><th>Nama AP</th><th>Imbalan Jasa</th><th>Aksi</th></tr></thead>
              <tbody>{rows.pkap0103.map((r, i) => (
                <tr key={String(r.id ?? i)}><td>{i + 1}</td><td>{cellIn('pkap0103', i, 'kode_produk', 'Kode Produk')}</td><td>{cellIn('pkap0103', i, 'nama_produk', 'Nama Produk')}</td><td>{cellIn('pkap0103', i, 'nama_kap', 'Nama KAP')}</td><td>{cellIn('pkap0103', i, 'nama_ap', 'Nama AP')}</td><td>{cellIn('pkap0103', i, 'imbalan_jasa_audit', 'Imbalan Jasa', { type: 'number' })}</td>{removeCell('pkap0103', i)}</tr>
              ))}</tbody>
            </table>
          )}
        </section>
      )}
      {tab === '0103' && !pkap && (
        <section className={cardCls}>
          <div className="mb-2 flex items-start justify-between gap-2">
            <div><h3 className="font-semibold">Form 01.03 - Informasi Transaksi Penggunaan Jasa KAP</h3><p className="text-xs text-slate-500">Rincian kontrak dan pembayaran atas imbalan jasa yang telah dibayarkan kepada KAP</p></div>
            <button type="button" className={btnBlue} onClick={() => addRow('ekap0103', newPayment())}>Tambah Transaksi Pembayaran</button>
          </div>
          {rows.ekap0103.length === 0 ? <p className="py-4 text-center text-sm text-slate-500">Belum ada data transaksi pembayaran jasa KAP. Klik &quot;Tambah Transaksi Pembayaran&quot; untuk mengisi.</p> : (
            <table className={tableCls}>
              <thead><tr><th>#</th><th>ID SIPO KAP</th><th>Nomor Kontrak</th><th>Tgl Kontrak</th><th>Tgl Pembayaran</th><th>Triwulan</th><th>Jumlah Pembayaran (Rp)</th><th>Aksi</th></tr></thead>
              <tbody>{rows.ekap0103.map((r, i) => (
                <tr key={String(r.id ?? i)}><td>{i + 1}</td><td>{cellIn('ekap0103', i, 'id_sipo_kap', 'ID SIPO KAP')}</td><td>{cellIn('ekap0103', i, 'nomor_kontrak', 'Nomor Kontrak', { placeholder: 'No. Kontrak' })}</td><td>{cellIn('ekap0103', i, 'tanggal_kontrak', 'Tgl Kontrak', { type: 'date' })}</td>
                  <td>{cellIn('ekap0103', i, 'tanggal_pembayaran', 'Tgl Pembayaran', { type: 'date' })}</td><td>{cellSel('ekap0103', i, 'triwulan', QUARTERS)}</td><td>{cellIn('ekap0103', i, 'jumlah_pembayaran_kontrak', 'Jumlah Pembayaran (Rp)', { type: 'number' })}</td>{removeCell('ekap0103', i)}</tr>
              ))}</tbody>
            </table>
          )}
        </section>
      )}
      {tab === 'export' && (
        <section className={`${cardCls} space-y-2`}>
          <h3 className="font-semibold">Ekspor Berkas VOZAV OJK Resmi ({header.jenis_laporan})</h3>
          <p className="text-xs text-slate-500">Unduh bundle ZIP resmi sesuai standar validasi VOZAV OJK (termasuk file .txt dan berkas .pdf)</p>
          {header.id && (
            <div className="flex gap-2">
              <button type="button" className={btnPlain} disabled={busy} onClick={() => void buildPreviews()}>Segarkan Pratinjau</button>
              <button type="button" className={btnGreen} onClick={() => void downloadPackage()}>Unduh Berkas ZIP VOZAV</button>
            </div>
          )}
          <p className="text-xs">Status Berkas PDF Form 0102: {docs.length ? `${docs.length} dokumen PDF terlampir dan akan otomatis dibundle ke dalam ZIP` : 'Belum ada dokumen PDF terlampir (Opsional/Disarankan sesuai POJK)'}</p>
          {previews.map((p) => (
            <div key={p.expected_file ?? p.kode_form} className="rounded border p-2" data-testid="preview-card">
              <div className="flex items-center justify-between text-xs">
                <div><b>{p.nama_form}</b> · {p.expected_file} · {p.jumlah_baris ?? 0} baris</div>
                <button type="button" className={btnPlain} onClick={async () => { await copy(p.file_content ?? ''); say('Teks VOZAV disalin ke clipboard!', 'success'); }}>Salin</button>
              </div>
              <pre className="mt-1 max-h-64 overflow-auto bg-slate-50 p-2 font-mono text-[11px] dark:bg-slate-800">{p.file_content}</pre>
            </div>
          ))}
        </section>
      )}
    </div>
    </FieldCheckScope>
  );
}
