// The two SLIK report screens: a list, and once a report is opened or created, its preview.
// Back forgets the selection; leaving the screen drops its state.
import { useState } from 'react';
import { SlikDaftarLaporan } from './list/SlikDaftarLaporan';
import { SlikDaftarLunasLaporan } from './list/SlikDaftarLunasLaporan';
import { SlikPreview, SlikPreviewLunas } from './preview/SlikPreviewScreen';
import type { SlikSelection } from './slikReportLogic';

export function SlikProsesLaporan() {
  const [selection, setSelection] = useState<SlikSelection | null>(null);
  return selection ? <SlikPreview selection={selection} onBack={() => setSelection(null)} /> : <SlikDaftarLaporan onOpen={setSelection} />;
}

export function SlikProsesLunasLaporan() {
  const [selection, setSelection] = useState<SlikSelection | null>(null);
  return selection ? <SlikPreviewLunas selection={selection} onBack={() => setSelection(null)} /> : <SlikDaftarLunasLaporan onOpen={setSelection} />;
}
