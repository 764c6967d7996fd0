import { Gauge, ShieldCheck, Target, type LucideIcon } from 'lucide-react';
import { resolveAssetPath } from '@/lib/assets';
import { secureGet } from '@/lib/secureStorage';

const FEATURES: Array<{ icon: LucideIcon; title: string; text: string; tint: string }> = [
  {
    icon: Gauge,
    title: 'Ultra-Fast Calculation Engine',
    text: 'Memproses jutaan baris data nasabah, kredit, dan akuntansi secara paralel hanya dalam hitungan detik.',
    tint: 'text-blue-600 bg-blue-50 dark:bg-blue-500/10 dark:text-blue-400',
  },
  {
    icon: ShieldCheck,
    title: '100% Strict Regulatory Compliance',
    text: 'Dirancang sesuai dengan taksonomi dan regulasi validasi terkini OJK (Lapbul, SLIK, OBOX), LPS (SCV), serta Laporan Tahunan BPR secara presisi.',
    tint: 'text-emerald-600 bg-emerald-50 dark:bg-emerald-500/10 dark:text-emerald-400',
  },
  {
    icon: Target,
    title: 'High Precision & Zero Data Loss',
    text: 'Integritas schema mapping 1:1, auto sanitasi tipe data, verifikasi rekonsiliasi GL, dan audit log pelaporan yang andal dan transparan.',
    tint: 'text-violet-600 bg-violet-50 dark:bg-violet-500/10 dark:text-violet-400',
  },
];

export function AboutRovalt() {
  const version = secureGet('appVersion') || '1.3.0';
  return (
    <div className="mx-auto max-w-5xl px-6 py-10">
      <div className="flex justify-center">
        <span className="inline-flex items-center gap-2 rounded-full border border-blue-200 bg-blue-50 px-3 py-1 text-xs font-semibold text-blue-700 dark:border-blue-500/30 dark:bg-blue-500/10 dark:text-blue-300">
          ROVALT Enterprise Zuzov
          <span className="rounded-full bg-blue-600 px-2 py-0.5 text-white">Versi {version}</span>
        </span>
      </div>
      <div className="mt-8 text-center">
        <img src={resolveAssetPath('/assets/rovalt-icon.png')} alt="ROVALT" className="mx-auto h-20 w-20 rounded-2xl shadow-lg" />
        <h1 className="mt-4 text-4xl font-semibold tracking-wide text-slate-900 dark:text-white">ROVALT</h1>
        <p className="mt-1 text-sm font-medium text-slate-500 dark:text-slate-400">Sistem Otomasi Pelaporan Bank</p>
        <p className="mt-4 text-lg italic text-blue-700 dark:text-sky-300">“Precision • Compliance • Confidence”</p>
        <p className="mx-auto mt-4 max-w-3xl text-sm leading-relaxed text-slate-600 dark:text-slate-300">
          Platform automasi pelaporan perbankan terintegrasi generasi terbaru yang dirancang khusus untuk memenuhi standar ketat kepatuhan regulasi{' '}
          <strong>BPR &amp; BPRS</strong> di Indonesia secara akurat, terstruktur, dan tervalidasi menyeluruh.
        </p>
      </div>
      <div className="mt-10 grid gap-4 md:grid-cols-3">
        {FEATURES.map(({ icon: Icon, title, text, tint }) => (
          <div key={title} className="rounded-2xl border border-slate-200 bg-white p-5 shadow-sm dark:border-slate-800 dark:bg-slate-900">
            <div className={`flex h-10 w-10 items-center justify-center rounded-xl ${tint}`}>
              <Icon className="h-5 w-5" />
            </div>
            <h2 className="mt-4 text-sm font-semibold text-slate-900 dark:text-white">{title}</h2>
            <p className="mt-2 text-sm leading-relaxed text-slate-600 dark:text-slate-400">{text}</p>
          </div>
        ))}
      </div>
      <p className="mt-10 text-center text-xs text-slate-400 dark:text-slate-500">
        ROVALT Reporting Zuzov • Designed for Indonesian Banking &amp; Rural Bank Compliance
      </p>
    </div>
  );
}
