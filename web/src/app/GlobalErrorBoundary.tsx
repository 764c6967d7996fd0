import { Component, type ErrorInfo, type ReactNode } from 'react';
import { AlertOctagon } from 'lucide-react';

interface State {
  error: Error | null;
}

// The last net under every screen: a drawing error replaces the page with a way back.
export class GlobalErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error('Kesalahan aplikasi:', error, info.componentStack);
  }

  private back = () => {
    this.setState({ error: null });
    window.location.hash = '#/app';
    window.location.reload();
  };

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="flex min-h-screen items-center justify-center bg-slate-100 p-6 dark:bg-slate-950">
        <div className="w-full max-w-2xl rounded-2xl border border-rose-200 bg-white p-8 shadow-xl dark:border-rose-500/30 dark:bg-slate-900">
          <div className="flex items-center gap-3">
            <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-rose-50 text-rose-600 dark:bg-rose-500/10">
              <AlertOctagon className="h-6 w-6" />
            </div>
            <h1 className="text-xl font-semibold text-slate-900 dark:text-white">Terjadi Kesalahan pada Aplikasi</h1>
          </div>
          <p className="mt-4 text-sm text-slate-700 dark:text-slate-300">{error.message || 'Kesalahan tak terduga terjadi saat memuat halaman.'}</p>
          <pre className="mt-4 max-h-64 overflow-auto rounded-lg bg-slate-950 p-4 text-xs leading-relaxed text-slate-300">{error.stack}</pre>
          <button
            type="button"
            onClick={this.back}
            className="mt-6 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white shadow-sm hover:bg-blue-700"
          >
            Kembali ke Dashboard
          </button>
        </div>
      </div>
    );
  }
}
