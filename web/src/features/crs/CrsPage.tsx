import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { DataTable, RefusalBanner, useRowEditor, type EditRefusal, type EditorField, type Row } from '@/components/datatable';
import { Modal } from '@/components/Modal';
import { downloadBlob } from '@/lib/fileSave';
import { useCopyText } from '@/lib/useCopyText';
import { ControlsGap, ReportControls, ReportFigure, ReportFrame, ReportHeading } from '@/components/report/ReportFrame';
import { crsApi, fetchExport, type CrsExport } from './crsApi';
import {
  ACCOUNT_TYPE,
  ACCT_HOLDER_TYPE,
  DD_PROCEDURE,
  EMPTY_PERSON,
  JENIS_DATA,
  JENIS_LAPORAN,
  JENIS_LK,
  JENIS_PEMEGANG,
  SELF_CERT,
  STS_REKENING,
  accountsPerCif,
  countPersons,
  domesticFileName,
  filterCounts,
  internationalFileName,
  lacksResidence,
  matchDomestik,
  matchInternasional,
  nilaiSaldo,
  passesFilter,
  personPayload,
  rupiah,
  amountOf,
  listColumns,
  DOMESTIC_AMOUNTS,
  FOREIGN_AMOUNTS,
  yearOptions,
  type DomFilter,
  type Option,
  type PersonForm,
} from './crsLogic';
import type { CrsConfig, CrsDomestikItem, CrsInternasionalItem, CrsLaporan, CrsLookupRow, CrsNasabahExt, CrsSummary } from './crsTypes';

const DEFAULT_CONFIG: CrsConfig = { npwp_lk_pelapor: '', nama_lk_pelapor: '', alamat_lk: '', kota_lk: '', kode_pos_lk: '', jenis_lk: 'DI', threshold_op: 1000000000 };
const EMPTY_EXT: CrsNasabahExt = {
  cif: '', nama_nasabah: '', valid_self_cert: 'CRS900', dd_procedure: 'CRS1201', is_foreign_tax_resident: false,
  negara_domisili_pajak: 'ID', tin_asing: '', nib: '', no_akta: '', is_pasif_nfe: false, keterangan: '',
};
const TOAST_MS = 5000;
const btn = 'rounded border px-2 py-1 text-sm hover:bg-slate-100 disabled:opacity-50 dark:hover:bg-slate-700';
// A row's own buttons keep the row at the table's line height.
const rowBtn = 'rounded border px-1.5 text-xs leading-5 hover:bg-slate-100 disabled:opacity-50 dark:hover:bg-slate-700';
const btnPrimary = 'rounded bg-blue-600 px-3 py-1 text-sm text-white hover:bg-blue-700 disabled:opacity-50';
const input = 'w-full rounded border px-2 py-1 text-sm dark:bg-slate-800';

type Toast = { ok: boolean; text: string } | null;
type Tab = 'domestik' | 'internasional' | 'master' | 'config';
const errText = (e: unknown) => (e instanceof Error ? e.message : String(e));

function Select({ label, value, options, onChange }: { label: string; value: string; options: readonly Option[]; onChange: (v: string) => void }) {
  return (
    <label className="block text-xs">
      <span>{label}</span>
      <select aria-label={label} className={input} value={value} onChange={(e) => onChange(e.target.value)}>
        {options.map(([v, l]) => (
          <option key={v} value={v}>{l}</option>
        ))}
      </select>
    </label>
  );
}

function Field({ label, value, onChange, type = 'text', upper = false, placeholder, maxLength, inputMode }: {
  label: string; value: string | number; onChange: (v: string) => void; type?: string; upper?: boolean; placeholder?: string; maxLength?: number;
  inputMode?: 'decimal';
}) {
  return (
    <label className="block text-xs">
      <span>{label}</span>
      <input aria-label={label} className={input} type={type} inputMode={inputMode} value={value} placeholder={placeholder} maxLength={maxLength}
        onChange={(e) => onChange(upper ? e.target.value.toUpperCase() : e.target.value)} />
    </label>
  );
}

function Check({ label, checked, onChange }: { label: string; checked: boolean; onChange: (v: boolean) => void }) {
  return (
    <label className="flex items-center gap-1 text-xs">
      <input type="checkbox" aria-label={label} checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

function ToastBar({ toast }: { toast: Toast }) {
  if (!toast) return null;
  return (
    <div role="status" data-testid="crs-toast" className={`mb-2 rounded px-3 py-2 text-sm text-white ${toast.ok ? 'bg-green-600' : 'bg-red-600'}`}>
      {toast.text}
    </div>
  );
}

function useToast(): [Toast, (ok: boolean, text: string) => void] {
  const [toast, setToast] = useState<Toast>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = useCallback((ok: boolean, text: string) => {
    setToast({ ok, text });
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setToast(null), TOAST_MS);
  }, []);
  return [toast, show];
}

export function CrsPage() {
  const [toast, show] = useToast();
  const [laporan, setLaporan] = useState<CrsLaporan[]>([]);
  const [open, setOpen] = useState<{ laporan: CrsLaporan; tab: Tab } | null>(null);
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState<CrsLaporan | null>(null);

  const loadList = useCallback(async () => {
    try {
      // The settings are read with the list so that a broken settings row shows here first.
      const [l] = await Promise.all([crsApi.listLaporan(), crsApi.getConfig()]);
      setLaporan(l.data ?? []);
    } catch {
      show(false, 'Gagal memuat daftar pelaporan CRS');
    }
  }, [show]);
  useEffect(() => void loadList(), [loadList]);

  const openLaporan = (l: CrsLaporan) => setOpen({ laporan: l, tab: l.jenis_laporan === 'INTERNASIONAL' ? 'internasional' : 'domestik' });

  if (open)
    return <CrsDetail laporan={open.laporan} firstTab={open.tab} onBack={() => { setOpen(null); void loadList(); }} toast={toast} show={show} />;

  return (
    <div className="p-4" data-testid="crs-list">
      <ToastBar toast={toast} />
      <div className="mb-3 flex items-start justify-between">
        <div>
          <h1 className="text-lg font-semibold">
            Pelaporan Pertukaran Informasi Keuangan (AIK / CRS) <span className="ml-2 rounded bg-blue-100 px-2 text-xs text-blue-800">PMK-108 Tahun 2025</span>
          </h1>
          <p className="text-sm text-slate-500">
            Penyusunan laporan rekening keuangan simpanan untuk DJP Coretax EOI (CRS Domestik v2.0) dan SiPINA-OJK (CRS Internasional v3.0).
          </p>
        </div>
        <button className={btnPrimary} onClick={() => setCreating(true)}>+ Buat Pelaporan Baru</button>
      </div>
      <table className="w-full text-sm">
        <thead>
          <tr>{['ID Pelaporan', 'Tahun Data', 'Urutan File', 'Jalur Pelaporan', 'Status', 'Keterangan', 'Aksi'].map((h) => <th key={h} className="border-b text-left">{h}</th>)}</tr>
        </thead>
        <tbody>
          {laporan.length === 0 && (
            <tr><td colSpan={7} className="py-4 text-center text-slate-500">Belum ada pelaporan CRS. Klik "+ Buat Pelaporan Baru" untuk memulai.</td></tr>
          )}
          {laporan.map((l) => (
            <tr key={l.id}>
              <td>{l.id}</td><td>{l.tahun_data}</td><td>{l.urutan}</td><td>{l.jenis_laporan}</td><td>{l.status}</td><td>{l.keterangan || '-'}</td>
              <td className="space-x-1">
                <button className={btn} onClick={() => openLaporan(l)}>Buka</button>
                <button className={btn} title="Hapus" onClick={() => setDeleting(l)}>🗑</button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {creating && (
        <CreateDialog
          onClose={() => setCreating(false)}
          onCreated={async (l) => {
            setCreating(false);
            show(true, `Pelaporan CRS Tahun ${l.tahun_data} berhasil dibuat`);
            await loadList();
            openLaporan(l);
          }}
          onError={(t) => show(false, t)}
        />
      )}
      {deleting && (
        <Modal onClose={() => setDeleting(null)} title="Konfirmasi Hapus" size="sm"
          footer={
            <div className="flex justify-end gap-2">
              <button className={btn} onClick={() => setDeleting(null)}>Batal</button>
              <button className={btnPrimary} onClick={async () => {
                const id = deleting.id;
                setDeleting(null);
                try {
                  await crsApi.deleteLaporan(id);
                  show(true, 'Pelaporan CRS dihapus');
                  await loadList();
                } catch (e) {
                  show(false, errText(e));
                }
              }}>Ya, Hapus</button>
            </div>
          }>
          <p>Yakin ingin menghapus header pelaporan {deleting.id}?</p>
        </Modal>
      )}
    </div>
  );
}

function CreateDialog({ onClose, onCreated, onError }: { onClose: () => void; onCreated: (l: CrsLaporan) => void; onError: (t: string) => void }) {
  const [f, setF] = useState({ tahun_data: String(new Date().getFullYear()), jenis_laporan: 'GABUNGAN', urutan: '01', keterangan: '' });
  const submit = async () => {
    try {
      const r = await crsApi.createLaporan(f);
      const base: CrsLaporan = { ...f, id: '', status: 'DRAFT', is_nihil: false };
      onCreated({ ...base, ...((r.data ?? {}) as Partial<CrsLaporan>) });
    } catch (e) {
      onError(errText(e));
    }
  };
  return (
    <Modal onClose={onClose} title="Buat Pelaporan CRS Baru" size="md"
      footer={<div className="flex justify-end gap-2"><button className={btn} onClick={onClose}>Batal</button><button className={btnPrimary} onClick={submit}>Buat &amp; Buka</button></div>}>
      <div className="space-y-2">
        <Select label="Tahun Data" value={f.tahun_data} options={yearOptions()} onChange={(v) => setF({ ...f, tahun_data: v })} />
        <Select label="Jalur Pelaporan" value={f.jenis_laporan} options={JENIS_LAPORAN} onChange={(v) => setF({ ...f, jenis_laporan: v })} />
        <Field label="Urutan Penyampaian (misal: 01)" value={f.urutan} onChange={(v) => setF({ ...f, urutan: v })} />
        <Field label="Keterangan" value={f.keterangan} placeholder="Contoh: Pelaporan Tahunan PMK-108 Tahun Data 2026" onChange={(v) => setF({ ...f, keterangan: v })} />
      </div>
    </Modal>
  );
}

interface DetailProps {
  laporan: CrsLaporan;
  firstTab: Tab;
  onBack: () => void;
  toast: Toast;
  show: (ok: boolean, text: string) => void;
}

function CrsDetail({ laporan, firstTab, onBack, toast, show }: DetailProps) {
  const [tahun, setTahun] = useState(laporan.tahun_data);
  const [urutan, setUrutan] = useState(laporan.urutan || '01');
  const [tab, setTab] = useState<Tab>(firstTab);
  const [config, setConfig] = useState<CrsConfig>(DEFAULT_CONFIG);
  const [summary, setSummary] = useState<CrsSummary | null>(null);
  const [dom, setDom] = useState<CrsDomestikItem[]>([]);
  const [intl, setIntl] = useState<CrsInternasionalItem[]>([]);
  const [ext, setExt] = useState<CrsNasabahExt[]>([]);
  const [search, setSearch] = useState('');
  const [busy, setBusy] = useState(false);
  const [preview, setPreview] = useState<{ title: string; text: string } | null>(null);

  const reload = useCallback(async () => {
    try {
      const [c, s, d, i, e] = await Promise.all([
        crsApi.getConfig(), crsApi.summary(tahun), crsApi.listDomestik(tahun), crsApi.listInternasional(tahun), crsApi.listNasabahExt(),
      ]);
      setConfig({ ...DEFAULT_CONFIG, ...(c.data ?? {}) });
      setSummary(s.data ?? null);
      setDom(d.data ?? []);
      setIntl(i.data ?? []);
      setExt(e.data ?? []);
    } catch {
      show(false, 'Gagal memuat data CRS');
    }
  }, [tahun, show]);
  useEffect(() => void reload(), [reload]);

  const npwp = config.npwp_lk_pelapor;
  const names = {
    xml: domesticFileName(npwp, tahun, urutan, 'xml'),
    xlsx: domesticFileName(npwp, tahun, urutan, 'xlsx'),
    intl: internationalFileName(npwp, tahun, urutan),
  };
  const included = dom.filter((r) => r.is_included).length;
  const header = { saldo: nilaiSaldo(dom), persons: countPersons(dom) };

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (e) {
      show(false, errText(e));
    } finally {
      setBusy(false);
    }
  };
  // A correction dialog's save: a refusal is shown and thrown back, so the dialog stays open.
  const correct = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (e) {
      show(false, errText(e));
      throw e;
    } finally {
      setBusy(false);
    }
    void run(reload);
  };
  const download = (kind: CrsExport, name: string) =>
    run(async () => {
      const file = await fetchExport(kind, tahun, urutan, name).catch((e: unknown) => {
        throw new Error(errText(e) || 'Gagal mengekspor file');
      });
      await downloadBlob(file.blob, file.name);
      show(true, `File berhasil diunduh: ${name}`);
    });
  const showPreview = (kind: CrsExport, title: string) =>
    run(async () => {
      const file = await fetchExport(kind, tahun, urutan, '').catch((e: unknown) => {
        throw new Error(errText(e) || 'Gagal memuat preview XML');
      });
      setPreview({ title, text: await file.blob.text() });
    });

  return (
    <ReportFrame testId="crs-detail" padded>
      <ToastBar toast={toast} />
      <ReportControls>
        <button className={btn} onClick={onBack}>Kembali</button>
        <ReportHeading
          className="flex-1"
          title={`Pelaporan AIK / CRS — Tahun Data ${tahun} ${laporan.id}`}
          subtitle={`NPWP LK Pelapor: ${npwp || '-'} · Jenis LK: ${config.jenis_lk} · Batas Saldo Orang Pribadi: ${rupiah(config.threshold_op)}`}
        />
        <select aria-label="Tahun" className="rounded border px-2 py-1 text-sm" value={tahun} onChange={(e) => setTahun(e.target.value)}>
          {yearOptions().map(([v, l]) => <option key={v} value={v}>{l}</option>)}
        </select>
        <label className="text-sm">Urutan: <input aria-label="Urutan" className="w-14 rounded border px-1" value={urutan} onChange={(e) => setUrutan(e.target.value)} /></label>
        <button className={btn} onClick={() => void reload()}>Refresh</button>
      </ReportControls>
      <div className="grid grid-cols-4 gap-2 text-sm">
        <ReportFigure title="JmlDataRekening (Domestik)" value={String(included)} note={`dari ${dom.length} rekening`} />
        <ReportFigure title="NilaiSaldo (Header XML)" value={rupiah(header.saldo)} testId="crs-card-nilai-saldo" />
        <ReportFigure title="AccountReport (CRS Intl v3.0)" value={String(intl.filter((r) => r.is_included).length)} note={`${summary?.total_rek_internasional ?? intl.length} rekening`} />
        <ReportFigure title="JmlDataPengendaliEntitas" value={String(header.persons)} note={`${header.persons} pengendali`} />
      </div>
      <div className="flex flex-wrap items-end gap-1 border-b">
      <div className="flex gap-1" role="tablist">
        {([
          ['domestik', 'CRS Domestik (DJPDomestik v2.0)'],
          ['internasional', 'CRS Internasional (CRS_OECD v3.0)'],
          ['master', 'Master Self-Cert & Tax Residency'],
          ['config', 'Konfigurasi LK Pelapor'],
        ] as const).map(([k, l]) => (
          <button key={k} role="tab" aria-selected={tab === k} className={`px-2 py-1 text-xs ${tab === k ? 'border-b-2 border-blue-600 font-semibold' : ''}`} onClick={() => setTab(k)}>{l}</button>
        ))}
      </div>
      {/* The search of the account tabs stands at the strip's end, a line of its own only when the strip is full. */}
      {(tab === 'domestik' || tab === 'internasional') && (
        <input aria-label="Cari" className={`${input} mb-1 min-w-[12rem] flex-1 !py-0.5`} placeholder="Cari CIF / Rek / Nama / ID / NIB..." value={search} onChange={(e) => setSearch(e.target.value)} />
      )}
      </div>
      {tab === 'domestik' && (
        <DomestikTab tahun={tahun} rows={dom} search={search} npwp={npwp} header={header} included={included} fileName={names.xml} busy={busy}
          onHitung={(all) => run(async () => { const r = await crsApi.hitungDomestik(tahun, all); show(true, r.desc); await reload(); })}
          onPreview={() => showPreview('domestik/export-xml', `Preview XML Coretax — ${names.xml}`)}
          onExportXml={() => download('domestik/export-xml', names.xml)}
          onExportExcel={() => download('domestik/export-excel', names.xlsx)}
          onSave={(row, msg) => run(async () => { await crsApi.updateDomestik(row); if (msg) show(true, msg); await reload(); })}
          onCorrect={(row) => correct(async () => { await crsApi.updateDomestik(row); show(true, 'Data CRS Domestik diperbarui'); })}
          run={run} show={show} reload={reload} />
      )}
      {tab === 'internasional' && (
        <InternasionalTab tahun={tahun} rows={intl} search={search} npwp={npwp} busy={busy}
          onHitung={() => run(async () => { const r = await crsApi.hitungInternasional(tahun); show(true, r.desc); await reload(); })}
          onPreview={() => showPreview('internasional/export-xml', `Preview XML CRS v3.0 — ${names.intl}`)}
          onExport={() => download('internasional/export-xml', names.intl)}
          onSave={(row) => correct(async () => { await crsApi.updateInternasional(row); show(true, 'Data CRS Internasional diperbarui'); })} />
      )}
      {tab === 'master' && <MasterTab rows={ext} run={run} show={show} reload={reload} />}
      {tab === 'config' && <ConfigTab config={config} run={run} show={show} reload={reload} />}
      {preview && <PreviewDialog title={preview.title} text={preview.text} onClose={() => setPreview(null)} />}
    </ReportFrame>
  );
}

function PreviewDialog({ title, text, onClose }: { title: string; text: string; onClose: () => void }) {
  const [copied, copy] = useCopyText();
  return (
    <Modal onClose={onClose} title={title} size="2xl"
      footer={<div className="flex justify-end gap-2"><button className={btn} onClick={() => void copy(text)}>{copied ? 'Disalin' : 'Salin XML'}</button><button className={btn} onClick={onClose}>Tutup</button></div>}>
      <pre data-testid="crs-preview" className="max-h-[60vh] overflow-auto whitespace-pre text-xs">{text}</pre>
    </Modal>
  );
}

interface DomestikTabProps {
  tahun: string; rows: CrsDomestikItem[]; search: string; npwp: string; header: { saldo: number; persons: number }; included: number;
  fileName: string; busy: boolean;
  onHitung: (includeAll: boolean) => void; onPreview: () => void; onExportXml: () => void; onExportExcel: () => void;
  onSave: (row: CrsDomestikItem, message?: string) => void;
  /** The correction dialog's save; throws the refusal. */
  onCorrect: (row: CrsDomestikItem) => Promise<void>;
  run: (work: () => Promise<void>) => Promise<void>; show: (ok: boolean, t: string) => void; reload: () => Promise<void>;
}

function DomestikTab(p: DomestikTabProps) {
  const [includeAll, setIncludeAll] = useState(false);
  const [filter, setFilter] = useState<DomFilter>('SEMUA');
  const [editing, setEditing] = useState<CrsDomestikItem | null>(null);
  const [persons, setPersons] = useState<CrsDomestikItem | null>(null);
  const counts = useMemo(() => filterCounts(p.rows), [p.rows]);
  const perCif = useMemo(() => accountsPerCif(p.rows), [p.rows]);
  const visible = p.rows.filter((r) => passesFilter(r, filter) && matchDomestik(r, p.search));
  const byKey = new Map(visible.map((r) => [String(r.id), r]));
  let lastCif = '';
  let group = 0;
  const tableRows: Row[] = visible.map((r) => {
    if (r.nomor_cif !== lastCif) group++;
    lastCif = r.nomor_cif;
    const n = perCif.get(r.nomor_cif) ?? 1;
    return {
      id: String(r.id),
      grup: group % 2 ? '▮' : '▯',
      IdentitasUnik: r.identitas_unik,
      JenisData: r.jenis_data,
      'JenisLK / StsRek': `${r.jenis_lembaga_keuangan} / ${r.sts_rekening}`,
      NomorCIF: r.nomor_cif,
      NomorRekening: r.nomor_rekening,
      JenisPemegang: r.jenis_pemegang_rekening,
      NamaPemegangRek: r.nama_pemegang_rek,
      IDPemegangRek: r.id_pemegang_rek,
      'NIB / Akta': [r.nib, r.akta_pemegang_rek].filter(Boolean).join(' / '),
      'WN / TTL': `${r.kewarganegaraan_pemegang_rek || 'ID'} ${[r.tempat_lahir_pemegang_rek, r.tgl_lahir_pemegang_rek].filter(Boolean).join(', ')}`.trim(),
      AlamatDomPemegangRek: r.alamat_dom_pemegang_rek,
      // Amounts go to the table as numbers, which it shows as whole rupiah and totals.
      'SaldoAtauNilai (IDR)': amountOf(r.saldo_atau_nilai),
      'Total Saldo CIF': `${rupiah(r.total_saldo_cif)}${n > 1 ? ` ${n} rek` : ''}`,
      AkumulasiDebit: amountOf(r.akumulasi_debit),
      AkumulasiKredit: amountOf(r.akumulasi_kredit),
      Bunga: amountOf(r.bunga),
    };
  });
  const columns = listColumns(['grup', 'IdentitasUnik', 'JenisData', 'JenisLK / StsRek', 'NomorCIF', 'NomorRekening', 'JenisPemegang', 'NamaPemegangRek', 'IDPemegangRek',
    'NIB / Akta', 'WN / TTL', 'AlamatDomPemegangRek', 'SaldoAtauNilai (IDR)', 'Total Saldo CIF', 'AkumulasiDebit', 'AkumulasiKredit', 'Bunga'], DOMESTIC_AMOUNTS);
  const strip: [string, string][] = [
    ['<NPWPLKPelapor>', p.npwp || '-'], ['<TahunData>', p.tahun], ['<JmlDataRekening>', String(p.included)],
    ['<JmlDataPengendaliEntitas>', String(p.header.persons)], ['<NilaiSaldo>', String(p.header.saldo)],
  ];
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-x-3 gap-y-1 rounded bg-slate-50 px-2 py-1 font-mono text-xs dark:bg-slate-800">
        {strip.map(([k, v]) => <span key={k}>{k} <b data-testid={`crs-strip-${k.replace(/[<>]/g, '')}`}>{v}</b></span>)}
        <span>File: <b>{p.fileName}</b></span>
      </div>
      <ReportControls>
        <button className={btnPrimary} disabled={p.busy} onClick={() => p.onHitung(includeAll)}>Proses &amp; Tarik Data Simpanan</button>
        <Check label="Sertakan seluruh rekening (termasuk di bawah Rp 1 Miliar)" checked={includeAll} onChange={setIncludeAll} />
        <button className={btn} disabled={p.busy} onClick={p.onPreview}>Preview XML</button>
        <button className={btn} disabled={p.busy} onClick={p.onExportXml}>Export XML</button>
        <button className={btn} disabled={p.busy} onClick={p.onExportExcel}>Export Excel</button>
        <ControlsGap />
        {([['SEMUA', 'Semua'], ['WAJIB', 'Wajib Lapor'], ['ENTITAS', 'ENTITAS'], ['INDIVIDUAL', 'INDIVIDUAL']] as const).map(([k, l]) => (
          <button key={k} className={`${btn} ${filter === k ? 'bg-blue-100' : ''}`} aria-pressed={filter === k} onClick={() => setFilter(k)}>{l} ({counts[k]})</button>
        ))}
      </ReportControls>
      {visible.length === 0 ? (
        <p className="py-4 text-center text-sm text-slate-500">Belum ada data CRS Domestik untuk tahun {p.tahun}. Klik "Proses &amp; Tarik Data Simpanan".</p>
      ) : (
        <DataTable columns={columns} data={tableRows} sortable={false} actionsFirst maxHeight="60vh" decimalPlaces={0}
          actions={(row) => {
            const r = byKey.get(String(row.id));
            if (!r) return null;
            return (
              <span className="flex items-center gap-1">
                <input type="checkbox" title="Lapor" aria-label={`Lapor ${r.nomor_rekening}`} checked={r.is_included} onChange={(e) => p.onSave({ ...r, is_included: e.target.checked })} />
                <button className={rowBtn} title="Edit Semua Elemen XML" onClick={() => setEditing(r)}>✎</button>
                {r.jenis_pemegang_rekening === 'ENTITAS' && (
                  <button className={rowBtn} title="Kelola DataPengendaliEntitas" onClick={() => setPersons(r)}>CP ({r.pengendali_entitas?.length ?? 0})</button>
                )}
              </span>
            );
          }} />
      )}
      {editing && <DomestikEdit row={editing} onClose={() => setEditing(null)} send={p.onCorrect} />}
      {persons && <PersonsDialog row={persons} onClose={() => setPersons(null)} run={p.run} show={p.show} reload={p.reload} />}
    </div>
  );
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <fieldset className="mb-2 rounded border p-2">
      <legend className="text-xs font-semibold">{title}</legend>
      <div className="grid grid-cols-2 gap-2">{children}</div>
    </fieldset>
  );
}

/** Sends a corrected row; a throw is the server's refusal, which keeps the dialog open. */
type CorrectionSend<R> = (row: R) => Promise<void>;

const DOMESTIC_NUMBERS: ReadonlyArray<[keyof CrsDomestikItem, string]> = [
  ['saldo_atau_nilai', 'SaldoAtauNilai'], ['akumulasi_debit', 'AkumulasiDebit'], ['akumulasi_kredit', 'AkumulasiKredit'], ['bunga', 'Bunga'],
];
const DOMESTIC_TEXTS: ReadonlyArray<[keyof CrsDomestikItem, string]> = [
  ['identitas_unik_koreksi', 'IdentitasUnikKoreksi'], ['nama_pemegang_rek', 'NamaPemegangRek'], ['id_pemegang_rek', 'IDPemegangRek (NPWP16/NIK)'],
  ['tin_pemegang_rek', 'TINPemegangRek'], ['nib', 'NIB'], ['akta_pemegang_rek', 'AktaPemegangRek'], ['paspor_pemegang_rek', 'PasporPemegangRek'],
  ['kewarganegaraan_pemegang_rek', 'KewarganegaraanPemegangRek'], ['tempat_lahir_pemegang_rek', 'TempatLahirPemegangRek'],
  ['tgl_lahir_pemegang_rek', 'TglLahirPemegangRek (YYYY-MM-DD)'], ['alamat_dom_pemegang_rek', 'AlamatDomPemegangRek'],
  ['alamat_korespondensi_pemegang_rek', 'AlamatKorespondensiPemegangRek'],
];
const DOMESTIC_FIELDS: EditorField[] = [
  ...DOMESTIC_NUMBERS.map(([key, label]): EditorField => ({ key, label, kind: 'number' })),
  ...DOMESTIC_TEXTS.map(([key, label]): EditorField => ({ key, label, ...(key === 'tgl_lahir_pemegang_rek' ? { holds: 'date' as const } : {}) })),
];
const FOREIGN_FIELDS: EditorField[] = [
  { key: 'res_country_code', label: 'ResCountryCode' }, { key: 'tin', label: 'TIN' }, { key: 'tin_issued_by', label: 'TIN IssuedBy' },
  { key: 'saldo_atau_nilai', label: 'AccountBalance', kind: 'number' }, { key: 'bunga', label: 'Payment (CRS502 Interest)', kind: 'number' },
];

/** The corrected row as it is sent: the amounts as numbers (an emptied one is 0). */
function withNumbers<R extends object>(row: R, fields: readonly EditorField[]): R {
  const out = { ...row } as Record<string, unknown>;
  for (const f of fields) if (f.kind === 'number') out[f.key] = amountOf(String(out[f.key] ?? '').trim() === '' ? 0 : out[f.key]);
  return out as R;
}

/**
 * A correction dialog's editor: the shared row editor over the row, its checks with what the
 * table's columns declare, and a save that closes only once the server took the row.
 */
function useCorrection<R extends object>(row: R, table: string, fields: readonly EditorField[], send: CorrectionSend<R>, onClose: () => void) {
  const editor = useRowEditor<Record<string, unknown>>({ ...row } as Record<string, unknown>, table);
  const checked = useMemo(() => editor.declared(fields), [fields, editor.declared]);
  const r = (editor.values ?? row) as R;
  const save = async () => {
    const closed = await editor.save(checked, async (values): Promise<EditRefusal | null> => {
      try {
        await send(withNumbers(values as R, checked));
        return null;
      } catch (e) {
        return { message: errText(e) || 'Gagal menyimpan data' };
      }
    });
    if (closed) onClose();
  };
  return { editor, r, save };
}

// Amounts are typed as text, so a mistyped one stays in view and is named on save.
const amountField = (label: string, value: unknown, onChange: (v: string) => void) => (
  <Field label={label} value={value === null || value === undefined ? '' : String(value)} inputMode="decimal" onChange={onChange} />
);

function DomestikEdit({ row, onClose, send }: { row: CrsDomestikItem; onClose: () => void; send: CorrectionSend<CrsDomestikItem> }) {
  const { editor, r, save } = useCorrection(row, 'rovalt_crs_domestik', DOMESTIC_FIELDS, send, onClose);
  const set = editor.set;
  const text = (k: keyof CrsDomestikItem, label: string = k, upper = false) => (
    <Field label={label} value={String(r[k] ?? '')} upper={upper} onChange={(v) => set(k, v)} />
  );
  const num = (k: keyof CrsDomestikItem, label: string) => amountField(label, r[k], (v) => set(k, v));
  return (
    <Modal onClose={onClose} title={`Edit Elemen XML <DataRekening> — ${row.nomor_rekening}`} subtitle={`IdentitasUnik: ${row.identitas_unik}`} size="xl"
      footer={<div className="flex justify-end gap-2"><button className={btn} onClick={onClose}>Batal</button><button className={btnPrimary} disabled={editor.saving} onClick={() => void save()}>Simpan Perubahan</button></div>}>
      <RefusalBanner refusal={editor.refusal} />
      <Group title="1. Status & Klasifikasi Pelaporan">
        <Select label="JenisData" value={r.jenis_data} options={JENIS_DATA} onChange={(v) => set('jenis_data', v)} />
        {text('identitas_unik_koreksi', 'IdentitasUnikKoreksi')}
        <Select label="StsRekening" value={r.sts_rekening} options={STS_REKENING} onChange={(v) => set('sts_rekening', v)} />
        <Select label="JenisPemegangRekening" value={r.jenis_pemegang_rekening} options={JENIS_PEMEGANG} onChange={(v) => set('jenis_pemegang_rekening', v)} />
      </Group>
      <Group title="2. Nilai Saldo, Mutasi & Penghasilan">
        {num('saldo_atau_nilai', 'SaldoAtauNilai')}{num('akumulasi_debit', 'AkumulasiDebit')}{num('akumulasi_kredit', 'AkumulasiKredit')}{num('bunga', 'Bunga')}
      </Group>
      <Group title="3. Identitas Pemegang Rekening">
        {text('nama_pemegang_rek', 'NamaPemegangRek')}{text('id_pemegang_rek', 'IDPemegangRek (NPWP16/NIK)')}{text('tin_pemegang_rek', 'TINPemegangRek')}
        {text('nib', 'NIB')}{text('akta_pemegang_rek', 'AktaPemegangRek')}{text('paspor_pemegang_rek', 'PasporPemegangRek')}
        {text('kewarganegaraan_pemegang_rek', 'KewarganegaraanPemegangRek', true)}{text('tempat_lahir_pemegang_rek', 'TempatLahirPemegangRek')}
        {text('tgl_lahir_pemegang_rek', 'TglLahirPemegangRek (YYYY-MM-DD)')}
      </Group>
      <Group title="4. Alamat">
        {text('alamat_dom_pemegang_rek', 'AlamatDomPemegangRek')}{text('alamat_korespondensi_pemegang_rek', 'AlamatKorespondensiPemegangRek')}
      </Group>
    </Modal>
  );
}

function PersonsDialog({ row, onClose, run, show, reload }: {
  row: CrsDomestikItem; onClose: () => void; run: (w: () => Promise<void>) => Promise<void>; show: (ok: boolean, t: string) => void; reload: () => Promise<void>;
}) {
  const [f, setF] = useState<PersonForm>(EMPTY_PERSON);
  const set = (k: keyof PersonForm, upper = false) => (v: string) => setF({ ...f, [k]: upper ? v.toUpperCase() : v });
  const add = () => {
    if (!f.nama_cp.trim()) {
      show(false, 'Nama Pengendali Entitas wajib diisi');
      return;
    }
    void run(async () => {
      await crsApi.addPerson(personPayload(row, f));
      show(true, 'Pengendali Entitas ditambahkan');
      setF(EMPTY_PERSON);
      await reload();
      onClose();
    });
  };
  return (
    <Modal onClose={onClose} title={`DataPengendaliEntitas — ${row.nama_pemegang_rek} (${row.nomor_rekening})`} size="lg">
      <ul className="mb-3 space-y-1 text-sm">
        {(row.pengendali_entitas ?? []).map((cp) => (
          <li key={cp.id} className="flex items-start justify-between rounded border p-1">
            <div>
              <div className="font-semibold">{cp.nama_cp} ({cp.kode_negara_cp})</div>
              <div className="text-xs">NIKCP: {cp.nik_cp || '-'} · NPWPTINCP: {cp.npwp_tin_cp || '-'} · Alamat: {cp.alamat_domisili_cp || '-'}</div>
            </div>
            <button className={btn} title="Hapus" onClick={() => void run(async () => {
              await crsApi.deletePerson(cp.id);
              show(true, 'Pengendali Entitas dihapus');
              await reload();
              onClose();
            })}>🗑</button>
          </li>
        ))}
      </ul>
      <Group title="Tambah Pengendali Entitas">
        <Field label="NamaCP *" value={f.nama_cp} onChange={set('nama_cp')} />
        <Field label="KodeNegaraCP (ID)" value={f.kode_negara_cp} onChange={set('kode_negara_cp', true)} />
        <Field label="NIKCP" value={f.nik_cp} onChange={set('nik_cp')} />
        <Field label="NPWPTINCP" value={f.npwp_tin_cp} onChange={set('npwp_tin_cp')} />
        <Field label="TempatLahirCP" value={f.tempat_lahir_cp} onChange={set('tempat_lahir_cp')} />
        <Field label="TglLahirCP (YYYY-MM-DD)" value={f.tgl_lahir_cp} onChange={set('tgl_lahir_cp')} />
        <Field label="AlamatDomisiliCP" value={f.alamat_domisili_cp} onChange={set('alamat_domisili_cp')} />
      </Group>
      <button className={btnPrimary} onClick={add}>Tambah Pengendali</button>
    </Modal>
  );
}

function InternasionalTab({ tahun, rows, search, npwp, busy, onHitung, onPreview, onExport, onSave }: {
  tahun: string; rows: CrsInternasionalItem[]; search: string; npwp: string; busy: boolean;
  onHitung: () => void; onPreview: () => void; onExport: () => void; onSave: (r: CrsInternasionalItem) => Promise<void>;
}) {
  const [editing, setEditing] = useState<CrsInternasionalItem | null>(null);
  const visible = rows.filter((r) => matchInternasional(r, search));
  const byKey = new Map(visible.map((r) => [String(r.id), r]));
  const tableRows: Row[] = visible.map((r) => ({
    id: String(r.id),
    DocRefId: r.doc_ref_id,
    AccountNumber: r.nomor_rekening,
    'Closed / Dormant': `${r.closed_account ? 'Closed' : 'Open'} / ${r.dormant_account ? 'Dormant' : 'Active'}`,
    AccountType: r.account_type,
    AccountHolder: `${r.nama_pemegang_rek} · ${r.jenis_pemegang_rekening} · CIF ${r.nomor_cif}`,
    'ResCountry / TIN': lacksResidence(r) ? `⚠ belum diisi / ${r.tin || '-'}` : `${r.res_country_code} / ${r.tin || '-'}`,
    SelfCert: r.self_cert_holder,
    DDProcedure: r.dd_procedure,
    JointAccount: r.is_joint_account ? `Ya (${r.joint_account_count})` : 'Tidak',
    AccountBalance: amountOf(r.saldo_atau_nilai),
    'Payment (CRS502)': amountOf(r.bunga),
    Lapor: r.is_included ? 'Ya' : 'Tidak',
  }));
  const columns = listColumns(['DocRefId', 'AccountNumber', 'Closed / Dormant', 'AccountType', 'AccountHolder', 'ResCountry / TIN', 'SelfCert', 'DDProcedure', 'JointAccount',
    'AccountBalance', 'Payment (CRS502)', 'Lapor'], FOREIGN_AMOUNTS);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-x-3 gap-y-1 rounded bg-slate-50 px-2 py-1 font-mono text-xs dark:bg-slate-800">
        <span>{'<CRS_OECD version="3.0">'}</span>
        <span>{'<SendingCompanyIN>'} <b>{npwp || '-'}</b></span>
        <span>{'<ReportingPeriod>'} <b>{tahun}-12-31</b></span>
        <span>{'<MessageTypeIndic>'} <b>CRS701</b></span>
        <span className="rounded bg-blue-100 px-1 text-blue-800">SiPINA-OJK XML v3.0</span>
      </div>
      <div className="mb-2 flex flex-wrap gap-2">
        <button className={btnPrimary} disabled={busy} onClick={onHitung}>Proses &amp; Tarik Rekening Tax Resident Asing</button>
        <button className={btn} disabled={busy} onClick={onPreview}>Preview XML v3.0</button>
        <button className={btn} disabled={busy} onClick={onExport}>Export XML CRS v3.0</button>
      </div>
      {visible.length === 0 ? (
        <p className="py-4 text-center text-sm text-slate-500">
          Belum ada rekening CRS Internasional. Tandai nasabah sebagai "Foreign Tax Resident" di tab Master Self-Cert terlebih dahulu.
        </p>
      ) : (
        <DataTable columns={columns} data={tableRows} sortable={false} maxHeight="60vh" decimalPlaces={0}
          actions={(row) => {
            const r = byKey.get(String(row.id));
            return r ? <button className={btn} title="Edit" onClick={() => setEditing(r)}>✎</button> : null;
          }} />
      )}
      {editing && <InternasionalEdit row={editing} onClose={() => setEditing(null)} send={onSave} />}
    </div>
  );
}

function InternasionalEdit({ row, onClose, send }: { row: CrsInternasionalItem; onClose: () => void; send: CorrectionSend<CrsInternasionalItem> }) {
  const { editor, r, save } = useCorrection(row, 'rovalt_crs_internasional', FOREIGN_FIELDS, send, onClose);
  const set = editor.set;
  return (
    <Modal onClose={onClose} title={`Edit Elemen XML CRS v3.0 — ${row.nomor_rekening}`} size="lg"
      footer={<div className="flex justify-end gap-2"><button className={btn} onClick={onClose}>Batal</button><button className={btnPrimary} disabled={editor.saving} onClick={() => void save()}>Simpan Perubahan</button></div>}>
      <RefusalBanner refusal={editor.refusal} />
      <div className="grid grid-cols-2 gap-2">
        <Field label="ResCountryCode" upper value={r.res_country_code} onChange={(v) => set('res_country_code', v)} />
        <Field label="TIN" value={r.tin} onChange={(v) => set('tin', v)} />
        <Field label="TIN IssuedBy" upper value={r.tin_issued_by} onChange={(v) => set('tin_issued_by', v)} />
        <Select label="SelfCert" value={r.self_cert_holder} options={SELF_CERT} onChange={(v) => set('self_cert_holder', v)} />
        <Select label="DDProcedure" value={r.dd_procedure} options={DD_PROCEDURE} onChange={(v) => set('dd_procedure', v)} />
        <Select label="AccountType" value={r.account_type} options={ACCOUNT_TYPE} onChange={(v) => set('account_type', v)} />
        {r.jenis_pemegang_rekening === 'ENTITAS' && (
          <Select label="AcctHolderType" value={r.acct_holder_type} options={ACCT_HOLDER_TYPE} onChange={(v) => set('acct_holder_type', v)} />
        )}
        {amountField('AccountBalance', r.saldo_atau_nilai, (v) => set('saldo_atau_nilai', v))}
        {amountField('Payment (CRS502 Interest)', r.bunga, (v) => set('bunga', v))}
      </div>
      <div className="mt-2 flex gap-3">
        <Check label="Closed" checked={r.closed_account} onChange={(v) => set('closed_account', v)} />
        <Check label="Dormant" checked={r.dormant_account} onChange={(v) => set('dormant_account', v)} />
        <Check label="Joint" checked={r.is_joint_account} onChange={(v) => set('is_joint_account', v)} />
        <Check label="Lapor" checked={r.is_included} onChange={(v) => set('is_included', v)} />
      </div>
    </Modal>
  );
}

function MasterTab({ rows, run, show, reload }: { rows: CrsNasabahExt[]; run: (w: () => Promise<void>) => Promise<void>; show: (ok: boolean, t: string) => void; reload: () => Promise<void> }) {
  const [f, setF] = useState<CrsNasabahExt>(EMPTY_EXT);
  const [q, setQ] = useState('');
  const [found, setFound] = useState<CrsLookupRow[]>([]);
  const lookup = () => {
    if (!q.trim()) return;
    void run(async () => setFound((await crsApi.lookup(q.trim())).data ?? []));
  };
  const save = () => {
    if (!f.cif.trim()) {
      show(false, 'CIF wajib diisi');
      return;
    }
    void run(async () => {
      await crsApi.saveNasabahExt(f);
      show(true, 'Data Kepatuhan Nasabah tersimpan');
      await reload();
    });
  };
  return (
    <div className="grid grid-cols-2 gap-3">
      <div>
        <h3 className="mb-1 text-sm font-semibold">Cari Nasabah &amp; Set Status Kepatuhan PMK-108</h3>
        <div className="mb-2 flex gap-1">
          <input aria-label="Cari Nasabah" className={input} placeholder="Cari CIF / Nama / NIK..." value={q} onChange={(e) => setQ(e.target.value)} />
          <button className={btn} onClick={lookup}>Cari</button>
        </div>
        <ul className="mb-2 max-h-40 overflow-auto text-sm">
          {found.map((n) => (
            <li key={n.cif}><button className="w-full text-left hover:bg-slate-100" onClick={() => setF({ ...f, cif: n.cif, nama_nasabah: n.nama })}>{n.nama} — {n.cif}</button></li>
          ))}
        </ul>
        <div className="grid grid-cols-2 gap-2">
          <Field label="CIF" value={f.cif} onChange={(v) => setF({ ...f, cif: v })} />
          <Field label="Nama Nasabah" value={f.nama_nasabah} onChange={(v) => setF({ ...f, nama_nasabah: v })} />
          <Select label="Self-Certification" value={f.valid_self_cert} options={SELF_CERT} onChange={(v) => setF({ ...f, valid_self_cert: v })} />
          <Select label="Due Diligence" value={f.dd_procedure} options={DD_PROCEDURE} onChange={(v) => setF({ ...f, dd_procedure: v })} />
          <Check label="Tax Resident Luar Negeri (CRS Intl)" checked={f.is_foreign_tax_resident} onChange={(v) => setF({ ...f, is_foreign_tax_resident: v })} />
          <Check label="Entitas Nonkeuangan Pasif" checked={f.is_pasif_nfe} onChange={(v) => setF({ ...f, is_pasif_nfe: v })} />
          <Field label="Negara Domisili Pajak" upper placeholder="ID / SG / MY / AU" value={f.negara_domisili_pajak} onChange={(v) => setF({ ...f, negara_domisili_pajak: v })} />
          <Field label="TIN Asing" value={f.tin_asing} onChange={(v) => setF({ ...f, tin_asing: v })} />
          <Field label="NIB (Opsional Override)" value={f.nib} onChange={(v) => setF({ ...f, nib: v })} />
          <Field label="No. Akta (Entitas)" value={f.no_akta} onChange={(v) => setF({ ...f, no_akta: v })} />
        </div>
        <button className={`${btnPrimary} mt-2`} onClick={save}>Simpan Data Kepatuhan</button>
      </div>
      <div>
        <h3 className="mb-1 text-sm font-semibold">Daftar Nasabah dengan Metadata CRS ({rows.length})</h3>
        <table className="w-full text-sm">
          <thead><tr>{['CIF / Nama', 'Self-Cert', 'Domisili Pajak', 'NIB / Pasif NFE', ''].map((h) => <th key={h} className="border-b text-left">{h}</th>)}</tr></thead>
          <tbody>
            {rows.map((n) => (
              <tr key={n.cif}>
                <td>{n.cif} / {n.nama_nasabah}</td>
                <td>{n.valid_self_cert}</td>
                <td>{n.is_foreign_tax_resident ? `${n.negara_domisili_pajak} (${n.tin_asing || '-'})` : 'ID (Domestik)'}</td>
                <td>{n.nib || '-'}{n.is_pasif_nfe ? ' · Pasif NFE' : ''}</td>
                <td className="space-x-1">
                  <button className={btn} onClick={() => setF({ ...EMPTY_EXT, ...n })}>Edit</button>
                  <button className={btn} title="Hapus" onClick={() => void run(async () => { await crsApi.deleteNasabahExt(n.cif); await reload(); })}>🗑</button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}

function ConfigTab({ config, run, show, reload }: { config: CrsConfig; run: (w: () => Promise<void>) => Promise<void>; show: (ok: boolean, t: string) => void; reload: () => Promise<void> }) {
  const [c, setC] = useState(config);
  useEffect(() => setC(config), [config]);
  return (
    <div className="max-w-xl">
      <h3 className="mb-2 text-sm font-semibold">Konfigurasi Lembaga Keuangan Pelapor (BPR)</h3>
      <div className="space-y-2">
        <Field label="NPWPLKPelapor (16 Digit)" maxLength={16} value={c.npwp_lk_pelapor} onChange={(v) => setC({ ...c, npwp_lk_pelapor: v })} />
        <Field label="Nama LK Pelapor" value={c.nama_lk_pelapor} onChange={(v) => setC({ ...c, nama_lk_pelapor: v })} />
        <Select label="JenisLembagaKeuangan" value={c.jenis_lk} options={JENIS_LK} onChange={(v) => setC({ ...c, jenis_lk: v })} />
        <Field label="Batas Saldo Orang Pribadi (IDR)" type="number" value={c.threshold_op} onChange={(v) => setC({ ...c, threshold_op: Number(v) })} />
        <Field label="Alamat LK Pelapor" value={c.alamat_lk} onChange={(v) => setC({ ...c, alamat_lk: v })} />
      </div>
      <button className={`${btnPrimary} mt-2`} onClick={() => void run(async () => {
        await crsApi.saveConfig(c);
        show(true, 'Konfigurasi CRS tersimpan');
        await reload();
      })}>Simpan Konfigurasi</button>
    </div>
  );
}
