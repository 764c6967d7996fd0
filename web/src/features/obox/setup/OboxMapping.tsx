// The accounts behind the positions of forms OP001, LQ005, LQ006 and OP002. Each tab is edited
// in the screen's own copy and saved whole; a save reads every tab again.
import { useCallback, useEffect, useState } from 'react';
import { Save } from 'lucide-react';
import { PerkiraanPicker } from '@/components/PerkiraanPicker';
import { appendCode, tabRows, type MappingRow } from '@/lib/mappingCodes';
import { useAlertStore } from '@/stores/alertStore';
import { readMapping, saveMapping } from './oboxSetupApi';
import { cellKind, cellText, isHeadingRow, MAPPING_TABS, mappingColumns, pickerFor, type PickerKind } from './oboxSetupLogic';
import { RekeningPicker } from './RekeningPicker';

type Tabs = Record<string, MappingRow[]>;

const input =
  'h-8 w-full min-w-[8rem] rounded-md border border-slate-300 bg-white px-2 font-mono text-xs outline-none focus:border-blue-500 disabled:bg-slate-100 disabled:text-slate-400 dark:border-slate-600 dark:bg-slate-800 dark:disabled:bg-slate-900';
const primary =
  'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white shadow-sm hover:bg-blue-700 disabled:opacity-50';

function allTabs(reply: unknown): Tabs {
  return Object.fromEntries(MAPPING_TABS.map((t) => [t.tab, tabRows(reply, t.tab)]));
}

export function OboxMapping() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [tabs, setTabs] = useState<Tabs>({});
  const [loading, setLoading] = useState(true);
  const [active, setActive] = useState<(typeof MAPPING_TABS)[number]>(MAPPING_TABS[0]);
  const [picking, setPicking] = useState<{ index: number; kind: PickerKind } | null>(null);
  const [saving, setSaving] = useState(false);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      setTabs(allTabs(await readMapping()));
    } catch {
      setTabs({});
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  const rows = tabs[active.tab] ?? [];
  const columns = mappingColumns(rows);
  const edit = (index: number, key: string, value: string) =>
    setTabs((all) => ({ ...all, [active.tab]: (all[active.tab] ?? []).map((r, i) => (i === index ? { ...r, [key]: value } : r)) }));

  const save = async () => {
    setSaving(true);
    try {
      const reply = await saveMapping(active.tab, rows);
      if (reply?.success === true) {
        showAlert({ icon: 'success', title: 'Mapping Tersimpan', text: `Mapping untuk ${active.button} berhasil disimpan.` });
        await reload();
      } else {
        showAlert({ icon: 'error', title: 'Gagal Simpan', text: reply?.error || 'Gagal menyimpan mapping.' });
      }
    } catch {
      showAlert({ icon: 'error', title: 'Gagal Simpan', text: 'Terjadi error saat menyimpan mapping.' });
    } finally {
      setSaving(false);
    }
  };

  const picked = (code: string) => {
    if (picking) edit(picking.index, 'kode_perk', appendCode(cellText(rows[picking.index]?.kode_perk), code));
    setPicking(null);
  };

  return (
    <section className="flex flex-col gap-3 rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900" data-testid="obox-mapping">
      <h3 className="text-base font-bold text-slate-900 dark:text-white">Mapping Integrasi</h3>
      <div role="tablist" aria-label="Form mapping" className="flex flex-wrap gap-1 border-b border-slate-200 pb-1 dark:border-slate-700">
        {MAPPING_TABS.map((t) => (
          <button
            key={t.tab}
            type="button"
            role="tab"
            aria-selected={t.tab === active.tab}
            className={`rounded-t-lg px-3 py-1.5 text-xs font-semibold ${t.tab === active.tab ? 'bg-blue-600 text-white' : 'text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800'}`}
            onClick={() => setActive(t)}
          >
            {t.button}
          </button>
        ))}
      </div>
      <div className="flex items-center justify-between gap-3">
        <p className="text-sm font-semibold text-slate-700 dark:text-slate-200">{active.title}</p>
        <button type="button" className={primary} disabled={saving} onClick={() => void save()}>
          <Save size={13} /> Simpan
        </button>
      </div>
      <div className="overflow-auto rounded-lg border border-slate-200 dark:border-slate-700">
        <table className="w-full text-xs" data-testid={`obox-mapping-${active.tab}`}>
          <thead className="bg-slate-100 text-left text-slate-600 dark:bg-slate-800 dark:text-slate-300">
            <tr>{columns.length === 0 ? <th className="px-3 py-2">(No columns)</th> : columns.map((c) => <th key={c} className="px-3 py-2">{c}</th>)}</tr>
          </thead>
          <tbody>
            {loading ? (
              <tr>
                <td colSpan={Math.max(1, columns.length)} className="px-3 py-8 text-center text-slate-500">Loading data...</td>
              </tr>
            ) : rows.length === 0 ? (
              <tr>
                <td colSpan={Math.max(1, columns.length)} className="px-3 py-8 text-center text-slate-500">Tidak ada data</td>
              </tr>
            ) : (
              rows.map((row, index) => {
                const heading = isHeadingRow(row);
                return (
                  <tr key={String(row.id ?? index)} data-row={String(row.id ?? '')} className={`border-t border-slate-100 dark:border-slate-800 ${heading ? 'bg-slate-50 font-bold dark:bg-slate-800/60' : ''}`}>
                    {columns.map((c) => {
                      const kind = cellKind(c);
                      if (kind === 'text') return <td key={c} className="whitespace-pre px-3 py-1.5">{cellText(row[c])}</td>;
                      return (
                        <td key={c} className="px-3 py-1.5">
                          <div className="flex gap-1">
                            <input className={input} aria-label={`${c} ${cellText(row.deskripsi)}`} disabled={heading} value={cellText(row[c])} onChange={(e) => edit(index, c, e.target.value)} />
                            {kind === 'code' && !heading && (
                              <button
                                type="button"
                                className="rounded-md border border-slate-300 px-2 text-slate-600 hover:bg-slate-50 dark:border-slate-600 dark:text-slate-300"
                                aria-label={`Pilih ${cellText(row.deskripsi)}`}
                                onClick={() => setPicking({ index, kind: pickerFor(active.tab, row) })}
                              >
                                ...
                              </button>
                            )}
                          </div>
                        </td>
                      );
                    })}
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </div>
      <RekeningPicker open={picking?.kind === 'rekening'} onClose={() => setPicking(null)} onSelect={(a) => picked(String(a.no_rekening ?? ''))} />
      <PerkiraanPicker open={picking?.kind === 'perkiraan'} onClose={() => setPicking(null)} onSelect={(a) => picked(a.kode_perk)} />
    </section>
  );
}
