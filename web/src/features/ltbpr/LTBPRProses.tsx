// The annual report page: the report list, and the workspace of the report opened or created.
import { useState } from 'react';
import { LTBPRDaftarLaporan } from './LTBPRDaftarLaporan';
import type { LtbprSelection } from './ltbprLogic';
import { LTBPRPreview } from './LTBPRPreview';

export function LTBPRProses() {
  const [opened, setOpened] = useState<LtbprSelection | null>(null);
  return (
    <div className="flex flex-col gap-4 p-4">
      <h1 className="text-lg font-bold text-slate-800 dark:text-slate-100">Pelaporan Tahunan BPR</h1>
      {opened ? <LTBPRPreview key={`${opened.idLaporan}-${opened.prefixTable}`} report={opened} onBack={() => setOpened(null)} /> : <LTBPRDaftarLaporan onOpen={setOpened} />}
    </div>
  );
}
