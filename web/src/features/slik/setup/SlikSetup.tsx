// The SLIK set-up screen: the SLIK settings, and the SLIK reference tables of the core database.
import { ReferenceTableEditor } from '@/components/ReferenceTableEditor';
import { SettingsPanel } from '@/components/SettingsPanel';
import { SetupTabs } from '@/components/SetupTabs';

export function SlikSetup() {
  return (
    <SetupTabs
      label="SLIK Pengaturan"
      testId="slik-setup"
      settings={() => (
        <SettingsPanel
          endpoint="/setting-parameter-slik"
          prefix="SLIK"
          module="SLIK"
          title="Pengaturan Parameter SLIK"
          subtitle="Konfigurasi parameter sistem pelaporan SLIK OJK"
          testId="slik-setup-settings"
        />
      )}
      reference={() => <ReferenceTableEditor prefix="slik_ref" title="Daftar Referensi SLIK" testId="slik-setup-reference" partsTestId="slik-reference" />}
    />
  );
}
