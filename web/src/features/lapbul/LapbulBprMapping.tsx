// "Lapbul - Mapping": the ledger accounts (and 00_15's transaction codes) behind each position
// of the ledger forms, one tab per master table. A save sends the whole active tab.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Layers, MoreHorizontal, RefreshCw, Save, Search } from 'lucide-react';
import { PerkiraanPicker } from '@/components/PerkiraanPicker';
import { useAlertStore } from '@/stores/alertStore';
import { isSuccess, lapbulUrl, replyMessage, sendJson } from './lapbulApi';
import { appendCode, editedValue, isTransactionTab, mappingSaveBody, MAPPING_TABS, rowKey, tabRows, withEdit, type MappingEdits, type MappingRow } from './mappingLogic';
import { currentToken } from '@/lib/session';

const button =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 bg-white px-3 py-2 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700';
const primary =
  'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-2 text-xs font-semibold text-white shadow-sm hover:bg-blue-700 disabled:opacity-50';
const input =
  'h-8 w-full rounded-md border border-slate-300 bg-white px-2 font-mono text-xs outline-none focus:border-blue-500 dark:border-slate-600 dark:bg-slate-800';

async function readMapping(): Promise<unknown> {
  const token = currentToken();
  const res = await fetch(lapbulUrl('mapping'), { headers: token ? { Authorization: `Bearer ${token}` } : {} });
  if (!res.ok) throw new Error(`Gagal memuat mapping (HTTP ${res.status})`);
  return res.json();
}

export function LapbulBprMapping() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [reply, setReply] = useState<unknown>(null);
  const [loading, setLoading] = useState(true);
  const [tab, setTab] = useState<string>(MAPPING_TABS[0]);
  const [edits, setEdits] = useState<Record<string, MappingEdits>>({});
  const [search, setSearch] = useState('');
  const [picking, setPicking] = useState<MappingRow | null>(null);
  const [saving, setSaving] = useState(false);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      setReply(await readMapping());
      setEdits({});
    } catch (err) {
      showAlert({ icon: 'error', title: 'Gagal Memuat', text: err instanceof Error ? err.message : String(err) });
    } finally {
      setLoading(false);
    }
  }, [showAlert]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const rows = useMemo(() => tabRows(reply, tab), [reply, tab]);
  const tabEdits = edits[tab] ?? {};
  const transaction = isTransactionTab(tab);
  const shown = useMemo(() => {
    const q = search.trim().toLowerCase();
    if (!q) return rows;
    return rows.filter((r) => Object.values(r).some((v) => String(v ?? '').toLowerCase().includes(q)));
  }, [rows, search]);

  const edit = (row: MappingRow, field: string, value: string) =>
    setEdits((all) => ({ ...all, [tab]: withEdit(all[tab] ?? {}, tab, row, field, value) }));

  const save = async () => {
    setSaving(true);
    try {
      const res = await sendJson('POST', lapbulUrl('mapping'), mappingSaveBody(tab, rows, tabEdits));
      const ok = isSuccess(res);
      showAlert({ icon: ok ? 'success' : 'error', title: ok ? 'Berhasil' : 'Gagal Menyimpan', text: replyMessage(res) });
      if (ok) await reload();
    } catch (err) {
      showAlert({ icon: 'error', title: 'Gagal Menyimpan', text: err instanceof Error ? err.message : String(err) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-testid="lapbul-mapping">
      <header className="flex flex-wrap items-center gap-3">
        <div className="flex h-10 w-10 items-center justify-center rounded-xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">
          <Layers className="h-5 w-5" />
        </div>
        <div className="mr-auto">
          <h1 className="text-lg font-bold text-slate-800 dark:text-slate-100">Mapping Akun Perkiraan Lapbul</h1>
          <p className="text-xs text-slate-500">Beberapa kode perkiraan dipisahkan dengan tanda ";".</p>
        </div>
        <button type="button" className={button} onClick={() => void reload()} disabled={loading || saving}>
          <RefreshCw size={14} /> Muat Ulang
        </button>
        <button type="button" className={primary} onClick={() => void save()} disabled={loading || saving || rows.length === 0}>
          <Save size={14} /> {saving ? 'Menyimpan...' : 'Simpan Mapping'}
        </button>
      </header>

      <div role="tablist" aria-label="Tabel mapping" className="flex gap-1 overflow-x-auto border-b border-slate-200 pb-1 dark:border-slate-700">
        {MAPPING_TABS.map((t) => (
          <button
            key={t}
            type="button"
            role="tab"
            aria-selected={t === tab}
            className={`shrink-0 rounded-t-lg px-3 py-1.5 text-xs font-semibold ${t === tab ? 'bg-blue-600 text-white' : 'text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800'}`}
            onClick={() => setTab(t)}
          >
            {t}
          </button>
        ))}
      </div>

      <label className="relative block max-w-sm">
        <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-slate-400" />
        <input value={search} onChange={(e) => setSearch(e.target.value)} placeholder="Cari sandi atau deskripsi..." className={`${input} h-9 pl-9 font-sans`} />
      </label>

      <div className="min-h-0 flex-1 overflow-auto rounded-lg border border-slate-200 dark:border-slate-700">
        <table className="w-full text-xs" data-testid={`lapbul-mapping-${tab}`}>
          <thead className="sticky top-0 bg-slate-100 text-left text-slate-600 dark:bg-slate-800 dark:text-slate-300">
            {transaction ? (
              <tr>
                <th className="px-3 py-2">SANDI</th>
                <th className="px-3 py-2">JENIS TRANSAKSI</th>
                <th className="px-3 py-2">KODE TRANS TABUNGAN</th>
                <th className="px-3 py-2">KODE TRANS DEPOSITO</th>
              </tr>
            ) : (
              <tr>
                <th className="w-32 px-3 py-2">SANDI POS</th>
                <th className="px-3 py-2">DESKRIPSI</th>
                <th className="w-[40%] px-3 py-2">KODE PERKIRAAN</th>
              </tr>
            )}
          </thead>
          <tbody>
            {loading ? (
              <tr>
                <td colSpan={4} className="px-3 py-8 text-center text-slate-500">Memuat mapping...</td>
              </tr>
            ) : shown.length === 0 ? (
              <tr>
                <td colSpan={4} className="px-3 py-8 text-center text-slate-500">Tidak ada data mapping.</td>
              </tr>
            ) : (
              shown.map((row) => (
                <tr key={rowKey(tab, row)} className="border-t border-slate-100 dark:border-slate-800" data-row={rowKey(tab, row)}>
                  {transaction ? (
                    <>
                      <td className="px-3 py-1.5 font-mono">{String(row.sandi ?? '')}</td>
                      <td className="px-3 py-1.5">{String(row.jenis_transaksi ?? '')}</td>
                      {(['kode_trans_tab', 'kode_trans_dep'] as const).map((f) => (
                        <td key={f} className="px-3 py-1.5">
                          <input className={input} aria-label={`${f} ${String(row.sandi ?? '')}`} value={editedValue(tab, row, f, tabEdits)} onChange={(e) => edit(row, f, e.target.value)} />
                        </td>
                      ))}
                    </>
                  ) : (
                    <>
                      <td className="px-3 py-1.5 font-mono">{String(row.sandi_pos ?? '')}</td>
                      <td className="px-3 py-1.5">{String(row.deskripsi ?? '')}</td>
                      <td className="px-3 py-1.5">
                        <div className="flex gap-1">
                          <input
                            className={input}
                            aria-label={`Kode perkiraan ${String(row.sandi_pos ?? '')}`}
                            value={editedValue(tab, row, 'kode_perk', tabEdits)}
                            onChange={(e) => edit(row, 'kode_perk', e.target.value)}
                          />
                          <button type="button" className={`${button} px-2 py-1`} title="Pilih kode perkiraan" aria-label={`Pilih kode perkiraan ${String(row.sandi_pos ?? '')}`} onClick={() => setPicking(row)}>
                            <MoreHorizontal size={14} />
                          </button>
                        </div>
                      </td>
                    </>
                  )}
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
      <p className="text-xs text-slate-500">{rows.length.toLocaleString('id-ID')} baris pada tab {tab}</p>

      <PerkiraanPicker
        open={picking !== null}
        onClose={() => setPicking(null)}
        onSelect={(account) => {
          if (picking) edit(picking, 'kode_perk', appendCode(editedValue(tab, picking, 'kode_perk', tabEdits), account.kode_perk));
          setPicking(null);
        }}
      />
    </div>
  );
}
