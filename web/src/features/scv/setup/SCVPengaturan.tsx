// The SCV settings: the shared settings tab over the module's own endpoint, with fields to add a key.
import { SettingAdder } from '@/components/SettingAdder';
import { SettingsPanel } from '@/components/SettingsPanel';

const ENDPOINT = '/setting-parameter-scv';

export function SCVPengaturan() {
  return (
    <SettingsPanel
      endpoint={ENDPOINT}
      prefix="SCV"
      module="SCV"
      title="Pengaturan Parameter SCV"
      subtitle="Konfigurasi parameter sistem pelaporan Single Customer View (LPS)"
      testId="scv-setup-settings"
      adder={(ctx) => <SettingAdder {...ctx} endpoint={ENDPOINT} prefix="SCV" testId="scv-setting-add" />}
    />
  );
}
