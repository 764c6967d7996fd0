// "Daftar Pelaporan RBB & REB BPR": plans and realisation reports as cards, with the module tabs,
// text, year and status filters, and the create, correction and delete dialogs.
import { useMemo, useState, type ReactNode } from 'react';
import { Plus, Search } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { ReportListCard } from '@/components/report/ReportListCard';
import { RegisterCardGrid, RegisterDialogActions, toldRefusal } from '@/components/report/registerList';
import { useReportList } from '@/components/report/useReportList';
import { ask, notify, withLoader } from '@/lib/alertDialogs';
import { postRegister, loadReports } from './rbbApi';
import {
  JENIS_BADGES,
  JENIS_CHOICES,
  NO_FILTER,
  REB_MONTHS,
  STATUS_CHOICES,
  correctionDefaults,
  correctionModalBadge,
  correctionRefusal,
  createBody,
  createLoaderText,
  createModalBadge,
  createPeriode,
  createRefusal,
  createdSelection,
  defaultCreateChoice,
  digitsOnly,
  filterReports,
  groupDigits,
  listedYears,
  selectionOf,
  updateBody,
  type CorrectionChoice,
  type CreateChoice,
  type ModuleTab,
  type RbbReportRow,
  type RbbSelection,
} from './rbbLogic';
import { KODE_RBB, KODE_REB } from './rbbRefs';

const LOAD_FAILURE = { title: 'Gagal Memuat Data', text: 'Terjadi kesalahan saat memuat daftar pelaporan RBB & REB.' };
const failure = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

export function RbbDaftarLaporan({ onOpen }: { onOpen: (s: RbbSelection) => void }) {
  const list = useReportList({
    load: loadReports,
    apply: filterReports,
    initial: NO_FILTER,
    failure: LOAD_FAILURE,
  });
  const { rows, filter, change, reload } = list;
  const years = useMemo(() => listedYears(rows), [rows]);
  const [creating, setCreating] = useState(false);
  const [correcting, setCorrecting] = useState<RbbReportRow | null>(null);

  const create = async (c: CreateChoice): Promise<boolean> => {
    if (toldRefusal(createRefusal(c))) return false;
    try {
      const reply = await withLoader(createLoaderText(c), () => postRegister('create-laporan', createBody(c)));
      if (reply.success !== true) {
        notify('error', 'Gagal Membuat Laporan', reply.error || 'Gagal membuat laporan RBB/REB.');
        return false;
      }
      notify('success', 'Berhasil Dibuat', `Pelaporan ${c.kode} periode ${createPeriode(c)} berhasil diinisialisasi.`);
      setCreating(false);
      onOpen(createdSelection(c, reply.data));
      return true;
    } catch (e) {
      notify('error', 'Terjadi Kesalahan', failure(e, 'Gagal terhubung ke server backend.'));
      return false;
    }
  };

  const correct = async (row: RbbReportRow, c: CorrectionChoice) => {
    if (toldRefusal(correctionRefusal(c))) return;
    try {
      const reply = await withLoader('Memperbarui status laporan...', () => postRegister('update-laporan', updateBody(row, c)));
      if (reply.success !== true) {
        notify('error', 'Gagal Update', reply.error || 'Gagal memperbarui laporan.');
        return;
      }
      notify('success', 'Berhasil Diperbarui', 'Status pelaporan berhasil diubah.');
      setCorrecting(null);
      await reload();
    } catch (e) {
      notify('error', 'Error', failure(e, 'Gagal menghubungi server.'));
    }
  };

  const remove = async (row: RbbReportRow) => {
    const yes = await ask({
      title: 'Hapus Pelaporan?',
      text: `Data seluruh tabel pelaporan ${row.kode_laporan ?? ''} periode ${row.periode ?? ''} akan dihapus secara permanen. Lanjutkan?`,
      confirm: 'Ya, Hapus Permanen',
      icon: 'warning',
    });
    if (!yes) return;
    try {
      const reply = await withLoader('Sedang menghapus data dan tabel pelaporan...', () => postRegister('delete-laporan', { id: Number(row.id) }));
      if (reply.success !== true) {
        notify('error', 'Gagal Menghapus', reply.error || 'Gagal menghapus laporan.');
        return;
      }
      notify('success', 'Berhasil Dihapus', 'Laporan dan seluruh tabelnya berhasil dibersihkan.');
      await reload();
    } catch (e) {
      notify('error', 'Error', failure(e, 'Gagal terhubung ke server backend.'));
    }
  };

  const tabs: { key: ModuleTab; label: string }[] = [
    { key: 'all', label: `Semua Modul (${rows.length})` },
    { key: KODE_RBB, label: 'RBB (Rencana Bisnis)' },
    { key: KODE_REB, label: 'REB (Realisasi & Pengawasan)' },
  ];

  return (
    <div className="flex flex-col gap-4" data-testid="rbb-daftar">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="text-base font-bold text-slate-800 dark:text-slate-100">Daftar Pelaporan RBB &amp; REB BPR</h2>
          <p className="text-sm text-slate-500 dark:text-slate-400">
            Kelola Rencana Bisnis BPR (RBBPRK27 - 21 Formulir) dan Laporan Realisasi Pengawasan (REBPRK27 - 3 Formulir).
          </p>
        </div>
        <button type="button" className={primaryBtn} onClick={() => setCreating(true)}>
          <Plus size={16} /> Buat Laporan Baru
        </button>
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <div role="tablist" className="flex gap-1 rounded-xl bg-slate-100 p-1 dark:bg-slate-800">
          {tabs.map((t) => (
            <button
              key={t.key}
              type="button"
              role="tab"
              aria-selected={filter.tab === t.key}
              onClick={() => change({ tab: t.key })}
              className={`rounded-lg px-3 py-1.5 text-xs font-semibold ${filter.tab === t.key ? 'bg-indigo-600 text-white' : 'text-slate-600 dark:text-slate-300'}`}
            >
              {t.label}
            </button>
          ))}
        </div>
        <label className="relative min-w-[14rem] flex-1 basis-64">
          <Search size={14} className="absolute left-3 top-1/2 -translate-y-1/2 text-slate-400" />
          <input className={`${field} pl-8`} placeholder="Cari laporan / no surat..." value={filter.search} onChange={(e) => change({ search: e.target.value })} />
        </label>
        <Choice label="Tahun" className="w-auto" value={filter.year} onChange={(year) => change({ year })} options={[{ value: 'all', label: 'Semua Tahun' }, ...years.map((y) => ({ value: y, label: y }))]} />
        <Choice label="Status" className="w-auto" value={filter.status} onChange={(status) => change({ status })} options={[{ value: 'all', label: 'Semua Status' }, ...STATUS_CHOICES.map((v) => ({ value: v, label: v }))]} />
      </div>

      <RegisterCardGrid
        module="RBB/REB"
        testId="rbb-report-list"
        list={list}
        loadingText="Memuat data pelaporan..."
        empty={
          <div className="py-10 text-center">
            <h3 className="text-sm font-bold text-slate-700 dark:text-slate-200">Belum Ada Pelaporan RBB/REB</h3>
            <p className="text-sm text-slate-500">
              Klik tombol &quot;Buat Laporan Baru&quot; di kanan atas untuk menginisialisasi pelaporan RBB atau REB periode baru.
            </p>
          </div>
        }
        card={(r) => (
          <ReportListCard
            key={String(r.id)}
            report={r}
            theme={r.kode_laporan === KODE_REB ? 'emerald' : 'indigo'}
            jenisLabelMap={JENIS_BADGES}
            onOpen={() => onOpen(selectionOf(r))}
            onEdit={() => setCorrecting(r)}
            onDelete={() => void remove(r)}
          />
        )}
      />
      {creating && <CreateDialog onClose={() => setCreating(false)} onCreate={create} />}
      {correcting && <CorrectionDialog row={correcting} onClose={() => setCorrecting(null)} onSave={(c) => void correct(correcting, c)} />}
    </div>
  );
}

const primaryBtn = 'inline-flex items-center gap-1.5 rounded-lg bg-indigo-600 px-4 py-2 text-sm font-semibold text-white hover:bg-indigo-700';
const fieldBase =
  'h-10 rounded-lg border border-slate-300 bg-white px-3 text-sm text-slate-800 outline-none focus:ring-2 focus:ring-indigo-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100';
const field = `${fieldBase} w-full`;
const labelCls = 'mb-1 block text-sm font-medium text-slate-700 dark:text-slate-200';

function Field({ label, children }: { label: ReactNode; children: ReactNode }) {
  return (
    <label className="block">
      <span className={labelCls}>{label}</span>
      {children}
    </label>
  );
}

function Choice({ label, value, onChange, options, className = 'w-full' }: { label: string; value: string; onChange: (v: string) => void; options: readonly { value: string; label: string }[]; className?: string }) {
  return (
    <select aria-label={label} className={`${fieldBase} ${className}`} value={value} onChange={(e) => onChange(e.target.value)}>
      {options.map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

const JenisSelect = ({ value, onChange }: { value: string; onChange: (v: string) => void }) => (
  <Choice label="Jenis Pelaporan" value={value} onChange={onChange} options={JENIS_CHOICES} />
);

function ModalField({ digits, badge, onChange }: { digits: string; badge: string; onChange: (digits: string) => void }) {
  return (
    <Field
      label={
        <span className="flex items-center justify-between gap-2">
          Modal Inti BPR (Rp):
          <span data-testid="rbb-modal-badge" className="rounded-full bg-indigo-50 px-2 py-0.5 text-[11px] font-semibold text-indigo-700 dark:bg-indigo-500/10 dark:text-indigo-300">
            {badge}
          </span>
        </span>
      }
    >
      <input aria-label="Modal Inti BPR (Rp)" inputMode="numeric" className={field} value={groupDigits(digits)} onChange={(e) => onChange(digitsOnly(e.target.value))} />
    </Field>
  );
}

function CreateDialog({ onClose, onCreate }: { onClose: () => void; onCreate: (c: CreateChoice) => Promise<boolean> }) {
  const [c, setC] = useState<CreateChoice>(() => defaultCreateChoice());
  const set = (patch: Partial<CreateChoice>) => setC((x) => ({ ...x, ...patch }));
  const confirm = async () => {
    if (await onCreate(c)) set({ noSurat: '' });
  };
  const rbb = c.kode === KODE_RBB;
  return (
    <Modal
      title="Inisialisasi Pelaporan RBB / REB Baru"
      subtitle="Mulai pelaporan Rencana Bisnis (RBB) atau Realisasi & Pengawasan (REB)"
      size="md"
      onClose={onClose}
      footer={<RegisterDialogActions onCancel={onClose} onConfirm={() => void confirm()} confirmLabel="Inisialisasi & Buka Laporan" confirmClass={primaryBtn} />}
    >
      <div className="flex flex-col gap-3" data-testid="rbb-create-dialog">
        <div>
          <span className={labelCls}>Pilih Modul Pelaporan:</span>
          <div className="grid grid-cols-2 gap-2">
            {[
              { kode: KODE_RBB, title: 'RBB (RBBPRK27)', line: 'Rencana Bisnis BPR (21 Form, Tahunan)' },
              { kode: KODE_REB, title: 'REB (REBPRK27)', line: 'Realisasi & Pengawasan (3 Form, Semesteran)' },
            ].map((m) => (
              <button
                key={m.kode}
                type="button"
                aria-pressed={c.kode === m.kode}
                onClick={() => set({ kode: m.kode as CreateChoice['kode'] })}
                className={`rounded-xl border p-3 text-left ${c.kode === m.kode ? 'border-indigo-500 bg-indigo-50 dark:bg-indigo-500/10' : 'border-slate-200 dark:border-slate-700'}`}
              >
                <span className="block text-sm font-bold">{m.title}</span>
                <span className="block text-xs text-slate-500">{m.line}</span>
              </button>
            ))}
          </div>
        </div>
        <div className="grid grid-cols-2 gap-3">
          <Field label="Tahun:">
            <input aria-label="Tahun" type="number" className={field} value={c.tahun} onChange={(e) => set({ tahun: e.target.value })} />
          </Field>
          <Field label="Bulan / Periode:">
            {rbb ? (
              <input aria-label="Bulan / Periode" className={field} value="12 (Tahunan - 31 Des)" readOnly />
            ) : (
              <Choice label="Bulan / Periode" value={c.bulanReb} onChange={(v) => set({ bulanReb: v as CreateChoice['bulanReb'] })} options={REB_MONTHS} />
            )}
          </Field>
        </div>
        {rbb && (
          <div>
            <ModalField digits={c.modalDigits} badge={createModalBadge(c.modalDigits)} onChange={(modalDigits) => set({ modalDigits })} />
            <p className="mt-1 text-xs text-slate-500">
              Sesuai pedoman VOZAV OJK: Jika Modal Inti &lt; Rp 50 M, proyeksi Des X+1 dan Des X+2 otomatis dikosongkan.
            </p>
          </div>
        )}
        <Field label="Jenis Pelaporan:">
          <JenisSelect value={c.jenis} onChange={(jenis) => set({ jenis })} />
        </Field>
        {c.jenis === '2' && (
          <Field
            label={
              <>
                Nomor Surat Perintah OJK: <span className="text-red-500">*</span>
              </>
            }
          >
            <input aria-label="Nomor Surat" className={field} placeholder="Contoh: SR-12/KR.03/2027" value={c.noSurat} onChange={(e) => set({ noSurat: e.target.value })} />
          </Field>
        )}
        <label className="flex items-center gap-2 text-sm text-slate-700 dark:text-slate-200">
          <input type="checkbox" checked={c.duplikasi} onChange={(e) => set({ duplikasi: e.target.checked })} />
          Salin isian data dari laporan periode sebelumnya (jika tersedia)
        </label>
      </div>
    </Modal>
  );
}

function CorrectionDialog({ row, onClose, onSave }: { row: RbbReportRow; onClose: () => void; onSave: (c: CorrectionChoice) => void }) {
  const [c, setC] = useState<CorrectionChoice>(() => correctionDefaults(row));
  const set = (patch: Partial<CorrectionChoice>) => setC((x) => ({ ...x, ...patch }));
  return (
    <Modal
      title="Ubah Metadata / Koreksi Laporan"
      subtitle={`Periode: ${row.periode ?? ''}`}
      size="md"
      onClose={onClose}
      footer={<RegisterDialogActions onCancel={onClose} onConfirm={() => onSave(c)} confirmLabel="Simpan Perubahan" confirmClass={primaryBtn} />}
    >
      <div className="flex flex-col gap-3" data-testid="rbb-correction-dialog">
        <Field label="Jenis Pelaporan:">
          <JenisSelect value={c.jenis} onChange={(jenis) => set({ jenis })} />
        </Field>
        {c.jenis === '2' && (
          <Field label="Nomor Surat OJK:">
            <input aria-label="Nomor Surat" className={field} value={c.noSurat} onChange={(e) => set({ noSurat: e.target.value })} />
          </Field>
        )}
        {row.kode_laporan !== KODE_REB && <ModalField digits={c.modalDigits} badge={correctionModalBadge(c.modalDigits)} onChange={(modalDigits) => set({ modalDigits })} />}
      </div>
    </Modal>
  );
}
