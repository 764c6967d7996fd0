// The SLIK set-up screen: the SLIK settings, and the SLIK reference tables of the core database.
import { useEffect, useMemo, useState } from 'react';
import { Save, Search } from 'lucide-react';
import { ReferenceTableEditor } from '@/components/ReferenceTableEditor';
import { SetupTabs } from '@/components/SetupTabs';
import { useParameterStore } from '@/stores/parameterStore';
import { Pager } from '../listParts';
import { getJson, requestJson, authHeaders, type Envelope } from '../slikReportApi';
import { notify } from '../slikUi';
import { filterSettings, settingBody, slikSettings, type SettingRow } from './slikSetupLogic';

const PAGE = 50;
const card = 'rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900';
const input = 'w-full rounded-md border border-slate-300 bg-white px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800';
const btnBlue = 'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white shadow-sm hover:bg-blue-700 disabled:opacity-50';

function SettingsTab() {
  const stored = useParameterStore((s) => s.list);
  const [rows, setRows] = useState<SettingRow[]>(() => slikSettings(stored));
  const [values, setValues] = useState<Record<string, string>>({});
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);

  useEffect(() => {
    let alive = true;
    void (async () => {
      try {
        const r = await getJson<Envelope>('/setting-parameter-slik');
        const fresh = slikSettings(Array.isArray(r.body?.responseData) ? (r.body?.responseData as SettingRow[]) : []);
        if (alive && fresh.length > 0) setRows(fresh);
      } catch {
        // the store's list stays
      } finally {
        if (alive) setLoading(false);
      }
    })();
    return () => {
      alive = false;
    };
  }, []);

  const valueOf = (r: SettingRow) => values[r.KEYNAME ?? ''] ?? r.KEYVALUE ?? '';
  const matching = useMemo(() => filterSettings(rows.map((r) => ({ ...r, KEYVALUE: values[r.KEYNAME ?? ''] ?? r.KEYVALUE })), search), [rows, values, search]);
  const pages = Math.max(1, Math.ceil(matching.length / PAGE));
  const current = Math.min(page, pages);
  const shown = matching.slice((current - 1) * PAGE, current * PAGE);

  const save = async () => {
    setSaving(true);
    let allOk = true;
    try {
      for (const r of rows) {
        const key = r.KEYNAME ?? '';
        const reply = await requestJson<Envelope>(`/setting-parameter-slik/${encodeURIComponent(key)}`, {
          method: 'PUT',
          headers: authHeaders({ 'Content-Type': 'application/json' }),
          body: JSON.stringify(settingBody(r, valueOf(r))),
        });
        if (reply.body?.responseCode !== '00') {
          allOk = false;
          notify('error', 'Gagal Simpan', reply.body?.responseMessage || 'Gagal menyimpan parameter');
        }
      }
      if (allOk) notify('success', 'Berhasil', 'Parameter berhasil disimpan!');
    } catch {
      notify('error', 'Gagal Simpan', 'Gagal menyimpan parameter');
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className={card} data-testid="slik-setup-settings">
      <div className="mb-3 flex flex-wrap items-center justify-between gap-3">
        <div>
          <h3 className="text-base font-bold text-slate-900 dark:text-white">Pengaturan Parameter SLIK</h3>
          <p className="text-xs text-slate-500">Konfigurasi parameter sistem pelaporan SLIK OJK</p>
        </div>
        <div className="flex items-center gap-2">
          <div className="relative">
            <Search size={12} className="absolute left-2 top-2 text-slate-400" />
            <input
              className={`${input} w-56 pl-6`}
              placeholder="Cari parameter..."
              value={search}
              onChange={(e) => {
                setSearch(e.target.value);
                setPage(1);
              }}
            />
          </div>
          <button type="button" className={btnBlue} disabled={saving} onClick={() => void save()}>
            <Save size={13} /> {saving ? 'Menyimpan...' : 'Simpan'}
          </button>
        </div>
      </div>
      {loading && rows.length === 0 ? (
        <p className="py-6 text-center text-xs text-slate-500">Memuat parameter SLIK...</p>
      ) : shown.length === 0 ? (
        <p className="py-6 text-center text-xs text-slate-500">Tidak ada parameter SLIK ditemukan.</p>
      ) : (
        <table className="w-full text-xs">
          <thead>
            <tr className="border-b border-slate-200 text-left text-slate-500 dark:border-slate-700">
              <th className="w-1/3 py-1.5">KEYNAME</th>
              <th className="py-1.5">VALUE</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((r) => (
              <tr key={r.KEYNAME} className="border-b border-slate-100 dark:border-slate-800">
                <td className="py-1 pr-2 font-mono font-semibold">{r.KEYNAME}</td>
                <td className="py-1">
                  <input
                    aria-label={r.KEYNAME}
                    className={input}
                    value={valueOf(r)}
                    onChange={(e) => setValues((v) => ({ ...v, [r.KEYNAME ?? '']: e.target.value }))}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div className="mt-3">
        <Pager text={`Menampilkan ${shown.length} dari ${matching.length} parameter`} page={current} pages={pages} onPage={setPage} />
      </div>
    </section>
  );
}

export function SlikSetup() {
  return (
    <SetupTabs
      label="SLIK Pengaturan"
      testId="slik-setup"
      settings={() => <SettingsTab />}
      reference={() => <ReferenceTableEditor prefix="slik_ref" title="Daftar Referensi SLIK" testId="slik-setup-reference" partsTestId="slik-reference" />}
    />
  );
}
