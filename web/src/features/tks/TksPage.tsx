// The soundness-rating page: the report list, or the detail view of one period with its header
// card and tabs. The period and the tab live in the address (`periode`, `tab`).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ArrowLeft, Save } from 'lucide-react';
import { useLocation, useSearchParams } from 'react-router';
import { useParameterStore } from '@/stores/parameterStore';
import { fetchRasioFormulaList, fetchTksLaporanByPeriode, fetchTksMeta, saveTksLaporan, simulateCalculateTks, tarikDataLapbul } from './tksApi';
import { adjustLoaded, buildDefaultFullData, DEFAULT_PERIODE, effectiveBank, isTksTab, type TksTab } from './tksLogic';
import type { TksFullData } from './tksTypes';
import { TksDaftarLaporan } from './TksDaftarLaporan';
import { TksGcgAssessment } from './TksGcgAssessment';
import { TksGcgTransparansi } from './TksGcgTransparansi';
import { TksHeaderCard } from './TksHeaderCard';
import { NoticeBanner, messageOf, useNotice } from './TksNotice';

const TAB_LABELS: ReadonlyArray<[TksTab, string]> = [
  ['kertas_kerja', 'Kertas Kerja Rasio (10 Tab)'],
  ['gcg', 'Tata Kelola (GCG - 11 Faktor)'],
  ['risk', 'Profil Risiko (6 Pilar Risiko)'],
  ['transparansi', 'Transparansi (TKTPS - Form A)'],
  ['generate', 'Generate File Teks VOZAV'],
];

const PAGE_PATH = '/app/tks';

export function TksPage() {
  const [params, setParams] = useSearchParams();
  const { pathname } = useLocation();
  const parameters = useParameterStore((s) => s.parameters);
  const bank = useMemo(() => effectiveBank((k) => parameters[k]), [parameters]);
  const queryPeriode = params.get('periode');
  const [viewMode, setViewMode] = useState<'list' | 'detail'>(queryPeriode ? 'detail' : 'list');
  const [activeTab, setActiveTab] = useState<TksTab>(() => {
    const t = params.get('tab');
    return isTksTab(t) ? t : 'kertas_kerja';
  });
  const [periode, setPeriode] = useState(queryPeriode || DEFAULT_PERIODE);
  const [fullData, setFullData] = useState<TksFullData>(() => buildDefaultFullData(queryPeriode || DEFAULT_PERIODE, bank));
  const [metaFactors, setMetaFactors] = useState<Array<Record<string, unknown>>>([]);
  const [, setMetaPillars] = useState<Array<Record<string, unknown>>>([]);
  const [, setRasioFormulas] = useState<unknown[]>([]);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [calculating, setCalculating] = useState(false);
  const [pulling, setPulling] = useState(false);
  const { notice, notify } = useNotice();
  const bankRef = useRef(bank);
  bankRef.current = bank;

  // The address is followed only while it is this page's: another tab of the workspace has its own.
  useEffect(() => {
    if (!pathname.startsWith(PAGE_PATH) || pathname.startsWith(`${PAGE_PATH}/`)) return;
    const p = params.get('periode');
    const t = params.get('tab');
    if (p) {
      setPeriode(p);
      setViewMode('detail');
    } else {
      setViewMode('list');
    }
    if (isTksTab(t)) setActiveTab(t);
  }, [params, pathname]);

  useEffect(() => {
    if (viewMode !== 'detail') return;
    let live = true;
    setLoading(true);
    void Promise.allSettled([fetchTksMeta(), fetchRasioFormulaList(), fetchTksLaporanByPeriode(periode)]).then(([meta, formulas, report]) => {
      if (!live) return;
      if (meta.status === 'fulfilled') {
        setMetaFactors(Array.isArray(meta.value?.gcgFactors) ? meta.value.gcgFactors : []);
        setMetaPillars(Array.isArray(meta.value?.riskPillars) ? meta.value.riskPillars : []);
      } else console.warn('TKS meta:', meta.reason);
      if (formulas.status === 'fulfilled') setRasioFormulas(formulas.value);
      else console.warn('TKS formula:', formulas.reason);
      if (report.status === 'fulfilled' && report.value) setFullData(adjustLoaded(report.value, bankRef.current));
      else if (report.status === 'rejected') console.warn('TKS laporan:', report.reason);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, [viewMode, periode]);

  const openLaporan = useCallback(
    (p: string) => {
      setPeriode(p);
      setViewMode('detail');
      setParams({ periode: p, tab: activeTab });
    },
    [activeTab, setParams],
  );

  const changeTab = (t: TksTab) => {
    setActiveTab(t);
    setParams({ periode, tab: t });
  };

  const backToList = () => {
    setViewMode('list');
    setParams({});
  };

  const recalculate = async () => {
    setCalculating(true);
    try {
      setFullData(await simulateCalculateTks(fullData));
      notify('success', 'Kalkulasi skor & peringkat berhasil diperbarui!');
    } catch (err) {
      notify('error', messageOf(err, 'Gagal kalkulasi'));
    } finally {
      setCalculating(false);
    }
  };

  const save = async () => {
    setSaving(true);
    try {
      const saved = await saveTksLaporan(fullData);
      setFullData(saved);
      notify('success', `Penilaian TKS periode ${fullData.header.periode} berhasil disimpan!`);
    } catch (err) {
      notify('error', messageOf(err, 'Gagal menyimpan'));
    } finally {
      setSaving(false);
    }
  };

  const pull = async () => {
    setPulling(true);
    try {
      const r = await tarikDataLapbul(fullData.header.periode);
      setFullData(r.fullData);
      notify('success', r.message);
    } catch (err) {
      notify('error', messageOf(err, 'Gagal menarik data Lapbul'));
    } finally {
      setPulling(false);
    }
  };

  if (viewMode === 'list')
    return (
      <>
        <NoticeBanner notice={notice} />
        <TksDaftarLaporan onSelectLaporan={openLaporan} />
      </>
    );

  const h = fullData.header;
  return (
    <div className="space-y-4 p-4" data-testid="tks-detail" data-loading={loading ? 'true' : 'false'}>
      <NoticeBanner notice={notice} />
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="flex items-center gap-2 text-xl font-bold">
            Tingkat Kesehatan BPR (TKS)
            <span className="rounded-full bg-indigo-100 px-2 py-0.5 text-xs font-semibold text-indigo-700">POJK No. 3/POJK.03/2022</span>
          </h1>
          <p className="text-sm text-slate-500">Evaluasi Mandiri Tata Kelola (GCG), Analisis Profil Risiko, Kertas Kerja 10 Indikator &amp; Generator File Teks VOZAV</p>
        </div>
        <div className="flex gap-2">
          <button type="button" className="inline-flex items-center gap-1 rounded-md border border-slate-300 px-3 py-2 text-sm" title="Kembali ke Daftar Laporan TKS" onClick={backToList}>
            <ArrowLeft size={16} /> Daftar Laporan
          </button>
          <button type="button" className="inline-flex items-center gap-1 rounded-md bg-indigo-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-60" disabled={saving} onClick={() => void save()}>
            <Save size={16} /> {saving ? 'Menyimpan data...' : 'Simpan Penilaian'}
          </button>
        </div>
      </div>
      <TksHeaderCard
        header={h}
        bank={bank}
        onChange={(header) => setFullData((d) => ({ ...d, header }))}
        onRecalculate={() => void recalculate()}
        isCalculating={calculating}
        onTarikLapbul={() => void pull()}
        isSyncingLapbul={pulling}
      />
      <div className="flex flex-wrap gap-1 border-b border-slate-200" role="tablist">
        {TAB_LABELS.map(([key, label]) => (
          <button key={key} type="button" role="tab" aria-selected={activeTab === key} className={`px-3 py-2 text-sm ${activeTab === key ? 'border-b-2 border-indigo-600 font-semibold text-indigo-700' : 'text-slate-600'}`} onClick={() => changeTab(key)}>
            {label}
          </button>
        ))}
      </div>
      {activeTab === 'gcg' ? (
        <TksGcgAssessment
          factors={fullData.gcgFactors ?? []}
          metaFactors={metaFactors}
          onChangeFactors={(gcgFactors) => setFullData((d) => ({ ...d, gcgFactors }))}
          analisisUmum={h.analisisUmumGcg ?? ''}
          onChangeAnalisisUmum={(v) => setFullData((d) => ({ ...d, header: { ...d.header, analisisUmumGcg: v } }))}
        />
      ) : activeTab === 'transparansi' ? (
        <TksGcgTransparansi transparansi={fullData.transparansi ?? {}} onChangeTransparansi={(transparansi) => setFullData((d) => ({ ...d, transparansi }))} periode={h.periode} />
      ) : (
        <div className="rounded-lg border border-dashed border-slate-300 p-8 text-center text-sm text-slate-500" data-testid={`tks-slot-${activeTab}`}>
          {TAB_LABELS.find(([k]) => k === activeTab)?.[1]}
        </div>
      )}
    </div>
  );
}
