// The form beside the same form of last month's report, through the kit's comparison bar.
import { useCallback, useEffect, useRef, useState } from 'react';
import { CompareSummarySection } from '@/components/report/compare';
import type { Row } from '@/components/datatable';
import type { LapbulForm } from './lapbulForms';
import { COMPARE_EXCLUDE, compareKeys, loadCompareSide, tooLargeText, type CompareSide } from './formCompare';

type State = { kind: 'loading' } | { kind: 'error'; text: string } | { kind: 'tooLarge'; count: number } | { kind: 'ready'; prev: Row[]; cur: Row[] };

export interface FormCompareBarProps {
  form: LapbulForm;
  prefixTable: string;
  /** Last month's report of the same kind (else its routine report); none: nothing to compare. */
  previousPrefix: string | undefined;
  /** Bumped when any report's rows may have changed: both months are read again. */
  reloadKey: number;
  /** Bumped after an edit of this month's rows on the tab: only this month is read again. */
  editKey?: number;
}

export function FormCompareBar({ form, prefixTable, previousPrefix, reloadKey, editKey = 0 }: FormCompareBarProps) {
  const [state, setState] = useState<State>({ kind: 'loading' });
  const run = useRef(0);
  // Last month's side as last read, with the form and report it belongs to: an edit here changes
  // this month only, so only this month is read again (near the ceiling a side is 20 pages).
  const prevSide = useRef<{ owner: string; side: CompareSide } | null>(null);
  const owner = `${form.code}|${previousPrefix ?? ''}`;

  const load = useCallback(
    async (both: boolean) => {
      if (!previousPrefix) return;
      const mine = ++run.current;
      setState((s) => (s.kind === 'ready' && !both ? s : { kind: 'loading' }));
      try {
        // One side at a time: the larger form never holds two months of rows it cannot compare.
        let prev = prevSide.current?.owner === owner && !both ? prevSide.current.side : null;
        if (!prev) {
          prevSide.current = null;
          prev = await loadCompareSide(form.code, previousPrefix);
          if (mine !== run.current) return;
          prevSide.current = { owner, side: prev };
        }
        if ('tooLarge' in prev) return setState({ kind: 'tooLarge', count: prev.tooLarge });
        const cur = await loadCompareSide(form.code, prefixTable);
        if (mine !== run.current) return;
        if ('tooLarge' in cur) return setState({ kind: 'tooLarge', count: cur.tooLarge });
        setState({ kind: 'ready', prev: prev.rows as Row[], cur: cur.rows as Row[] });
      } catch (err) {
        if (mine === run.current) setState({ kind: 'error', text: err instanceof Error ? err.message : String(err) });
      }
    },
    [form.code, prefixTable, previousPrefix, owner],
  );

  // Anything else (an import that may fill any report, a calculation) reads both sides again.
  useEffect(() => {
    void load(true);
    return () => {
      run.current++;
    };
  }, [load, reloadKey]);
  const edits = useRef(editKey);
  useEffect(() => {
    if (edits.current === editKey) return;
    edits.current = editKey;
    void load(false);
  }, [load, editKey]);
  const refresh = useCallback(() => load(true), [load]);

  const note = 'text-xs text-slate-500 dark:text-slate-400';
  let body;
  if (!previousPrefix) body = <span className={note}>Tidak ada laporan bulan lalu untuk dibandingkan.</span>;
  else if (state.kind === 'loading') body = <span className={note}>Memuat data bulan lalu...</span>;
  else if (state.kind === 'error') body = <span className="text-xs text-rose-600">Gagal memuat data pembanding: {state.text}</span>;
  else if (state.kind === 'tooLarge') body = <span className={note}>{tooLargeText(form.short, state.count)}</span>;
  else body = <CompareSummarySection dataA={state.prev} dataB={state.cur} keyColumn={compareKeys(form)} excludeColumns={COMPARE_EXCLUDE} onRefresh={refresh} />;
  return (
    <div className="flex min-h-8 items-center" data-testid={`lapbul-compare-${form.short}`} data-state={previousPrefix ? state.kind : 'none'}>
      {body}
    </div>
  );
}
