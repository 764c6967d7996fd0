// The editor of one module's reference tables through the SQL console: the tables the database
// lists under the prefix, the chosen table's rows as inputs, a row for a new entry, and a save
// that writes every row back keyed by the value its key column held when it was read.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { Plus, Save } from 'lucide-react';
import { SelectPicker } from './SelectPicker';
import { ApiError, apiFetch } from '@/lib/api';
import { referenceCellText, referenceTableSql, refTableColumns, type RefTableColumn, type RefTableRow } from '@/lib/referenceTables';
import { useAlertStore } from '@/stores/alertStore';

const input = 'w-full rounded-md border border-slate-300 bg-white px-2 py-1 text-xs dark:border-slate-700 dark:bg-slate-800';
const btnBlue = 'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white shadow-sm hover:bg-blue-700 disabled:opacity-50';

async function consoleRows(query: string): Promise<unknown> {
  return (await apiFetch<unknown>('/api/raw-query', { method: 'POST', body: { query } })).responseData;
}

export interface ReferenceTableEditorProps {
  /** The table-name prefix, e.g. "lbi_ref". */
  prefix: string;
  title: string;
  testId?: string;
  /** Names the grid, its entry line and its rows: "<partsTestId>-grid", "-entry", "-row". */
  partsTestId?: string;
  /** The column rows are written back by; `sandi` unless given. */
  keyColumn?: (columns: readonly RefTableColumn[]) => string;
  /** A table with a screen of its own: shown in place of the grid when that table is chosen. */
  ownScreen?: (table: string) => ReactNode | null;
}

const bySandi = () => 'sandi';

export function ReferenceTableEditor({ prefix, title, testId, partsTestId = `${prefix}-reference`, keyColumn = bySandi, ownScreen }: ReferenceTableEditorProps) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const sql = useMemo(() => referenceTableSql(prefix), [prefix]);
  const [tables, setTables] = useState<string[]>([]);
  const [chosen, setChosen] = useState('');
  const [columns, setColumns] = useState<RefTableColumn[]>([]);
  const [rows, setRows] = useState<RefTableRow[]>([]);
  const [keyCol, setKeyCol] = useState('');
  const [readKeys, setReadKeys] = useState<unknown[]>([]);
  const [entry, setEntry] = useState<Record<string, string>>({});
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);

  // A reply that refused the statement is shown in the server's words; a request that got no
  // reply (no server, no session) in the screen's own.
  const fail = useCallback(
    (title: string, err: unknown, otherwise: string) =>
      showAlert({ icon: 'error', title, text: err instanceof ApiError && err.message ? err.message : otherwise }),
    [showAlert],
  );

  useEffect(() => {
    consoleRows(sql.listTables)
      .then((r) => setTables(sql.tableNames(r)))
      .catch(() => setTables([]));
  }, [sql]);

  const load = useCallback(
    async (t: string) => {
      setColumns([]);
      setRows([]);
      if (!t) return;
      setLoading(true);
      try {
        const cols = refTableColumns(await consoleRows(sql.columns(t)));
        const data = await consoleRows(sql.rows(t));
        const list = (Array.isArray(data) ? (data as RefTableRow[]) : []).map((r) =>
          Object.fromEntries(Object.entries(r).map(([k, v]) => [k, v === null || v === undefined ? v : referenceCellText(v)])),
        );
        const k = keyColumn(cols);
        setColumns(cols);
        setRows(list);
        setKeyCol(k);
        setReadKeys(list.map((r) => r[k]));
        setEntry({});
      } catch {
        showAlert({ icon: 'error', title: 'Error', text: 'Gagal mengambil data referensi' });
      } finally {
        setLoading(false);
      }
    },
    [sql, showAlert, keyColumn],
  );

  const screen = chosen ? (ownScreen?.(chosen) ?? null) : null;
  const choose = (t: string) => {
    // Only a name the database listed goes into a statement.
    const name = tables.includes(t) ? t : '';
    setChosen(name);
    if (name && ownScreen?.(name)) {
      setColumns([]);
      setRows([]);
      return;
    }
    void load(name);
  };

  const add = async () => {
    try {
      await consoleRows(sql.insert(chosen, columns.filter((c) => !c.auto).map((c) => c.name), entry));
      showAlert({ icon: 'success', title: 'Berhasil', text: 'Data berhasil ditambahkan!' });
      await load(chosen);
    } catch (err) {
      fail('Gagal Insert', err, 'Gagal menambah data');
    }
  };

  // Every row is written in turn: a row the server refuses is named and the others still go;
  // only a request that gets no reply at all ends the round.
  const save = async () => {
    setSaving(true);
    const names = columns.map((c) => c.name);
    const keys = [...readKeys];
    let refused = 0;
    try {
      for (let i = 0; i < rows.length; i++) {
        const read = readKeys[i];
        if (!keyCol || read === null || read === undefined || String(read) === '') continue;
        try {
          await consoleRows(sql.update(chosen, names, rows[i], read, keyCol));
          keys[i] = rows[i][keyCol];
        } catch (err) {
          if (!(err instanceof ApiError)) throw err;
          refused++;
          fail('Gagal Simpan', err, 'Gagal menyimpan data');
        }
      }
      if (refused === 0) {
        showAlert({ icon: 'success', title: 'Berhasil', text: 'Data referensi berhasil disimpan!' });
        await load(chosen);
      }
    } catch (err) {
      fail('Gagal Simpan', err, 'Gagal menyimpan data');
    } finally {
      // The rows written are found by their new key next time; the refused ones keep the user's edits.
      setReadKeys(keys);
      setSaving(false);
    }
  };

  const setCell = (i: number, col: string, value: string) => setRows((cur) => cur.map((r, j) => (j === i ? { ...r, [col]: value } : r)));

  return (
    <section className="rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900" data-testid={testId}>
      <div className="mb-3 flex flex-wrap items-center justify-between gap-3">
        <h3 className="text-base font-bold text-slate-900 dark:text-white">{title}</h3>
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
          {screen ? null : (
            <button type="button" className={btnBlue} disabled={saving || !chosen} onClick={() => void save()}>
              <Save size={13} /> {saving ? 'Menyimpan...' : 'Simpan'}
            </button>
          )}
        </div>
      </div>
      {screen ? (
        screen
      ) : loading ? (
        <p className="py-6 text-center text-xs text-slate-500">Loading...</p>
      ) : chosen && columns.length === 0 ? (
        <p className="py-6 text-center text-xs text-slate-500">Tidak ada kolom referensi.</p>
      ) : columns.length > 0 ? (
        <div className="max-h-[60vh] overflow-auto">
          <table className="w-full text-xs" data-testid={`${partsTestId}-grid`}>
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
              <tr className="border-b border-slate-200 bg-blue-50/50 dark:border-slate-700 dark:bg-slate-800/40" data-testid={`${partsTestId}-entry`}>
                {columns.map((c) => (
                  <td key={c.name} className="px-1 py-1">
                    {c.auto ? null : <input aria-label={`Baru ${c.name}`} className={input} value={entry[c.name] ?? ''} onChange={(e) => setEntry((v) => ({ ...v, [c.name]: e.target.value }))} />}
                  </td>
                ))}
                <td className="px-1 py-1">
                  <button type="button" className={btnBlue} onClick={() => void add()}>
                    <Plus size={12} /> Tambah
                  </button>
                </td>
              </tr>
              {rows.map((r, i) => (
                <tr key={i} className="border-b border-slate-100 dark:border-slate-800" data-testid={`${partsTestId}-row`}>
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
