// A module's settings tab: the keys of its prefix from the list loaded at login, refreshed from
// the server on opening, searched by key and value, 50 a page. "Simpan" writes every key of
// the list (not only the page or the search's matches), each with its loaded description.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Loader2, Save, Search } from 'lucide-react';
import { Pager } from '@/components/Pager';
import { jsonCall } from '@/lib/jsonCall';
import { filterSettings, settingBody, settingsWithPrefix, type SettingRow } from '@/lib/settingRows';
import { useAlertStore } from '@/stores/alertStore';
import { useParameterStore } from '@/stores/parameterStore';

const PAGE = 50;
const card = 'rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900';
export const settingsInput = 'w-full rounded-md border border-slate-300 bg-white px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800';
export const settingsButton =
  'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white shadow-sm hover:bg-blue-700 disabled:opacity-50';

interface Envelope {
  responseCode?: string;
  responseMessage?: string;
  responseData?: unknown;
}

const settingsRequest = (path: string, method = 'GET', body?: unknown) => jsonCall<Envelope>(path, method, body);

export interface SettingsAdderContext {
  rows: readonly SettingRow[];
  append: (row: SettingRow) => void;
}

export interface SettingsPanelProps {
  /** The endpoint of the list and of each key's PUT, e.g. "/setting-parameter". */
  endpoint: string;
  /** The keys shown begin with it (letter case as written). */
  prefix: string;
  /** The module's name in the texts ("Memuat parameter SLIK..."). */
  module: string;
  title: string;
  subtitle: string;
  testId: string;
  /** Drawn above the table: a module that lets the user add keys puts its fields here. */
  adder?: (ctx: SettingsAdderContext) => ReactNode;
}

export function SettingsPanel({ endpoint, prefix, module, title, subtitle, testId, adder }: SettingsPanelProps) {
  const stored = useParameterStore((s) => s.list);
  const [rows, setRows] = useState<SettingRow[]>(() => settingsWithPrefix(stored, prefix));
  const [values, setValues] = useState<Record<string, string>>({});
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);

  useEffect(() => {
    let alive = true;
    void (async () => {
      try {
        const r = await settingsRequest(endpoint);
        const fresh = settingsWithPrefix(Array.isArray(r?.responseData) ? (r?.responseData as SettingRow[]) : [], prefix);
        // A list without any key of the module keeps the one loaded at login.
        if (alive && fresh.length > 0) setRows(fresh);
      } catch {
        // the login list stays
      } finally {
        if (alive) setLoading(false);
      }
    })();
    return () => {
      alive = false;
    };
  }, [endpoint, prefix]);

  const valueOf = (r: SettingRow) => values[r.KEYNAME ?? ''] ?? r.KEYVALUE ?? '';
  const matching = useMemo(() => filterSettings(rows.map((r) => ({ ...r, KEYVALUE: values[r.KEYNAME ?? ''] ?? r.KEYVALUE })), search), [rows, values, search]);
  const pages = Math.max(1, Math.ceil(matching.length / PAGE));
  const current = Math.min(page, pages);
  const shown = matching.slice((current - 1) * PAGE, current * PAGE);

  const notify = useAlertStore((s) => s.showAlert);
  const save = async () => {
    setSaving(true);
    let allOk = true;
    try {
      for (const r of rows) {
        const reply = await settingsRequest(`${endpoint}/${encodeURIComponent(r.KEYNAME ?? '')}`, 'PUT', settingBody(r, valueOf(r)));
        if (reply?.responseCode !== '00') {
          allOk = false;
          notify({ icon: 'error', title: 'Gagal Simpan', text: reply?.responseMessage || 'Gagal menyimpan parameter' });
        }
      }
      if (allOk) notify({ icon: 'success', title: 'Berhasil', text: 'Parameter berhasil disimpan!' });
    } catch {
      notify({ icon: 'error', title: 'Gagal Simpan', text: 'Gagal menyimpan parameter' });
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className={card} data-testid={testId}>
      <div className="mb-3 flex flex-wrap items-center justify-between gap-3">
        <div>
          <h3 className="text-base font-bold text-slate-900 dark:text-white">{title}</h3>
          <p className="text-xs text-slate-500">{subtitle}</p>
        </div>
        <div className="flex items-center gap-2">
          <div className="relative">
            <Search size={12} className="absolute left-2 top-2 text-slate-400" />
            <input
              className={`${settingsInput} w-56 pl-6`}
              placeholder="Cari parameter..."
              value={search}
              onChange={(e) => {
                setSearch(e.target.value);
                setPage(1);
              }}
            />
          </div>
          <button type="button" className={settingsButton} disabled={saving} onClick={() => void save()}>
            <Save size={13} /> {saving ? 'Menyimpan...' : 'Simpan'}
          </button>
        </div>
      </div>
      {adder?.({ rows, append: (row) => setRows((list) => [...list, row]) })}
      {loading && rows.length === 0 ? (
        <p className="flex items-center justify-center gap-2 py-6 text-xs text-slate-500">
          <Loader2 size={14} className="animate-spin" /> {`Memuat parameter ${module}...`}
        </p>
      ) : shown.length === 0 ? (
        <p className="py-6 text-center text-xs text-slate-500">{`Tidak ada parameter ${module} ditemukan.`}</p>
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
                    className={settingsInput}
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
