// OBOX settings and the account mapping its forms read.
import { Map as MapIcon } from 'lucide-react';
import { SetupTabs } from '@/components/SetupTabs';
import { OboxMapping } from './OboxMapping';
import { OboxPengaturan } from './OboxPengaturan';

export function OboxSetup() {
  return <SetupTabs label="OBOX Pengaturan" testId="obox-setup" settings={() => <OboxPengaturan />} reference={() => <OboxMapping />} referenceText="Mapping" referenceIcon={MapIcon} />;
}
