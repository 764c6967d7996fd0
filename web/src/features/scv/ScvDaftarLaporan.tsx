// "Daftar Pelaporan SCV": the register's SCV reports as cards, with the year, month, status and
// text filters, creation of a month's report and deletion of one with its tables.
import { useMemo, useState } from 'react';
import { Modal } from '@/components/Modal';
import { ReportListCard } from '@/components/report/ReportListCard';
import { RegisterCardGrid, createRegisterReport, deleteRegisterReport } from '@/components/report/registerList';
import { REPORT_LIST_PAGE_SIZE, useReportList } from '@/components/report/useReportList';
import { BULAN_OPTIONS, ReportListToolbar } from '@/components/report/ReportListToolbar';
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
  type ScvReportRow,
  type ScvSelection,
} from './scvLogic';

const LOAD_FAILURE = { title: 'Gagal Memuat', text: 'Terjadi kesalahan saat memuat daftar laporan.' };

export function ScvDaftarLaporan({ onOpen }: { onOpen: (s: ScvSelection) => void }) {
  const creator = useAuthStore((s) => s.user?.nama_lengkap) || 'System';
  const [creating, setCreating] = useState(false);

  const { rows, loading, filter, change, filtered, pages, current, setPage, shown, reload } = useReportList({
    load: loadRegister,
    apply: filterReports,
    initial: NO_FILTER,
    failure: LOAD_FAILURE,
  });
  const years = useMemo(() => listedYears(rows), [rows]);

  const remove = (row: ScvReportRow) =>
    deleteRegisterReport('SCV', () => postRegister('delete-laporan', { id: Number(row.id) }), reload);

  const create = async (c: CreateChoice) => {
    setCreating(false);
    const reply = await createRegisterReport({
      loader: createLoaderText(c),
      post: () => postRegister('create-laporan', createBody(c, creator)),
      failText: (r) => firstText(r, ['responseMessage', 'message', 'error'], 'Terjadi kesalahan tidak diketahui.'),
      okText: (r) => r.responseMessage || `Laporan SCV periode ${c.bulan}/${c.tahun} berhasil dibuat.`,
    });
    if (!reply) return;
    const made = (reply.responseData ?? {}) as { id?: unknown };
    onOpen(createdSelection(c, made.id));
  };

  return (
    <div className="flex flex-col gap-4" data-testid="scv-daftar">
      <ReportListToolbar
        title="Daftar Pelaporan SCV"
        subtitle="Single Customer View - Penjaminan Simpanan Nasabah LPS"
        theme="emerald"
        totalItems={filtered.length}
        searchTerm={filter.search}
        onSearchChange={(search) => change({ search })}
        selectedYear={filter.year}
        onYearChange={(year) => change({ year })}
        availableYears={years}
        selectedMonth={filter.month}
        onMonthChange={(month) => change({ month })}
        statusFilter={filter.status}
        onStatusFilterChange={(status) => change({ status })}
        onCreateNew={() => setCreating(true)}
      />
      <RegisterCardGrid
        module="SCV"
        testId="scv-report-list"
        loading={loading}
        anyRows={rows.length > 0}
        filteredCount={filtered.length}
        shown={shown}
        page={current}
        pages={pages}
        pageSize={REPORT_LIST_PAGE_SIZE}
        onPageChange={setPage}
        card={(r) => <ReportListCard key={String(r.id)} report={r} theme="emerald" jenisLabelMap={JENIS_LABELS} onOpen={() => onOpen(selectionOf(r))} onDelete={() => void remove(r)} />}
      />
      {creating && <CreateDialog onClose={() => setCreating(false)} onCreate={(c) => void create(c)} />}
    </div>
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
      footer={
        <>
          <button type="button" className="rounded-lg border border-slate-300 px-4 py-2 text-sm font-semibold hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-800" onClick={onClose}>
            Batal
          </button>
          <button type="button" className="rounded-lg bg-emerald-600 px-4 py-2 text-sm font-semibold text-white hover:bg-emerald-700" onClick={() => onCreate(choice)}>
            Buat
          </button>
        </>
      }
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
