// "Pengaturan" of LAPBUL: the LBI_ settings and the LAPBUL reference tables.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Plus, Save, Search } from 'lucide-react';
import { ReferenceTableEditor } from '@/components/ReferenceTableEditor';
import { SetupTabs } from '@/components/SetupTabs';
import { apiFetch } from '@/lib/api';
import { useAlertStore } from '@/stores/alertStore';
import { lapbulSettings, newKeyRefusal, searchSettings, settingsToSave, type SettingRow } from './settingsLogic';

const card = 'rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900';
const input = 'w-full rounded-md border border-slate-300 bg-white px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800';
const btnBlue = 'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white shadow-sm hover:bg-blue-700 disabled:opacity-50';

// The values the calculation understands for these two keys; any other key is free text.
const CHOICES: Readonly<Record<string, readonly string[]>> = {
  LBI_VARIAN_QXB: ['QXB Umum', 'QXB 07', 'QXB Gen 2'],
  LBI_METODE_PERHITUNGAN: ['RE Gabung', 'RE Folder'],
};

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

function SettingsPanel() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [rows, setRows] = useState<SettingRow[]>([]);
  const [values, setValues] = useState<Record<string, string>>({});
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [search, setSearch] = useState('');
  const [fresh, setFresh] = useState({ keyname: '', keyvalue: '', keterangan: '' });

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const env = await apiFetch<unknown>('/api/setting-parameter');
      setRows(lapbulSettings(env.responseData));
      setValues({});
    } catch (err) {
      showAlert({ icon: 'error', title: 'Gagal Memuat', text: messageOf(err) });
    } finally {
      setLoading(false);
    }
  }, [showAlert]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const shown = useMemo(() => searchSettings(rows, search), [rows, search]);
  const valueOf = (r: SettingRow) => values[r.KEYNAME ?? ''] ?? r.KEYVALUE ?? '';
  const pending = settingsToSave(shown, values);

  const save = async () => {
    setSaving(true);
    const failed: string[] = [];
    for (const put of pending) {
      try {
        await apiFetch(`/api/setting-parameter/${encodeURIComponent(put.keyname)}`, { method: 'PUT', body: put.body });
      } catch (err) {
        failed.push(`${put.keyname}: ${messageOf(err)}`);
      }
    }
    setSaving(false);
    showAlert(
      failed.length === 0
        ? { icon: 'success', title: 'Berhasil', text: `${pending.length} parameter berhasil disimpan` }
        : { icon: 'error', title: 'Gagal Simpan', text: failed.join('\n') },
    );
    await reload();
  };

  const add = async () => {
    const refusal = newKeyRefusal(fresh.keyname, rows);
    if (refusal) {
      showAlert({ icon: 'warning', title: 'Periksa Data', text: refusal });
      return;
    }
    try {
      const env = await apiFetch('/api/setting-parameter', { method: 'POST', body: { ...fresh, keyname: fresh.keyname.trim().toUpperCase() } });
      showAlert({ icon: 'success', title: 'Berhasil', text: env.responseMessage ?? 'Berhasil simpan setting parameter' });
      setFresh({ keyname: '', keyvalue: '', keterangan: '' });
      await reload();
    } catch (err) {
      showAlert({ icon: 'error', title: 'Gagal Simpan', text: messageOf(err) });
    }
  };

  return (
    <section className={card} data-testid="lapbul-settings">
      <div className="mb-3 flex flex-wrap items-center justify-between gap-3">
        <div>
          <h3 className="text-base font-bold text-slate-900 dark:text-white">Pengaturan Parameter Lapbul</h3>
          <p className="text-xs text-slate-500">Parameter sistem berawalan LBI_ untuk perhitungan dan export Lapbul</p>
        </div>
        <div className="flex items-center gap-2">
          <div className="relative">
            <Search size={12} className="absolute left-2 top-2 text-slate-400" />
            <input className={`${input} w-56 pl-6`} placeholder="Cari parameter..." value={search} onChange={(e) => setSearch(e.target.value)} />
          </div>
          <button type="button" className={btnBlue} disabled={saving || pending.length === 0} onClick={() => void save()}>
            <Save size={13} /> {saving ? 'Menyimpan...' : 'Simpan'}
          </button>
        </div>
      </div>
      <table className="w-full text-xs">
        <thead>
          <tr className="border-b border-slate-200 text-left text-slate-500 dark:border-slate-700">
            <th className="w-1/4 py-1.5">KEYNAME</th>
            <th className="w-1/3 py-1.5">VALUE</th>
            <th className="py-1.5">KETERANGAN</th>
          </tr>
        </thead>
        <tbody>
          <tr className="border-b border-slate-200 bg-blue-50/50 dark:border-slate-700 dark:bg-slate-800/40">
            <td className="py-1 pr-2">
              <input aria-label="Nama parameter baru" placeholder="LBI_..." className={input} value={fresh.keyname} onChange={(e) => setFresh((f) => ({ ...f, keyname: e.target.value }))} />
            </td>
            <td className="py-1 pr-2">
              <input aria-label="Nilai parameter baru" className={input} value={fresh.keyvalue} onChange={(e) => setFresh((f) => ({ ...f, keyvalue: e.target.value }))} />
            </td>
            <td className="flex gap-2 py-1">
              <input aria-label="Keterangan parameter baru" className={input} value={fresh.keterangan} onChange={(e) => setFresh((f) => ({ ...f, keterangan: e.target.value }))} />
              <button type="button" className={btnBlue} onClick={() => void add()}>
                <Plus size={12} /> Tambah
              </button>
            </td>
          </tr>
          {loading && rows.length === 0 ? (
            <tr>
              <td colSpan={3} className="py-6 text-center text-slate-500">Memuat parameter Lapbul...</td>
            </tr>
          ) : shown.length === 0 ? (
            <tr>
              <td colSpan={3} className="py-6 text-center text-slate-500">Tidak ada parameter Lapbul ditemukan.</td>
            </tr>
          ) : (
            shown.map((r) => {
              const key = r.KEYNAME ?? '';
              const choices = CHOICES[key];
              const value = valueOf(r);
              const set = (v: string) => setValues((all) => ({ ...all, [key]: v }));
              return (
                <tr key={key} className="border-b border-slate-100 dark:border-slate-800">
                  <td className="py-1 pr-2 font-mono font-semibold">{key}</td>
                  <td className="py-1 pr-2">
                    {choices ? (
                      <select aria-label={key} className={input} value={value} onChange={(e) => set(e.target.value)}>
                        {choices.includes(value) ? null : <option value={value}>{value || '-'}</option>}
                        {choices.map((c) => (
                          <option key={c} value={c}>
                            {c}
                          </option>
                        ))}
                      </select>
                    ) : (
                      <input aria-label={key} className={input} value={value} onChange={(e) => set(e.target.value)} />
                    )}
                  </td>
                  <td className="py-1 text-slate-500">{r.KETERANGAN ?? ''}</td>
                </tr>
              );
            })
          )}
        </tbody>
      </table>
    </section>
  );
}

export function LapbulMultiTab() {
  return (
    <SetupTabs
      label="Lapbul Pengaturan"
      testId="lapbul-pengaturan"
      settings={() => <SettingsPanel />}
      reference={() => <ReferenceTableEditor prefix="lbi_ref" title="Daftar Referensi Lapbul" testId="lapbul-reference" />}
    />
  );
}
