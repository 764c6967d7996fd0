// The SAFT report's list and worksheet. The kind select decides at once, before any save,
// whether the worksheet is periodic (01A with 00A/02A documents) or incidental (01B, 02B).
import { useEffect, useState } from 'react';
import { ShieldAlert } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { downloadZip } from '../eventApi';
import { draftId, todayJakarta } from '../eventDates';
import { fallbackBankCode } from '../bankCode';
import { SmartNarrativeButton, applySuggestions } from '../SmartNarrativeButton';
import { Area, Choice, DialogFooter, DocCard, Field, FirstReport, GenerationCards, LineActions, RowActions, SessionBar, Tabs, attempt, btnBlue, btnGreen, captionOf, cardCls, pdfSizeRefusal, readDataUrl, say, sizeKb, tableCls, useDocList, useSessionReports, type GenResult, type SessionApi, useHeldFields } from '../eventUi';
import { FieldCheckScope } from '@/components/fieldChecks';
import { CASE_STATUS, FRAUD_TYPES, IDENTITY, INJURED, KINDS, LOCATIONS, NARRATIVE_TOPICS, PERPETRATOR, PERP_STATUS, SUBMISSION, amountOf, modeOf, newHeader, newItem01A, newItem01B, saveBody, shownDate, storedDate, type SaftHeader, type SaftItem } from './saftLogic';
import { saftApi } from './saftApi';
import { upsertItem } from '../eventRows';

interface Doc { id: string; kode_form?: string; id_kejadian_fraud?: string; nama_file?: string; file_size?: number; file_size_byte?: number; upload_date?: string }
interface Report extends Partial<SaftHeader> { id: string; items_01a?: SaftItem[] | null; items_01b?: SaftItem[] | null; docs?: Doc[] | null }
type Tab = 'kejadian' | 'docs' | 'generate';
interface Editing { form: '01A' | '01B'; item: SaftItem }

const rupiah = (v: unknown) => 'Rp ' + Number(v || 0).toLocaleString('id-ID');
const sessionApi: SessionApi<Report> = { list: () => saftApi.getList<Report>(), remove: (id) => saftApi.delete(id), generate: (id) => saftApi.generateTxt<GenResult>(id) };

export function SaftProsesLaporan() {
  const held = useHeldFields();
  const [tab, setTab] = useState<Tab>('kejadian');
  const { view, setView, reports, selected, setSelected, result, setResult, busy, run, loadList, save: saveSession, remove: removeSession, generate } = useSessionReports(sessionApi, () => setTab('generate'));
  const [bank, setBank] = useState(fallbackBankCode);
  const [header, setHeader] = useState<SaftHeader>(() => newHeader(fallbackBankCode()));
  const [items01a, setItems01a] = useState<SaftItem[]>([]);
  const [items01b, setItems01b] = useState<SaftItem[]>([]);
  const [docs, setDocs, dropDoc] = useDocList<Doc>();
  const [editing, setEditing] = useState<Editing | null>(null);
  const [upload, setUpload] = useState<{ form: string; fraudId: string; file: File | null } | null>(null);
  const mode = modeOf(header.kode_laporan);

  useEffect(() => {
    void saftApi.getConfig().then((cfg) => {
      const code = cfg?.sandi_bank || fallbackBankCode();
      setBank(code);
      setHeader((h) => ({ ...h, sandi_pjk: h.sandi_pjk || code, kode_sektor: cfg?.kode_sektor || h.kode_sektor, kode_jenis_usaha: cfg?.kode_jenis_usaha || h.kode_jenis_usaha }));
    }, () => setBank(fallbackBankCode()));
    void loadList();
  }, [loadList]);

  const open = (id: string): Promise<boolean> => {
    setSelected(id);
    return run(async () => {
      const r = await saftApi.getDetail<Report>(id);
      setHeader({ kode_laporan: r.kode_laporan || 'SAFTS', periode_data: r.periode_data ?? '', sandi_pjk: r.sandi_pjk || fallbackBankCode(), kode_sektor: r.kode_sektor || '010201', kode_jenis_usaha: r.kode_jenis_usaha || '01', jenis_penyampaian: r.jenis_penyampaian || 'R', nomor_surat: r.nomor_surat ?? '' });
      setItems01a(r.items_01a ?? []);
      setItems01b(r.items_01b ?? []);
      setDocs(r.docs ?? []);
      setResult(null);
      setView('detail');
    }, 'Gagal memuat detail SAFT: ');
  };

  const fresh = () => {
    setSelected(draftId(header.kode_laporan || 'SAFTS'));
    setHeader((h) => ({ ...h, periode_data: todayJakarta(), nomor_surat: '', jenis_penyampaian: 'R', sandi_pjk: h.sandi_pjk || bank }));
    setItems01a([]);
    setItems01b([]);
    setDocs([]);
    setResult(null);
    setTab('kejadian');
    setView('detail');
  };

  const save = async () => {
    if (await held.stopped()) return;
    await saveSession(() => saftApi.save(saveBody(selected, header, items01a, items01b)), '✅ Laporan Strategi Anti-Fraud (SAFT) berhasil disimpan!', open);
  };

  const remove = (id: string) => removeSession(id, 'Hapus sesi laporan SAFT ini?');

  const sendUpload = async () => {
    if (!upload) return;
    if (!upload.file) return say('Pilih berkas PDF terlebih dahulu', 'warning');
    const tooBig = pdfSizeRefusal(upload.file);
    if (tooBig) return say(tooBig, 'error');
    const { form, fraudId, file } = upload;
    await run(async () => {
      const doc = await saftApi.uploadDoc<Doc>({ laporan_id: selected, kode_form: form, id_kejadian_fraud: fraudId, file_name: file.name, base64_content: await readDataUrl(file) });
      setDocs((d) => [...d, doc]);
      setUpload(null);
      say('✅ Dokumen PDF berhasil diunggah!', 'success');
    }, 'Gagal mengunggah: ');
  };

  const removeDoc = (id: string) => dropDoc(id, 'Hapus dokumen PDF ini?', saftApi.deleteDoc, 'Gagal menghapus: ');

  const saveItem = async () => {
    if (!editing || (await held.stopped())) return;
    if (!String(editing.item.id_kejadian_fraud ?? '').trim()) return say('ID Kejadian Fraud wajib diisi!', 'warning');
    const put = editing.form === '01A' ? setItems01a : setItems01b;
    put((list) => upsertItem(list, editing.item));
    setEditing(null);
  };

  const zipName = result?.zip_file_name || `${header.kode_laporan}_${header.sandi_pjk || bank}.zip`;
  const downloadPackage = () => attempt(() => downloadZip(saftApi.zipUrl(selected), zipName), '');
  const setH = (k: keyof SaftHeader) => (v: string) => setHeader((h) => ({ ...h, [k]: v }));
  const setE = (k: string, conv: (v: string) => string | number = (v) => v) => (v: string) => setEditing((e) => (e ? { ...e, item: { ...e.item, [k]: conv(v) } } : e));
  const list = mode.incidental ? items01b : items01a;
  const stored = reports.some((r) => r.id === selected);

  const title = (
    <div className="flex flex-wrap items-start justify-between gap-2">
      <div>
        <h1 className="flex items-center gap-2 text-lg font-bold"><ShieldAlert size={18} /> Strategi Anti-Fraud (SAFT)
          <span className="rounded bg-blue-100 px-2 py-0.5 text-xs text-blue-700" data-testid="saft-badge">{header.kode_laporan} • Form {mode.badge}</span></h1>
        <p className="text-xs text-slate-500">Penyampaian pelaporan penerapan strategi anti-fraud berkala (Semesteran/Tahunan) dan laporan fraud berdampak signifikan (Insidental).</p>
      </div>
      {view === 'list' ? (
        <button type="button" className={btnBlue} onClick={fresh}>+ Buat Laporan SAFT Baru</button>
      ) : (
        <SessionBar busy={busy} selected={selected} onBack={() => { setView('list'); void loadList(); }} onFresh={fresh} onSave={() => void save()} onGenerate={() => void generate()} onRemove={() => void remove(selected)} />
      )}
    </div>
  );

  if (view === 'list') {
    return (
      <div className="space-y-4 p-4" data-testid="saft-screen">
        {title}
        <section className={cardCls}>
          <div className="flex items-start justify-between">
            <h2 className="font-semibold">Daftar Riwayat Pelaporan Strategi Anti-Fraud (SAFT) <span className="ml-2 text-xs text-slate-500">Total: {reports.length} Periode</span></h2>
            <button type="button" className={btnBlue} onClick={fresh}>+ Buat Laporan SAFT Baru</button>
          </div>
          <p className="mb-2 text-xs text-slate-500">Pilih salah satu berkas laporan untuk membuka lembar kerja, atau klik tombol tambah untuk membuat sesi baru.</p>
          {reports.length === 0 ? (
            <FirstReport text="Belum ada riwayat laporan SAFT." onStart={fresh} />
          ) : (
            <table className={tableCls}>
              <thead><tr><th>ID Sesi</th><th>Jenis Laporan</th><th>Periode / Tanggal</th><th>Sandi Bank</th><th>Penyampaian</th><th>Status</th><th>Aksi</th></tr></thead>
              <tbody>
                {reports.map((r) => (
                  <tr key={r.id} className="cursor-pointer hover:bg-slate-50 dark:hover:bg-slate-800" onClick={() => void open(r.id)}>
                    <td>{r.id}</td><td>{r.kode_laporan}</td><td>{r.periode_data}</td><td>{r.sandi_pjk}</td><td>{r.jenis_penyampaian === 'R' ? 'Rutin (R)' : 'Koreksi (K)'}</td>
                    <td><span className="rounded bg-emerald-100 px-2 text-emerald-700">✓ Tersimpan</span></td>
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

  const ed = editing?.item;
  return (
    <FieldCheckScope checks={held.checks} table="rovalt_saft_laporan">
    <div className="space-y-3 p-4" data-testid="saft-screen">
      {title}
      <div className={`${cardCls} grid grid-cols-2 gap-2 md:grid-cols-3 xl:grid-cols-6`}>
        <Choice label="Pilih Sesi Laporan" name="sesi" value={selected} onChange={(id) => void open(id)}
          options={[...(!stored ? [[selected, selected ? `Draft: ${selected}` : '-- Buat Sesi Baru --'] as const] : []), ...reports.map((r) => [r.id, `${r.kode_laporan} - ${r.periode_data} (${r.jenis_penyampaian === 'R' ? 'Rutin' : 'Koreksi'})`] as const)]} />
        <Choice label="Jenis Laporan SAFT" name="kode_laporan" value={header.kode_laporan} options={KINDS} onChange={setH('kode_laporan')} />
        <Field label="Periode / Tanggal" name="periode_data" type="date" value={header.periode_data} onChange={setH('periode_data')} />
        <Field label={<>Sandi PJK / Bank <span className="text-amber-600">(Paten)</span></>} value={header.sandi_pjk || bank} readOnly />
        <Choice label="Penyampaian" value={header.jenis_penyampaian} options={SUBMISSION} onChange={setH('jenis_penyampaian')} />
        <Field name="nomor_surat" label="No Surat OJK (Koreksi)" value={header.nomor_surat} placeholder="Wajib jika koreksi" disabled={header.jenis_penyampaian !== 'K'} onChange={setH('nomor_surat')} />
      </div>
      <Tabs<Tab> active={tab} onPick={setTab} tabs={[['kejadian', `${mode.eventsTab} (${list.length})`], ['docs', `Dokumen PDF: Form ${mode.docsTab} (${docs.length})`], ['generate', 'Ekspor VOZAV OJK']]} />
      {tab === 'kejadian' && (
        <section className={cardCls}>
          <div className="mb-2 flex justify-end">
            <button type="button" className={btnBlue} onClick={() => setEditing(mode.incidental ? { form: '01B', item: newItem01B() } : { form: '01A', item: newItem01A() })}>Tambah Kejadian Fraud</button>
          </div>
          {list.length === 0 ? (
            <p className="py-4 text-center text-sm text-slate-500">{mode.incidental ? 'Belum ada kejadian fraud berdampak signifikan pada Form 01B. Klik "Tambah Kejadian Fraud".' : 'Belum ada kejadian fraud tercatat pada Form 01A. Klik "Tambah Kejadian Fraud" di atas.'}</p>
          ) : (
            <table className={tableCls}>
              <thead><tr><th>No</th><th>ID Kejadian</th><th>Jenis Fraud</th><th>Lokasi</th><th>Waktu Terjadi</th><th>Nama Pelaku</th>
                {mode.incidental ? <><th>Potensi Kerugian</th><th>Tindak Lanjut LJK</th></> : <><th>Status Pelaku</th><th>Kerugian Riil LJK</th><th>Status</th></>}<th>Aksi</th></tr></thead>
              <tbody>
                {list.map((it, i) => (
                  <tr key={String(it.id ?? i)}>
                    <td>{i + 1}</td><td>{it.id_kejadian_fraud}</td><td>{captionOf(FRAUD_TYPES, it.jenis_fraud)}</td><td>{captionOf(LOCATIONS, it.lokasi_fraud)}</td>
                    <td>{it.waktu_awal} s.d {it.waktu_akhir}</td><td>{it.nama_pelaku || '-'}</td>
                    {mode.incidental ? (
                      <><td>{rupiah(it.jumlah_kerugian_potensial)}</td><td className="max-w-[14rem] truncate">{it.tindak_lanjut || '-'}</td></>
                    ) : (
                      <><td>{it.status_pelaku ? captionOf(PERP_STATUS, it.status_pelaku) : '-'}</td><td>{rupiah(it.kerugian_ljk_riil)}</td><td>{captionOf(CASE_STATUS, it.status_penanganan)}</td></>
                    )}
                    <LineActions onEdit={() => setEditing({ form: mode.incidental ? '01B' : '01A', item: { ...it } })} onRemove={() => (mode.incidental ? setItems01b : setItems01a)((l) => l.filter((x) => x !== it))} />
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      )}
      {tab === 'docs' && (
        <section className={cardCls}>
          <div className="flex items-start justify-between gap-2">
            <div>
              <h3 className="font-semibold">Dokumen Pendukung Strategi Anti-Fraud (.PDF)</h3>
              <p className="text-xs text-slate-500">{mode.incidental ? 'Form 02B (Deskripsi Fraud / Modus Operandi Berdampak Signifikan)' : 'Form 00A (Perkembangan SAF) dan Form 02A (Deskripsi Modus Operandi)'}</p>
            </div>
            <button type="button" className={btnBlue} onClick={() => setUpload({ form: mode.docForms[0], fraudId: '', file: null })}>Unggah Dokumen PDF</button>
          </div>
          {docs.length === 0 ? (
            <p className="py-4 text-center text-sm text-slate-500">Belum ada dokumen PDF diunggah. Klik &quot;Unggah Dokumen PDF&quot; di atas.</p>
          ) : docs.map((d) => (
            <DocCard key={d.id} onRemove={() => void removeDoc(d.id)}>
              <div>
                <span className="rounded bg-blue-100 px-1 text-blue-700">Form {d.kode_form}</span> {d.id_kejadian_fraud} · {d.nama_file}
                <div className="text-slate-500">{sizeKb(d.file_size ?? d.file_size_byte)} KB • Diunggah {d.upload_date}</div>
              </div>
            </DocCard>
          ))}
        </section>
      )}
      {tab === 'generate' && (
        <section className={cardCls}>
          <h3 className="font-semibold">Paket Pelaporan VOZAV {header.kode_laporan} Siap Diunduh</h3>
          <p className="text-xs text-slate-500">Berkas teks Form {mode.eventForm} dan seluruh PDF pendukung siap dikirim ke portal VOZAV OJK.</p>
          <button type="button" className={`${btnGreen} my-2`} disabled={!selected} onClick={() => void downloadPackage()}>Unduh Paket VOZAV ZIP ({zipName})</button>
          <GenerationCards result={result} itemsCaption="Total Baris Kejadian" itemsUnit="Baris Data" docsCaption="Total Dokumen PDF" previewCaption={`Preview Berkas Teks Form ${mode.eventForm}`} />
        </section>
      )}
      {editing && ed && (
        <Modal size="3xl" onClose={() => setEditing(null)}
          title={editing.form === '01A' ? `${ed.id ? 'Edit' : 'Tambah'} Kejadian Fraud (Form 01A)` : `${ed.id ? 'Edit' : 'Tambah'} Fraud Signifikan (Form 01B)`}
          actions={<SmartNarrativeButton modul="SAFT" kodeForm={editing.form} topics={NARRATIVE_TOPICS} contextData={{ nama_pelaku: String(ed.nama_pelaku ?? ''), divisi_unit_kerja: String(ed.divisi_unit_kerja ?? '') }}
            onApply={(s) => setEditing((e) => (e ? { ...e, item: applySuggestions(e.item, s) } : e))} />}
          footer={<DialogFooter okLabel="Simpan Kejadian" onCancel={() => setEditing(null)} onOk={() => void saveItem()} />}>
          <FieldCheckScope checks={held.checks} table={editing.form === '01A' ? 'rovalt_saft_items_01a' : 'rovalt_saft_items_01b'}>
          {editing.form === '01A' ? (
            <div className="space-y-2">
              <div className="grid grid-cols-1 gap-2 md:grid-cols-4">
                <Field label="ID Kejadian Fraud *" name="id_kejadian_fraud" value={String(ed.id_kejadian_fraud ?? '')} placeholder="Contoh: A12024000001" onChange={setE('id_kejadian_fraud')} />
                <Choice label="Jenis Fraud" value={String(ed.jenis_fraud ?? '')} options={FRAUD_TYPES} onChange={setE('jenis_fraud')} />
                <Choice label="Lokasi Kejadian Fraud" value={String(ed.lokasi_fraud ?? '')} options={LOCATIONS} onChange={setE('lokasi_fraud')} />
                <Choice label="Pihak yang Dirugikan" value={String(ed.pihak_dirugikan || '001')} options={INJURED} onChange={setE('pihak_dirugikan')} />
              </div>
              <fieldset className="space-y-2 rounded border p-2">
                <legend className="px-1 text-xs font-semibold">Uraian Naratif Resmi OJK (Dapat diisi instan via tombol Smart di kanan atas)</legend>
                <Area label="Deskripsi Kasus & Modus Operandi" name="deskripsi_fraud" value={String(ed.deskripsi_fraud ?? '')} placeholder="Uraian modus fraud..." onChange={setE('deskripsi_fraud')} />
                <Area name="ket_kelemahan" label="Kelemahan Pengendalian Intern" value={String(ed.ket_kelemahan ?? '')} placeholder="Kelemahan sistem..." onChange={setE('ket_kelemahan')} />
                <Area name="ket_tindakan" label="Tindakan Penanganan & Sanksi" value={String(ed.ket_tindakan ?? '')} placeholder="Penanganan & sanksi..." onChange={setE('ket_tindakan')} />
                <Area name="ket_perbaikan" label="Langkah Perbaikan Sistem" value={String(ed.ket_perbaikan ?? '')} placeholder="Perbaikan kontrol..." onChange={setE('ket_perbaikan')} />
              </fieldset>
              <div className="grid grid-cols-1 gap-2 md:grid-cols-4">
                <Field name="divisi_unit_kerja" label="Divisi / Unit Kerja Terkait" value={String(ed.divisi_unit_kerja ?? '')} placeholder="Contoh: Operasional / Kredit" onChange={setE('divisi_unit_kerja')} />
                <Field name="waktu_awal" label="Waktu Awal Terjadi" type="date" value={shownDate(ed.waktu_awal)} onChange={setE('waktu_awal', storedDate)} />
                <Field name="waktu_akhir" label="Waktu Akhir Terjadi" type="date" value={shownDate(ed.waktu_akhir)} onChange={setE('waktu_akhir', storedDate)} />
                <Field name="waktu_diketahui" label="Fraud Diketahui" type="date" value={shownDate(ed.waktu_diketahui)} onChange={setE('waktu_diketahui', storedDate)} />
                <Field name="kerugian_ljk_riil" label="Kerugian LJK Riil (Rp)" type="number" value={ed.kerugian_ljk_riil} onChange={setE('kerugian_ljk_riil', amountOf)} />
                <Field name="kerugian_ljk_potensial" label="Kerugian LJK Potensial (Rp)" type="number" value={ed.kerugian_ljk_potensial} onChange={setE('kerugian_ljk_potensial', amountOf)} />
                <Field name="kerugian_ljk_recovery" label="Pengembalian / Recovery (Rp)" type="number" value={ed.kerugian_ljk_recovery} onChange={setE('kerugian_ljk_recovery', amountOf)} />
              </div>
              <fieldset className="grid grid-cols-1 gap-2 rounded border p-2 md:grid-cols-5">
                <legend className="px-1 text-xs font-semibold">Informasi Pelaku Fraud</legend>
                <Field name="nama_pelaku" label="Nama Pelaku" value={String(ed.nama_pelaku ?? '')} placeholder="Nama lengkap pelaku..." onChange={setE('nama_pelaku')} />
                <Choice label="Pelaku (Internal/Eksternal)" value={String(ed.pelaku_internal_eksternal ?? '')} options={PERPETRATOR} onChange={setE('pelaku_internal_eksternal')} />
                <Choice label="Jenis Identitas" value={String(ed.jenis_identitas ?? '')} options={IDENTITY} onChange={setE('jenis_identitas')} />
                <Field name="nomor_identitas" label="Nomor Identitas" value={String(ed.nomor_identitas ?? '')} onChange={setE('nomor_identitas')} />
                <Choice label="Status Pelaku" value={String(ed.status_pelaku ?? '')} options={PERP_STATUS} onChange={setE('status_pelaku')} />
              </fieldset>
              <div className="grid grid-cols-1 gap-2 md:grid-cols-2">
                <Field name="pengenaan_sanksi" label="Pengenaan Sanksi" value={String(ed.pengenaan_sanksi ?? '')} placeholder="Contoh: Diberhentikan / SP3 / Dilaporkan ke Polisi" onChange={setE('pengenaan_sanksi')} />
                <Choice label="Status Penanganan" value={String(ed.status_penanganan ?? '')} options={CASE_STATUS} onChange={setE('status_penanganan')} />
              </div>
            </div>
          ) : (
            <div className="grid grid-cols-1 gap-2 md:grid-cols-3">
              <Field label="ID Kejadian Fraud *" name="id_kejadian_fraud" value={String(ed.id_kejadian_fraud ?? '')} placeholder="Contoh: AS12024000011" onChange={setE('id_kejadian_fraud')} />
              <Choice label="Jenis Fraud" value={String(ed.jenis_fraud ?? '')} options={FRAUD_TYPES} onChange={setE('jenis_fraud')} />
              <Choice label="Pihak yang Dirugikan" value={String(ed.pihak_dirugikan ?? '')} options={INJURED} onChange={setE('pihak_dirugikan')} />
              <Field name="jumlah_kerugian_potensial" label="Potensi Kerugian (Rp)" type="number" value={ed.jumlah_kerugian_potensial} onChange={setE('jumlah_kerugian_potensial', amountOf)} />
              <div className="md:col-span-3 space-y-2">
                <Area label="Deskripsi Kasus & Modus Operandi" name="deskripsi_fraud" value={String(ed.deskripsi_fraud ?? '')} placeholder="Ringkasan modus fraud..." onChange={setE('deskripsi_fraud')} />
                <Area name="tindak_lanjut" label="Tindak Lanjut LJK" value={String(ed.tindak_lanjut ?? '')} placeholder="Langkah tindak lanjut penanganan cepat LJK..." onChange={setE('tindak_lanjut')} />
              </div>
              <Field name="nama_pelaku" label="Nama Pelaku" value={String(ed.nama_pelaku ?? '')} onChange={setE('nama_pelaku')} />
              <Choice label="Pelaku (Internal/Eksternal)" value={String(ed.pelaku_internal_eksternal ?? '')} options={PERPETRATOR} onChange={setE('pelaku_internal_eksternal')} />
              <Field name="nomor_identitas" label="Nomor Identitas" value={String(ed.nomor_identitas ?? '')} onChange={setE('nomor_identitas')} />
              <Choice label="Status Penanganan" value={String(ed.status_penanganan || '003')} options={CASE_STATUS} onChange={setE('status_penanganan')} />
            </div>
          )}
          </FieldCheckScope>
        </Modal>
      )}
      {upload && (
        <Modal size="md" onClose={() => setUpload(null)} title="Unggah Dokumen PDF SAFT"
          footer={<DialogFooter okLabel="Unggah Berkas" disabled={busy} onCancel={() => setUpload(null)} onOk={() => void sendUpload()} />}>
          <div className="space-y-2">
            <Choice label="Formulir Dokumen" name="kode_form" value={upload.form} onChange={(v) => setUpload((u) => (u ? { ...u, form: v } : u))}
              options={mode.incidental ? [['02B', 'Form 02B - Deskripsi Modus Operandi Signifikan']] : [['00A', 'Form 00A - Perkembangan Penerapan SAF'], ['02A', 'Form 02A - Deskripsi Fraud / Modus Operandi']]} />
            <Field label="ID Kejadian Fraud Terkait (Opsional)" value={upload.fraudId} placeholder="Contoh: A12024000001 (jika terkait modus tertentu)" onChange={(v) => setUpload((u) => (u ? { ...u, fraudId: v } : u))} />
            <label className="flex flex-col gap-1 text-xs font-semibold">Pilih Berkas PDF *
              <input type="file" accept=".pdf" name="pdf" onChange={(e) => { const f = e.target.files?.[0] ?? null; setUpload((u) => (u ? { ...u, file: f } : u)); }} />
            </label>
          </div>
        </Modal>
      )}
    </div>
    </FieldCheckScope>
  );
}
