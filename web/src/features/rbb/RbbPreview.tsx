// The opened report: its heading, its forms by group, and the way back to the list.
import { ArrowLeft } from 'lucide-react';
import { formsFor } from './rbbForms';
import type { RbbSelection } from './rbbLogic';
import { JENIS_BADGES } from './rbbLogic';

export function RbbPreview({ report, onBack }: { report: RbbSelection; onBack: () => void }) {
  const forms = formsFor(report.kodeLaporan);
  const groups = [...new Set(forms.map((f) => f.category))];
  return (
    <div className="flex flex-col gap-4" data-testid="rbb-preview">
      <div className="flex flex-wrap items-center gap-3">
        <button type="button" onClick={onBack} className="inline-flex items-center gap-1.5 rounded-lg border border-slate-300 px-3 py-1.5 text-sm font-semibold hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-800">
          <ArrowLeft size={14} /> Kembali
        </button>
        <h2 className="text-base font-bold text-slate-800 dark:text-slate-100" data-testid="rbb-preview-title">
          {report.kodeLaporan} — Periode {report.periode}
        </h2>
        <span className="rounded-full bg-slate-100 px-2 py-0.5 text-xs text-slate-600 dark:bg-slate-800 dark:text-slate-300">{JENIS_BADGES[report.jenisPelaporan] ?? report.jenisPelaporan}</span>
        <span className="rounded-full bg-slate-100 px-2 py-0.5 text-xs text-slate-600 dark:bg-slate-800 dark:text-slate-300">{report.statusLapor}</span>
      </div>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-3">
        {groups.map((g) => (
          <section key={g} className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
            <h3 className="mb-2 text-xs font-bold uppercase text-slate-500">{g}</h3>
            <ul className="flex flex-col gap-1.5">
              {forms
                .filter((f) => f.category === g)
                .map((f) => (
                  <li key={f.code} className="text-sm">
                    <span className="font-mono font-semibold">{f.code}</span> {f.name}
                    <span className="block text-xs text-slate-500">{f.description}</span>
                  </li>
                ))}
            </ul>
          </section>
        ))}
      </div>
    </div>
  );
}
