import { useEffect, useRef, useState } from 'react';

export const SPLASH_STEPS = [
  'Inisialisasi Mesin Pelaporan ROVALT...',
  'Sinkronisasi Sumber Data & Schema Tabel...',
  'Menyiapkan Lingkungan Pelaporan...',
];

export function SplashScreen() {
  const [step, setStep] = useState(0);
  const barRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const bar = barRef.current?.animate?.([{ transform: 'translateX(-100%)' }, { transform: 'translateX(300%)' }], {
      duration: 1400,
      iterations: Infinity,
      easing: 'ease-in-out',
    });
    return () => bar?.cancel();
  }, []);
  useEffect(() => {
    const t = setInterval(() => setStep((s) => Math.min(s + 1, SPLASH_STEPS.length - 1)), 900);
    return () => clearInterval(t);
  }, []);
  return (
    <div data-testid="splash" className="fixed inset-0 flex flex-col items-center justify-center bg-gradient-to-br from-slate-950 via-slate-900 to-blue-950 text-white">
      <div className="flex h-20 w-20 items-center justify-center rounded-2xl bg-gradient-to-br from-blue-500 to-sky-400 text-4xl font-bold shadow-lg shadow-blue-500/30">
        R
      </div>
      <div className="mt-6 flex items-center gap-2">
        <h1 className="text-3xl font-semibold tracking-wide">ROVALT</h1>
        <span className="rounded-full border border-sky-400/40 bg-sky-400/10 px-2 py-0.5 text-xs font-semibold uppercase tracking-wider text-sky-300">Zuzov</span>
      </div>
      <p className="mt-1 text-sm text-slate-400">Banking Regulatory Automation</p>
      <div className="relative mt-8 h-1 w-64 overflow-hidden rounded-full bg-slate-800">
        <div ref={barRef} className="absolute inset-y-0 w-1/3 rounded-full bg-gradient-to-r from-blue-500 to-sky-400" />
      </div>
      <p className="mt-4 text-sm text-slate-300">{SPLASH_STEPS[step]}</p>
    </div>
  );
}
