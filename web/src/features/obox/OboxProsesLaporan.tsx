// The OBOX page: the report list, and the report screen of the report opened or created.
import { useState } from 'react';
import { OboxDaftarLaporan } from './OboxDaftarLaporan';
import type { OboxSelection } from './oboxLogic';
import { OboxPreview } from './OboxPreview';

export function OboxProsesLaporan() {
  const [opened, setOpened] = useState<OboxSelection | null>(null);
  return (
    <div className="flex flex-col gap-4 p-4">
      <h1 className="text-lg font-bold text-slate-800 dark:text-slate-100">Pelaporan Laporan OBOX</h1>
      {opened ? (
        <OboxPreview key={`${opened.idLaporan}-${opened.prefixTable}`} report={opened} onBack={() => setOpened(null)} />
      ) : (
        <OboxDaftarLaporan onOpen={setOpened} />
      )}
    </div>
  );
}
