// "Daftar Pelaporan LTBPR": the register's annual reports as purple cards, with the text, year and
// status filters, the creation and correction dialogs, and deletion of a report with its tables.
import { useMemo, useState } from 'react';
import { Modal } from '@/components/Modal';
import { ReportListCard } from '@/components/report/ReportListCard';
import {
  DIALOG_CONFIRM,
  RegisterDialogActions,
  RegisterPage,
  createRegisterReport,
  createdOf,
  toldRefusal,
  useRegisterList,
  yearFilter,
} from '@/components/report/registerList';
import { notify } from '@/lib/alertDialogs';
import { firstText } from '@/lib/reportRequests';
import { useAuthStore } from '@/stores/authStore';
import { loadReports, postLtbpr } from './ltbprApi';
import {
  CORRECTION_JENIS_CHOICES,
  CREATE_JENIS_CHOICES,
  JENIS_LABELS,
  NO_FILTER,
  correctedSelection,
  correctionBody,
  correctionDefaults,
  correctionRefusal,
  createBody,
  createLoaderText,
  createRefusal,
  createdSelection,
  defaultCreateChoice,
  filterReports,
  listedYears,
  selectionOf,
  yearChoices,
  type CorrectionChoice,
  type CreateChoice,
  type LtbprReportRow,
  type LtbprSelection,
} from './ltbprLogic';

export function LTBPRDaftarLaporan({ onOpen }: { onOpen: (s: LtbprSelection) => void }) {
  const creator = useAuthStore((s) => s.user?.nama_lengkap);
  const [creating, setCreating] = useState(false);
  const [correcting, setCorrecting] = useState<LtbprReportRow | null>(null);
  const list = useRegisterList({ module: 'LTBPR', load: loadReports, apply: filterReports, initial: NO_FILTER, post: postLtbpr });
  const years = useMemo(() => listedYears(list.rows), [list.rows]);

  const create = async (c: CreateChoice): Promise<boolean> => {
    if (toldRefusal(createRefusal(c))) return false;
    const reply = await createRegisterReport({
      loader: createLoaderText(c),
      post: () => postLtbpr('create-laporan', createBody(c, creator)),
      failText: (r) => firstText(r, ['responseMessage', 'message', 'error'], 'Terjadi kesalahan tidak diketahui.'),
      okText: (r) => r.responseMessage || `Laporan untuk Desember ${c.tahun} berhasil dibuat.`,
    });
    if (!reply) return false;
    setCreating(false);
    onOpen(createdSelection(c, createdOf(reply).id));
    return true;
  };

  const correct = async (row: LtbprReportRow, c: CorrectionChoice) => {
    if (toldRefusal(correctionRefusal(c))) return;
    try {
      const reply = await postLtbpr('update-laporan', correctionBody(row, c));
      if (reply.responseCode !== '00') {
        notify('error', '❌ Gagal Koreksi', firstText(reply, ['responseMessage', 'message', 'error'], 'Tidak dapat memperbarui laporan.'));
        return;
      }
      notify('success', '✅ Koreksi Berhasil', reply.responseMessage || 'Laporan berhasil diperbarui untuk koreksi.');
      setCorrecting(null);
      await list.reload();
      onOpen(correctedSelection(row, c));
    } catch {
      notify('error', 'Kesalahan', 'Terjadi error saat memperbarui laporan.');
    }
  };

  return (
    <RegisterPage
      module="LTBPR"
      stem="ltbpr"
      list={list}
      toolbar={{
        title: 'Daftar Pelaporan LTBPR',
        subtitle: 'Laporan Tahunan BPR dan Publikasi Kinerja Keuangan',
        theme: 'purple',
        ...yearFilter(list, years),
      }}
      onCreateNew={() => setCreating(true)}
      card={(r) => (
        <ReportListCard
          key={String(r.id)}
          report={r}
          theme="purple"
          jenisLabelMap={JENIS_LABELS}
          onOpen={() => onOpen(selectionOf(r))}
          onEdit={() => setCorrecting(r)}
          onDelete={() => void list.remove(r)}
        />
      )}
    >
      {creating && <CreateDialog onClose={() => setCreating(false)} onCreate={create} />}
      {correcting && <CorrectionDialog row={correcting} onClose={() => setCorrecting(null)} onSave={(c) => void correct(correcting, c)} />}
    </RegisterPage>
  );
}

const field =
  'h-10 w-full rounded-lg border border-slate-300 bg-white px-3 text-sm text-slate-800 outline-none focus:ring-2 focus:ring-purple-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100';
const labelCls = 'mb-1 block text-sm font-medium text-slate-700 dark:text-slate-200';

function CreateDialog({ onClose, onCreate }: { onClose: () => void; onCreate: (c: CreateChoice) => Promise<boolean> }) {
  const [choice, setChoice] = useState<CreateChoice>(() => defaultCreateChoice());
  const set = (patch: Partial<CreateChoice>) => setChoice((c) => ({ ...c, ...patch }));
  const confirm = async () => {
    if (await onCreate(choice)) set({ noSurat: '' });
  };
  return (
    <Modal
      title="🗓️ Buat Laporan Baru"
      size="sm"
      onClose={onClose}
      footer={<RegisterDialogActions onCancel={onClose} onConfirm={() => void confirm()} confirmLabel="Buat" confirmClass={DIALOG_CONFIRM.purple} />}
    >
      <div className="flex flex-col gap-3" data-testid="ltbpr-create-dialog">
        <label className="block">
          <span className={labelCls}>Periode:</span>
          <select aria-label="Periode" className={field} value={choice.tahun} onChange={(e) => set({ tahun: e.target.value })}>
            {yearChoices().map((y) => (
              <option key={y} value={y}>
                {y}
              </option>
            ))}
          </select>
        </label>
        <fieldset>
          <legend className={labelCls}>Jenis Pelaporan:</legend>
          {CREATE_JENIS_CHOICES.map((j) => (
            <label key={j.value} className="flex items-center gap-2 text-sm text-slate-700 dark:text-slate-200">
              <input type="radio" name="ltbpr-jenis" value={j.value} checked={choice.jenis === j.value} onChange={() => set({ jenis: j.value })} />
              {j.label}
            </label>
          ))}
        </fieldset>
        {choice.jenis === '2' && (
          <label className="block">
            <span className={labelCls}>
              Nomor Surat dari Pengawas OJK <span className="text-red-500">*</span>
            </span>
            <input aria-label="Nomor Surat dari Pengawas OJK" className={field} placeholder="Masukkan nomor surat..." value={choice.noSurat} onChange={(e) => set({ noSurat: e.target.value })} />
          </label>
        )}
        <label className="flex items-center gap-2 text-sm text-slate-700 dark:text-slate-200">
          <input type="checkbox" checked={choice.duplikasi} onChange={(e) => set({ duplikasi: e.target.checked })} />
          Duplikasi data dari tahun sebelumnya (jika tersedia)
        </label>
      </div>
    </Modal>
  );
}

function CorrectionDialog({ row, onClose, onSave }: { row: LtbprReportRow; onClose: () => void; onSave: (c: CorrectionChoice) => void }) {
  const [choice, setChoice] = useState<CorrectionChoice>(() => correctionDefaults(row));
  const set = (patch: Partial<CorrectionChoice>) => setChoice((c) => ({ ...c, ...patch }));
  return (
    <Modal
      title="✏️ Koreksi Pelaporan"
      size="sm"
      onClose={onClose}
      footer={<RegisterDialogActions onCancel={onClose} onConfirm={() => onSave(choice)} confirmLabel="Simpan & Lanjut" confirmClass={DIALOG_CONFIRM.purple} />}
    >
      <div className="flex flex-col gap-3" data-testid="ltbpr-correction-dialog">
        <label className="block">
          <span className={labelCls}>Jenis Pelaporan:</span>
          <select aria-label="Jenis Pelaporan" className={field} value={choice.jenis} onChange={(e) => set({ jenis: e.target.value })}>
            {CORRECTION_JENIS_CHOICES.map((j) => (
              <option key={j.value} value={j.value}>
                {j.label}
              </option>
            ))}
          </select>
        </label>
        {choice.jenis === '2' && (
          <label className="block">
            <span className={labelCls}>Nomor Surat OJK:</span>
            <input aria-label="Nomor Surat OJK" className={field} placeholder="S-123/OJK.05/2025" value={choice.noSurat} onChange={(e) => set({ noSurat: e.target.value })} />
          </label>
        )}
      </div>
    </Modal>
  );
}
