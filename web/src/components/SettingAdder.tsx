// The fields above a settings tab that add a key of the module: refused on the page before
// any request when empty, of another prefix or already listed; created with no description.
import { useState } from 'react';
import { Plus } from 'lucide-react';
import { settingsButton, settingsInput, type SettingsAdderContext } from '@/components/SettingsPanel';
import { jsonCall } from '@/lib/jsonCall';
import { newSettingRefusal } from '@/lib/settingRows';
import { useAlertStore } from '@/stores/alertStore';

export interface SettingAdderProps extends SettingsAdderContext {
  /** The endpoint the key is created at, e.g. "/setting-parameter-scv". */
  endpoint: string;
  prefix: string;
  testId: string;
}

export function SettingAdder({ rows, append, endpoint, prefix, testId }: SettingAdderProps) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [name, setName] = useState('');
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);

  const add = async () => {
    const refusal = newSettingRefusal(name, value, rows, prefix);
    if (refusal) {
      showAlert({ icon: 'warning', ...refusal });
      return;
    }
    setBusy(true);
    try {
      const reply = await jsonCall<{ responseCode?: string; responseMessage?: string }>(endpoint, 'POST', { keyname: name, keyvalue: value, keterangan: '' });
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
    <div className="mb-3 flex flex-wrap items-center gap-2" data-testid={testId}>
      <input className={`${settingsInput} w-64`} placeholder={`KEYNAME (ex: ${prefix}_...)`} maxLength={64} value={name} disabled={busy} onChange={(e) => setName(e.target.value)} />
      <input className={`${settingsInput} w-64`} placeholder="VALUE" maxLength={128} value={value} disabled={busy} onChange={(e) => setValue(e.target.value)} />
      <button type="button" className={settingsButton} disabled={busy} onClick={() => void add()}>
        <Plus size={13} /> Tambah
      </button>
    </div>
  );
}
