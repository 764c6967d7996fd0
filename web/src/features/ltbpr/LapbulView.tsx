// A read-only view of the month's LAPBUL form behind one of the first tabs; the rows read are
// kept in the workspace's tab cache.
import { useEffect, useState } from 'react';
import { DataTable } from '@/components/datatable';
import { loadLapbulForm } from './ltbprApi';
import { LAPBUL_VIEWS, ultimateShareholders } from './lapbulViews';

type Rows = Record<string, unknown>[];
interface ViewRows {
  rows: Rows;
  owners: { urutan: number; nama: string }[];
}

export function LapbulView({ tab, prefixTable, cache }: { tab: string; prefixTable: string; cache: Map<string, unknown> }) {
  const def = LAPBUL_VIEWS[tab];
  const [data, setData] = useState<ViewRows | null>(() => (cache.get(tab) as ViewRows | undefined) ?? null);
  const [failed, setFailed] = useState(false);
  const [page, setPage] = useState(1);

  useEffect(() => {
    if (!def || cache.has(tab)) return;
    let live = true;
    (async () => {
      try {
        const rows = await loadLapbulForm(def.form, prefixTable);
        const owners = tab === 'ltbpr_a0200' ? ultimateShareholders(await loadLapbulForm('form00', prefixTable)) : [];
        const got = { rows, owners };
        cache.set(tab, got);
        if (live) setData(got);
      } catch {
        if (live) setFailed(true);
      }
    })();
    return () => {
      live = false;
    };
  }, [def, tab, prefixTable, cache]);

  if (!def) return null;
  if (failed) return <p className="py-10 text-center text-sm text-red-600">{def.failure}</p>;
  const rows = data?.rows ?? [];
  return (
    <div className="flex flex-col gap-3" data-testid={`ltbpr-view-${tab}`}>
      <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">{def.heading}</h3>
      <DataTable columns={def.columns} data={rows.slice((page - 1) * 50, page * 50)} total={rows.length} page={page} pageSize={50} onPageChange={setPage} loading={!data} />
      {tab === 'ltbpr_a0200' && (
        <>
          <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">Data Ultimate Shareholders</h3>
          <DataTable columns={['urutan', 'nama']} data={data?.owners ?? []} total={data?.owners.length ?? 0} />
        </>
      )}
    </div>
  );
}
