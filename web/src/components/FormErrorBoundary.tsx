import { Component, type ErrorInfo, type ReactNode } from 'react';
import { TriangleAlert } from 'lucide-react';

export interface FormErrorBoundaryProps {
  /** The active form tab; switching tabs draws the new form afresh. */
  tabKey?: string | number;
  children?: ReactNode;
}

interface State {
  error: Error | null;
}

/** Keeps one form that fails to draw from taking the whole report screen down. */
export class FormErrorBoundary extends Component<FormErrorBoundaryProps, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('Form gagal ditampilkan', error, info.componentStack);
  }

  componentDidUpdate(prev: FormErrorBoundaryProps) {
    if (prev.tabKey !== this.props.tabKey && this.state.error) this.setState({ error: null });
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div role="alert" className="flex flex-col items-center gap-2 rounded-xl border border-amber-200 bg-amber-50 px-6 py-8 text-center dark:border-amber-500/30 dark:bg-amber-500/10">
        <TriangleAlert size={32} className="text-amber-500" />
        <h3 className="text-sm font-semibold text-amber-900 dark:text-amber-200">Form gagal ditampilkan</h3>
        <p className="max-w-lg break-words font-mono text-xs text-amber-800/80 dark:text-amber-200/80">{error.message}</p>
        <button
          type="button"
          onClick={() => this.setState({ error: null })}
          className="mt-2 rounded-lg bg-amber-500 px-4 py-1.5 text-xs font-semibold text-white shadow-sm transition hover:bg-amber-600"
        >
          Coba Lagi
        </button>
      </div>
    );
  }
}
