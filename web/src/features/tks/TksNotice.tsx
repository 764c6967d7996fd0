// The page's passing notification: shown for four seconds, a newer one replacing it.
import { useCallback, useEffect, useState } from 'react';

export type Notice = { kind: 'success' | 'error'; text: string; n: number } | null;

const SHOWN_MS = 4000;

export function useNotice() {
  const [notice, setNotice] = useState<Notice>(null);
  useEffect(() => {
    if (!notice) return;
    const t = setTimeout(() => setNotice(null), SHOWN_MS);
    return () => clearTimeout(t);
  }, [notice]);
  const notify = useCallback((kind: 'success' | 'error', text: string) => setNotice({ kind, text, n: Date.now() }), []);
  return { notice, notify };
}

export function NoticeBanner({ notice }: { notice: Notice }) {
  if (!notice) return null;
  const tone = notice.kind === 'success' ? 'border-emerald-300 bg-emerald-50 text-emerald-800' : 'border-red-300 bg-red-50 text-red-800';
  return (
    <div role="status" data-testid="tks-notice" data-kind={notice.kind} className={`fixed right-6 top-44 z-50 max-w-lg rounded-lg border px-4 py-3 text-sm shadow-lg ${tone}`}>
      {notice.text}
    </div>
  );
}

export const messageOf = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);
