// "Daftar Pelaporan OBOX": the register's OBOX reports as cards, with the date, status and text
// filters, creation of a new report for a day and deletion of one with its tables.
import { useState } from 'react';
import { Modal } from '@/components/Modal';
import { ReportListCard, DEFAULT_JENIS_LABELS } from '@/components/report/ReportListCard';
import { RegisterCardGrid, createRegisterReport, deleteRegisterReport } from '@/components/report/registerList';
import { REPORT_LIST_PAGE_SIZE, useReportList } from '@/components/report/useReportList';
import { ReportListToolbar, type ReportStatusFilter } from '@/components/report/ReportListToolbar';
import { notify } from '@/lib/alertDialogs';
import { useAuthStore } from '@/stores/authStore';
import { loadRegister, postRegister } from './oboxApi';
import {
  NO_FILTER,
  createBody,
  createDate,
  createdSelection,
  filterReports,
  selectionOf,
  todayJakarta,
  type OboxReportRow,
  type OboxSelection,
} from './oboxLogic';

const replyText = (e: { responseMessage?: string }, fallback: string) => e.responseMessage || fallback;

const LOAD_FAILURE = { title: 'Gagal Memuat', text: 'Terjadi kesalahan saat memuat daftar laporan.' };

export function OboxDaftarLaporan({ onOpen }: { onOpen: (s: OboxSelection) => void }) {
  const creator = useAuthStore((s) => s.user?.nama_lengkap) || 'System';
  const [creating, setCreating] = useState(false);

  const { rows, loading, filter, change, filtered, pages, current, setPage, shown, reload } = useReportList({
    load: loadRegister,
    apply: filterReports,
    initial: NO_FILTER,
    failure: LOAD_FAILURE,
  });

  const remove = (row: OboxReportRow) =>
    deleteRegisterReport('OBOX', () => postRegister('delete-laporan', { id: Number(row.id) }), reload);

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
    const made = (reply.responseData ?? {}) as { id?: unknown; periode?: unknown };
    onOpen(createdSelection(String(made.periode ?? d.periode) || d.periode, made.id));
  };

  return (
    <div className="flex flex-col gap-4" data-testid="obox-daftar">
      <ReportListToolbar
        title="Daftar Pelaporan OBOX"
        subtitle="One Box Banking Reporting harian dan transaksional BPR"
        totalItems={filtered.length}
        searchTerm={filter.search}
        onSearchChange={(search) => change({ search })}
        selectedDate={filter.date}
        onDateChange={(date) => change({ date })}
        statusFilter={filter.status}
        onStatusFilterChange={(status: ReportStatusFilter) => change({ status })}
        onCreateNew={() => setCreating(true)}
      />
      <RegisterCardGrid
        module="OBOX"
        testId="obox-report-list"
        loading={loading}
        anyRows={rows.length > 0}
        filteredCount={filtered.length}
        shown={shown}
        page={current}
        pages={pages}
        pageSize={REPORT_LIST_PAGE_SIZE}
        onPageChange={setPage}
        card={(r) => <ReportListCard key={String(r.id)} report={r} jenisLabelMap={DEFAULT_JENIS_LABELS} onOpen={() => onOpen(selectionOf(r))} onDelete={() => void remove(r)} />}
      />
      {creating && <CreateDialog onClose={() => setCreating(false)} onCreate={(iso) => void create(iso)} />}
    </div>
  );
}

function CreateDialog({ onClose, onCreate }: { onClose: () => void; onCreate: (iso: string) => void }) {
  const [date, setDate] = useState(() => todayJakarta());
  return (
    <Modal
      title="🗓️ Buat Laporan Baru"
      size="sm"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="rounded-lg border border-slate-300 px-4 py-2 text-sm font-semibold hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-800" onClick={onClose}>
            Batal
          </button>
          <button type="button" className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700" onClick={() => onCreate(date)}>
            Buat
          </button>
        </>
      }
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
