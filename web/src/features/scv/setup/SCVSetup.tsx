// The SCV set-up screen: the LPS guarantee rates first, then the SCV settings and the other
// SCV reference tables of the core database.
import { Percent, Settings2, Table2 } from 'lucide-react';
import { SetupTabs, type SetupTab } from '@/components/SetupTabs';
import { SCVPengaturan } from './SCVPengaturan';
import { ScvReferensi } from './ScvReferensi';
import { ScvTingkatBungaLps } from './ScvTingkatBungaLps';

const TABS: readonly SetupTab[] = [
  { id: 'bunga', text: 'Tingkat Bunga LPS', icon: Percent, render: () => <ScvTingkatBungaLps /> },
  { id: 'pengaturan', text: 'Pengaturan Parameter', icon: Settings2, render: () => <SCVPengaturan /> },
  { id: 'referensi', text: 'Referensi Lainnya', icon: Table2, render: () => <ScvReferensi /> },
];

export function SCVSetup() {
  return <SetupTabs label="SCV Pengaturan" testId="scv-setup" tabs={TABS} />;
}
