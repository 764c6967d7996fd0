// The plan at a glance: balance state, headline cards, trajectories per period and the
// period-by-period matrix, all from the server's projection summary of this report.
import { useCallback, useEffect, useState } from 'react';
import { Area, AreaChart, Bar, BarChart, CartesianGrid, Legend, Line, LineChart, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { RefreshCw } from 'lucide-react';
import { authHeaders, type Envelope } from '@/lib/reportRequests';
import { rbbUrl } from './rbbApi';
import {
  balanceCell,
  formatPercent,
  formatRupiah,
  formatRupiahShort,
  growthPercent,
  growthText,
  kpmmStatus,
  nplStatus,
  periodBadge,
  referencePeriods,
  tooltipValue,
  type RbbPeriodMetrics,
  type RbbProjectionSummary,
} from './rbbDashboardFormat';

type Tab = 'posisi' | 'labarugi' | 'rasio';
const TABS: { key: Tab; label: string }[] = [
  { key: 'posisi', label: 'Posisi Keuangan (0310)' },
  { key: 'labarugi', label: 'Laba Rugi (0320)' },
  { key: 'rasio', label: 'Rasio Kunci (0400)' },
];

const GREEN = '#16a34a';
const BLUE = '#2563eb';
const VIOLET = '#7c3aed';
const AMBER = '#d97706';
const RED = '#dc2626';

export interface RbbProjectionDashboardProps {
  prefixTable: string;
  modalInti: number;
  /** The editor's own actions; a button shows only when its action is given. */
  onOpenWizard?: () => void;
  onAutoBalance?: () => void;
  onSwitchToSpreadsheet?: () => void;
  /** Changed by the editor after each data-changing action, so the summary is read again. */
  reloadKey?: unknown;
}

async function loadSummary(prefixTable: string): Promise<RbbProjectionSummary> {
  const res = await fetch(`${rbbUrl('projection-summary')}?prefixTable=${encodeURIComponent(prefixTable)}`, { headers: authHeaders({ 'X-Silent': 'true' }) });
  const env = (await res.json().catch(() => null)) as Envelope | null;
  if (!env || env.success !== true) throw new Error(env?.error || 'Gagal memuat ringkasan proyeksi.');
  return (env.data ?? {}) as RbbProjectionSummary;
}

const tooltipFormatter = (value: unknown, name: unknown) => tooltipValue(String(name ?? ''), value);

function Growth({ now, before }: { now: unknown; before: unknown }) {
  const g = growthText(growthPercent(now, before));
  return <span className={g.up ? 'text-emerald-600' : 'text-rose-600'}>{g.text}</span>;
}

function Card({ title, value, children, testId }: { title: string; value: string; children: React.ReactNode; testId: string }) {
  return (
    <div className="rounded-xl border border-slate-200 bg-white p-3 shadow-sm dark:border-slate-700 dark:bg-slate-900" data-testid={testId}>
      <p className="text-xs font-semibold text-slate-500">{title}</p>
      <p className="mt-1 text-lg font-bold text-slate-800 dark:text-slate-100" data-testid={`${testId}-value`}>
        {value}
      </p>
      <p className="mt-0.5 text-xs font-semibold">{children}</p>
    </div>
  );
}

const BUTTON = 'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 px-3 py-1.5 text-xs font-semibold hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-800';

export function RbbProjectionDashboard({ prefixTable, modalInti, onOpenWizard, onAutoBalance, onSwitchToSpreadsheet, reloadKey }: RbbProjectionDashboardProps) {
  const [summary, setSummary] = useState<RbbProjectionSummary | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  const [tab, setTab] = useState<Tab>('posisi');

  const refresh = useCallback(async () => {
    setLoading(true);
    setError('');
    try {
      setSummary(await loadSummary(prefixTable));
    } catch (err) {
      setError(err instanceof Error ? err.message : String(err));
    } finally {
      setLoading(false);
    }
  }, [prefixTable]);

  useEffect(() => {
    void refresh();
  }, [refresh, reloadKey]);

  if (loading && !summary)
    return (
      <p className="p-6 text-center text-sm text-slate-500" data-testid="rbb-dashboard-loading">
        Memuat ringkasan proyeksi keuangan & analisis rasio...
      </p>
    );

  const periods: RbbPeriodMetrics[] = summary?.periods ?? [];
  if (periods.length === 0)
    return (
      <div className="flex flex-col items-center gap-3 p-8 text-center" data-testid="rbb-dashboard-empty">
        <h3 className="text-base font-bold text-slate-800 dark:text-slate-100">Belum Ada Data Proyeksi Keuangan</h3>
        <p className="max-w-xl text-sm text-slate-500">
          Tarik data realisasi Lapbul atau jalankan Wizard Proyeksi Cepat untuk memproyeksikan neraca, laba rugi, dan 25 rasio Form 0400.
        </p>
        {error && <p className="text-sm text-rose-600">{error}</p>}
        <div className="flex gap-2">
          {onOpenWizard && (
            <button type="button" className={BUTTON} onClick={onOpenWizard}>
              Jalankan Wizard Proyeksi Cepat
            </button>
          )}
          {onSwitchToSpreadsheet && (
            <button type="button" className={BUTTON} onClick={onSwitchToSpreadsheet}>
              Buka Spreadsheet Form
            </button>
          )}
          <button type="button" className={BUTTON} title="Refresh Kalkulasi" onClick={() => void refresh()}>
            <RefreshCw size={14} />
          </button>
        </div>
      </div>
    );

  const { desX, desPrev } = referencePeriods(periods);
  const balanced = Boolean(summary?.neracaIsBalanced);
  const chartData = periods.map((p) => ({ ...p, label: p.periodLabel }));
  const capital = typeof summary?.modalInti === 'number' ? summary.modalInti : modalInti;
  const kpmm = kpmmStatus(desX?.kpmm);
  const npl = nplStatus(desX?.nplGross);

  return (
    <div className="flex flex-col gap-4" data-testid="rbb-dashboard">
      <section className={`flex flex-wrap items-center justify-between gap-3 rounded-xl border p-3 ${balanced ? 'border-emerald-300 bg-emerald-50 dark:bg-emerald-950/30' : 'border-amber-300 bg-amber-50 dark:bg-amber-950/30'}`}>
        <div>
          <p className="text-sm font-bold text-slate-800 dark:text-slate-100">
            Status Keseimbangan Neraca 0310{' '}
            <span className={`ml-2 rounded-full px-2 py-0.5 text-xs text-white ${balanced ? 'bg-emerald-600' : 'bg-amber-500'}`} data-testid="rbb-dashboard-balance">
              {balanced ? '✓ BALANCE (SELISIH RP 0)' : 'PERLU PENYEIMBANGAN'}
            </span>
          </p>
          <p className="mt-1 text-xs text-slate-600 dark:text-slate-300">
            {balanced
              ? 'Total Aset sama dengan Total Liabilitas + Ekuitas di seluruh periode proyeksi.'
              : 'Terdapat perbedaan saldo antara Aset dan Pasiva pada proyeksi. Klik tombol Auto-Balance untuk menyelaraskan.'}
          </p>
          <p className="mt-1 text-xs text-slate-500">Modal Inti: {formatRupiah(capital)}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          {!balanced && onAutoBalance && (
            <button type="button" className={BUTTON} onClick={onAutoBalance}>
              Seimbangkan Otomatis
            </button>
          )}
          {onOpenWizard && (
            <button type="button" className={BUTTON} onClick={onOpenWizard}>
              Wizard Proyeksi (% Growth)
            </button>
          )}
          <button type="button" className={BUTTON} title="Refresh Kalkulasi" aria-label="Refresh Kalkulasi" onClick={() => void refresh()} disabled={loading}>
            <RefreshCw size={14} className={loading ? 'animate-spin' : ''} />
          </button>
          {onSwitchToSpreadsheet && (
            <button type="button" className={BUTTON} onClick={onSwitchToSpreadsheet}>
              Spreadsheet Form
            </button>
          )}
        </div>
      </section>
      {error && <p className="text-sm text-rose-600">{error}</p>}

      <section className="grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-6">
        <Card testId="rbb-card-aset" title="Total Aset (Des X)" value={formatRupiahShort(desX?.totalAset)}>
          <Growth now={desX?.totalAset} before={desPrev?.totalAset} />
        </Card>
        <Card testId="rbb-card-kredit" title="Kredit / Baki Debet" value={formatRupiahShort(desX?.kredit)}>
          <Growth now={desX?.kredit} before={desPrev?.kredit} />
        </Card>
        <Card testId="rbb-card-dpk" title="DPK (Tab + Dep)" value={formatRupiahShort(desX?.dpk)}>
          <Growth now={desX?.dpk} before={desPrev?.dpk} />
        </Card>
        <Card testId="rbb-card-laba" title="Laba Berjalan" value={formatRupiahShort(desX?.labaTahunBerjalan)}>
          <Growth now={desX?.labaTahunBerjalan} before={desPrev?.labaTahunBerjalan} />
        </Card>
        <Card testId="rbb-card-kpmm" title="KPMM / CAR" value={formatPercent(desX?.kpmm)}>
          <span className={kpmm.ok ? 'text-emerald-600' : 'text-rose-600'}>{kpmm.text}</span>
        </Card>
        <Card testId="rbb-card-npl" title="NPL Gross" value={formatPercent(desX?.nplGross)}>
          <span className={npl.ok ? 'text-emerald-600' : 'text-rose-600'}>{npl.text}</span>
        </Card>
      </section>

      <section className="rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-700 dark:bg-slate-900">
        <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">Visualisasi Lintasan Proyeksi (Trajectory Modeling)</h3>
        <p className="text-xs text-slate-500">Tren multi-periode dari data realisasi s.d. target tahun berikutnya</p>
        <div className="mt-2 flex gap-1" role="tablist">
          {TABS.map((t) => (
            <button
              key={t.key}
              type="button"
              role="tab"
              aria-selected={tab === t.key}
              onClick={() => setTab(t.key)}
              className={`rounded-lg px-3 py-1.5 text-xs font-semibold ${tab === t.key ? 'bg-blue-600 text-white' : 'bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300'}`}
            >
              {t.label}
            </button>
          ))}
        </div>
        <div className="mt-3 h-72" data-testid={`rbb-chart-${tab}`}>
          <ResponsiveContainer width="100%" height="100%">
            {tab === 'posisi' ? (
              <AreaChart data={chartData}>
                <CartesianGrid strokeDasharray="3 3" />
                <XAxis dataKey="label" tick={{ fontSize: 11 }} />
                <YAxis tickFormatter={formatRupiahShort} tick={{ fontSize: 11 }} width={70} />
                <Tooltip formatter={tooltipFormatter} />
                <Legend />
                <Area type="monotone" dataKey="totalAset" name="Total Aset" stroke={GREEN} fill={GREEN} fillOpacity={0.15} />
                <Area type="monotone" dataKey="kredit" name="Kredit Diberikan" stroke={BLUE} fill={BLUE} fillOpacity={0.15} />
                <Area type="monotone" dataKey="dpk" name="Total DPK" stroke={VIOLET} fill={VIOLET} fillOpacity={0.15} />
                <Area type="monotone" dataKey="totalEkuitas" name="Total Ekuitas" stroke={AMBER} fill={AMBER} fillOpacity={0.15} />
              </AreaChart>
            ) : tab === 'labarugi' ? (
              <BarChart data={chartData}>
                <CartesianGrid strokeDasharray="3 3" />
                <XAxis dataKey="label" tick={{ fontSize: 11 }} />
                <YAxis tickFormatter={formatRupiahShort} tick={{ fontSize: 11 }} width={70} />
                <Tooltip formatter={tooltipFormatter} />
                <Legend />
                <Bar dataKey="pendBungaNetto" name="Pendapatan Bunga Netto" fill={BLUE} />
                <Bar dataKey="bebanOps" name="Beban Operasional" fill={RED} />
                <Bar dataKey="labaTahunBerjalan" name="Laba Tahun Berjalan" fill={GREEN} />
              </BarChart>
            ) : (
              <LineChart data={chartData}>
                <CartesianGrid strokeDasharray="3 3" />
                <XAxis dataKey="label" tick={{ fontSize: 11 }} />
                <YAxis tickFormatter={(v: number) => `${v}%`} tick={{ fontSize: 11 }} width={50} />
                <Tooltip formatter={tooltipFormatter} />
                <Legend />
                <ReferenceLine y={12} stroke={GREEN} strokeDasharray="4 4" label={{ value: 'Target KPMM (12%)', fontSize: 10, fill: GREEN }} />
                <ReferenceLine y={5} stroke={RED} strokeDasharray="4 4" label={{ value: 'Batas NPL (5%)', fontSize: 10, fill: RED }} />
                <Line type="monotone" dataKey="kpmm" name="KPMM / CAR (%)" stroke={GREEN} />
                <Line type="monotone" dataKey="nplGross" name="NPL Gross (%)" stroke={RED} />
                <Line type="monotone" dataKey="bopo" name="BOPO (%)" stroke={AMBER} />
                <Line type="monotone" dataKey="ldr" name="LDR (%)" stroke={BLUE} />
                <Line type="monotone" dataKey="cashRatio" name="Cash Ratio (%)" stroke={VIOLET} />
              </LineChart>
            )}
          </ResponsiveContainer>
        </div>
      </section>

      <section className="overflow-x-auto rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-700 dark:bg-slate-900">
        <div className="mb-2 flex flex-wrap items-center gap-2">
          <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">Matriks Perbandingan Realisasi vs Target Proyeksi</h3>
          <span className="rounded-full bg-blue-100 px-2 py-0.5 text-xs font-semibold text-blue-700 dark:bg-blue-900/40 dark:text-blue-200" data-testid="rbb-dashboard-badge">
            {periodBadge(summary?.has3Years)}
          </span>
        </div>
        <table className="w-full text-xs" data-testid="rbb-dashboard-matrix">
          <thead>
            <tr className="border-b border-slate-200 dark:border-slate-700">
              <th className="px-2 py-1.5 text-left">Indikator Keuangan</th>
              {periods.map((p) => (
                <th key={p.periodKey} className="px-2 py-1.5 text-right">
                  {p.periodLabel}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {MATRIX_ROWS.map((r) => (
              <tr key={r.label} className="border-b border-slate-100 dark:border-slate-800">
                <td className="px-2 py-1.5 font-semibold">{r.label}</td>
                {periods.map((p) => (
                  <td key={p.periodKey} className={`px-2 py-1.5 text-right tabular-nums ${r.tone?.(p) ?? ''}`}>
                    {r.cell(p)}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </section>
    </div>
  );
}

const MATRIX_ROWS: { label: string; cell: (p: RbbPeriodMetrics) => string; tone?: (p: RbbPeriodMetrics) => string }[] = [
  { label: 'Total Aset (1000000000)', cell: (p) => formatRupiah(p.totalAset) },
  { label: 'Total Liabilitas + Ekuitas', cell: (p) => formatRupiah(p.totalPasiva) },
  { label: 'Status Keseimbangan (Aset vs Pasiva)', cell: balanceCell, tone: (p) => (p.isBalanced ? 'text-emerald-600' : 'text-amber-600') },
  { label: 'Kredit Diberikan (Baki Debet)', cell: (p) => formatRupiah(p.kredit) },
  { label: 'Dana Pihak Ketiga (DPK)', cell: (p) => formatRupiah(p.dpk) },
  { label: 'Laba (Rugi) Tahun Berjalan', cell: (p) => formatRupiah(p.labaTahunBerjalan), tone: (p) => ((p.labaTahunBerjalan ?? 0) >= 0 ? 'text-emerald-600' : 'text-rose-600') },
  { label: 'KPMM / CAR (%)', cell: (p) => formatPercent(p.kpmm) },
  { label: 'NPL Gross (%)', cell: (p) => formatPercent(p.nplGross) },
  { label: 'BOPO (%)', cell: (p) => formatPercent(p.bopo) },
  { label: 'LDR (%)', cell: (p) => formatPercent(p.ldr) },
];
