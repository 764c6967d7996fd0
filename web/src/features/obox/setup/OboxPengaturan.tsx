// The OBX settings: the shared settings tab, with fields to add a key of the module.
import { useState } from 'react';
import { Plus } from 'lucide-react';
import { SettingsPanel, settingsButton, settingsInput, type SettingsAdderContext } from '@/components/SettingsPanel';
import { useAlertStore } from '@/stores/alertStore';
import { addSetting } from './oboxSetupApi';
import { newSettingRefusal, OBX_PREFIX } from './oboxSetupLogic';

function AddSetting({ rows, append }: SettingsAdderContext) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [name, setName] = useState('');
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);

  const add = async () => {
    const refusal = newSettingRefusal(name, value, rows);
    if (refusal) {
      showAlert({ icon: 'warning', ...refusal });
      return;
    }
    setBusy(true);
    try {
      const reply = await addSetting(name, value);
      if (reply?.responseCode === '00') {
        append({ KEYNAME: name, KEYVALUE: value, KETERANGAN: '' });
        setName('');
        setValue('');
        showAlert({ icon: 'success', title: 'Berhasil', text: 'Parameter baru berhasil ditambahkan!' });
      } else {
        showAlert({ icon: 'error', title: 'Gagal Tambah', text: reply?.responseMessage || 'Gagal menambah parameter' });
      }
    } catch {
      showAlert({ icon: 'error', title: 'Gagal Tambah', text: 'Gagal menambah parameter' });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="mb-3 flex flex-wrap items-center gap-2" data-testid="obox-setting-add">
      <input className={`${settingsInput} w-64`} placeholder="KEYNAME (ex: OBX_...)" maxLength={64} value={name} disabled={busy} onChange={(e) => setName(e.target.value)} />
      <input className={`${settingsInput} w-64`} placeholder="VALUE" maxLength={128} value={value} disabled={busy} onChange={(e) => setValue(e.target.value)} />
      <button type="button" className={settingsButton} disabled={busy} onClick={() => void add()}>
        <Plus size={13} /> Tambah
      </button>
    </div>
  );
}

export function OboxPengaturan() {
  return (
    <SettingsPanel
      endpoint="/setting-parameter"
      prefix={OBX_PREFIX}
      module="OBOX"
      title="Pengaturan Parameter OBOX"
      subtitle="Konfigurasi parameter sistem pelaporan Otoritas Jasa Keuangan (OBOX)"
      testId="obox-setup-settings"
      adder={(ctx) => <AddSetting {...ctx} />}
    />
  );
}
