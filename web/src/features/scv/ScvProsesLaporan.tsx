// The SCV page: the report list, and the workspace of the report opened or created.
import { useState } from 'react';
import { ScvDaftarLaporan } from './ScvDaftarLaporan';
import type { ScvSelection } from './scvLogic';
import { ScvPreview } from './ScvPreview';

export function ScvProsesLaporan() {
  const [opened, setOpened] = useState<ScvSelection | null>(null);
  return (
    <div className="flex flex-col gap-4 p-4">
      <h1 className="text-lg font-bold text-slate-800 dark:text-slate-100">Pelaporan SCV BPR LPS</h1>
      {opened ? <ScvPreview key={`${opened.idLaporan}-${opened.prefixTable}`} report={opened} onBack={() => setOpened(null)} /> : <ScvDaftarLaporan onOpen={setOpened} />}
    </div>
  );
}
