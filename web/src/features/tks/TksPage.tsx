// The soundness-rating page: the report list, or the detail view of one period with its header
// card and tabs. The period and the tab live in the address (`periode`, `tab`).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ArrowLeft, Loader2, Save } from 'lucide-react';
import { useLocation, useSearchParams } from 'react-router';
import { useAuthStore } from '@/stores/authStore';
import { useParameterStore } from '@/stores/parameterStore';
import { fetchRasioFormulaList, fetchTksLaporanByPeriode, fetchTksMeta, saveTksLaporan, simulateCalculateTks, tarikDataLapbul } from './tksApi';
import { adjustLoaded, assessedParts, buildDefaultFullData, DEFAULT_PERIODE, effectiveBank, isTksTab, type TksTab } from './tksLogic';
import type { TksFullData } from './tksTypes';
import { TksDaftarLaporan, type LaporanDraft } from './TksDaftarLaporan';
import { TksGcgAssessment } from './TksGcgAssessment';
import { TksGcgTransparansi } from './TksGcgTransparansi';
import { TksGenerateTxt } from './TksGenerateTxt';
import { TksHeaderCard } from './TksHeaderCard';
import { TksRasioModal, type RasioFormulaItem } from './TksRasioModal';
import { TksRasioWorkpaperView } from './TksRasioWorkpaperView';
import { TksRiskProfile } from './TksRiskProfile';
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
  const officeName = useAuthStore((s) => s.user?.nama_kantor);
  const bank = useMemo(() => effectiveBank((k) => parameters[k], officeName), [parameters, officeName]);
  const queryPeriode = params.get('periode');
  const [viewMode, setViewMode] = useState<'list' | 'detail'>(queryPeriode ? 'detail' : 'list');
  const [activeTab, setActiveTab] = useState<TksTab>(() => {
    const t = params.get('tab');
    return isTksTab(t) ? t : 'kertas_kerja';
  });
  const [periode, setPeriode] = useState(queryPeriode || DEFAULT_PERIODE);
  const [fullData, setFullData] = useState<TksFullData>(() => buildDefaultFullData(queryPeriode || DEFAULT_PERIODE, bank));
  const [metaFactors, setMetaFactors] = useState<Array<Record<string, unknown>>>([]);
  const [metaPillars, setMetaPillars] = useState<Array<Record<string, unknown>>>([]);
  const [rasioFormulas, setRasioFormulas] = useState<RasioFormulaItem[]>([]);
  const [rasioOpen, setRasioOpen] = useState(false);
  // The period whose load has ended (null: none yet), so the view reads as loading from its
  // first frame rather than from the effect that starts the load.
  const [loadedFor, setLoadedFor] = useState<string | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const loading = viewMode === 'detail' && loadedFor !== periode;
  const [saving, setSaving] = useState(false);
  const [calculating, setCalculating] = useState(false);
  const [pulling, setPulling] = useState(false);
  const { notice, notify } = useNotice();
  const bankRef = useRef(bank);
  bankRef.current = bank;
  const periodeRef = useRef(periode);
  periodeRef.current = periode;
  // What the creation dialog chose beyond the period, for a report not stored yet.
  const draftRef = useRef<(LaporanDraft & { periode: string }) | null>(null);

  // Another period never shows the report held before: its blank sheet stands until its load ends.
  const showPeriode = useCallback((p: string) => {
    if (p !== periodeRef.current) {
      setFullData(buildDefaultFullData(p, bankRef.current));
      setLoadError(null);
      setRasioOpen(false);
    }
    setPeriode(p);
    setViewMode('detail');
  }, []);

  // The address is followed only while it is this page's: another tab of the workspace has its own.
  useEffect(() => {
    if (!pathname.startsWith(PAGE_PATH) || pathname.startsWith(`${PAGE_PATH}/`)) return;
    const p = params.get('periode');
    const t = params.get('tab');
    if (p) showPeriode(p);
    else {
      setViewMode('list');
      setLoadedFor(null);
    }
    if (isTksTab(t)) setActiveTab(t);
  }, [params, pathname, showPeriode]);

  useEffect(() => {
    if (viewMode !== 'detail') return;
    let live = true;
    void Promise.allSettled([fetchTksMeta(), fetchRasioFormulaList(), fetchTksLaporanByPeriode(periode)]).then(([meta, formulas, report]) => {
      if (!live) return;
      if (meta.status === 'fulfilled') {
        setMetaFactors(Array.isArray(meta.value?.gcgFactors) ? meta.value.gcgFactors : []);
        setMetaPillars(Array.isArray(meta.value?.riskPillars) ? meta.value.riskPillars : []);
      } else console.warn('TKS meta:', meta.reason);
      if (formulas.status === 'fulfilled') setRasioFormulas(formulas.value as RasioFormulaItem[]);
      else console.warn('TKS formula:', formulas.reason);
      const draft = draftRef.current?.periode === periode ? draftRef.current : null;
      draftRef.current = null;
      if (report.status === 'fulfilled' && report.value) {
        setFullData(withDraft(adjustLoaded(report.value, bankRef.current), draft));
        setLoadError(null);
      } else {
        // A failed load must not leave an older copy that a save would write over the stored one.
        if (report.status === 'rejected') console.warn('TKS laporan:', report.reason);
        setFullData(withDraft(buildDefaultFullData(periode, bankRef.current), draft));
        setLoadError(report.status === 'rejected' ? messageOf(report.reason, 'Gagal memuat data laporan periode') : 'Gagal memuat data laporan periode');
      }
      setLoadedFor(periode);
    });
    return () => {
      live = false;
    };
  }, [viewMode, periode]);

  const openLaporan = useCallback(
    (p: string, draft?: LaporanDraft) => {
      draftRef.current = draft ? { ...draft, periode: p } : null;
      showPeriode(p);
      setParams({ periode: p, tab: activeTab });
    },
    [activeTab, setParams, showPeriode],
  );

  const changeTab = (t: TksTab) => {
    setActiveTab(t);
    setParams({ periode, tab: t });
  };

  const backToList = () => {
    setViewMode('list');
    setLoadedFor(null);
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
        onOpenRasioModal={() => setRasioOpen(true)}
        assessed={assessedParts(fullData)}
      />
      {loading && (
        <p role="status" data-testid="tks-loading" className="flex items-center gap-2 rounded-md border border-indigo-200 bg-indigo-50 px-3 py-2 text-sm text-indigo-800 dark:border-indigo-500/30 dark:bg-indigo-500/10 dark:text-indigo-200">
          <Loader2 size={16} className="animate-spin" /> {`Memuat data laporan periode ${periode}...`}
        </p>
      )}
      {loadError && !loading && (
        <p role="alert" data-testid="tks-load-error" className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900">
          {`Data laporan periode ${periode} gagal dimuat: ${loadError}. Yang tampil adalah lembar penilaian baru, belum berisi data tersimpan.`}
        </p>
      )}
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
      ) : activeTab === 'generate' ? (
        <TksGenerateTxt periode={h.periode} />
      ) : activeTab === 'risk' ? (
        <TksRiskProfile
          pillars={fullData.riskPillars ?? []}
          metaPillars={metaPillars}
          onChangePillars={(riskPillars) => setFullData((d) => ({ ...d, riskPillars }))}
          analisisUmumRisiko={h.analisisUmumRisiko ?? ''}
          onChangeAnalisisUmum={(v) => setFullData((d) => ({ ...d, header: { ...d.header, analisisUmumRisiko: v } }))}
          peringkatKompositRisiko={h.peringkatKompositRisiko || 2}
          predikatRisiko={h.predikatRisiko || 'Low to Moderate'}
          periode={h.periode}
        />
      ) : activeTab === 'kertas_kerja' ? (
        <TksRasioWorkpaperView periode={h.periode || periode} />
      ) : activeTab === 'transparansi' ? (
        <TksGcgTransparansi transparansi={fullData.transparansi ?? {}} onChangeTransparansi={(transparansi) => setFullData((d) => ({ ...d, transparansi }))} periode={h.periode} />
      ) : (
        <div className="rounded-lg border border-dashed border-slate-300 p-8 text-center text-sm text-slate-500" data-testid={`tks-slot-${activeTab}`}>
          {TAB_LABELS.find(([k]) => k === activeTab)?.[1]}
        </div>
      )}
      <TksRasioModal key={periode} isOpen={rasioOpen} onClose={() => setRasioOpen(false)} items={rasioFormulas} />
    </div>
  );
}

/** The kind and letter number chosen when the report was started, for a report not stored yet. */
function withDraft(data: TksFullData, draft: LaporanDraft | null): TksFullData {
  if (!draft || data.header.id) return data;
  return { ...data, header: { ...data.header, jenisLaporan: draft.jenisLaporan, noSurat: draft.noSurat } };
}
