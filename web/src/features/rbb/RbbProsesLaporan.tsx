// The RBB & REB page: the report list, and the editor of the report opened or created.
import { useState } from 'react';
import { RbbDaftarLaporan } from './RbbDaftarLaporan';
import type { RbbSelection } from './rbbLogic';
import { RbbPreview } from './RbbPreview';

export function RbbProsesLaporan() {
  const [opened, setOpened] = useState<RbbSelection | null>(null);
  return (
    <div className="flex flex-col gap-4 p-4">
      {opened ? (
        <RbbPreview key={`${opened.idLaporan}-${opened.prefixTable}`} report={opened} onBack={() => setOpened(null)} />
      ) : (
        <>
          <h1 className="text-lg font-bold text-slate-800 dark:text-slate-100">Rencana Bisnis BPR (RBB) &amp; Pengawasan (REB)</h1>
          <RbbDaftarLaporan onOpen={setOpened} />
        </>
      )}
    </div>
  );
}
