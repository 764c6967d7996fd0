// The risk tab: six pillars, each with its inherent and KPMR indicators scored 1 to 5 beside
// their rubrics, its three levels chosen by hand and its analysis, under a summary of all six.
// Only the eight quantitative indicators can be scored here from the ratio work paper; the
// composite and the levels the user leaves open are the server's to compute.
import { useEffect, useState } from 'react';
import { fetchRasioWorkpaper } from './tksApi';
import { applyAutoScores, kpmrLevelText, LEVELS, levelText, levelTone, withIndicator, withPillar, type ScoreKind } from './riskLogic';
import { DEFAULT_INHEREN_RUBRIC, DEFAULT_KPMR_RUBRIC, SPECIFIC_RUBRICS, type RubricRow } from './riskRubrics';
import { plainPeriode } from './tksLogic';
import type { RiskPillarResult, TksIndicatorScore } from './tksTypes';

type Meta = Record<string, unknown>;
type SubTab = 'inheren' | 'kpmr' | 'analisis';

export interface TksRiskProfileProps {
  pillars: RiskPillarResult[];
  metaPillars: Meta[];
  onChangePillars: (p: RiskPillarResult[]) => void;
  analisisUmumRisiko: string;
  onChangeAnalisisUmum: (v: string) => void;
  peringkatKompositRisiko: number;
  predikatRisiko: string;
  periode?: string;
}

const NOTICE_MS = 5000;
const RUBRIC_TONES = ['', 'border-emerald-300 bg-emerald-50', 'border-teal-300 bg-teal-50', 'border-amber-300 bg-amber-50', 'border-orange-300 bg-orange-50', 'border-red-300 bg-red-50'];
const str = (o: Meta, k: string, fallback = '') => (typeof o[k] === 'string' && o[k] ? (o[k] as string) : fallback);
const list = (o: Meta, k: string) => (Array.isArray(o[k]) ? (o[k] as Meta[]) : []);

interface PillarView {
  num: number;
  name: string;
  formMain: string;
  formInh: string;
  formKpmr: string;
  meta: Meta;
  result: RiskPillarResult;
}

function viewOf(m: Meta, pillars: RiskPillarResult[]): PillarView {
  const num = Number(m.pillarNum);
  const name = str(m, 'name', 'Risiko');
  const formMain = str(m, 'formMain', '0100');
  // A pillar the record does not hold yet is shown at level 2 and is not editable.
  const result = pillars.find((p) => p.pillarNum === num) ?? { pillarNum: num, name, formMain, tingkatRisikoInheren: 2, tingkatKpmr: 2, tingkatRisikoNetto: 2 };
  return { num, name, formMain, formInh: str(m, 'formInh'), formKpmr: str(m, 'formKpmr'), meta: m, result };
}

function Badge({ level, kpmr = false }: { level: unknown; kpmr?: boolean }) {
  return <span className={`rounded px-2 py-0.5 text-xs font-semibold ${levelTone(level)}`}>{kpmr ? kpmrLevelText(level) : levelText(level)}</span>;
}

export function TksRiskProfile({ pillars, metaPillars, onChangePillars, analisisUmumRisiko, onChangeAnalisisUmum, peringkatKompositRisiko, predikatRisiko, periode = '' }: TksRiskProfileProps) {
  const [openTab, setOpenTab] = useState<'summary' | number>('summary');
  const [subTab, setSubTab] = useState<SubTab>('inheren');
  const [openRubrics, setOpenRubrics] = useState<Record<string, boolean>>({});
  const [running, setRunning] = useState(false);
  const [notice, setNotice] = useState<{ ok: boolean; text: string; n: number } | null>(null);

  useEffect(() => {
    if (!notice) return;
    const t = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(t);
  }, [notice]);

  const views = metaPillars.map((m) => viewOf(m, pillars));
  const selected = typeof openTab === 'number' ? (views.find((v) => v.num === openTab) ?? views[0]) : undefined;

  const runAuto = async () => {
    setNotice(null);
    setRunning(true);
    try {
      const wp = await fetchRasioWorkpaper(plainPeriode(periode));
      if (!wp || typeof wp !== 'object') throw new Error('Kertas kerja rasio belum dapat dimuat.');
      onChangePillars(applyAutoScores(pillars, wp as Record<string, unknown>));
      setNotice({ ok: true, text: 'Sukses mengkalkulasi dan menerapkan 8 indikator rasio kuantitatif dari Lapbul & Kertas Kerja!', n: Date.now() });
    } catch (err) {
      setNotice({ ok: false, text: `Gagal menarik data Lapbul: ${err instanceof Error && err.message ? err.message : 'Koneksi bermasalah'}`, n: Date.now() });
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="space-y-3" data-testid="tks-risk">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="flex items-center gap-2 text-lg font-bold">
            Penilaian Profil Risiko BPR (6 Pilar)
            <span className="rounded-full bg-rose-100 px-2 py-0.5 text-xs font-semibold text-rose-700">SEOJK No. 2/SEOJK.03/2025</span>
          </h2>
          <p className="text-sm text-slate-500">Evaluasi risiko inheren dan kualitas penerapan manajemen risiko (KPMR) terintegrasi data Lapbul</p>
        </div>
        <button
          type="button"
          className="rounded-md bg-sky-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-60"
          disabled={running}
          title="Hitung otomatis indikator rasio kuantitatif (NPL Net, KAP, LDR, Cash Ratio, Aset Produktif) dari Kertas Kerja Lapbul"
          onClick={() => void runAuto()}
        >
          {running ? 'Mengkalkulasi Lapbul...' : 'Hitung Otomatis Rasio Profil Risiko'}
        </button>
      </div>
      {notice && (
        <p role="status" data-testid="tks-risk-notice" className={`rounded-md border px-3 py-2 text-sm ${notice.ok ? 'border-emerald-300 bg-emerald-50 text-emerald-800' : 'border-red-300 bg-red-50 text-red-800'}`}>
          {notice.text}
        </p>
      )}
      <div className="flex flex-wrap gap-1 border-b border-slate-200" role="tablist" aria-label="Pilar Risiko">
        <button type="button" role="tab" aria-selected={openTab === 'summary'} className={tabClass(openTab === 'summary')} onClick={() => setOpenTab('summary')}>
          Ringkasan 6 Pilar (Form 0000) <span className={`ml-1 rounded px-1.5 text-xs ${levelTone(peringkatKompositRisiko)}`}>{`Tingkat ${peringkatKompositRisiko}`}</span>
        </button>
        {views.map((v) => (
          <button key={v.num} type="button" role="tab" data-testid={`tks-pillar-tab-${v.num}`} aria-selected={selected?.num === v.num} className={tabClass(selected?.num === v.num)} onClick={() => setOpenTab(v.num)}>
            {`${v.num}. ${v.name} (${v.formMain})`}{' '}
            <span className={`ml-1 rounded px-1.5 text-xs ${levelTone(v.result.tingkatRisikoNetto)}`} data-testid={`tks-pillar-chip-${v.num}`}>{`P${v.result.tingkatRisikoNetto}`}</span>
          </button>
        ))}
      </div>
      {selected ? (
        <PillarTab
          view={selected}
          subTab={subTab}
          setSubTab={setSubTab}
          openRubrics={openRubrics}
          toggleRubric={(code) => setOpenRubrics((o) => ({ ...o, [code]: !o[code] }))}
          onBack={() => setOpenTab('summary')}
          onPillar={(change) => onChangePillars(withPillar(pillars, selected.num, change))}
          onIndicator={(kind, code, change) => onChangePillars(withIndicator(pillars, selected.num, kind, code, change))}
        />
      ) : (
        <Summary views={views} rating={peringkatKompositRisiko} predikat={predikatRisiko} analisis={analisisUmumRisiko} onChangeAnalisis={onChangeAnalisisUmum} onOpen={setOpenTab} />
      )}
    </div>
  );
}

const tabClass = (on: boolean) => `px-3 py-2 text-sm ${on ? 'border-b-2 border-rose-600 font-semibold text-rose-700' : 'text-slate-600'}`;

function Summary({ views, rating, predikat, analisis, onChangeAnalisis, onOpen }: { views: PillarView[]; rating: number; predikat: string; analisis: string; onChangeAnalisis: (v: string) => void; onOpen: (n: number) => void }) {
  return (
    <div className="space-y-3" data-testid="tks-risk-summary">
      <div className="flex flex-wrap items-end justify-between gap-2">
        <div>
          <h3 className="font-semibold">Rekapitulasi Profil Risiko BPR (Form 0000)</h3>
          <p className="text-xs text-slate-500">Matriks penilaian 6 pilar risiko inheren x kualitas penerapan manajemen risiko (KPMR)</p>
        </div>
        <p className="text-sm">
          Peringkat Komposit: <span className={`rounded px-2 py-0.5 font-semibold ${levelTone(rating)}`}>{`Tingkat ${rating} (${predikat})`}</span>
        </p>
      </div>
      <table className="w-full text-sm">
        <thead>
          <tr className="border-b text-left text-xs text-slate-500">
            {['No', 'Jenis Pilar Risiko', 'Risiko Inheren', 'Tingkat KPMR', 'Tingkat Risiko Netto', 'Aksi'].map((h) => (
              <th key={h} className="px-2 py-1">
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {views.map((v, i) => (
            <tr key={v.num} className="cursor-pointer border-b hover:bg-slate-50" onClick={() => onOpen(v.num)}>
              <td className="px-2 py-1">{i + 1}</td>
              <td className="px-2 py-1">{`${v.name} (${v.formMain})`}</td>
              <td className="px-2 py-1">
                <Badge level={v.result.tingkatRisikoInheren} />
              </td>
              <td className="px-2 py-1">
                <Badge level={v.result.tingkatKpmr} kpmr />
              </td>
              <td className="px-2 py-1">
                <Badge level={v.result.tingkatRisikoNetto} />
              </td>
              <td className="px-2 py-1">
                <button type="button" className="rounded border border-slate-300 px-2 py-0.5 text-xs" onClick={(e) => (e.stopPropagation(), onOpen(v.num))}>
                  Buka Pilar
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <label className="block text-sm font-semibold">
        Analisis Komprehensif Seluruh Pilar Risiko BPR (Form 0000 - F01):
        <textarea
          rows={3}
          className="mt-1 w-full rounded-md border border-slate-300 p-2 text-sm font-normal"
          placeholder="Tuliskan evaluasi menyeluruh profil risiko BPR pada posisi pelaporan..."
          value={analisis}
          onChange={(e) => onChangeAnalisis(e.target.value)}
        />
      </label>
    </div>
  );
}

interface PillarTabProps {
  view: PillarView;
  subTab: SubTab;
  setSubTab: (t: SubTab) => void;
  openRubrics: Record<string, boolean>;
  toggleRubric: (code: string) => void;
  onBack: () => void;
  onPillar: (change: Partial<RiskPillarResult>) => void;
  onIndicator: (kind: ScoreKind, code: string, change: Partial<TksIndicatorScore>) => void;
}

function PillarTab({ view: v, subTab, setSubTab, openRubrics, toggleRubric, onBack, onPillar, onIndicator }: PillarTabProps) {
  const levelSelect = (label: string, key: 'tingkatRisikoInheren' | 'tingkatKpmr' | 'tingkatRisikoNetto', text: (l: number) => string) => (
    <label className="text-sm">
      {label}
      <select className="ml-1 rounded-md border border-slate-300 px-2 py-1 text-sm" aria-label={label} value={String(v.result[key] ?? '')} onChange={(e) => onPillar({ [key]: Number(e.target.value) })}>
        {!LEVELS.includes(v.result[key] as never) && <option value={String(v.result[key] ?? '')}>{text(v.result[key] as number)}</option>}
        {LEVELS.map((l) => (
          <option key={l} value={String(l)}>
            {text(l)}
          </option>
        ))}
      </select>
    </label>
  );
  const subTabs: Array<[SubTab, string]> = [
    ['inheren', `Kertas Kerja Risiko Inheren (${v.formInh})`],
    ['kpmr', `Kertas Kerja KPMR (${v.formKpmr})`],
    ['analisis', `Analisis Deskriptif Pilar (${v.formMain})`],
  ];
  return (
    <div className="space-y-3" data-testid={`tks-pillar-${v.num}`}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div>
          <button type="button" className="text-xs text-rose-700" onClick={onBack}>
            ← Ringkasan
          </button>
          <p className="text-xs text-slate-500">{`Pilar ${v.num} dari 6`}</p>
          <h3 className="font-semibold">{`${v.name} (${v.formMain})`}</h3>
        </div>
        <div className="flex flex-wrap gap-3">
          {levelSelect('Inheren:', 'tingkatRisikoInheren', levelText)}
          {levelSelect('KPMR:', 'tingkatKpmr', kpmrLevelText)}
          {levelSelect('Netto:', 'tingkatRisikoNetto', levelText)}
        </div>
      </div>
      <div className="flex flex-wrap gap-1 border-b border-slate-200">
        {subTabs.map(([k, label]) => (
          <button key={k} type="button" aria-pressed={subTab === k} className={tabClass(subTab === k)} onClick={() => setSubTab(k)}>
            {label}
          </button>
        ))}
      </div>
      {subTab === 'analisis' ? (
        <label className="block text-sm font-semibold">
          {`Uraian Analisis Risiko Inheren, KPMR, dan Mitigasi ${v.name} (${v.formMain}):`}
          <textarea
            rows={4}
            className="mt-1 w-full rounded-md border border-slate-300 p-2 text-sm font-normal"
            placeholder={`Uraikan temuan, tren risiko, serta efektivitas mitigasi dan pengendalian intern untuk ${v.name}...`}
            value={v.result.analisis ?? ''}
            onChange={(e) => onPillar({ analisis: e.target.value })}
          />
        </label>
      ) : (
        <div className="space-y-2">
          <p className="rounded-md bg-slate-50 p-2 text-xs text-slate-600">
            {subTab === 'inheren' ? (
              <>
                {'Skala Penilaian Inheren: '}
                <b>1 (Low / Sangat Rendah)</b>
                {' s.d. '}
                <b>5 (High / Sangat Tinggi)</b>
                {'. Klik tombol '}
                <b>Panduan Kriteria</b>
                {' pada masing-masing indikator untuk melihat rubrik resmi SEOJK.'}
              </>
            ) : (
              <>
                {'Skala Penilaian KPMR: '}
                <b>1 (Strong / Sangat Memadai)</b>
                {' s.d. '}
                <b>5 (Unsatisfactory / Tidak Memadai)</b>
                {'. Menilai 4 pilar tata kelola: Pengawasan Direksi/Dekom, Kebijakan & Prosedur, Proses & SIM, serta Pengendalian Intern.'}
              </>
            )}
          </p>
          {list(v.meta, subTab).map((ind) => (
            <IndicatorCard key={str(ind, 'code')} kind={subTab === 'inheren' ? 'inherenScores' : 'kpmrScores'} ind={ind} result={v.result} open={!!openRubrics[str(ind, 'code')]} onToggle={toggleRubric} onChange={onIndicator} />
          ))}
        </div>
      )}
    </div>
  );
}

interface IndicatorCardProps {
  kind: ScoreKind;
  ind: Meta;
  result: RiskPillarResult;
  open: boolean;
  onToggle: (code: string) => void;
  onChange: (kind: ScoreKind, code: string, change: Partial<TksIndicatorScore>) => void;
}

function IndicatorCard({ kind, ind, result, open, onToggle, onChange }: IndicatorCardProps) {
  const code = str(ind, 'code');
  const inheren = kind === 'inherenScores';
  const specific = inheren ? SPECIFIC_RUBRICS[code] : undefined;
  const rows: RubricRow[] = specific?.rows ?? (inheren ? DEFAULT_INHEREN_RUBRIC : DEFAULT_KPMR_RUBRIC);
  const entry = result[kind]?.[code];
  const skor = entry?.skor ?? 1;
  const current = rows.find((r) => r.score === skor);
  const edit = (change: Partial<TksIndicatorScore>) => onChange(kind, code, change);
  return (
    <div className="rounded-md border border-slate-200 p-3" data-testid={`tks-risk-ind-${code}`}>
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div className="min-w-0 flex-1">
          <p className="text-sm">
            <span className="mr-2 rounded bg-slate-100 px-2 py-0.5 font-mono text-xs">{code}</span>
            {str(ind, 'desc')}
          </p>
          {specific && (
            <div className="mt-1 text-xs text-slate-500">
              <p>{specific.definition}</p>
              <p className="font-mono">{specific.formula}</p>
            </div>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-1">
          {inheren && ind.hasRasio === true && (
            <label className="mr-2 text-xs">
              Rasio:
              <input type="number" step={0.01} aria-label={`Rasio ${code}`} className="mx-1 w-24 rounded border border-slate-300 px-1 py-0.5 text-xs" value={String(entry?.rasio ?? 0)} onChange={(e) => edit({ rasio: e.target.value === '' ? 0 : Number(e.target.value) })} />%
            </label>
          )}
          {[1, 2, 3, 4, 5].map((s) => (
            <button
              key={s}
              type="button"
              title={inheren ? `Pilih Peringkat ${s}` : `Pilih Peringkat KPMR ${s}`}
              aria-pressed={skor === s}
              className={`h-7 w-7 rounded text-xs font-semibold ${skor === s ? 'bg-rose-600 text-white' : 'border border-slate-300'}`}
              onClick={() => edit({ skor: s })}
            >
              {s}
            </button>
          ))}
          <button type="button" className="ml-1 rounded border border-slate-300 px-2 py-0.5 text-xs" title={inheren ? 'Buka / Tutup Panduan Kriteria SEOJK' : 'Buka / Tutup Panduan Kriteria KPMR'} onClick={() => onToggle(code)}>
            Kriteria
          </button>
        </div>
      </div>
      {current && (
        <p className="mt-1 text-xs">
          <b>{current.label}</b>: {current.desc}
        </p>
      )}
      {open && (
        <div className="mt-2 space-y-1">
          <p className="text-xs font-semibold">{inheren ? 'Panduan Ambang Batas & Kriteria Penilaian SEOJK:' : 'Rubrik Kriteria Penilaian Penerapan KPMR (SEOJK):'}</p>
          {rows.map((r) => (
            <button key={r.score} type="button" aria-pressed={r.score === skor} className={`block w-full rounded border px-2 py-1 text-left text-xs ${r.score === skor ? `${RUBRIC_TONES[r.score]} font-semibold` : 'border-slate-200'}`} onClick={() => edit({ skor: r.score })}>
              <b>{`P${r.score}`}</b> {r.desc}
            </button>
          ))}
        </div>
      )}
      <input
        className="mt-2 w-full rounded-md border border-slate-300 px-2 py-1 text-xs"
        placeholder={inheren ? 'Penjelasan / catatan pendukung penilaian indikator...' : 'Penjelasan / bukti dokumen tindak lanjut penerapan...'}
        value={entry?.keterangan ?? ''}
        onChange={(e) => edit({ keterangan: e.target.value })}
      />
    </div>
  );
}
