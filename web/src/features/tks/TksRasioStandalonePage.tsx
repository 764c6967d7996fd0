// The monthly ratio work paper, for internal monitoring apart from the half-yearly rating: a
// month and year above the work-paper screen, which starts afresh for every period.
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { MONTHS, monthOf, yearOptions } from './rasioLogic';
import { TksRasioWorkpaperView } from './TksRasioWorkpaperView';

export function TksRasioStandalonePage() {
  const navigate = useNavigate();
  const [today] = useState(() => new Date());
  const [bulan, setBulan] = useState(() => monthOf(today));
  const [tahun, setTahun] = useState(() => String(today.getFullYear()));
  const periode = `${tahun}${bulan}`;
  return (
    <div className="space-y-4 p-4" data-testid="tks-rasio-bulanan">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="flex items-center gap-2 text-xl font-bold">
            Kertas Kerja Rasio Keuangan (Monitoring Bulanan &amp; ALCO)
            <span className="rounded-full bg-teal-100 px-2 py-0.5 text-xs font-semibold text-teal-700">Internal Bulanan</span>
          </h1>
          <p className="text-sm text-slate-500">
            Perhitungan rasio KPMM, ATMR, KAP, NPL, PPAP, ROA, BOPO, NIM, Cash Ratio &amp; LDR dapat dihitung setiap bulan untuk evaluasi ALCO internal serta tersambung ke Pelaporan Lapbul Form 0008.
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <select className="rounded-md border border-slate-300 px-2 py-1.5 text-sm" aria-label="Bulan" value={bulan} onChange={(e) => setBulan(e.target.value)}>
            {MONTHS.map(([v, label]) => (
              <option key={v} value={v}>
                {label}
              </option>
            ))}
          </select>
          <select className="rounded-md border border-slate-300 px-2 py-1.5 text-sm" aria-label="Tahun" value={tahun} onChange={(e) => setTahun(e.target.value)}>
            {yearOptions(today).map((y) => (
              <option key={y} value={String(y)}>
                {y}
              </option>
            ))}
          </select>
          <button
            type="button"
            className="rounded-md bg-indigo-600 px-3 py-1.5 text-sm font-semibold text-white"
            title="Buka menu Tingkat Kesehatan (TKS) VOZAV OJK Semesteran/Tahunan"
            onClick={() => navigate('/app/tks')}
          >
            TKS Pelaporan VOZAV OJK
          </button>
        </div>
      </div>
      <TksRasioWorkpaperView key={periode} periode={periode} />
    </div>
  );
}
