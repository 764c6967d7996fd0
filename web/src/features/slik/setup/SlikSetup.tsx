// The SLIK set-up screen: the SLIK settings, and the SLIK reference tables of the core database.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Plus, Save, Search, Settings2, Table2 } from 'lucide-react';
import { SelectPicker } from '@/components/SelectPicker';
import { useParameterStore } from '@/stores/parameterStore';
import { Pager, listBtn as btn } from '../listParts';
import { getJson, postJson, requestJson, authHeaders, type Envelope } from '../slikReportApi';
import { notify } from '../slikUi';
import {
  columnsSql,
  filterSettings,
  insertSql,
  listTablesSql,
  refColumns,
  rowsSql,
  settingBody,
  slikSettings,
  tableNames,
  updateSql,
  type RefColumn,
  type SettingRow,
} from './slikSetupLogic';

const PAGE = 50;
const card = 'rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900';
const input = 'w-full rounded-md border border-slate-300 bg-white px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800';
const btnBlue = 'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white shadow-sm hover:bg-blue-700 disabled:opacity-50';

async function consoleQuery(query: string): Promise<Envelope | null> {
  return (await postJson<Envelope>('/raw-query', { query })).body;
}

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

type RefRow = Record<string, unknown>;

function ReferenceTab() {
  const [tables, setTables] = useState<string[]>([]);
  const [chosen, setChosen] = useState('');
  const [columns, setColumns] = useState<RefColumn[]>([]);
  const [rows, setRows] = useState<RefRow[]>([]);
  // The `sandi` each row was read with: the row's identity when it is written back.
  const [readSandi, setReadSandi] = useState<unknown[]>([]);
  const [entry, setEntry] = useState<Record<string, string>>({});
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    void consoleQuery(listTablesSql)
      .then((b) => setTables(b?.responseCode === '00' ? tableNames(b.responseData) : []))
      .catch(() => setTables([]));
  }, []);

  const load = useCallback(async (t: string) => {
    setColumns([]);
    setRows([]);
    if (!t) return;
    setLoading(true);
    try {
      const cols = await consoleQuery(columnsSql(t));
      if (cols?.responseCode !== '00') throw new Error(cols?.responseMessage);
      const data = await consoleQuery(rowsSql(t));
      if (data?.responseCode !== '00') throw new Error(data?.responseMessage);
      const list = Array.isArray(data.responseData) ? (data.responseData as RefRow[]) : [];
      setColumns(refColumns(cols.responseData));
      setRows(list);
      setReadSandi(list.map((r) => r.sandi));
      setEntry({});
    } catch {
      notify('error', 'Error', 'Gagal mengambil data referensi');
    } finally {
      setLoading(false);
    }
  }, []);

  const choose = (t: string) => {
    setChosen(t);
    void load(t);
  };

  const add = async () => {
    const cols = columns.filter((c) => !c.auto).map((c) => c.name);
    try {
      const r = await consoleQuery(insertSql(chosen, cols, entry));
      if (r?.responseCode === '00') {
        notify('success', 'Berhasil', 'Data berhasil ditambahkan!');
        const t = chosen;
        setChosen('');
        setTimeout(() => choose(t), 100);
      } else {
        notify('error', 'Gagal Insert', r?.responseMessage ?? '');
      }
    } catch {
      notify('error', 'Gagal Insert', 'Gagal menambah data');
    }
  };

  const save = async () => {
    setSaving(true);
    let allOk = true;
    try {
      const names = columns.map((c) => c.name);
      for (let i = 0; i < rows.length; i++) {
        const sandi = readSandi[i];
        if (sandi === null || sandi === undefined || String(sandi) === '') continue;
        const r = await consoleQuery(updateSql(chosen, names, rows[i], sandi));
        if (r?.responseCode !== '00') {
          allOk = false;
          notify('error', 'Gagal Simpan', r?.responseMessage || 'Gagal menyimpan data');
        }
      }
      if (allOk) notify('success', 'Berhasil', 'Data referensi berhasil disimpan!');
    } catch {
      notify('error', 'Gagal Simpan', 'Gagal menyimpan data');
    } finally {
      setSaving(false);
    }
  };

  const setCell = (i: number, col: string, value: string) => setRows((cur) => cur.map((r, j) => (j === i ? { ...r, [col]: value } : r)));

  return (
    <section className={card} data-testid="slik-setup-reference">
      <div className="mb-3 flex flex-wrap items-center justify-between gap-3">
        <h3 className="text-base font-bold text-slate-900 dark:text-white">Daftar Referensi SLIK</h3>
        <div className="flex items-center gap-2 text-xs">
          <span className="font-semibold">Pilih Tabel:</span>
          <SelectPicker
            className="w-72"
            value={chosen}
            placeholder="-- Pilih Tabel --"
            searchPlaceholder="Cari tabel referensi..."
            options={tables.map((t) => ({ value: t, label: t }))}
            onValueChange={(v) => choose(v)}
          />
          <button type="button" className={btnBlue} disabled={saving || !chosen} onClick={() => void save()}>
            <Save size={13} /> {saving ? 'Menyimpan...' : 'Simpan'}
          </button>
        </div>
      </div>
      {loading ? (
        <p className="py-6 text-center text-xs text-slate-500">Loading...</p>
      ) : chosen && columns.length === 0 ? (
        <p className="py-6 text-center text-xs text-slate-500">Tidak ada kolom referensi.</p>
      ) : columns.length > 0 ? (
        <div className="overflow-x-auto">
          <table className="w-full text-xs" data-testid="slik-reference-grid">
            <thead>
              <tr className="border-b border-slate-200 text-left text-slate-500 dark:border-slate-700">
                {columns.map((c) => (
                  <th key={c.name} className="px-1 py-1.5">
                    {c.name}
                  </th>
                ))}
                <th className="px-1 py-1.5">Aksi</th>
              </tr>
            </thead>
            <tbody>
              <tr className="border-b border-slate-200 bg-blue-50/50 dark:border-slate-700 dark:bg-slate-800/40" data-testid="slik-reference-entry">
                {columns.map((c) => (
                  <td key={c.name} className="px-1 py-1">
                    {c.auto ? null : (
                      <input aria-label={`Baru ${c.name}`} className={input} value={entry[c.name] ?? ''} onChange={(e) => setEntry((v) => ({ ...v, [c.name]: e.target.value }))} />
                    )}
                  </td>
                ))}
                <td className="px-1 py-1">
                  <button type="button" className={btn} onClick={() => void add()}>
                    <Plus size={12} /> Tambah
                  </button>
                </td>
              </tr>
              {rows.map((r, i) => (
                <tr key={i} className="border-b border-slate-100 dark:border-slate-800" data-testid="slik-reference-row">
                  {columns.map((c) => (
                    <td key={c.name} className="px-1 py-1">
                      {c.name === 'id' ? (
                        <span>{String(r.id ?? '')}</span>
                      ) : (
                        <input aria-label={`${c.name} ${i + 1}`} className={input} value={r[c.name] === null || r[c.name] === undefined ? '' : String(r[c.name])} onChange={(e) => setCell(i, c.name, e.target.value)} />
                      )}
                    </td>
                  ))}
                  <td />
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : null}
    </section>
  );
}

export function SlikSetup() {
  const [tab, setTab] = useState<'pengaturan' | 'referensi'>('pengaturan');
  const tabBtn = (id: typeof tab, label: string, Icon: typeof Settings2) => (
    <button
      type="button"
      role="tab"
      aria-selected={tab === id}
      onClick={() => setTab(id)}
      className={`inline-flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-sm font-semibold ${tab === id ? 'bg-blue-600 text-white' : 'text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800'}`}
    >
      <Icon size={14} /> {label}
    </button>
  );
  return (
    <div className="flex flex-col gap-3 p-4" data-testid="slik-setup">
      <div role="tablist" aria-label="SLIK Pengaturan" className="flex gap-2">
        {tabBtn('pengaturan', 'Pengaturan', Settings2)}
        {tabBtn('referensi', 'Referensi', Table2)}
      </div>
      {tab === 'pengaturan' ? <SettingsTab /> : <ReferenceTab />}
    </div>
  );
}
