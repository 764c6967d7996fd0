// "Lapbul - Proses": the list of LAPBUL report instances, their register actions, and the
// preview of the one opened (drawn in place of the list, so the tab keeps both).
import { useCallback, useEffect, useMemo, useState } from 'react';
import { ReportListCard, DEFAULT_JENIS_LABELS } from '@/components/report/ReportListCard';
import { ReportListPagination } from '@/components/report/ReportListPagination';
import { ReportListToolbar, type ReportStatusFilter } from '@/components/report/ReportListToolbar';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore } from '@/stores/authStore';
import { createBody, createRefusal, duplicateBody, isSuccess, loadRegister, postRegister, replyMessage, type CreateInput, type LapbulReport } from './lapbulApi';
import { CreateReportDialog, DuplicateReportDialog, EditReportDialog } from './ReportDialogs';
import { ReportPreview } from './ReportPreview';
import { filterReports, yearsOf } from './reportFilter';

const PAGE_SIZE = 9;

type Dialog = { kind: 'create' } | { kind: 'edit'; report: LapbulReport } | { kind: 'duplicate'; report: LapbulReport } | null;

export function LaporanBulanan() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const user = useAuthStore((s) => s.user);
  const creator = user?.nama_lengkap || 'System';
  const [reports, setReports] = useState<LapbulReport[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState('');
  const [year, setYear] = useState('all');
  const [month, setMonth] = useState('all');
  const [status, setStatus] = useState<ReportStatusFilter>('all');
  const [page, setPage] = useState(1);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [busy, setBusy] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      setReports(await loadRegister());
    } catch (err) {
      showAlert({ icon: 'error', title: 'Gagal Memuat', text: err instanceof Error ? err.message : String(err) });
    } finally {
      setLoading(false);
    }
  }, [showAlert]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const filtered = useMemo(() => filterReports(reports, { search, year, month, status }), [reports, search, year, month, status]);
  const totalPages = Math.max(1, Math.ceil(filtered.length / PAGE_SIZE));
  const shown = filtered.slice((Math.min(page, totalPages) - 1) * PAGE_SIZE, Math.min(page, totalPages) * PAGE_SIZE);
  const opened = openId ? reports.find((r) => String(r.id) === openId) : undefined;

  /** Sends one register request and shows its reply; true on success. */
  const send = async (path: string, body: unknown, title: string): Promise<boolean> => {
    setBusy(true);
    try {
      const reply = await postRegister(path, body);
      const ok = isSuccess(reply);
      showAlert({ icon: ok ? 'success' : 'error', title: ok ? 'Berhasil' : title, text: replyMessage(reply) });
      if (ok) await reload();
      return ok;
    } catch (err) {
      showAlert({ icon: 'error', title, text: err instanceof Error ? err.message : String(err) });
      return false;
    } finally {
      setBusy(false);
    }
  };

  const create = async (input: CreateInput) => {
    const refusal = createRefusal(input);
    if (refusal) {
      showAlert({ icon: 'warning', title: 'Data Belum Lengkap', text: refusal });
      return;
    }
    if (await send('create-laporan', createBody(input), 'Gagal Membuat Laporan')) setDialog(null);
  };

  const remove = (report: LapbulReport) =>
    showAlert({
      icon: 'warning',
      title: 'Hapus Laporan',
      text: `Hapus ${report.nama_laporan ?? 'laporan'} beserta seluruh tabelnya?`,
      showCancelButton: true,
      confirmButtonText: 'Ya, Hapus',
      onConfirm: () => void send('delete-laporan', { id: Number(report.id) }, 'Gagal Menghapus Laporan'),
    });

  if (opened) {
    return <ReportPreview report={opened} reports={reports} onBack={() => setOpenId(null)} onChanged={reload} />;
  }

  return (
    <div className="flex flex-col gap-4 p-4">
      <ReportListToolbar
        title="Laporan Bulanan BPR"
        totalItems={filtered.length}
        searchTerm={search}
        onSearchChange={(v) => {
          setSearch(v);
          setPage(1);
        }}
        selectedYear={year}
        onYearChange={(v) => {
          setYear(v);
          setPage(1);
        }}
        availableYears={yearsOf(reports)}
        selectedMonth={month}
        onMonthChange={(v) => {
          setMonth(v);
          setPage(1);
        }}
        statusFilter={status}
        onStatusFilterChange={(v) => {
          setStatus(v);
          setPage(1);
        }}
        onCreateNew={() => setDialog({ kind: 'create' })}
      />
      {loading && reports.length === 0 ? (
        <p className="py-10 text-center text-sm text-slate-500">Memuat daftar laporan...</p>
      ) : filtered.length === 0 ? (
        <p className="py-10 text-center text-sm text-slate-500">Belum ada laporan.</p>
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3" data-testid="lapbul-report-list">
          {shown.map((r) => (
            <ReportListCard
              key={String(r.id)}
              report={r}
              jenisLabelMap={DEFAULT_JENIS_LABELS}
              onOpen={() => setOpenId(String(r.id))}
              onEdit={() => setDialog({ kind: 'edit', report: r })}
              onDuplicate={() => setDialog({ kind: 'duplicate', report: r })}
              onDelete={() => remove(r)}
            />
          ))}
        </div>
      )}
      <ReportListPagination currentPage={Math.min(page, totalPages)} totalPages={totalPages} totalFiltered={filtered.length} pageSize={PAGE_SIZE} onPageChange={setPage} />

      {dialog?.kind === 'create' && <CreateReportDialog busy={busy} creator={creator} onClose={() => setDialog(null)} onSubmit={(i) => void create(i)} />}
      {dialog?.kind === 'edit' && (
        <EditReportDialog
          report={dialog.report}
          busy={busy}
          onClose={() => setDialog(null)}
          onSubmit={async (noSurat) => {
            const r = dialog.report;
            if (await send('update-laporan', { id: Number(r.id), nomor_surat: noSurat, jenis_pelaporan: r.jenis_pelaporan ?? '0' }, 'Gagal Memperbarui Laporan')) setDialog(null);
          }}
        />
      )}
      {dialog?.kind === 'duplicate' && (
        <DuplicateReportDialog
          report={dialog.report}
          busy={busy}
          onClose={() => setDialog(null)}
          onSubmit={async (jenis, noSurat) => {
            if (jenis === '2' && noSurat.trim() === '') {
              showAlert({ icon: 'warning', title: 'Data Belum Lengkap', text: 'Nomor surat wajib diisi untuk koreksi OJK' });
              return;
            }
            if (await send('duplicate-laporan', duplicateBody(dialog.report, jenis, noSurat, creator), 'Gagal Menduplikasi Laporan')) setDialog(null);
          }}
        />
      )}
    </div>
  );
}
