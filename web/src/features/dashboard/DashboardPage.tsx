import { useCallback, useEffect, useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { Cell, Pie, PieChart } from 'recharts';
import { AlertTriangle, CalendarDays, ChevronDown, ChevronUp, Folder, Info, Plus, Settings2, ShieldCheck, Trash2 } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { iconFor } from '@/lib/icons';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore } from '@/stores/authStore';
import { loadPermissions, usePermissionStore } from '@/stores/permissionStore';
import { addCustomReport, deleteCustomReport, loadEntries, toggleStatus } from './dashboardApi';
import {
  SUDAH,
  calendarWeeks,
  clockText,
  complianceRate,
  dateText,
  dayMonthLong,
  dayMonthShort,
  daysLeft,
  greeting,
  handAngles,
  markOf,
  moduleCards,
  monthLabel,
  reminders,
  shortDate,
  zoneName,
  type ReportEntry,
} from './dashboardLogic';

const monthKey = (d: Date) => d.getFullYear() * 12 + d.getMonth();
const fail = (title: string, err: unknown) =>
  useAlertStore.getState().showAlert({ icon: 'error', title, text: err instanceof Error ? err.message : String(err) });

function useNow(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const t = setInterval(() => setNow(new Date()), 1000);
    return () => clearInterval(t);
  }, []);
  return now;
}

export function DashboardPage() {
  const now = useNow();
  const user = useAuthStore((s) => s.user);
  const tree = usePermissionStore((s) => s.tree);
  const navigate = useNavigate();
  const [entries, setEntries] = useState<ReportEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [open, setOpen] = useState(true);
  const [managing, setManaging] = useState(false);
  const [round, setRound] = useState(0);
  const month = monthKey(now);

  useEffect(() => {
    void loadPermissions();
  }, []);

  useEffect(() => {
    let live = true;
    loadEntries(new Date())
      .then((list) => live && setEntries(list))
      .catch((err: unknown) => {
        console.error('Gagal ambil status pelaporan:', err);
        if (live) setEntries([]);
      })
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [month, round]);

  const reload = useCallback(() => setRound((r) => r + 1), []);

  const toggle = async (e: ReportEntry) => {
    try {
      await toggleStatus(e);
      reload();
    } catch (err) {
      fail('Gagal update status', err);
    }
  };

  const done = entries.filter((e) => e.status === SUDAH).length;
  const rate = complianceRate(entries);
  const cards = useMemo(() => moduleCards(tree), [tree]);
  const soon = reminders(entries, now);

  return (
    <div className="flex flex-col gap-5 p-4" data-testid="dashboard">
      <header className="rounded-2xl bg-gradient-to-r from-blue-900 to-indigo-800 p-5 text-white shadow">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <p className="text-xs font-bold tracking-widest text-blue-200">ROVALT AUTOMATION ZUZOV</p>
            <p className="mt-1 flex items-center gap-1 text-xs text-emerald-300">
              <ShieldCheck className="h-3.5 w-3.5" /> Sistem Aktif &amp; Terverifikasi
            </p>
            <h1 className="mt-2 text-2xl font-bold">
              {greeting(now.getHours())}, {user?.nama_lengkap || 'Executive Operator'}
            </h1>
            <p className="text-sm text-blue-100">{user?.nama_kantor || 'Kantor belum diatur'}</p>
            <p className="text-sm text-blue-100">Periode Pelaporan: {monthLabel(now)}</p>
          </div>
          <div className="min-w-[16rem] rounded-xl bg-white/10 p-3">
            <p className="text-xs text-blue-100">Tingkat Kepatuhan Periode</p>
            <p className="text-3xl font-bold" data-testid="compliance-rate">{rate}%</p>
            <div className="mt-1 h-2 rounded bg-white/20">
              <div className="h-2 rounded bg-emerald-400" style={{ width: `${rate}%` }} />
            </div>
            <p className="mt-2 text-xs">
              {done} Sudah Lapor · {entries.length - done} Menunggu
            </p>
          </div>
        </div>
        <div className="mt-4 flex gap-2">
          <button type="button" className="inline-flex items-center gap-1 rounded-lg bg-white px-3 py-2 text-sm font-semibold text-blue-900" onClick={() => setManaging(true)}>
            <Settings2 className="h-4 w-4" /> Kelola Status Lapor
          </button>
          <button type="button" title="Tentang ROVALT & Arsitek Sistem" className="inline-flex items-center gap-1 rounded-lg border border-white/40 px-3 py-2 text-sm" onClick={() => navigate('/app/about')}>
            <Info className="h-4 w-4" /> Tentang
          </button>
        </div>
      </header>

      <section>
        <div className="mb-2 flex items-end justify-between">
          <div>
            <h2 className="text-lg font-bold text-slate-900 dark:text-white">Navigasi Modul Pelaporan</h2>
            <p className="text-xs text-slate-500">Akses langsung engine otomasi, validasi data, dan generate file regulatori</p>
          </div>
          <span className="text-xs font-semibold text-slate-500">{cards.length} Modul Terintegrasi</span>
        </div>
        <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
          {cards.map((c) => {
            const Icon = iconFor(c.icon, Folder);
            return (
              <button
                key={c.id}
                type="button"
                onClick={() => navigate(c.path)}
                className="flex flex-col gap-1 rounded-xl border border-slate-200 bg-white p-3 text-left shadow-sm hover:border-blue-400 dark:border-slate-800 dark:bg-slate-900"
              >
                <div className="flex items-center justify-between">
                  <Icon className="h-5 w-5 text-blue-600" />
                  <span className="rounded bg-blue-50 px-1.5 text-[10px] font-bold text-blue-700">{c.badge}</span>
                </div>
                <span className="text-sm font-semibold text-slate-800 dark:text-slate-100">{c.name}</span>
                <span className="text-[11px] text-slate-500">{c.description}</span>
                <div className="mt-1 flex items-center justify-between text-[10px]">
                  <span className="rounded bg-slate-100 px-1.5 text-slate-600 dark:bg-slate-800">{c.tag}</span>
                  <span className="font-semibold text-blue-600">Buka </span>
                </div>
              </button>
            );
          })}
        </div>
      </section>

      <section className="rounded-2xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900">
        <div className="flex items-center justify-between">
          <div>
            <h2 className="text-lg font-bold text-slate-900 dark:text-white">Monitoring Kepatuhan &amp; Kalender Pelaporan</h2>
            <p className="text-xs text-slate-500">Jadwal deadline, status pelaporan aktif, dan kalender kepatuhan OJK &amp; LPS</p>
          </div>
          <button type="button" className="inline-flex items-center gap-1 rounded-lg border px-2 py-1 text-xs" onClick={() => setOpen((v) => !v)}>
            {done}/{entries.length} Selesai {open ? <ChevronUp className="h-3 w-3" /> : <ChevronDown className="h-3 w-3" />}
          </button>
        </div>
        {loading && <p className="mt-3 text-sm text-slate-500">Memuat status pelaporan...</p>}
        {open && (
          <div className="mt-4 flex flex-col gap-4">
            <div className="grid gap-4 lg:grid-cols-3">
              <Clock now={now} />
              <Calendar entries={entries} now={now} />
              <Stats done={done} pending={entries.length - done} rate={rate} />
            </div>
            {soon.length > 0 && (
              <div className="flex flex-wrap items-center gap-3 rounded-xl border border-rose-200 bg-rose-50 p-3 text-sm text-rose-800" data-testid="dashboard-reminder">
                <AlertTriangle className="h-5 w-5" />
                <div className="flex-1">
                  <p className="font-bold">Perhatian: {soon.length} Pelaporan Mendekati Batas Akhir!</p>
                  <p>Mohon pastikan validasi dan berkas telah siap untuk: {soon.map((e) => e.name).join(', ')}.</p>
                </div>
                <span className="rounded bg-rose-600 px-2 py-1 text-xs font-bold text-white">Segera Kirim</span>
              </div>
            )}
            <DeadlineTable entries={entries} now={now} onToggle={toggle} onManage={() => setManaging(true)} />
            <div>
              <h3 className="mb-2 text-sm font-bold text-slate-800 dark:text-slate-100">Rincian Ketentuan Batas Waktu Periode Ini · {monthLabel(now)}</h3>
              <div className="grid grid-cols-2 gap-2 lg:grid-cols-3">
                {entries.map((e, i) => (
                  <div key={`${e.kode}-${e.id ?? i}`} className="rounded-lg border border-slate-200 p-2 text-xs dark:border-slate-800">
                    <div className="flex justify-between">
                      <span className="font-bold">{e.custom ? 'MODUL' : e.kode}</span>
                      <span className={e.status === SUDAH ? 'text-emerald-600' : 'text-amber-600'}>{e.status === SUDAH ? 'Selesai' : 'Pending'}</span>
                    </div>
                    <p>{e.name}</p>
                    <p>Batas: {e.due ? dayMonthLong(e.due) : '-'}</p>
                    {e.correction && <p>Koreksi: {dayMonthLong(e.correction)}</p>}
                  </div>
                ))}
              </div>
            </div>
          </div>
        )}
      </section>

      {managing && <ManageDialog entries={entries} onClose={() => setManaging(false)} onToggle={toggle} onChanged={reload} />}
    </div>
  );
}

function Clock({ now }: { now: Date }) {
  const [h, m, s] = handAngles(now);
  const hand = (deg: number, len: number, width: number, color: string) => (
    <line x1="50" y1="50" x2="50" y2={50 - len} stroke={color} strokeWidth={width} strokeLinecap="round" transform={`rotate(${deg} 50 50)`} />
  );
  return (
    <div className="flex flex-col items-center rounded-xl border border-slate-200 p-3 dark:border-slate-800">
      <svg viewBox="0 0 100 100" className="h-32 w-32" aria-hidden>
        <circle cx="50" cy="50" r="46" fill="none" stroke="#CBD5E1" strokeWidth="3" />
        {hand(h, 24, 4, '#1E3A8A')}
        {hand(m, 34, 3, '#2563EB')}
        {hand(s, 38, 1, '#F43F5E')}
      </svg>
      <p className="font-mono text-xl font-bold" data-testid="dashboard-clock">{clockText(now)}</p>
      <p className="text-xs text-slate-500">{dateText(now)}</p>
      <p className="mt-1 text-[11px] font-semibold text-slate-600" data-testid="dashboard-zone">Waktu Standar Bank ({zoneName(now)})</p>
    </div>
  );
}

function Calendar({ entries, now }: { entries: ReportEntry[]; now: Date }) {
  const weeks = calendarWeeks(entries, now);
  const legend = entries.filter((e, i) => entries.findIndex((x) => x.name === e.name) === i);
  return (
    <div className="rounded-xl border border-slate-200 p-3 dark:border-slate-800" data-testid="dashboard-calendar">
      <p className="mb-2 flex items-center gap-1 text-sm font-bold">
        <CalendarDays className="h-4 w-4" /> Kalender Pelaporan · {monthLabel(now)}
      </p>
      <div className="grid grid-cols-7 gap-0.5 text-center text-[10px]">
        {['Sen', 'Sel', 'Rab', 'Kam', 'Jum', 'Sab', 'Min'].map((d) => (
          <span key={d} className="font-bold text-slate-500">
            {d}
          </span>
        ))}
        {weeks.flat().map((cell, i) =>
          cell ? (
            <div key={i} data-day={cell.date.getDate()} className={`min-h-[2.2rem] rounded p-0.5 ${cell.today ? 'bg-blue-600 text-white' : 'bg-slate-50 dark:bg-slate-800'}`}>
              <div>{cell.date.getDate()}</div>
              <div>
                {cell.marks.slice(0, 3).map((e, j) => (
                  <span key={j} title={e.name}>
                    {markOf(e.color)}
                  </span>
                ))}
                {cell.marks.length > 3 && <span>+{cell.marks.length - 3}</span>}
              </div>
            </div>
          ) : (
            <div key={i} />
          ),
        )}
      </div>
      <ul className="mt-2 space-y-0.5 text-[10px]">
        {legend.map((e) => (
          <li key={e.name}>
            {markOf(e.color)} {e.name}: {e.due ? dayMonthShort(e.due) : '-'}
          </li>
        ))}
        <li>🟦 Hari ini</li>
      </ul>
    </div>
  );
}

function Stats({ done, pending, rate }: { done: number; pending: number; rate: number }) {
  const data = [
    { name: 'Sudah Lapor', value: done, color: '#10B981' },
    { name: 'Belum Lapor', value: pending, color: '#F43F5E' },
  ];
  return (
    <div className="flex flex-col items-center rounded-xl border border-slate-200 p-3 dark:border-slate-800">
      <p className="text-sm font-bold">Statistik Kepatuhan</p>
      <div className="relative">
        <PieChart width={150} height={150}>
          <Pie data={data} dataKey="value" innerRadius={45} outerRadius={65} isAnimationActive={false}>
            {data.map((d) => (
              <Cell key={d.name} fill={d.color} />
            ))}
          </Pie>
        </PieChart>
        <div className="absolute inset-0 flex flex-col items-center justify-center">
          <span className="text-lg font-bold">{rate}%</span>
          <span className="text-[10px] text-slate-500">Lunas</span>
        </div>
      </div>
      <p className="text-xs text-emerald-600">{done} Laporan</p>
      <p className="text-xs text-rose-600">{pending} Laporan</p>
    </div>
  );
}

function ToggleButton({ entry, onToggle }: { entry: ReportEntry; onToggle: (e: ReportEntry) => void }) {
  const reported = entry.status === SUDAH;
  return (
    <button
      type="button"
      title={reported ? 'Tandai Belum Lapor' : 'Tandai Sudah Lapor'}
      className={`rounded px-2 py-1 text-xs font-semibold ${reported ? 'border border-slate-300 text-slate-600' : 'bg-emerald-600 text-white'}`}
      onClick={() => onToggle(entry)}
    >
      {reported ? 'Batal' : 'Set Lapor'}
    </button>
  );
}

const updateText = (t: string | null | undefined) => {
  if (!t) return '';
  const d = new Date(Date.parse(t));
  return Number.isNaN(d.getTime()) ? '' : dayMonthShort(d);
};

function DeadlineTable({ entries, now, onToggle, onManage }: { entries: ReportEntry[]; now: Date; onToggle: (e: ReportEntry) => void; onManage: () => void }) {
  return (
    <div className="overflow-auto rounded-xl border border-slate-200 dark:border-slate-800">
      <div className="flex items-center justify-between p-3">
        <div>
          <h3 className="text-sm font-bold">Daftar Deadline &amp; Status Pelaporan</h3>
          <p className="text-xs text-slate-500">Matriks kepatuhan pelaporan aktif ke regulator</p>
        </div>
        <button type="button" className="inline-flex items-center gap-1 rounded border px-2 py-1 text-xs" onClick={onManage}>
          <Settings2 className="h-3 w-3" /> Kelola Laporan
        </button>
      </div>
      <table className="w-full text-left text-xs" data-testid="deadline-table">
        <thead className="bg-slate-50 dark:bg-slate-800">
          <tr>
            <th className="p-2">Nama Laporan</th>
            <th className="p-2">Periode</th>
            <th className="p-2">Batas Waktu</th>
            <th className="p-2">Status Lapor</th>
            <th className="p-2">Aksi Cepat</th>
          </tr>
        </thead>
        <tbody>
          {entries.length === 0 && (
            <tr>
              <td colSpan={5} className="p-3 text-center text-slate-500">
                Tidak ada data pelaporan yang aktif
              </td>
            </tr>
          )}
          {entries.map((e, i) => {
            const left = e.due ? daysLeft(e.due, now) : null;
            const pending = e.status !== SUDAH && left !== null && left >= 0;
            return (
              <tr key={`${e.kode}-${e.id ?? i}`} data-kode={e.kode} className="border-t border-slate-100 dark:border-slate-800">
                <td className="p-2">
                  {e.icon} {e.name}
                </td>
                <td className="p-2">{e.periode}</td>
                <td className="p-2">
                  {e.due ? shortDate(e.due) : '-'}
                  {pending && left !== null && (
                    <span className={`ml-1 font-semibold ${left <= 3 ? 'text-rose-600' : 'text-slate-500'}`}>{left === 0 ? 'Hari ini!' : `${left} hari lagi`}</span>
                  )}
                </td>
                <td className="p-2">
                  <span className={e.status === SUDAH ? 'font-semibold text-emerald-600' : 'text-amber-600'}>{e.status}</span>
                  {e.status === SUDAH && e.tanggalUpdate && <span className="ml-1 text-slate-400">{updateText(e.tanggalUpdate)}</span>}
                </td>
                <td className="p-2">
                  <ToggleButton entry={e} onToggle={onToggle} />
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function ManageDialog({ entries, onClose, onToggle, onChanged }: { entries: ReportEntry[]; onClose: () => void; onToggle: (e: ReportEntry) => void; onChanged: () => void }) {
  const [adding, setAdding] = useState(false);
  const [nama, setNama] = useState('');
  const [periode, setPeriode] = useState('');
  const [deadline, setDeadline] = useState('');

  const save = async () => {
    if (nama === '' || periode === '' || deadline === '') {
      useAlertStore.getState().showAlert({ icon: 'warning', title: 'Lengkapi semua form!' });
      return;
    }
    try {
      await addCustomReport(nama, periode, deadline);
      setAdding(false);
      setNama('');
      setPeriode('');
      setDeadline('');
      onChanged();
    } catch (err) {
      fail('Gagal simpan', err);
    }
  };

  const remove = (e: ReportEntry) => {
    useAlertStore.getState().showAlert({
      icon: 'question',
      title: 'Yakin hapus laporan custom ini?',
      showCancelButton: true,
      confirmButtonText: 'Hapus',
      onConfirm: async () => {
        try {
          await deleteCustomReport(e.id ?? 0);
          onChanged();
        } catch (err) {
          fail('Gagal hapus', err);
        }
      },
    });
  };

  const input = 'w-full rounded border border-slate-300 px-2 py-1.5 text-sm dark:border-slate-700 dark:bg-slate-800';
  return (
    <Modal onClose={onClose} title="Kelola Manajemen Pelaporan" size="lg">
      <div className="flex items-center justify-between">
        <h3 className="text-sm font-bold">Daftar Status Laporan</h3>
        <button type="button" className="inline-flex items-center gap-1 rounded bg-blue-600 px-2 py-1 text-xs text-white" onClick={() => setAdding((v) => !v)}>
          {adding ? 'Batal Tambah' : <><Plus className="h-3 w-3" /> Laporan Custom</>}
        </button>
      </div>
      {adding && (
        <div className="mt-3 grid gap-2 rounded border border-slate-200 p-3" data-testid="custom-form">
          <p className="text-sm font-bold">Tambah Laporan Custom</p>
          <input className={input} placeholder="Nama Laporan" aria-label="Nama Laporan" value={nama} onChange={(e) => setNama(e.target.value)} />
          <input className={input} placeholder="Periode (Misal: Nov 2025)" aria-label="Periode" value={periode} onChange={(e) => setPeriode(e.target.value)} />
          <input className={input} type="date" aria-label="Deadline" value={deadline} onChange={(e) => setDeadline(e.target.value)} />
          <button type="button" className="rounded bg-emerald-600 px-3 py-1.5 text-sm font-semibold text-white" onClick={() => void save()}>
            Simpan Laporan
          </button>
        </div>
      )}
      <table className="mt-3 w-full text-left text-xs">
        <thead>
          <tr>
            <th className="p-1">Nama Laporan</th>
            <th className="p-1">Periode</th>
            <th className="p-1">Status</th>
            <th className="p-1">Aksi</th>
          </tr>
        </thead>
        <tbody>
          {entries.map((e, i) => (
            <tr key={`${e.kode}-${e.id ?? i}`} className="border-t border-slate-100">
              <td className="p-1">{e.name}</td>
              <td className="p-1">{e.periode}</td>
              <td className="p-1">{e.status}</td>
              <td className="flex gap-1 p-1">
                <ToggleButton entry={e} onToggle={onToggle} />
                {e.custom && (
                  <button type="button" title="Hapus Laporan Custom" aria-label="Hapus Laporan Custom" className="rounded border border-rose-300 px-1 text-rose-600" onClick={() => remove(e)}>
                    <Trash2 className="h-3 w-3" />
                  </button>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </Modal>
  );
}
