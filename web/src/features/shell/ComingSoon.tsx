import { Link } from 'react-router';
import { Construction } from 'lucide-react';

export function ComingSoon() {
  return (
    <div className="flex min-h-[60vh] flex-col items-center justify-center p-8 text-center">
      <div className="flex h-16 w-16 items-center justify-center rounded-2xl bg-amber-50 text-amber-500 dark:bg-amber-500/10">
        <Construction className="h-8 w-8" />
      </div>
      <h1 className="mt-5 text-2xl font-semibold text-slate-900 dark:text-white">Fitur Sedang Dipersiapkan</h1>
      <p className="mt-2 max-w-md text-sm leading-relaxed text-slate-500 dark:text-slate-400">
        Fitur ini akan segera tersedia pada pembaruan versi berikutnya. Tim kami sedang menyelesaikan modul ini untuk Anda.
      </p>
      <Link
        to="/"
        className="mt-6 inline-flex items-center rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white shadow-sm hover:bg-blue-700"
      >
        Kembali ke Dashboard
      </Link>
    </div>
  );
}
