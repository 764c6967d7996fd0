// The OBX settings: the shared settings tab, with the shared fields to add a key of the module.
import { SettingAdder } from '@/components/SettingAdder';
import { SettingsPanel } from '@/components/SettingsPanel';
import { OBX_PREFIX } from './oboxSetupLogic';

export function OboxPengaturan() {
  return (
    <SettingsPanel
      endpoint="/setting-parameter"
      prefix={OBX_PREFIX}
      module="OBOX"
      title="Pengaturan Parameter OBOX"
      subtitle="Konfigurasi parameter sistem pelaporan Otoritas Jasa Keuangan (OBOX)"
      testId="obox-setup-settings"
      adder={(ctx) => <SettingAdder {...ctx} endpoint="/setting-parameter" prefix={OBX_PREFIX} testId="obox-setting-add" />}
    />
  );
}
