// "Daftar Pelaporan SCV": the register's SCV reports as cards, with the year, month, status and
// text filters, creation of a month's report and deletion of one with its tables.
import { useMemo, useState } from 'react';
import { Modal } from '@/components/Modal';
import { ReportListCard } from '@/components/report/ReportListCard';
import { DIALOG_CONFIRM, RegisterDialogActions, RegisterPage, createRegisterReport, createdOf, useRegisterList, yearFilter } from '@/components/report/registerList';
import { BULAN_OPTIONS } from '@/components/report/ReportListToolbar';
import { firstText } from '@/lib/reportRequests';
import { useAuthStore } from '@/stores/authStore';
import { loadRegister, postRegister } from './scvApi';
import {
  JENIS_CHOICES,
  JENIS_LABELS,
  NO_FILTER,
  PENGIRIMAN_CHOICES,
  createBody,
  createLoaderText,
  createdSelection,
  filterReports,
  listedYears,
  selectionOf,
  yearChoices,
  type CreateChoice,
  type ScvSelection,
} from './scvLogic';

export function ScvDaftarLaporan({ onOpen }: { onOpen: (s: ScvSelection) => void }) {
  const creator = useAuthStore((s) => s.user?.nama_lengkap) || 'System';
  const [creating, setCreating] = useState(false);
  const list = useRegisterList({ module: 'SCV', load: loadRegister, apply: filterReports, initial: NO_FILTER, post: postRegister });
  const years = useMemo(() => listedYears(list.rows), [list.rows]);

  const create = async (c: CreateChoice) => {
    setCreating(false);
    const reply = await createRegisterReport({
      loader: createLoaderText(c),
      post: () => postRegister('create-laporan', createBody(c, creator)),
      failText: (r) => firstText(r, ['responseMessage', 'message', 'error'], 'Terjadi kesalahan tidak diketahui.'),
      okText: (r) => r.responseMessage || `Laporan SCV periode ${c.bulan}/${c.tahun} berhasil dibuat.`,
    });
    if (!reply) return;
    onOpen(createdSelection(c, createdOf(reply).id));
  };

  return (
    <RegisterPage
      module="SCV"
      stem="scv"
      list={list}
      toolbar={{
        title: 'Daftar Pelaporan SCV',
        subtitle: 'Single Customer View - Penjaminan Simpanan Nasabah LPS',
        theme: 'emerald',
        ...yearFilter(list, years),
        selectedMonth: list.filter.month,
        onMonthChange: (month) => list.change({ month }),
      }}
      onCreateNew={() => setCreating(true)}
      card={(r) => <ReportListCard key={String(r.id)} report={r} theme="emerald" jenisLabelMap={JENIS_LABELS} onOpen={() => onOpen(selectionOf(r))} onDelete={() => void list.remove(r)} />}
    >
      {creating && <CreateDialog onClose={() => setCreating(false)} onCreate={(c) => void create(c)} />}
    </RegisterPage>
  );
}

const field =
  'h-10 w-full rounded-lg border border-slate-300 bg-white px-3 text-sm text-slate-800 outline-none focus:ring-2 focus:ring-emerald-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100';
const labelCls = 'mb-1 block text-sm font-medium text-slate-700 dark:text-slate-200';

function CreateDialog({ onClose, onCreate }: { onClose: () => void; onCreate: (c: CreateChoice) => void }) {
  const [choice, setChoice] = useState<CreateChoice>(() => {
    const now = new Date();
    return { tahun: String(now.getFullYear()), bulan: String(now.getMonth() + 1).padStart(2, '0'), jenis: '0', pengiriman: 'M', duplikasi: false };
  });
  const set = (patch: Partial<CreateChoice>) => setChoice((c) => ({ ...c, ...patch }));
  return (
    <Modal
      title="🗓️ Buat Laporan Baru"
      size="sm"
      onClose={onClose}
      footer={<RegisterDialogActions onCancel={onClose} onConfirm={() => onCreate(choice)} confirmLabel="Buat" confirmClass={DIALOG_CONFIRM.emerald} />}
    >
      <div className="flex flex-col gap-3">
        <div>
          <span className={labelCls}>Periode:</span>
          <div className="flex gap-2">
            <select aria-label="Bulan" className={field} value={choice.bulan} onChange={(e) => set({ bulan: e.target.value })}>
              {BULAN_OPTIONS.map((m) => (
                <option key={m.value} value={m.value}>
                  {m.label}
                </option>
              ))}
            </select>
            <select aria-label="Tahun" className={field} value={choice.tahun} onChange={(e) => set({ tahun: e.target.value })}>
              {yearChoices().map((y) => (
                <option key={y} value={y}>
                  {y}
                </option>
              ))}
            </select>
          </div>
        </div>
        <label className="block">
          <span className={labelCls}>Jenis Laporan:</span>
          <select aria-label="Jenis Laporan" className={field} value={choice.jenis} onChange={(e) => set({ jenis: e.target.value })}>
            {JENIS_CHOICES.map((j) => (
              <option key={j.value} value={j.value}>
                {j.label}
              </option>
            ))}
          </select>
        </label>
        <label className="block">
          <span className={labelCls}>Periode Pengiriman:</span>
          <select aria-label="Periode Pengiriman" className={field} value={choice.pengiriman} onChange={(e) => set({ pengiriman: e.target.value })}>
            {PENGIRIMAN_CHOICES.map((p) => (
              <option key={p.value} value={p.value}>
                {p.label}
              </option>
            ))}
          </select>
        </label>
        <label className="flex items-center gap-2 text-sm text-slate-700 dark:text-slate-200">
          <input type="checkbox" checked={choice.duplikasi} onChange={(e) => set({ duplikasi: e.target.checked })} />
          Duplikasi data dari bulan sebelumnya (jika tersedia)
        </label>
      </div>
    </Modal>
  );
}
