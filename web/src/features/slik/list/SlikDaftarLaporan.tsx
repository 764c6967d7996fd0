// The list of monthly SLIK reports and the dialog that creates one; the create dialog's frame and
// request serve the paid-off register too.
import { useState, type ReactNode } from 'react';
import { Modal } from '@/components/Modal';
import { useAuthStore } from '@/stores/authStore';
import { postJson, type Envelope, type Reply } from '../slikReportApi';
import { BULAN_NAMES, createYears, monthLabel, monthlyCreateBody, monthlySelection, type SlikSelection } from '../slikReportLogic';
import { SILENT, notify, withLoader } from '../slikUi';
import { MONTHLY_TEXTS, SlikReportList, useRegister } from './SlikReportList';

export const two = (n: number) => String(n).padStart(2, '0');

export const selectClass =
  'w-full rounded-lg border border-slate-300 bg-white px-3 py-2 text-sm text-slate-800 focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-500/20 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-100';
export const buttonGhost =
  'rounded-lg border border-slate-300 px-4 py-2 text-sm font-medium text-slate-700 hover:bg-slate-50 dark:border-slate-600 dark:text-slate-200 dark:hover:bg-slate-800';
export const buttonSolid = 'rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50';

export function MonthYearSelects({ month, year, onMonth, onYear }: { month: string; year: string; onMonth: (m: string) => void; onYear: (y: string) => void }) {
  return (
    <div className="grid grid-cols-2 gap-3">
      <select aria-label="Bulan" className={selectClass} value={month} onChange={(e) => onMonth(e.target.value)}>
        {BULAN_NAMES.map((name, i) => (
          <option key={name} value={two(i + 1)}>
            {name}
          </option>
        ))}
      </select>
      <select aria-label="Tahun" className={selectClass} value={year} onChange={(e) => onYear(e.target.value)}>
        {createYears().map((y) => (
          <option key={y} value={y}>
            {y}
          </option>
        ))}
      </select>
    </div>
  );
}

/** A register's create dialog: the period, the register's own fields, then Batal and Buat. */
export function CreateReportDialog({
  title,
  size,
  periodeLabel,
  onClose,
  onCreate,
  children,
}: {
  title: string;
  size: 'sm' | 'md';
  periodeLabel: string;
  onClose: () => void;
  onCreate: () => void;
  children: ReactNode;
}) {
  return (
    <Modal
      title={title}
      size={size}
      onClose={onClose}
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" className={buttonGhost} onClick={onClose}>
            Batal
          </button>
          <button type="button" className={buttonSolid} onClick={onCreate}>
            Buat
          </button>
        </div>
      }
    >
      <div className="flex flex-col gap-3">
        <span className="text-sm font-medium text-slate-700 dark:text-slate-200">{periodeLabel}</span>
        {children}
      </div>
    </Modal>
  );
}

/** Asks for a new report under the loader; a lost connection is told with `lostText` and gives null. */
export async function requestCreate(loaderText: string, body: unknown, lostText: string): Promise<Reply<Envelope> | null> {
  try {
    return await withLoader(loaderText, () => postJson<Envelope>('/slik/create-laporan', body, SILENT));
  } catch {
    notify('error', 'Kesalahan Sistem', lostText);
    return null;
  }
}

export function SlikDaftarLaporan({ onOpen }: { onOpen: (selection: SlikSelection) => void }) {
  const { rows, loading, reload } = useRegister('monthly', MONTHLY_TEXTS);
  const user = useAuthStore((s) => s.user);
  const now = new Date();
  const [open, setOpen] = useState(false);
  const [month, setMonth] = useState(two(now.getMonth() + 1));
  const [year, setYear] = useState(String(now.getFullYear()));
  const [copy, setCopy] = useState(true);

  const create = async () => {
    const label = monthLabel(year, month);
    const periode = `${year}${month}`;
    const loaderText = copy ? `Membuat laporan ${label} & menduplikasi data...` : `Membuat laporan ${label}...`;
    const reply = await requestCreate(loaderText, monthlyCreateBody(year, month, copy, user?.nama_lengkap ?? ''), 'Terjadi error saat menambah laporan baru.');
    if (!reply) return;
    const body = reply.body;
    if (body?.responseCode === '00') {
      notify('success', '✅ Berhasil!', body.responseMessage || `Laporan untuk ${label} berhasil dibuat.`);
      setOpen(false);
      const data = (body.responseData ?? {}) as { id?: string | number };
      onOpen({ periode, jenisPelaporan: '0', noSurat: '', prefixTable: `${periode}_0`, idLaporan: data.id ?? '', statusLapor: 'Draft' });
      return;
    }
    notify('error', '❌ Gagal Membuat Laporan', body?.responseMessage || body?.message || body?.error || 'Terjadi kesalahan saat membuat laporan.');
  };

  const dialog = open ? (
    <CreateReportDialog title="🗓️ Buat Laporan Baru" size="sm" periodeLabel="Periode:" onClose={() => setOpen(false)} onCreate={() => void create()}>
      <MonthYearSelects month={month} year={year} onMonth={setMonth} onYear={setYear} />
      <label className="flex items-center gap-2 text-sm text-slate-700 dark:text-slate-200">
        <input type="checkbox" checked={copy} onChange={(e) => setCopy(e.target.checked)} />
        Duplikasi data dari bulan sebelumnya (jika tersedia)
      </label>
    </CreateReportDialog>
  ) : null;

  return (
    <SlikReportList
      kind="monthly"
      texts={MONTHLY_TEXTS}
      theme="blue"
      rows={rows}
      loading={loading}
      reload={reload}
      onOpen={(row) => onOpen(monthlySelection(row))}
      onCreate={() => setOpen(true)}
      dialog={dialog}
    />
  );
}
