// The governance self-assessment tab: every indicator of the eleven factors scored 1 to 5 with
// its note, a conclusion per factor and one overall analysis. Values come from the server.
import { useState } from 'react';
import type { GcgFactorResult, ScoreMap, TksIndicatorScore } from './tksTypes';

type Meta = Record<string, unknown>;
type TypeFilter = 'all' | 'S' | 'P' | 'H';

export interface TksGcgAssessmentProps {
  factors: GcgFactorResult[];
  metaFactors: Meta[];
  onChangeFactors: (f: GcgFactorResult[]) => void;
  analisisUmum: string;
  onChangeAnalisisUmum: (v: string) => void;
}

const SCALE = ['Sangat Baik', 'Baik', 'Cukup', 'Kurang', 'Tidak Baik'];
const TIPS = ['1 - Sangat Baik', '2 - Baik', '3 - Cukup', '4 - Kurang', '5 - Buruk'];
const CAPTIONS = ['Peringkat 1 (Sangat Baik)', 'Peringkat 2 (Baik)', 'Peringkat 3 (Cukup Baik)', 'Peringkat 4 (Kurang Baik)'];
export const scoreCaption = (s: number) => CAPTIONS[s - 1] ?? 'Peringkat 5 (Tidak Baik)';

const str = (o: Meta, k: string) => {
  const v = o[k] ?? o[k.charAt(0).toUpperCase() + k.slice(1)];
  return typeof v === 'string' ? v : '';
};

/** A copy of the list in which only the factor `num` carries the change. */
export function withScore(list: GcgFactorResult[], num: number, code: string, patch: Partial<TksIndicatorScore>): GcgFactorResult[] {
  return list.map((f) => {
    if (f.factorNum !== num) return f;
    const scores: ScoreMap = { ...(f.scores ?? {}) };
    scores[code] = { ...(scores[code] ?? { code, skor: 1, keterangan: '' }), ...patch };
    return { ...f, scores };
  });
}

export function TksGcgAssessment({ factors, metaFactors, onChangeFactors, analisisUmum, onChangeAnalisisUmum }: TksGcgAssessmentProps) {
  const [openNum, setOpenNum] = useState(1);
  const [filter, setFilter] = useState<TypeFilter>('all');
  return (
    <div className="space-y-3" data-testid="tks-gcg">
      <div className="rounded-lg border border-slate-200 p-3">
        <label className="text-sm font-semibold">
          Kesimpulan &amp; Analisis Umum Hasil Penerapan Tata Kelola (B0000)
          <textarea
            rows={3}
            className="mt-1 w-full rounded-md border border-slate-300 p-2 text-sm font-normal"
            placeholder="Tuliskan analisis komprehensif struktur, proses, dan hasil tata kelola BPR untuk pelaporan VOZAV OJK..."
            value={analisisUmum}
            onChange={(e) => onChangeAnalisisUmum(e.target.value)}
          />
        </label>
      </div>
      {metaFactors.map((m) => {
        const num = Number(m.factorNum ?? m.FactorNum);
        const sheet = str(m, 'sheet');
        const result = factors.find((f) => f.factorNum === num) ?? { factorNum: num, bobot: Number(m.defaultBobot ?? 0), scores: null };
        const isOpen = openNum === num;
        const indicators = (Array.isArray(m.indicators) ? (m.indicators as Meta[]) : []).filter((i) => filter === 'all' || (typeof i.type === 'string' ? i.type : '') === filter);
        const f2 = (v?: number) => (v ?? 0).toFixed(2);
        return (
          <div key={num} className="rounded-lg border border-slate-200" data-testid={`tks-factor-${num}`}>
            <button type="button" className="flex w-full items-center justify-between gap-2 p-3 text-left" onClick={() => setOpenNum(isOpen ? 0 : num)}>
              <div>
                <p className="font-semibold">
                  <span className="mr-2 rounded bg-indigo-600 px-2 py-0.5 text-xs text-white">{`F${num}`}</span>
                  {str(m, 'title')} <span className="text-xs text-slate-500">{sheet}</span>
                </p>
                <p className="text-xs text-slate-500">
                  {`Bobot: ${((result.bobot ?? 0) * 100).toFixed(1)}% • S (50%): ${f2(result.nilaiStruktur)} | P (40%): ${f2(result.nilaiProses)} | H (10%): ${f2(result.nilaiHasil)}`}
                </p>
              </div>
              <div className="text-right">
                <p className="text-xs text-slate-500">Total Nilai Faktor</p>
                <p className="font-mono font-semibold">{(result.totalNilaiFaktor ?? 0).toFixed(3)}</p>
              </div>
            </button>
            {isOpen && (
              <div className="space-y-3 border-t border-slate-200 p-3">
                <div className="flex flex-wrap items-center gap-2 text-sm">
                  <span>Filter Indikator:</span>
                  {(
                    [
                      ['all', 'Semua Indikator'],
                      ['S', 'Struktur (S)'],
                      ['P', 'Proses (P)'],
                      ['H', 'Hasil (H)'],
                    ] as const
                  ).map(([k, label]) => (
                    <button key={k} type="button" aria-pressed={filter === k} className={`rounded-md border px-2 py-1 text-xs ${filter === k ? 'border-indigo-500 bg-indigo-50' : 'border-slate-300'}`} onClick={() => setFilter(k)}>
                      {label}
                    </button>
                  ))}
                  <span className="ml-auto text-xs text-slate-500">{`${indicators.length} Kriteria Penilaian OJK`}</span>
                </div>
                <p className="text-xs text-slate-500">
                  Skala Penilaian:{' '}
                  {SCALE.map((s, i) => (
                    <span key={s} className="mr-2">
                      <b>{i + 1}</b>
                      {` ${s}`}
                    </span>
                  ))}
                </p>
                {indicators.map((ind) => {
                  const code = str(ind, 'code');
                  const type = str(ind, 'type') || 'S';
                  const entry = result.scores?.[code];
                  const skor = entry?.skor ?? 1;
                  const edit = (patch: Partial<TksIndicatorScore>) => onChangeFactors(withScore(factors, num, code, patch));
                  return (
                    <div key={code} className="rounded-md border border-slate-100 p-2" data-testid={`tks-ind-${code}`}>
                      <div className="flex flex-wrap items-center gap-2 text-xs">
                        <span className="rounded bg-slate-100 px-2 py-0.5">{`${type === 'S' ? 'Struktur' : type === 'P' ? 'Proses' : 'Hasil'} • ${code}`}</span>
                        {str(ind, 'category') && <span className="rounded bg-sky-50 px-2 py-0.5">{str(ind, 'category')}</span>}
                      </div>
                      <p className="my-1 text-sm">{str(ind, 'desc') || 'Deskripsi indikator penilaian OJK'}</p>
                      <div className="flex flex-wrap items-center gap-1">
                        {[1, 2, 3, 4, 5].map((s) => (
                          <button key={s} type="button" title={TIPS[s - 1]} aria-pressed={skor === s} className={`h-7 w-7 rounded text-xs font-semibold ${skor === s ? 'bg-indigo-600 text-white' : 'border border-slate-300'}`} onClick={() => edit({ skor: s })}>
                            {s}
                          </button>
                        ))}
                        <span className="ml-2 text-xs">{scoreCaption(skor)}</span>
                      </div>
                      <input
                        className="mt-1 w-full rounded-md border border-slate-300 px-2 py-1 text-xs"
                        placeholder="Tuliskan catatan, alasan penilaian, atau bukti penerapan indikator ini..."
                        value={entry?.keterangan ?? ''}
                        onChange={(e) => edit({ keterangan: e.target.value })}
                      />
                    </div>
                  );
                })}
                <label className="block text-sm font-semibold">
                  {`Kesimpulan Hasil Penilaian Faktor ${num} (${sheet}):`}
                  <textarea
                    rows={2}
                    className="mt-1 w-full rounded-md border border-slate-300 p-2 text-sm font-normal"
                    placeholder={`Uraikan simpulan evaluasi tata kelola untuk faktor ${num}...`}
                    value={result.kesimpulan ?? ''}
                    onChange={(e) => onChangeFactors(factors.map((f) => (f.factorNum === num ? { ...f, kesimpulan: e.target.value } : f)))}
                  />
                </label>
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
}
