// The insidental report's list and worksheet: events stay on the page until "Simpan Data"
// (each save replaces them all), documents are stored as soon as they are uploaded.
import { useEffect, useState } from 'react';
import { Modal } from '@/components/Modal';
import { downloadZip, eventCall, eventUrl } from '../eventApi';
import { draftId, toCompactDate, toIsoDate, todayJakarta } from '../eventDates';
import { fallbackBankCode } from '../bankCode';
import { SmartNarrativeButton, applySuggestions } from '../SmartNarrativeButton';
import { Area, Choice, DialogFooter, DocCard, Field, FirstReport, GenerationCards, LineActions, RowActions, SessionBar, Tabs, attempt, btnBlue, btnGreen, captionOf, cardCls, pdfSizeRefusal, readDataUrl, say, sizeKb, tableCls, useDocList, useSessionReports, type GenResult, type SessionApi, useHeldFields } from '../eventUi';
import { FieldCheckScope } from '@/components/fieldChecks';
import { ACTION_STATUS, BUSINESS, DOC_STATUS, NARRATIVE_TOPICS, OFFICES, POSITIONS, PRODUCTS, SECTORS, SUBMISSION, VIOLATIONS, newItem, saveBody, searchItems, upsertItem, type InsidentalHeader, type InsidentalItem } from './insidentalLogic';

interface Report extends Partial<InsidentalHeader> { id: string; items_0100?: InsidentalItem[]; items_0200?: Doc[] }
interface Doc { id: string; sandi_laporan?: string; tanggal_kejadian?: string; nama_file?: string; keterangan_doc?: string; file_size?: number; ukuran_file?: number; upload_date?: string }
type Tab = '0100' | '0200' | 'generate';

const call = <T,>(name: string, failure: string, extra: Omit<Parameters<typeof eventCall>[2], 'failure'> = {}) => eventCall<T>('insidental', name, { ...extra, failure });
const sessionApi: SessionApi<Report> = {
  list: () => call<Report[] | null>('list', 'Gagal mengambil daftar laporan insidental'),
  remove: (id) => call('delete', 'Gagal menghapus laporan insidental', { method: 'DELETE', query: { id } }),
  generate: (id) => call<GenResult>('generate-txt', 'Gagal generate berkas teks VOZAV', { query: { id } }),
};

export function InsidentalProsesLaporan() {
  const held = useHeldFields();
  const [tab, setTab] = useState<Tab>('0100');
  const { view, setView, reports, selected, setSelected, result, setResult, busy, run, loadList, save: saveSession, remove: removeSession, generate } = useSessionReports(sessionApi, () => setTab('generate'));
  const [search, setSearch] = useState('');
  const [bank, setBank] = useState(fallbackBankCode);
  const [defaults, setDefaults] = useState({ kode_sektor: '010201', kode_jenis_usaha: '01' });
  const [header, setHeader] = useState<InsidentalHeader>({ periode_data: '', tanggal_lapor: '', sandi_ljk: '', kode_sektor: '010201', kode_jenis_usaha: '01', jenis_pelaporan: 'R', nomor_surat: '' });
  const [items, setItems] = useState<InsidentalItem[]>([]);
  const [docs, setDocs, dropDoc] = useDocList<Doc>();
  const [editing, setEditing] = useState<InsidentalItem | null>(null);
  const [upload, setUpload] = useState<{ sandi: string; tanggal: string; file: File | null } | null>(null);

  useEffect(() => {
    void (async () => {
      try {
        const cfg = await call<Record<string, string> | null>('config', 'Gagal mengambil konfigurasi parameter insidental');
        setBank(cfg?.sandi_bank || fallbackBankCode());
        setDefaults({ kode_sektor: cfg?.kode_sektor || '010201', kode_jenis_usaha: cfg?.kode_jenis_usaha || '01' });
      } catch {
        setBank(fallbackBankCode());
      }
      await loadList();
    })();
  }, [loadList]);

  const open = (id: string): Promise<boolean> => run(async () => {
    const r = await call<Report>('detail', 'Gagal mengambil detail laporan insidental', { query: { id } });
    setSelected(r.id || id);
    setHeader({ periode_data: r.periode_data || '', tanggal_lapor: r.tanggal_lapor || '', sandi_ljk: r.sandi_ljk || fallbackBankCode(), kode_sektor: r.kode_sektor || '010201', kode_jenis_usaha: r.kode_jenis_usaha || '01', jenis_pelaporan: r.jenis_pelaporan || 'R', nomor_surat: r.nomor_surat || '' });
    setItems(r.items_0100 ?? []);
    setDocs(r.items_0200 ?? []);
    setView('detail');
  }, 'Gagal memuat detail laporan: ');

  const fresh = () => {
    const today = todayJakarta();
    setSelected(draftId('LINS'));
    setHeader({ periode_data: today, tanggal_lapor: today, sandi_ljk: bank, ...defaults, jenis_pelaporan: 'R', nomor_surat: '' });
    setItems([]);
    setDocs([]);
    setResult(null);
    setTab('0100');
    setView('detail');
  };

  const save = async () => {
    if (await held.stopped()) return;
    await saveSession(() => call<{ id?: string } | null>('save', 'Gagal menyimpan laporan insidental', { body: saveBody(selected, { ...header, sandi_ljk: header.sandi_ljk || bank }, items) }),
      '✅ Laporan insidental berhasil disimpan!', open);
  };

  const remove = (id: string) => removeSession(id, 'Apakah Anda yakin ingin menghapus laporan insidental ini?');

  const sendUpload = async () => {
    if (!upload) return;
    if (!upload.file) return say('Pilih berkas PDF terlebih dahulu', 'warning');
    if (!upload.tanggal) return say('Tanggal Kejadian wajib diisi!', 'warning');
    const tooBig = pdfSizeRefusal(upload.file);
    if (tooBig) return say(tooBig, 'error');
    const file = upload.file;
    await run(async () => {
      const doc = await call<Doc>('upload-doc', 'Gagal mengunggah dokumen pendukung', {
        body: { laporan_id: selected, sandi_laporan: upload.sandi, tanggal_kejadian: toCompactDate(upload.tanggal), file_name: file.name, base64_content: await readDataUrl(file) },
      });
      setDocs((d) => [...d, doc]);
      setUpload(null);
      say('✅ Dokumen PDF berhasil diunggah!', 'success');
    }, 'Gagal mengunggah: ');
  };

  const removeDoc = (id: string) => dropDoc(id, 'Hapus berkas dokumen PDF ini?', (docId) => call('delete-doc', 'Gagal menghapus dokumen pendukung', { method: 'DELETE', query: { id: docId } }), 'Gagal menghapus: ');

  const saveItem = async () => {
    if (!editing || (await held.stopped())) return;
    if (!editing.sandi_laporan || !editing.tanggal_kejadian) return say('Sandi Laporan dan Tanggal Kejadian wajib diisi!', 'warning');
    setItems((list) => upsertItem(list, editing));
    setEditing(null);
  };

  const zipName = result?.zip_file_name || `LINS_${header.sandi_ljk || bank}.zip`;
  const downloadPackage = () => attempt(() => downloadZip(eventUrl('insidental', 'download-zip', { id: selected }), zipName), '');
  const stored = reports.some((r) => r.id === selected);
  const setH = (k: keyof InsidentalHeader) => (v: string) => setHeader((h) => ({ ...h, [k]: v }));
  const setE = (k: string) => (v: string) => setEditing((e) => (e ? { ...e, [k]: v } : e));
  const dateE = (k: string) => (v: string) => setEditing((e) => (e ? { ...e, [k]: toCompactDate(v) } : e));
  const kind = (j?: string) => (j === 'R' ? 'Rutin (R)' : 'Koreksi (K)');

  if (view === 'list') {
    return (
      <div className="space-y-4 p-4" data-testid="insidental-screen">
        <div className="flex flex-wrap items-start justify-between gap-2">
          <div>
            <h1 className="text-lg font-bold">Laporan Insidental OJK (PMDK) <span className="ml-2 rounded bg-blue-100 px-2 py-0.5 text-xs text-blue-700">Form 0100 &amp; 0200</span></h1>
            <p className="text-xs text-slate-500">Penyampaian pelaporan kejadian insidental, kepengurusan, produk/aktivitas baru, dan dokumen pendukung sesuai POJK PMDK.</p>
          </div>
          <button type="button" className={btnBlue} onClick={fresh}>+ Buat Laporan Insidental Baru</button>
        </div>
        <section className={cardCls}>
          <h2 className="font-semibold">Daftar Riwayat Pelaporan Insidental (PMDK) <span className="ml-2 text-xs text-slate-500">Total: {reports.length} Periode</span></h2>
          <p className="mb-2 text-xs text-slate-500">Pilih salah satu berkas laporan untuk membuka lembar kerja, atau klik tombol tambah untuk membuat sesi baru.</p>
          {reports.length === 0 ? (
            <FirstReport text="Belum ada riwayat laporan insidental." onStart={fresh} />
          ) : (
            <table className={tableCls}>
              <thead><tr><th>ID Sesi</th><th>Periode Submisi</th><th>Sandi Bank</th><th>Penyampaian</th><th>No Surat OJK</th><th>Status</th><th>Aksi</th></tr></thead>
              <tbody>
                {reports.map((r) => (
                  <tr key={r.id} className="cursor-pointer hover:bg-slate-50 dark:hover:bg-slate-800" onClick={() => void open(r.id)}>
                    <td>{r.id}</td><td>{r.periode_data}</td><td>{r.sandi_ljk}</td><td>{kind(r.jenis_pelaporan)}</td><td>{r.nomor_surat || '-'}</td>
                    <td><span className="rounded bg-emerald-100 px-2 text-emerald-700">Tersimpan</span></td>
                    <RowActions onOpen={() => void open(r.id)} onDownload={async () => { if (await open(r.id)) await generate(r.id); }} onRemove={() => void remove(r.id)} />
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      </div>
    );
  }

  const shown = searchItems(items, search);
  return (
    <FieldCheckScope checks={held.checks} table="rovalt_insidental_laporan">
    <div className="space-y-3 p-4" data-testid="insidental-screen">
      <SessionBar busy={busy} selected={selected} onBack={() => { setView('list'); void loadList(); }} onFresh={fresh} onSave={() => void save()} onGenerate={() => void generate()} onRemove={() => void remove(selected)} />
      <div className={`${cardCls} grid grid-cols-2 gap-2 md:grid-cols-4 xl:grid-cols-7`}>
        <Choice label="Pilih Sesi Laporan" name="sesi" value={selected} onChange={(id) => void open(id)}
          options={[...(!stored ? [[selected, `Draft: ${selected}`] as const] : []), ...reports.map((r) => [r.id, `${r.periode_data} (${r.jenis_pelaporan === 'R' ? 'Rutin' : 'Koreksi'}) - ${r.sandi_ljk}`] as const)]} />
        <Field label="Periode Submisi" name="periode_data" placeholder="YYYY-MM-DD" value={header.periode_data} onChange={setH('periode_data')} />
        <Field label={<>Sandi LJK Bank <span className="text-amber-600">(Paten)</span></>} value={header.sandi_ljk || bank} readOnly title="Sandi Bank paten dari konfigurasi sistem bank" />
        <Choice label="Kode Sektor" value={header.kode_sektor} options={SECTORS} onChange={setH('kode_sektor')} />
        <Choice label="Jenis Usaha" value={header.kode_jenis_usaha} options={BUSINESS} onChange={setH('kode_jenis_usaha')} />
        <Choice label="Penyampaian" name="jenis_pelaporan" value={header.jenis_pelaporan} options={SUBMISSION} onChange={setH('jenis_pelaporan')} />
        <Field label="No Surat OJK (Koreksi)" name="nomor_surat" value={header.nomor_surat} placeholder="Wajib jika koreksi" disabled={header.jenis_pelaporan !== 'K'} onChange={setH('nomor_surat')} />
      </div>
      <Tabs<Tab> active={tab} onPick={setTab} tabs={[['0100', `Form 0100: Kejadian Insidental (${items.length})`], ['0200', `Form 0200: Dokumen Pendukung PDF (${docs.length})`], ['generate', 'Validasi & Ekspor File VOZAV']]} />
      {tab === '0100' && (
        <section className={cardCls}>
          <div className="mb-2 flex gap-2">
            <input className="flex-1 rounded border px-2 py-1 text-sm" placeholder="Cari kejadian..." value={search} onChange={(e) => setSearch(e.target.value)} />
            <button type="button" className={btnBlue} onClick={() => setEditing(newItem())}>Tambah Kejadian</button>
          </div>
          {items.length === 0 ? (
            <p className="py-4 text-center text-sm text-slate-500">Belum ada kejadian insidental tercatat. Klik &quot;Tambah Kejadian&quot; untuk menambahkan baris data Form 0100.</p>
          ) : (
            <table className={tableCls}>
              <thead><tr><th>No</th><th>Sandi Laporan</th><th>Tgl Kejadian</th><th>No SK OJK</th><th>Nama Pihak / Produk</th><th>Jabatan</th><th>Jenis Kantor</th><th>Pelanggaran / Kondisi</th><th>Alasan / Uraian</th><th>Status</th><th>PDF</th><th>Aksi</th></tr></thead>
              <tbody>
                {shown.map((it, i) => (
                  <tr key={it.id ?? i}>
                    <td>{i + 1}</td><td>{it.sandi_laporan}</td><td>{it.tanggal_kejadian}</td><td>{it.nomor_sk_ojk || '-'}</td>
                    <td>{it.nama_pihak_utama || it.nama_produk || '-'}</td>
                    <td>{it.jabatan ? captionOf(POSITIONS, it.jabatan) : '-'}</td>
                    <td>{it.jenis_kantor ? captionOf(OFFICES, it.jenis_kantor) : '-'}</td>
                    <td>{it.pelanggaran ? captionOf(VIOLATIONS, it.pelanggaran, `Kode ${it.pelanggaran}`) : '-'}</td>
                    <td className="max-w-[14rem] truncate" title={it.alasan}>{it.alasan}</td>
                    <td>{it.status === '1' ? 'Selesai' : 'Belum Selesai'}</td>
                    <td>{it.status_dokumen_pendukung === '1' ? 'Ada Dokumen' : 'Tidak Ada'}</td>
                    <LineActions onEdit={() => setEditing({ ...it })} onRemove={() => setItems((l) => l.filter((x) => x !== it))} />
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      )}
      {tab === '0200' && (
        <section className={cardCls}>
          <div className="flex items-start justify-between gap-2">
            <div>
              <h3 className="font-semibold">Daftar Dokumen Pendukung Form 0200 (.PDF)</h3>
              <p className="text-xs text-slate-500">Dokumen pendukung akan otomatis dipaketkan ke dalam ZIP VOZAV OJK dengan penamaan standar:</p>
              <code className="text-xs">LINS-0200-[R/K]-I-[Periode]-[SandiLJK]-[Usaha]-[KeteranganDoc].pdf</code>
            </div>
            <button type="button" className={btnBlue} onClick={() => setUpload({ sandi: 'KL001', tanggal: todayJakarta(), file: null })}>Unggah Dokumen PDF</button>
          </div>
          {docs.length === 0 ? (
            <p className="py-4 text-center text-sm text-slate-500">Belum ada dokumen PDF diunggah. Klik &quot;Unggah Dokumen PDF&quot; di atas untuk menambahkan berkas pendukung.</p>
          ) : docs.map((d) => (
            <DocCard key={d.id} onRemove={() => void removeDoc(d.id)}>
              <div>
                <b>{d.sandi_laporan}</b> · {d.tanggal_kejadian} · {d.nama_file} · Penanda: {d.keterangan_doc}
                <div className="text-slate-500">{sizeKb(d.file_size ?? d.ukuran_file)} KB • Diunggah {d.upload_date}</div>
              </div>
            </DocCard>
          ))}
        </section>
      )}
      {tab === 'generate' && (
        <section className={cardCls}>
          <h3 className="font-semibold">Paket Pelaporan VOZAV LINS Siap Diunduh</h3>
          <p className="text-xs text-slate-500">Berkas teks Form 0100 dan dokumen Form 0200 siap dikirim ke portal VOZAV OJK.</p>
          <button type="button" className={`${btnGreen} my-2`} disabled={!selected} onClick={() => void downloadPackage()}>Unduh Paket VOZAV ZIP ({zipName})</button>
          <GenerationCards result={result} itemsCaption="Total Baris Form 0100" itemsUnit="Baris Kejadian" docsCaption="Total Dokumen Form 0200" previewCaption="Preview Berkas Teks Form 0100" />
        </section>
      )}
      {editing && (
        <Modal size="3xl" onClose={() => setEditing(null)} title={editing.id ? 'Edit Kejadian Insidental (Form 0100)' : 'Tambah Kejadian Insidental Baru (Form 0100)'}
          footer={<DialogFooter okLabel="Simpan Kejadian" onCancel={() => setEditing(null)} onOk={() => void saveItem()} />}>
          <FieldCheckScope checks={held.checks} table="rovalt_insidental_items">
          <div className="grid grid-cols-1 gap-2 md:grid-cols-3">
            <Field label="Sandi Laporan *" name="sandi_laporan" value={editing.sandi_laporan} placeholder="Contoh: KL001" onChange={setE('sandi_laporan')} />
            <Field label="Tanggal Kejadian *" name="tanggal_kejadian" type="date" value={toIsoDate(editing.tanggal_kejadian)} onChange={dateE('tanggal_kejadian')} />
            <Field label="Tanggal Efektif / Mulai" type="date" value={toIsoDate(editing.tanggal_efektif)} onChange={dateE('tanggal_efektif')} />
          </div>
          <p className="-mt-1 text-[11px] text-slate-500">Contoh: KL001 (Kejadian Insidental)</p>
          <fieldset className="mt-2 grid grid-cols-2 gap-2 rounded border p-2 md:grid-cols-4">
            <legend className="px-1 text-xs font-semibold">Surat Keputusan &amp; Notaris</legend>
            <Field name="nomor_sk_ojk" label="Nomor SK OJK" value={editing.nomor_sk_ojk} onChange={setE('nomor_sk_ojk')} />
            <Field label="Tanggal SK OJK" type="date" value={toIsoDate(editing.tanggal_sk_ojk)} onChange={dateE('tanggal_sk_ojk')} />
            <Field name="nomor_akta" label="Nomor Akta Notaris" value={editing.nomor_akta} onChange={setE('nomor_akta')} />
            <Field label="Tanggal Akta Notaris" type="date" value={toIsoDate(editing.tanggal_akta)} onChange={dateE('tanggal_akta')} />
          </fieldset>
          <div className="mt-2 grid grid-cols-1 gap-2 md:grid-cols-3">
            <Field name="nama_pihak_utama" label="Nama Pihak Utama" value={editing.nama_pihak_utama} onChange={setE('nama_pihak_utama')} />
            <Field name="nik_npwp" label="NIK / NPWP" value={editing.nik_npwp} onChange={setE('nik_npwp')} />
            <Choice label="Jabatan" value={editing.jabatan} options={POSITIONS} onChange={setE('jabatan')} />
            <Choice label="Jenis Kantor" value={editing.jenis_kantor} options={OFFICES} onChange={setE('jenis_kantor')} />
            <Choice label="Jenis Produk / Aktivitas" value={editing.jenis_produk} options={PRODUCTS} onChange={setE('jenis_produk')} />
            <Field name="nama_produk" label="Nama Produk / Aktivitas" value={editing.nama_produk} onChange={setE('nama_produk')} />
            <Choice label="Pelanggaran / Kondisi Khusus" value={editing.pelanggaran} options={VIOLATIONS} onChange={setE('pelanggaran')} />
          </div>
          <div className="mt-2 space-y-2">
            <Area label="Alasan / Uraian Kejadian" name="alasan" value={editing.alasan} placeholder="Uraian peristiwa insidental..." onChange={setE('alasan')}
              extra={<SmartNarrativeButton modul="INSIDENTAL" kodeForm="0100" topics={NARRATIVE_TOPICS} contextData={{ sandi_laporan: editing.sandi_laporan ?? '', pelanggaran: editing.pelanggaran ?? '' }}
                onApply={(s) => setEditing((e) => (e ? applySuggestions(e, s) : e))} />} />
            <Area label="Langkah Perbaikan" name="langkah_perbaikan" value={editing.langkah_perbaikan} onChange={setE('langkah_perbaikan')} />
            <Area name="realisasi" label="Realisasi Perbaikan" value={editing.realisasi} onChange={setE('realisasi')} />
          </div>
          <div className="mt-2 grid grid-cols-1 gap-2 md:grid-cols-3">
            <Choice label="Status Tindakan" value={editing.status} options={ACTION_STATUS} onChange={setE('status')} />
            <Choice label="Status Dokumen Pendukung" value={editing.status_dokumen_pendukung} options={DOC_STATUS} onChange={setE('status_dokumen_pendukung')} />
            <Field label="Target Waktu Selesai" type="date" value={toIsoDate(editing.target_waktu)} onChange={dateE('target_waktu')} />
          </div>
          </FieldCheckScope>
        </Modal>
      )}
      {upload && (
        <Modal size="md" onClose={() => setUpload(null)} title="Unggah Dokumen Pendukung PDF (Form 0200)"
          footer={<DialogFooter okLabel="Unggah Berkas" disabled={busy} onCancel={() => setUpload(null)} onOk={() => void sendUpload()} />}>
          <div className="space-y-2">
            <Field label="Sandi Laporan Terkait *" value={upload.sandi} placeholder="Contoh: KL001" onChange={(v) => setUpload((u) => (u ? { ...u, sandi: v } : u))} />
            <Field label="Tanggal Kejadian Terkait" type="date" value={upload.tanggal} onChange={(v) => setUpload((u) => (u ? { ...u, tanggal: v } : u))} />
            <label className="flex flex-col gap-1 text-xs font-semibold">Pilih Berkas PDF
              <input type="file" accept=".pdf" name="pdf" onChange={(e) => { const f = e.target.files?.[0] ?? null; setUpload((u) => (u ? { ...u, file: f } : u)); }} />
            </label>
          </div>
        </Modal>
      )}
    </div>
    </FieldCheckScope>
  );
}
