import { useCallback, useEffect, useRef, useState, type ComponentType } from 'react';
import {
  AlertCircle,
  CalendarClock,
  CalendarDays,
  CheckCircle2,
  Clock,
  FileText,
  Info,
  Loader2,
  Play,
  RefreshCw,
  Settings,
  SlidersVertical,
} from 'lucide-react';
import { Modal } from '@/components/Modal';
import { SelectPicker } from '@/components/SelectPicker';
import { useAlertStore } from '@/stores/alertStore';
import {
  DAY_OPTIONS,
  draftAfterSave,
  formatLastRun,
  FREQUENCY_OPTIONS,
  HOUR_OPTIONS,
  isSuccess,
  loadSchedulerConfigs,
  messageOf,
  MINUTE_OPTIONS,
  PERIOD_OPTIONS,
  runSchedulerTask,
  saveSchedulerConfig,
  two,
  withDraft,
  type ScheduleDraft,
  type SchedulerConfigItem,
} from './schedulerApi';

const RELOAD_MS = 10_000;
const BUTTON_COLOR = '#2563EB';

const TASK_ICONS: Record<string, ComponentType<{ className?: string }>> = {
  LAPBUL: FileText,
  SLIK: SlidersVertical,
  SLIK_LUNAS: CalendarDays,
  SCV: Settings,
};

const errorText = (err: unknown) => (err instanceof Error && err.message ? err.message : '');

function confirmRun(task: string): Promise<boolean> {
  return new Promise((resolve) => {
    useAlertStore.getState().showAlert({
      icon: 'question',
      title: 'Jalankan Kalkulasi Sekarang?',
      text: `Apakah Anda yakin ingin memicu tugas otomatis ${task} sekarang di background?`,
      showCancelButton: true,
      confirmButtonText: 'Ya, Jalankan',
      cancelButtonText: 'Batal',
      confirmButtonColor: BUTTON_COLOR,
      onResult: (r) => resolve(r.isConfirmed),
    });
  });
}

function StatusBadge({ status, onDetail }: { status: string | null; onDetail: () => void }) {
  if (status === 'SUCCESS') {
    return (
      <span className="inline-flex items-center gap-1 rounded-full bg-emerald-50 px-2.5 py-0.5 text-xs font-semibold text-emerald-700 dark:bg-emerald-500/10 dark:text-emerald-300">
        <CheckCircle2 className="h-3.5 w-3.5" /> SUKSES
      </span>
    );
  }
  if (status === 'FAILED') {
    return (
      <span className="inline-flex items-center gap-2">
        <span className="rounded-full bg-red-50 px-2.5 py-0.5 text-xs font-semibold text-red-700 dark:bg-red-500/10 dark:text-red-300">GAGAL</span>
        <button type="button" onClick={onDetail} className="text-xs font-semibold text-red-600 underline hover:text-red-700 dark:text-red-400">
          Detail Error
        </button>
      </span>
    );
  }
  if (status === 'RUNNING') {
    return (
      <span className="inline-flex items-center gap-1 rounded-full bg-amber-50 px-2.5 py-0.5 text-xs font-semibold text-amber-700 dark:bg-amber-500/10 dark:text-amber-300">
        <Loader2 className="h-3.5 w-3.5 animate-spin" /> PROSES...
      </span>
    );
  }
  if (status === null || status === undefined || status === '') {
    return (
      <span className="rounded-full bg-slate-100 px-2.5 py-0.5 text-xs font-semibold text-slate-600 dark:bg-slate-800 dark:text-slate-300">BELUM RUN</span>
    );
  }
  return null;
}

function ErrorDetail({ card, onClose }: { card: SchedulerConfigItem; onClose: () => void }) {
  return (
    <Modal
      onClose={onClose}
      size="lg"
      icon={<AlertCircle className="h-5 w-5 text-red-600" />}
      title={`Detail Log Kesalahan - ${card.task_name}`}
      footer={
        <button
          type="button"
          onClick={onClose}
          style={{ backgroundColor: BUTTON_COLOR }}
          className="rounded-lg px-4 py-2 text-sm font-semibold text-white shadow-sm hover:opacity-90"
        >
          Tutup
        </button>
      }
    >
      {/* Plain text in a <pre>: the server's error text is never read as markup. */}
      <pre
        data-testid="scheduler-error-detail"
        className="max-h-80 select-all overflow-auto whitespace-pre-wrap break-words rounded-lg border border-slate-200 bg-slate-50 p-3 font-mono text-xs text-slate-800 dark:border-slate-700 dark:bg-slate-950 dark:text-slate-200"
      >
        {card.last_error || 'Tidak ada detail log kesalahan.'}
      </pre>
    </Modal>
  );
}

interface CardProps {
  card: SchedulerConfigItem;
  running: boolean;
  onPick: (field: keyof ScheduleDraft, value: string | number) => void;
  onSwitch: (on: boolean) => void;
  onSave: () => void;
  onRun: () => void;
  onDetail: () => void;
}

function TaskCard({ card, running, onPick, onSwitch, onSave, onRun, onDetail }: CardProps) {
  const Icon = TASK_ICONS[card.task_name];
  const on = card.enabled === 1;
  const locked = card.enabled === 0;
  const busy = running || card.last_status === 'RUNNING';
  const monthly = card.schedule_type === 'monthly';
  return (
    <section
      data-testid={`scheduler-card-${card.task_name}`}
      aria-label={card.task_name}
      className="relative overflow-hidden rounded-2xl border border-slate-200 bg-white p-5 pl-6 shadow-sm dark:border-slate-700 dark:bg-slate-900"
    >
      <span className={`absolute inset-y-0 left-0 w-1.5 ${on ? 'bg-blue-600' : 'bg-slate-300 dark:bg-slate-600'}`} />
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <h2 className="flex items-center gap-2 text-base font-semibold text-slate-900 dark:text-white">
            {Icon && <Icon className="h-5 w-5 shrink-0 text-blue-600 dark:text-blue-400" />}
            <span className="truncate">{card.description}</span>
          </h2>
          <p className="mt-0.5 text-xs font-medium text-slate-500 dark:text-slate-400">TUGAS: {card.task_name}</p>
        </div>
        <div className="flex shrink-0 items-center gap-2 text-xs font-semibold text-slate-600 dark:text-slate-300">
          <button
            type="button"
            role="switch"
            aria-checked={on}
            aria-label={`Aktifkan ${card.task_name}`}
            onClick={() => onSwitch(!on)}
            className={`relative h-6 w-11 rounded-full transition ${on ? 'bg-blue-600' : 'bg-slate-300 dark:bg-slate-600'}`}
          >
            <span className={`absolute top-0.5 h-5 w-5 rounded-full bg-white shadow transition-all ${on ? 'left-[22px]' : 'left-0.5'}`} />
          </button>
          {on ? 'Aktif' : 'Nonaktif'}
        </div>
      </div>

      <div className="mt-4 grid grid-cols-1 gap-3 sm:grid-cols-2">
        <SelectPicker
          label="Frekuensi Kalkulasi"
          value={card.schedule_type}
          options={FREQUENCY_OPTIONS}
          showValue={false}
          isClearable={false}
          disabled={locked}
          onValueChange={(v) => onPick('schedule_type', v)}
        />
        <SelectPicker
          label="Mode Periode Data"
          value={card.period_mode}
          options={PERIOD_OPTIONS}
          showValue={false}
          isClearable={false}
          disabled={locked}
          onValueChange={(v) => onPick('period_mode', v)}
        />
        {monthly && (
          <SelectPicker
            label="Tanggal Eksekusi"
            value={String(card.day_of_month)}
            options={DAY_OPTIONS}
            showValue={false}
            isClearable={false}
            disabled={locked}
            onValueChange={(v) => onPick('day_of_month', Number(v))}
          />
        )}
        <div className="flex flex-col gap-1">
          <span className="text-xs font-semibold text-slate-600 dark:text-slate-300">Jam &amp; Waktu (WIB)</span>
          <div className="flex items-center gap-1.5">
            <SelectPicker
              label="Jam"
              className="flex-1 [&>span]:sr-only"
              value={two(card.hour)}
              options={HOUR_OPTIONS}
              isClearable={false}
              disabled={locked}
              onValueChange={(v) => onPick('hour', Number(v))}
            />
            <span className="font-semibold text-slate-500">:</span>
            <SelectPicker
              label="Menit"
              className="flex-1 [&>span]:sr-only"
              value={two(card.minute)}
              options={MINUTE_OPTIONS}
              isClearable={false}
              disabled={locked}
              onValueChange={(v) => onPick('minute', Number(v))}
            />
          </div>
        </div>
      </div>

      <dl className="mt-4 space-y-2 rounded-xl bg-slate-50 p-3 text-xs dark:bg-slate-800/60">
        <div className="flex items-center justify-between gap-2">
          <dt className="font-medium text-slate-500 dark:text-slate-400">Terakhir Dijalankan:</dt>
          <dd className="flex items-center gap-1 font-semibold text-slate-700 dark:text-slate-200">
            <Clock className="h-3.5 w-3.5" /> {formatLastRun(card.last_run)}
          </dd>
        </div>
        <div className="flex items-center justify-between gap-2">
          <dt className="font-medium text-slate-500 dark:text-slate-400">Status Terakhir:</dt>
          <dd>
            <StatusBadge status={card.last_status} onDetail={onDetail} />
          </dd>
        </div>
      </dl>

      <div className="mt-4 flex flex-wrap justify-end gap-2">
        <button
          type="button"
          onClick={onSave}
          className="rounded-lg border border-slate-300 bg-white px-4 py-2 text-sm font-semibold text-slate-700 hover:bg-slate-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700"
        >
          Simpan Konfigurasi
        </button>
        <button
          type="button"
          onClick={onRun}
          disabled={busy}
          className="inline-flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white shadow-sm hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-60"
        >
          {busy ? <Loader2 className="h-4 w-4 animate-spin" /> : <Play className="h-4 w-4" />}
          {busy ? 'Memproses...' : 'Jalankan Sekarang'}
        </button>
      </div>
    </section>
  );
}

/** The automatic tasks: schedule, last run and status of each, saved and started from here. */
export function SchedulerConfigPage() {
  const [cards, setCards] = useState<SchedulerConfigItem[]>([]);
  // Picker values not saved yet, per task: a reload shows the stored rows under them rather
  // than wiping what the user is still choosing.
  const [drafts, setDrafts] = useState<Record<string, ScheduleDraft>>({});
  const [loading, setLoading] = useState(false);
  const [runFlags, setRunFlags] = useState<Record<string, boolean>>({});
  const [detail, setDetail] = useState<SchedulerConfigItem | null>(null);
  const alive = useRef(true);

  const alert = useAlertStore.getState;

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const reply = await loadSchedulerConfigs();
      if (!alive.current) return;
      if (isSuccess(reply) && Array.isArray(reply.responseData)) {
        setCards(reply.responseData as SchedulerConfigItem[]);
      } else {
        alert().showAlert({ icon: 'error', title: 'Gagal memuat data', text: messageOf(reply) || 'Gagal memuat konfigurasi scheduler.' });
      }
    } catch (err) {
      if (alive.current) alert().showAlert({ icon: 'error', title: 'Kesalahan jaringan', text: errorText(err) || 'Gagal terhubung ke server.' });
    } finally {
      if (alive.current) setLoading(false);
    }
  }, [alert]);

  // Reloads go on while the tab is hidden behind another: the statuses stay current for when
  // it comes back.
  useEffect(() => {
    alive.current = true;
    void load();
    const timer = setInterval(() => void load(), RELOAD_MS);
    return () => {
      alive.current = false;
      clearInterval(timer);
    };
  }, [load]);

  const save = async (card: SchedulerConfigItem) => {
    try {
      const reply = await saveSchedulerConfig(card);
      if (isSuccess(reply)) {
        setDrafts((d) => {
          const next = { ...d };
          const left = draftAfterSave(d[card.task_name], card);
          if (left) next[card.task_name] = left;
          else delete next[card.task_name];
          return next;
        });
        alert().showAlert({ icon: 'success', title: 'Berhasil', text: `Konfigurasi untuk ${card.task_name} berhasil disimpan.` });
        void load();
      } else {
        alert().showAlert({ icon: 'error', title: 'Gagal menyimpan', text: messageOf(reply) });
      }
    } catch (err) {
      alert().showAlert({ icon: 'error', title: 'Gagal', text: errorText(err) || 'Gagal menyimpan konfigurasi ke server.' });
    }
  };

  const run = async (task: string) => {
    if (!(await confirmRun(task))) return;
    setRunFlags((f) => ({ ...f, [task]: true }));
    try {
      const reply = await runSchedulerTask(task);
      if (isSuccess(reply)) {
        alert().showAlert({ icon: 'success', title: 'Proses Dimulai', text: messageOf(reply) || 'Proses berjalan di latar belakang.', confirmButtonColor: BUTTON_COLOR });
        void load();
      } else {
        alert().showAlert({ icon: 'warning', title: 'Pemberitahuan', text: messageOf(reply), confirmButtonColor: BUTTON_COLOR });
      }
    } catch (err) {
      alert().showAlert({ icon: 'error', title: 'Terjadi kesalahan', text: errorText(err), confirmButtonColor: BUTTON_COLOR });
    } finally {
      if (alive.current) setRunFlags((f) => ({ ...f, [task]: false }));
    }
  };

  const pick = (task: string, field: keyof ScheduleDraft, value: string | number) =>
    setDrafts((d) => ({ ...d, [task]: { ...d[task], [field]: value } }));

  const toggle = (shown: SchedulerConfigItem, on: boolean) => {
    const enabled = on ? 1 : 0;
    setCards((cs) => cs.map((c) => (c.task_name === shown.task_name ? { ...c, enabled } : c)));
    void save({ ...shown, enabled });
  };

  return (
    <div className="mx-auto max-w-6xl space-y-6 px-6 py-8">
      <header className="flex flex-wrap items-center justify-between gap-4 rounded-2xl border border-slate-200 bg-white p-5 shadow-sm dark:border-slate-700 dark:bg-slate-900">
        <div className="flex items-center gap-3">
          <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-blue-50 text-blue-600 dark:bg-blue-500/10 dark:text-blue-300">
            <CalendarClock className="h-6 w-6" />
          </div>
          <div>
            <h1 className="text-xl font-semibold text-slate-900 dark:text-white">Pengaturan Otomatisasi &amp; Scheduler</h1>
            <p className="text-sm text-slate-500 dark:text-slate-400">
              Konfigurasi jadwal kalkulasi Laporan Bulanan (Lapbul), SLIK OJK, SLIK Lunas, dan SCV LPS secara periodik dan otomatis.
            </p>
          </div>
        </div>
        <button
          type="button"
          title="Muat ulang status"
          onClick={() => void load()}
          disabled={loading}
          className="inline-flex items-center gap-2 rounded-lg border border-slate-300 bg-white px-4 py-2 text-sm font-semibold text-slate-700 hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-60 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200"
        >
          <RefreshCw className={`h-4 w-4 ${loading ? 'animate-spin' : ''}`} />
          Refresh Status
        </button>
      </header>

      <div className="grid grid-cols-1 gap-5 lg:grid-cols-2">
        {cards.map((stored) => {
          const card = withDraft(stored, drafts[stored.task_name]);
          return (
            <TaskCard
              key={stored.id}
              card={card}
              running={runFlags[stored.task_name] === true}
              onPick={(field, value) => pick(stored.task_name, field, value)}
              onSwitch={(on) => toggle(card, on)}
              onSave={() => void save(card)}
              onRun={() => void run(stored.task_name)}
              onDetail={() => setDetail(card)}
            />
          );
        })}
      </div>

      <aside className="flex gap-3 rounded-2xl border border-amber-200 bg-amber-50 p-4 text-sm text-amber-900 dark:border-amber-500/30 dark:bg-amber-500/10 dark:text-amber-200">
        <Info className="mt-0.5 h-5 w-5 shrink-0" />
        <div>
          <p className="font-semibold">Informasi Beban Server &amp; Transaksi Berat</p>
          <p className="mt-1">
            Proses otomatisasi scheduler dijalankan secara serial/sequensial di latar belakang agar database tidak terbebani secara berlebihan. Jika
            scheduler diaktifkan, pastikan status pelaporan periode target tidak dalam kondisi terkunci (locked).
          </p>
        </div>
      </aside>

      {detail && <ErrorDetail card={detail} onClose={() => setDetail(null)} />}
    </div>
  );
}
