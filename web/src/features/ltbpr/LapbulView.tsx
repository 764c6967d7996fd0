// A read-only view of the month's LAPBUL form behind a tab; the rows read are kept in the
// workspace's tab cache. The office views open an office's details on a double click.
import { useEffect, useState } from 'react';
import { DataTable } from '@/components/datatable';
import { loadLapbulForm } from './ltbprApi';
import { LAPBUL_VIEWS, ultimateShareholders, type Rows } from './lapbulViews';
import { OfficeDialog } from './OfficeDialog';

interface ViewRows {
  rows: Rows;
  owners: { urutan: number; nama: string }[];
}

export function LapbulView({ tab, prefixTable, cache }: { tab: string; prefixTable: string; cache: Map<string, unknown> }) {
  const def = LAPBUL_VIEWS[tab];
  const [data, setData] = useState<ViewRows | null>(() => (cache.get(tab) as ViewRows | undefined) ?? null);
  const [failed, setFailed] = useState(false);
  const [page, setPage] = useState(1);
  const [office, setOffice] = useState<Record<string, unknown> | null>(null);

  useEffect(() => {
    if (!def || cache.has(tab)) return;
    let live = true;
    (async () => {
      try {
        const [read, against] = await Promise.all([loadLapbulForm(def.form, prefixTable), def.against ? loadLapbulForm(def.against, prefixTable) : Promise.resolve([])]);
        const rows = def.shown ? def.shown(read, against) : read;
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
  const size = def.pageSize ?? 50;
  return (
    <div className="flex flex-col gap-3" data-testid={`ltbpr-view-${tab}`}>
      <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">{def.heading}</h3>
      <DataTable
        columns={def.columns}
        data={rows.slice((page - 1) * size, page * size)}
        total={rows.length}
        page={page}
        pageSize={size}
        onPageChange={setPage}
        loading={!data}
        onRowDoubleClick={def.offices ? setOffice : undefined}
      />
      {tab === 'ltbpr_a0200' && (
        <>
          <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">Data Ultimate Shareholders</h3>
          <DataTable columns={['urutan', 'nama']} data={data?.owners ?? []} total={data?.owners.length ?? 0} />
        </>
      )}
      {office && <OfficeDialog office={office} onClose={() => setOffice(null)} />}
    </div>
  );
}
