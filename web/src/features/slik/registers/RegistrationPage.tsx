// The two loan registers' screen: every written-off (or charged-off) loan of the core-banking
// data, the ones to report ticked, saved as a whole.
import { useEffect, useMemo, useState } from 'react';
import { CheckSquare, Database, Loader2, Save, Square, Trash2 } from 'lucide-react';
import { PageNav, SearchField } from '../pageControls';
import { getJson, postJson, type Envelope } from '../slikReportApi';
import { notify } from '../slikUi';
import { REGISTER_PAGE_SIZES, footerText, registerRows, registeredSet, saveBody, searchRegister, toggleAll, type RegisterRow } from './registerLogic';

export interface RegisterKind {
  endpoint: string;
  heading: string;
  empty: string;
  accent: 'blue' | 'green';
  testId: string;
}

const ACCENT = {
  blue: { button: 'bg-blue-600 hover:bg-blue-700', icon: 'bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300', row: 'bg-blue-50 dark:bg-blue-500/10', tick: 'text-blue-600' },
  green: { button: 'bg-emerald-600 hover:bg-emerald-700', icon: 'bg-emerald-50 text-emerald-600 dark:bg-emerald-500/15 dark:text-emerald-300', row: 'bg-emerald-50 dark:bg-emerald-500/10', tick: 'text-emerald-600' },
} as const;

const failure = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);
const plafond = new Intl.NumberFormat('id-ID');

export function RegistrationPage({ kind }: { kind: RegisterKind }) {
  const [rows, setRows] = useState<RegisterRow[]>([]);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [search, setSearch] = useState('');
  const [size, setSize] = useState(25);
  const [page, setPage] = useState(1);
  const accent = ACCENT[kind.accent];

  useEffect(() => {
    let live = true;
    getJson<Envelope>(kind.endpoint)
      .then((reply) => {
        if (!live) return;
        if (!reply.ok) return notify('error', 'Error', `Server merespons dengan status ${reply.status}`);
        if (reply.body?.responseCode !== '00') return;
        const list = registerRows(reply.body.data);
        setRows(list);
        setSelected(registeredSet(list));
      })
      .catch((err: unknown) => live && notify('error', 'Error', failure(err, 'Gagal mengambil data')))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [kind.endpoint]);

  const shown = useMemo(() => searchRegister(rows, search), [rows, search]);
  const pages = Math.max(1, Math.ceil(shown.length / size));
  const current = Math.min(page, pages);
  const pageRows = shown.slice((current - 1) * size, current * size);
  const allSelected = shown.length > 0 && selected.size === shown.length;

  const toggle = (acc: string) =>
    setSelected((s) => {
      const next = new Set(s);
      if (next.has(acc)) next.delete(acc);
      else next.add(acc);
      return next;
    });

  const save = async () => {
    setSaving(true);
    try {
      const reply = await postJson<Envelope>(kind.endpoint, saveBody(rows, selected));
      if (reply.body?.responseCode === '00') notify('success', 'Tersimpan', String(reply.body.message ?? ''));
      else notify('error', 'Error', reply.body?.error || 'Gagal menyimpan');
    } catch (err) {
      notify('error', 'Error', failure(err, 'Gagal menyimpan data'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-testid={kind.testId}>
      <header className="flex flex-wrap items-center gap-3">
        <div className={`flex h-10 w-10 items-center justify-center rounded-xl ${accent.icon}`}>
          {kind.accent === 'blue' ? <Database className="h-5 w-5" /> : <Trash2 className="h-5 w-5" />}
        </div>
        <div>
          <h2 className="text-lg font-bold text-slate-900 dark:text-white">{kind.heading}</h2>
          <p className="text-xs text-slate-500">Pilih rekening mana saja yang akan dilaporkan ke SLIK</p>
        </div>
        <button
          type="button"
          className={`ml-auto inline-flex h-9 items-center gap-1.5 rounded-lg px-4 text-sm font-semibold text-white disabled:opacity-50 ${accent.button}`}
          disabled={loading || saving}
          onClick={() => void save()}
        >
          {saving ? <Loader2 size={14} className="animate-spin" /> : <Save size={14} />}
          Simpan Konfigurasi
        </button>
      </header>

      <div className="flex flex-wrap items-center justify-between gap-3">
        <SearchField
          placeholder="Cari No Rekening atau Nama..."
          value={search}
          width="w-80"
          onChange={(v) => {
            setSearch(v);
            setPage(1);
          }}
        />
        <label className="flex items-center gap-2 text-xs text-slate-600 dark:text-slate-300">
          Tampilkan per halaman:
          <select
            className="h-8 rounded-lg border border-slate-300 bg-white px-2 text-xs dark:border-slate-600 dark:bg-slate-800"
            value={size}
            onChange={(e) => {
              setSize(Number(e.target.value));
              setPage(1);
            }}
          >
            {REGISTER_PAGE_SIZES.map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </label>
      </div>

      <div className="min-h-0 flex-1 overflow-auto rounded-xl border border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900">
        <table className="w-full text-sm">
          <thead className="sticky top-0 bg-slate-50 text-left text-xs text-slate-600 dark:bg-slate-800 dark:text-slate-300">
            <tr>
              <th className="w-12 px-3 py-2">
                <button type="button" title="Pilih Semua Data" aria-label="Pilih Semua Data" className={accent.tick} onClick={() => setSelected((s) => toggleAll(s, shown))}>
                  {allSelected ? <CheckSquare size={16} /> : <Square size={16} />}
                </button>
              </th>
              <th className="px-3 py-2">No Rekening</th>
              <th className="px-3 py-2">Nama Nasabah</th>
              <th className="px-3 py-2 text-right">Plafond</th>
            </tr>
          </thead>
          <tbody>
            {loading ? (
              <tr>
                <td colSpan={4} className="py-8 text-center text-slate-500">
                  <Loader2 size={16} className="mr-2 inline animate-spin" />
                </td>
              </tr>
            ) : pageRows.length === 0 ? (
              <tr>
                <td colSpan={4} className="py-8 text-center text-slate-500">
                  {kind.empty}
                </td>
              </tr>
            ) : (
              pageRows.map((r) => {
                const on = selected.has(r.no_rekening);
                return (
                  <tr
                    key={r.no_rekening}
                    className={`cursor-pointer border-t border-slate-100 dark:border-slate-800 ${on ? accent.row : ''}`}
                    onClick={() => toggle(r.no_rekening)}
                    data-testid="register-row"
                    aria-selected={on}
                  >
                    <td className={`px-3 py-1.5 ${accent.tick}`}>{on ? <CheckSquare size={16} /> : <Square size={16} className="text-slate-400" />}</td>
                    <td className="px-3 py-1.5 font-mono">{r.no_rekening}</td>
                    <td className="px-3 py-1.5">{r.nama_nasabah}</td>
                    <td className="px-3 py-1.5 text-right">{plafond.format(r.jml_pinjaman)}</td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </div>

      <div className="flex flex-wrap items-center justify-between gap-3 text-xs text-slate-600 dark:text-slate-300">
        <span data-testid="register-footer">{footerText(current, size, shown.length, selected.size)}</span>
        <PageNav page={current} pages={pages} onPage={setPage} />
      </div>
    </div>
  );
}
