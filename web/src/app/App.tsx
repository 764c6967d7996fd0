export function App() {
  return (
    <main className="flex h-screen items-center justify-center bg-slate-50 text-slate-900 dark:bg-slate-900 dark:text-slate-100">
      <div className="text-center">
        <h1 className="text-3xl font-semibold">ROVALT</h1>
        <p className="mt-2 text-slate-500">Sistem Otomasi Pelaporan Bank &amp; BPR</p>
      </div>
    </main>
  );
}
