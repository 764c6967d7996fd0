// The report's check panels: the resume beside the core resume (per office or the whole bank),
// the cross-validation's twelve items and the comparison with last month's report. Each loads
// when it is opened, and again when the report's data changes.
import { useEffect, useState, type ReactNode } from 'react';
import { formatCurrency } from '@/components/formatCurrency';
import { useReferenceStore } from '@/stores/referenceStore';
import { ControlsGap, ReportControls, frameSelect } from '@/components/report/ReportFrame';
import type { LapbulReport } from './lapbulApi';
import { RESUME_ROWS, loadKomparasi, loadResume, loadValidasi, previousReport, type Figures, type KomparasiResult, type ValidasiResult } from './lapbulChecks';

type Panel = 'resume' | 'validasi' | 'komparasi' | null;

const PANELS: ReadonlyArray<[Exclude<Panel, null>, string]> = [
  ['resume', 'Resume Laporan vs Core'],
  ['validasi', 'Validasi Silang'],
  ['komparasi', 'Komparasi Bulan Lalu'],
];

const money = (v: unknown) => formatCurrency(v) || '0';

export interface ReportPanelsProps {
  report: LapbulReport;
  reports: readonly LapbulReport[];
  reloadKey: number;
  /**
   * Where the panel buttons with the office choice (`bar`) and the opened panel (`panel`, null
   * while none is open) go: a screen may put the bar among its own controls. Without it they
   * stand in a card of their own.
   */
  layout?: (bar: ReactNode, panel: ReactNode) => ReactNode;
}

export function ReportPanels({ report, reports, reloadKey, layout }: ReportPanelsProps) {
  const [open, setOpen] = useState<Panel>(null);
  const offices = useReferenceStore((s) => s.data.app_kode_kantor) ?? [];
  const [kantor, setKantor] = useState('');

  const bar = (
    <>
      {PANELS.map(([key, label]) => (
        <button
          key={key}
          type="button"
          aria-expanded={open === key}
          className={`rounded-lg px-2.5 py-1 text-xs font-semibold ${open === key ? 'bg-indigo-600 text-white' : 'border border-slate-300 text-slate-700 dark:border-slate-600 dark:text-slate-200'}`}
          onClick={() => setOpen(open === key ? null : key)}
        >
          {label}
        </button>
      ))}
      <ControlsGap />
      <label className="inline-flex items-center gap-2 text-xs text-slate-600 dark:text-slate-300">
        Kantor
        <select aria-label="Kantor" className={frameSelect} value={kantor} onChange={(e) => setKantor(e.target.value)}>
          <option value="">Seluruh Bank</option>
          {offices.map((o) => (
            <option key={String(o.value)} value={String(o.value)}>
              {String(o.value)} - {String(o.label ?? '')}
            </option>
          ))}
        </select>
      </label>
    </>
  );
  const panel =
    open === 'resume' ? (
      <ResumePanel report={report} kantor={kantor} reloadKey={reloadKey} />
    ) : open === 'validasi' ? (
      <ValidasiPanel report={report} kantor={kantor} reloadKey={reloadKey} />
    ) : open === 'komparasi' ? (
      <KomparasiPanel report={report} previous={previousReport(reports, report)} kantor={kantor} reloadKey={reloadKey} />
    ) : null;
  if (layout) return <>{layout(bar, panel)}</>;
  return (
    <section className="rounded-xl border border-slate-200 bg-white px-2 py-1.5 dark:border-slate-700 dark:bg-slate-900">
      <ReportControls>{bar}</ReportControls>
      {panel}
    </section>
  );
}

function useLoad<T>(load: () => Promise<T>, deps: unknown[]): { data: T | null; error: string | null; loading: boolean } {
  const [state, setState] = useState<{ data: T | null; error: string | null; loading: boolean }>({ data: null, error: null, loading: true });
  useEffect(() => {
    let live = true;
    setState((s) => ({ ...s, loading: true, error: null }));
    load()
      .then((data) => live && setState({ data, error: null, loading: false }))
      .catch((err) => live && setState({ data: null, error: err instanceof Error ? err.message : String(err), loading: false }));
    return () => {
      live = false;
    };
    // The caller names what the load depends on.
  }, deps);
  return state;
}

function Status({ loading, error }: { loading: boolean; error: string | null }) {
  if (error) return <p className="mt-2 text-xs text-rose-600">{error}</p>;
  if (loading) return <p className="mt-2 text-xs text-slate-500">Memuat...</p>;
  return null;
}

const th = 'border-b border-slate-200 px-2 py-1 text-left font-semibold dark:border-slate-700';
const td = 'border-b border-slate-100 px-2 py-1 dark:border-slate-800';

function ResumePanel({ report, kantor, reloadKey }: { report: LapbulReport; kantor: string; reloadKey: number }) {
  const s = useLoad(() => loadResume(report, kantor), [report.prefix_table, report.periode, kantor, reloadKey]);
  const r: Figures = s.data?.report ?? {};
  const c: Figures = s.data?.core ?? {};
  return (
    <div className="mt-3" data-testid="lapbul-resume">
      <Status loading={s.loading} error={s.error} />
      {s.data && (
        <table className="w-full text-xs">
          <thead>
            <tr>
              <th className={th}>Pos</th>
              <th className={`${th} text-right`}>Laporan</th>
              <th className={`${th} text-right`}>Core Banking</th>
              <th className={`${th} text-right`}>Selisih</th>
            </tr>
          </thead>
          <tbody>
            {RESUME_ROWS.map(([key, label]) => {
              const inCore = key in c;
              return (
                <tr key={key} data-key={key}>
                  <td className={td}>{label}</td>
                  <td className={`${td} text-right font-mono`}>{money(r[key])}</td>
                  <td className={`${td} text-right font-mono`}>{inCore ? money(c[key]) : '-'}</td>
                  <td className={`${td} text-right font-mono`}>{inCore ? money(Number(r[key] ?? 0) - Number(c[key] ?? 0)) : '-'}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}

function ValidasiPanel({ report, kantor, reloadKey }: { report: LapbulReport; kantor: string; reloadKey: number }) {
  const s = useLoad<ValidasiResult>(() => loadValidasi(report, kantor), [report.prefix_table, kantor, reloadKey]);
  const v = s.data;
  return (
    <div className="mt-3" data-testid="lapbul-validasi">
      <Status loading={s.loading} error={s.error} />
      {v && (
        <>
          <p className="mb-2 text-xs">
            <span className={`rounded px-2 py-0.5 font-bold ${v.status_keseluruhan === 'PASS' ? 'bg-emerald-100 text-emerald-700' : 'bg-amber-100 text-amber-700'}`}>{v.status_keseluruhan}</span>{' '}
            {v.total_lolos} / {v.total_aturan} aturan lolos, {v.total_selisih} selisih
          </p>
          <table className="w-full text-xs">
            <thead>
              <tr>
                <th className={th}>ID</th>
                <th className={th}>Kategori</th>
                <th className={`${th} text-right`}>Nilai Induk</th>
                <th className={`${th} text-right`}>Nilai Rincian</th>
                <th className={`${th} text-right`}>Selisih</th>
                <th className={th}>Keterangan</th>
              </tr>
            </thead>
            <tbody>
              {v.items.map((i) => (
                <tr key={i.id} data-id={i.id} data-match={String(i.is_match)} className={i.is_match ? '' : 'bg-rose-50 dark:bg-rose-950/30'}>
                  <td className={`${td} whitespace-nowrap font-mono`}>{i.id}</td>
                  <td className={td}>
                    <div className="font-semibold">{i.kategori}</div>
                    <div className="text-slate-500">
                      {i.form_induk} • {i.form_rincian}
                    </div>
                  </td>
                  <td className={`${td} text-right font-mono`}>{money(i.nilai_induk)}</td>
                  <td className={`${td} text-right font-mono`}>{money(i.nilai_rincian)}</td>
                  <td className={`${td} text-right font-mono`} data-testid="selisih">
                    {money(i.selisih)}
                  </td>
                  <td className={td}>
                    <div>{i.keterangan}</div>
                    {!i.is_match && <div className="text-amber-700">{i.saran}</div>}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
    </div>
  );
}

function KomparasiPanel({ report, previous, kantor, reloadKey }: { report: LapbulReport; previous: LapbulReport | undefined; kantor: string; reloadKey: number }) {
  const s = useLoad<KomparasiResult | null>(() => (previous ? loadKomparasi(report, previous, kantor) : Promise.resolve(null)), [report.prefix_table, previous?.prefix_table, kantor, reloadKey]);
  if (!previous) return <p className="mt-3 text-xs text-slate-500">Tidak ada laporan bulan lalu untuk dibandingkan.</p>;
  const rows = s.data?.ringkasan ?? [];
  return (
    <div className="mt-3" data-testid="lapbul-komparasi">
      <Status loading={s.loading} error={s.error} />
      {s.data && (
        <table className="w-full text-xs">
          <thead>
            <tr>
              <th className={th}>Metrik</th>
              <th className={`${th} text-right`}>{s.data.periode_lalu}</th>
              <th className={`${th} text-right`}>{s.data.periode_ini}</th>
              <th className={`${th} text-right`}>Delta</th>
              <th className={`${th} text-right`}>%</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((m) => (
              <tr key={m.label} className={m.warning ? 'bg-amber-50 dark:bg-amber-950/30' : ''}>
                <td className={td}>{m.label}</td>
                <td className={`${td} text-right font-mono`}>{m.is_percentage ? m.nilai_lalu.toFixed(2) : money(m.nilai_lalu)}</td>
                <td className={`${td} text-right font-mono`}>{m.is_percentage ? m.nilai_ini.toFixed(2) : money(m.nilai_ini)}</td>
                <td className={`${td} text-right font-mono`}>{m.is_percentage ? m.delta.toFixed(2) : money(m.delta)}</td>
                <td className={`${td} text-right font-mono`}>
                  {m.status === 'up' ? '▲' : m.status === 'down' ? '▼' : '•'} {m.pct_change.toFixed(2)}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
