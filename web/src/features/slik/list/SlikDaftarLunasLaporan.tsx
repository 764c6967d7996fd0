// The list of paid-off SLIK reports and the dialog that creates one over a date range.
import { useState } from 'react';
import { useAuthStore } from '@/stores/authStore';
import {
  lunasCreateBody,
  lunasSelection,
  lunasWithDate,
  lunasWithMonth,
  monthRange,
  overlapText,
  type LunasCreateBody,
  type LunasDialogState,
  type OverlapEntry,
  type SlikSelection,
} from '../slikReportLogic';
import { ask, notify } from '../slikUi';
import { LUNAS_TEXTS, SlikReportList, useRegister } from './SlikReportList';
import { CreateReportDialog, MonthYearSelects, requestCreate, selectClass, two } from './SlikDaftarLaporan';

const text = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v));

function initialState(): LunasDialogState {
  const now = new Date();
  const year = String(now.getFullYear());
  const month = two(now.getMonth() + 1);
  const r = monthRange(year, month);
  return { year, month, start: r.start, end: r.end };
}

export function SlikDaftarLunasLaporan({ onOpen }: { onOpen: (selection: SlikSelection) => void }) {
  const { rows, loading, reload } = useRegister('lunas', LUNAS_TEXTS);
  const user = useAuthStore((s) => s.user);
  const [open, setOpen] = useState(false);
  const [state, setState] = useState<LunasDialogState>(initialState);

  const openDialog = () => {
    setState((s) => lunasWithMonth(s, s.year, s.month));
    setOpen(true);
  };

  const send = async (body: LunasCreateBody, periode: string, label: string): Promise<void> => {
    const reply = await requestCreate(`Sedang membuat pelaporan lunas (${label})...`, body, 'Terjadi error saat menambah pelaporan lunas baru.');
    if (!reply) return;
    const r = reply.body;
    if (r?.responseCode === '00') {
      notify('success', '✅ Berhasil!', r.responseMessage || `Pelaporan Lunas untuk periode ${label} berhasil dibuat.`);
      const data = (r.responseData ?? {}) as Record<string, unknown>;
      const got = text(data.periode) || periode;
      const prefix = text(data.prefix_table) || text(data.prefixTable) || text(data.prefix_tabel) || `${got}_LUNAS`;
      setOpen(false);
      void reload();
      onOpen({
        periode: got,
        jenisPelaporan: '0',
        noSurat: '',
        prefixTable: prefix,
        idLaporan: (data.id as string | number) ?? '',
        statusLapor: 'Draft',
        tglLunasMulai: text(data.tgl_lunas_mulai) || body.tgl_lunas_mulai,
        tglLunasSelesai: text(data.tgl_lunas_selesai) || body.tgl_lunas_selesai,
      });
      return;
    }
    if (r?.responseCode === '01' && r.responseMessage === 'OVERLAP_WARNING') {
      const list = Array.isArray(r.overlapping) ? (r.overlapping as OverlapEntry[]) : [];
      const yes = await ask({ title: '⚠️ Rentang Tanggal Tumpang Tindih', text: overlapText(list), confirm: 'Ya, Ganti', icon: 'warning' });
      // Once only: a second overlap answer to the forced request is not asked again.
      if (yes && !body.force) await send({ ...body, force: true }, periode, label);
      return;
    }
    notify('error', '❌ Gagal Membuat Laporan', r?.responseMessage || 'Terjadi kesalahan saat membuat laporan.');
  };

  const create = () => {
    const { body, periode, label } = lunasCreateBody(state, user?.nama_lengkap ?? '');
    void send(body, periode, label);
  };

  const dialog = open ? (
    <CreateReportDialog title="🗓️ Buat Laporan Lunas Baru" size="md" periodeLabel="Periode Pelaporan:" onClose={() => setOpen(false)} onCreate={create}>
      <MonthYearSelects
        month={state.month}
        year={state.year}
        onMonth={(m) => setState((s) => lunasWithMonth(s, s.year, m))}
        onYear={(y) => setState((s) => lunasWithMonth(s, y, s.month))}
      />
      <div className="grid grid-cols-2 gap-3">
        <label className="flex flex-col gap-1 text-sm font-medium text-slate-700 dark:text-slate-200">
          Tanggal Lunas Mulai:
          <input type="date" className={selectClass} value={state.start} onChange={(e) => setState((s) => lunasWithDate(s, 'start', e.target.value))} />
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium text-slate-700 dark:text-slate-200">
          Tanggal Lunas Selesai:
          <input type="date" className={selectClass} value={state.end} onChange={(e) => setState((s) => lunasWithDate(s, 'end', e.target.value))} />
        </label>
      </div>
      <p className="rounded-lg bg-indigo-50 p-3 text-xs text-indigo-800 dark:bg-indigo-500/10 dark:text-indigo-200">
        ℹ️ Laporan lunas hanya akan memuat rekening yang memiliki transaksi pelunasan pada rentang tanggal yang dipilih dan baki debet sudah 0.
      </p>
    </CreateReportDialog>
  ) : null;

  return (
    <SlikReportList
      kind="lunas"
      texts={LUNAS_TEXTS}
      theme="indigo"
      rows={rows}
      loading={loading}
      reload={reload}
      onOpen={(row) => onOpen(lunasSelection(row))}
      onCreate={openDialog}
      dialog={dialog}
    />
  );
}
