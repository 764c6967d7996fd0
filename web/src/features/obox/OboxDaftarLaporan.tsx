// "Daftar Pelaporan OBOX": the register's OBOX reports as cards, with the date, status and text
// filters, creation of a new report for a day and deletion of one with its tables.
import { useState } from 'react';
import { Modal } from '@/components/Modal';
import { ReportListCard, DEFAULT_JENIS_LABELS } from '@/components/report/ReportListCard';
import { DIALOG_CONFIRM, RegisterDialogActions, RegisterPage, createRegisterReport, createdOf, useRegisterList } from '@/components/report/registerList';
import { notify } from '@/lib/alertDialogs';
import { useAuthStore } from '@/stores/authStore';
import { loadRegister, postRegister } from './oboxApi';
import { NO_FILTER, createBody, createDate, createdSelection, filterReports, selectionOf, todayJakarta, type OboxSelection } from './oboxLogic';

const replyText = (e: { responseMessage?: string }, fallback: string) => e.responseMessage || fallback;

export function OboxDaftarLaporan({ onOpen }: { onOpen: (s: OboxSelection) => void }) {
  const creator = useAuthStore((s) => s.user?.nama_lengkap) || 'System';
  const [creating, setCreating] = useState(false);
  const list = useRegisterList({ module: 'OBOX', load: loadRegister, apply: filterReports, initial: NO_FILTER, post: postRegister });

  const create = async (iso: string) => {
    const d = createDate(iso);
    if (!d) {
      notify('warning', 'Tanggal Tidak Valid', 'Pilih tanggal periode laporan terlebih dahulu.');
      return;
    }
    setCreating(false);
    const reply = await createRegisterReport({
      loader: `Sedang membuat laporan OBOX (${d.label})...`,
      post: () => postRegister('create-laporan', createBody(d, creator)),
      failText: (r) => replyText(r, 'Laporan tidak dapat dibuat.'),
      okText: (r) => replyText(r, 'Laporan baru berhasil dibuat'),
    });
    if (!reply) return;
    const made = createdOf(reply);
    onOpen(createdSelection(String(made.periode ?? d.periode) || d.periode, made.id));
  };

  return (
    <RegisterPage
      module="OBOX"
      stem="obox"
      list={list}
      toolbar={{
        title: 'Daftar Pelaporan OBOX',
        subtitle: 'One Box Banking Reporting harian dan transaksional BPR',
        selectedDate: list.filter.date,
        onDateChange: (date) => list.change({ date }),
      }}
      onCreateNew={() => setCreating(true)}
      card={(r) => <ReportListCard key={String(r.id)} report={r} jenisLabelMap={DEFAULT_JENIS_LABELS} onOpen={() => onOpen(selectionOf(r))} onDelete={() => void list.remove(r)} />}
    >
      {creating && <CreateDialog onClose={() => setCreating(false)} onCreate={(iso) => void create(iso)} />}
    </RegisterPage>
  );
}

function CreateDialog({ onClose, onCreate }: { onClose: () => void; onCreate: (iso: string) => void }) {
  const [date, setDate] = useState(() => todayJakarta());
  return (
    <Modal
      title="🗓️ Buat Laporan Baru"
      size="sm"
      onClose={onClose}
      footer={<RegisterDialogActions onCancel={onClose} onConfirm={() => onCreate(date)} confirmLabel="Buat" confirmClass={DIALOG_CONFIRM.blue} />}
    >
      <label htmlFor="obox-periode" className="mb-1 block text-sm font-medium text-slate-700 dark:text-slate-200">
        Periode (Tanggal):
      </label>
      <input
        id="obox-periode"
        type="date"
        value={date}
        onChange={(e) => setDate(e.target.value)}
        className="h-10 w-full rounded-lg border border-slate-300 bg-white px-3 text-sm text-slate-800 outline-none focus:ring-2 focus:ring-blue-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100 dark:[color-scheme:dark]"
      />
    </Modal>
  );
}
