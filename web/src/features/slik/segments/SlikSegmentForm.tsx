// One segment table of a report (FormD01 … FormM01, one design driven by segmentForms.ts):
// the whole table in the data table with the segment's filters, the month comparison, the
// workbook export and import, the batch update, the send-flag buttons for selected rows and the
// row editor. The preview rebuilds it (a new key) to reload it.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Database } from 'lucide-react';
import { DataTable, EditorFields, RefusalBanner, fieldKindOf, refusalOf, useRowEditor, type ColumnInput, type EditorField, type FilterParams, type Row } from '@/components/datatable';
import type { PickerOptionInput } from '@/components/SelectPicker';
import { apiFetch } from '@/lib/api';
import { CompareSummarySection } from '@/components/report/compare';
import { useFormTable } from '@/components/report/useFormTable';
import { EditorFooter, FormScreenFailure, FormScreenHeader, confirmDelete, filterChangeHandler } from '@/components/report/FormScreenParts';
import { DynamicUpdateModal } from '@/components/report/DynamicUpdateModal';
import { sanitizeBody } from '@/lib/api';
import { readFirstSheet, saveEach } from '@/lib/import/sheetImport';
import { downloadBlob } from '@/lib/fileSave';
import { apiUrl, authHeaders, firstRow, getJson, requestJson } from '../slikReportApi';
import { dispositionName } from '../slikReportLogic';
import { notify } from '../slikUi';
import {
  K01_GROUPS,
  SEGMENT_FORMS,
  comparisonPrefix,
  deleteBody,
  fieldLabel,
  formFromRow,
  importOutcome,
  initialForm,
  previousPeriode,
  rowByPosition,
  saveBody,
  updateChoices,
  type FormValues,
} from './segmentForms';
import { EditorFrame } from '@/components/EditorFrame';
import { SlikBatchStatusButtons } from './SlikBatchStatusButtons';
import type { SegmentTab } from './slikSegments';

export interface SlikSegmentFormProps {
  tab: SegmentTab;
  prefixTable: string;
  periode: string;
  /** Every freshly loaded row list goes back to the host. */
  setData?: (rows: Row[]) => void;
}

interface SegmentReply {
  rows?: Row[];
  data?: Row[];
  total?: number;
  columns?: ColumnInput[];
  success?: boolean;
}

export function segmentPath(tab: SegmentTab): string {
  return `/slik/${tab.code.toLowerCase()}`;
}

/** The row read's query: the prefix, then the non-empty filters. */
export function segmentQuery(prefixTable: string, filters: FilterParams): string {
  const q = new URLSearchParams({ prefixTable });
  for (const [k, v] of Object.entries(filters)) if (k !== 'prefixTable' && String(v ?? '').trim() !== '') q.set(k, String(v));
  return q.toString();
}

// Whether a report is in the register, asked once per prefix for the page's life: the month
// comparison reads last month's table only when its report exists.
const registered = new Map<string, Promise<boolean>>();

/** The SLIK register holds a report of this prefix (a prefix that is not plain never does). */
export function previousReportExists(prefix: string): Promise<boolean> {
  if (!/^[A-Za-z0-9_]+$/.test(prefix)) return Promise.resolve(false);
  let known = registered.get(prefix);
  if (!known) {
    // A count always answers one row: none is a failed read, asked again next time.
    known = firstRow(`SELECT COUNT(*) AS n FROM status_pelaporan WHERE prefix_table = '${prefix}' AND kode_laporan LIKE '%SLIK%'`).then((r) => {
      if (r === null) registered.delete(prefix);
      return Number(r?.n ?? 0) > 0;
    });
    registered.set(prefix, known);
  }
  return known;
}

export const NO_PREVIOUS_REPORT = 'Tidak ada laporan bulan sebelumnya';

/** No filter narrows the read: it is the whole segment. */
const unfiltered = (prefixTable: string, filters: FilterParams) => segmentQuery(prefixTable, filters) === segmentQuery(prefixTable, {});

type SegmentReplyBody = { success?: boolean; error?: string; message?: string; field?: string };

// Codes whose reference list the bank keeps in its own SLIK tables: the editor offers them in
// the picker (the value stored is the reference's code).
const CODE_LISTS: Readonly<Record<string, string>> = {
  kode_sektor_ekonomi: "SELECT DISTINCT kode_sektor_ekonomi AS value, CONCAT(kode_sektor_ekonomi, ' - ', deskripsi) AS label FROM slik_ref21_sektor_ekonomi ORDER BY kode_sektor_ekonomi",
  kode_jenis_agunan: "SELECT DISTINCT kode_agunan AS value, CONCAT(kode_agunan, ' - ', deskripsi) AS label FROM slik_ref31_jenis_agunan ORDER BY kode_agunan",
};

async function loadCodeList(column: string): Promise<PickerOptionInput[]> {
  try {
    const reply = await apiFetch<Array<{ value?: unknown; label?: unknown }>>('/raw-query', { method: 'POST', headers: { 'X-Silent': 'true' }, body: { query: CODE_LISTS[column] } });
    return (Array.isArray(reply.responseData) ? reply.responseData : []).map((r) => ({ value: String(r.value ?? ''), label: String(r.label ?? r.value ?? '') }));
  } catch {
    return [];
  }
}

/** The editor's fields of a segment: kinds from the server's column types, code lists. */
export function segmentFields(
  columns: readonly string[],
  types: Readonly<Record<string, string | undefined>>,
  codes: Readonly<Record<string, readonly PickerOptionInput[]>>,
  amounts: ReadonlySet<string>,
  readOnly: ReadonlySet<string>,
): EditorField[] {
  return columns.map((c) => {
    const kind = codes[c]?.length ? 'select' : amounts.has(c) ? 'number' : fieldKindOf(types[c], c);
    return { key: c, label: fieldLabel(c), kind, options: codes[c], readOnly: readOnly.has(c) };
  });
}

// Bodies shaped as the page's client shapes them (keys lower-cased, null as ""); replies judged
// by `success`, which the segment endpoints answer in place of a response code.
async function sendSegment(method: 'POST' | 'DELETE', path: string, body: FormValues): Promise<SegmentReplyBody> {
  const reply = await requestJson<SegmentReplyBody>(path, {
    method,
    headers: authHeaders({ 'Content-Type': 'application/json' }),
    body: JSON.stringify(sanitizeBody(body)),
  });
  return reply.body ?? { success: false };
}

const rowsOf = (body: unknown): Row[] => {
  if (Array.isArray(body)) return body as Row[];
  const b = body as SegmentReply | null;
  return b?.rows ?? b?.data ?? [];
};

// Texts from nine characters up are held once per value by the parser only up to a length; a
// longer one is held once per cell. Two months of a segment repeat most of them: dates and long
// codes down a column, account numbers, names and amounts of an unchanged account across the
// months.
const SHORT_TEXT = 9;
const POOLED_VALUES = 256;

/**
 * Makes the two months' equal long texts one text each, without changing a value: per column,
 * the repeated texts of both months (a column with more than POOLED_VALUES different texts is
 * left to the next step), then each text of last month's row that equals this month's same-key
 * row's. Returns `prev`.
 */
export function shareTexts(prev: Row[], cur: readonly Row[], keys: readonly string[]): Row[] {
  const pools = new Map<string, Map<string, string> | null>();
  for (const rows of [cur, prev]) {
    const cols = rows.length > 0 ? Object.keys(rows[0]) : [];
    for (const r of rows)
      for (const c of cols) {
        const v = r[c];
        if (typeof v !== 'string' || v.length <= SHORT_TEXT) continue;
        let pool = pools.get(c);
        if (pool === null) continue;
        if (pool === undefined) pools.set(c, (pool = new Map()));
        const held = pool.get(v);
        if (held !== undefined) r[c] = held;
        else if (pool.size < POOLED_VALUES) pool.set(v, v);
        else pools.set(c, null);
      }
  }
  const keyOf = (r: Row) => (keys.length === 1 ? String(r[keys[0]] ?? '') : keys.map((k) => String(r[k] ?? '')).join('\u0001'));
  const byKey = new Map<string, Row>();
  for (const r of cur) byKey.set(keyOf(r), r);
  const cols = prev.length > 0 ? Object.keys(prev[0]).filter((c) => pools.get(c) === null) : [];
  for (const p of prev) {
    const c = byKey.get(keyOf(p));
    if (!c) continue;
    for (const k of cols) {
      const v = p[k];
      if (typeof v === 'string' && v.length > SHORT_TEXT && c[k] === v) p[k] = c[k];
    }
  }
  return prev;
}

export function SlikSegmentForm({ tab, prefixTable, periode, setData }: SlikSegmentFormProps) {
  const def = SEGMENT_FORMS[tab.code];
  const path = segmentPath(tab);
  const { rows, setRows, columns, total, loading, failure, show } = useFormTable(def.columns, rowsOf, setData);
  const editor = useRowEditor<FormValues>(null, `slik_${def.code.toLowerCase()}`);
  const form = editor.values;
  const saving = editor.saving;
  const [codes, setCodes] = useState<Record<string, PickerOptionInput[]>>({});
  const [importing, setImporting] = useState(false);
  const [updateOpen, setUpdateOpen] = useState(false);
  const [compare, setCompare] = useState<{ prev: Row[]; cur: Row[] } | 'none' | null>(null);
  // Last month's rows, read once; a save changes only this month's.
  const previousRows = useRef<{ prefix: string; rows: Promise<Row[]> } | null>(null);
  const filters = useRef<FilterParams>({});
  // The table's latest read while no filter is active: this month's whole segment, which is
  // also the comparison's current month, so it is read and held once (null: the table shows a
  // filtered read, or the read failed).
  const wholeRead = useRef<Promise<Row[] | null> | null>(null);

  const load = useCallback(async () => {
    const reading = getJson<SegmentReply | Row[]>(`${path}?${segmentQuery(prefixTable, filters.current)}`).then((reply) => {
      if (!reply.ok || reply.body === null) throw new Error('Gagal mengambil data');
      return reply.body;
    });
    wholeRead.current = unfiltered(prefixTable, filters.current) ? reading.then(rowsOf, () => null) : null;
    await show(reading);
  }, [path, prefixTable, show]);

  const loadCompare = useCallback(
    async (again = false) => {
      const keys = def.compareKeys;
      if (!keys) return;
      const read = async (p: string, per: string) => {
        try {
          const r = await getJson<SegmentReply | Row[]>(`${path}?${new URLSearchParams({ periode: per, prefixTable: p })}`, { 'X-Silent': 'true' });
          return r.ok && r.body && (Array.isArray(r.body) || r.body.success !== false) ? rowsOf(r.body) : [];
        } catch {
          return [];
        }
      };
      const previous = comparisonPrefix(periode, prefixTable);
      if (!(await previousReportExists(previous))) {
        setCompare('none');
        return;
      }
      if (again || previousRows.current?.prefix !== previous) previousRows.current = { prefix: previous, rows: read(previous, previousPeriode(periode)) };
      const whole = wholeRead.current;
      const [prev, cur] = await Promise.all([
        previousRows.current.rows,
        whole ? whole.then((rows) => rows ?? read(prefixTable, periode)) : read(prefixTable, periode),
      ]);
      // The same rows are compared again after a save: the comparison gets its own copy of them.
      setCompare({ prev: shareTexts(prev.map((r) => ({ ...r })), cur, keys), cur });
    },
    [def.compareKeys, path, prefixTable, periode],
  );

  const reloadAll = useCallback(() => {
    void load();
    void loadCompare();
  }, [load, loadCompare]);

  // The bar's re-compare reads both months again; this month's read is the table's own when the
  // table shows the whole segment.
  const refreshCompare = useCallback(async () => {
    if (unfiltered(prefixTable, filters.current)) await Promise.all([load(), loadCompare(true)]);
    else await loadCompare(true);
  }, [load, loadCompare, prefixTable]);

  // Screens that reload on a change follow the prefix and the period; the others load once.
  const loadKey = def.reloadOnChange ? `${prefixTable}|${periode}` : 'once';
  useEffect(() => {
    reloadAll();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loadKey]);

  const hasKey = (f: FormValues | null) => !!f && String(f[def.deleteKey] ?? '').trim() !== '';

  // The code lists are read when an editor first opens, once per segment (the column
  // declarations by the editor itself).
  const editorOpen = form !== null;
  const extrasRead = useRef(false);
  useEffect(() => {
    if (!editorOpen || extrasRead.current) return;
    extrasRead.current = true;
    for (const c of def.columns.filter((k) => CODE_LISTS[k])) void loadCodeList(c).then((list) => setCodes((m) => ({ ...m, [c]: list })));
  }, [editorOpen, def.code, def.columns]);

  const types = useMemo(
    () => Object.fromEntries(columns.filter((c) => typeof c !== 'string').map((c) => [String(c.key ?? c.name ?? ''), typeof c.type === 'string' ? c.type : undefined])),
    [columns],
  );
  const fields = useMemo(() => {
    const amounts = new Set(def.zero);
    const readOnly = new Set(def.code === 'F01' ? ['nama_nasabah'] : []);
    // A value the list does not hold stays choosable: opening a row never changes it.
    const withCurrent: Record<string, PickerOptionInput[]> = {};
    for (const [k, list] of Object.entries(codes)) {
      const v = String(form?.[k] ?? '');
      withCurrent[k] = v && !list.some((o) => typeof o === 'object' && o !== null && 'value' in o && String(o.value) === v) ? [{ value: v, label: v }, ...list] : list;
    }
    return editor.declared(segmentFields(def.columns, types, withCurrent, amounts, readOnly));
  }, [def.columns, def.zero, def.code, types, codes, form, editor.declared]);

  // A refused save keeps the editor open with the user's values and the form as it was.
  const save = () =>
    editor.save(fields, async (values) => {
      const r = await sendSegment('POST', path, saveBody(def, prefixTable, values));
      if (r.success === true) {
        notify('success', 'Berhasil', def.replyMessage ? r.message || 'Data berhasil disimpan!' : 'Data berhasil disimpan!');
        reloadAll();
        return null;
      }
      const refusal = refusalOf(r, 'Gagal menyimpan data', fields);
      notify('error', 'Gagal Simpan', refusal.message);
      return refusal;
    });

  const remove = async () => {
    if (!(await confirmDelete(hasKey(form))) || !form) return;
    try {
      const r = await sendSegment('DELETE', path, deleteBody(def, prefixTable, form));
      if (r.success === true) {
        notify('success', 'Berhasil', 'Data berhasil dihapus!');
        editor.close();
        reloadAll();
      } else {
        notify('error', 'Gagal Hapus', r.error || 'Gagal menghapus data');
      }
    } catch {
      notify('error', 'Gagal Hapus', 'Gagal menghapus data');
    }
  };

  const exportExcel = async () => {
    try {
      const res = await fetch(apiUrl(`${path}/export?${segmentQuery(prefixTable, filters.current)}`), { headers: authHeaders() });
      if (!res.ok) throw new Error('export');
      await downloadBlob(await res.blob(), dispositionName(res.headers.get('Content-Disposition'), `${tab.template}_export.xlsx`));
    } catch {
      notify('error', 'Export Excel Gagal', 'Gagal export data ke Excel.');
    }
  };

  const importExcel = async (file: File) => {
    setImporting(true);
    let read: FormValues[];
    try {
      const lines = await readFirstSheet(file);
      read = (lines ?? []).slice(1).map((l) => rowByPosition(def.columns, l.cells));
    } catch {
      setImporting(false);
      notify('error', 'Import Excel Gagal', 'Gagal import data dari Excel.');
      return;
    }
    const { saved, failed } = await saveEach(read, async (r) => (await sendSegment('POST', path, { prefixTable, ...r })).success === true);
    setRows(read as Row[]);
    if (def.importReloads) reloadAll();
    setImporting(false);
    const o = importOutcome(saved, failed);
    notify(o.icon, o.title, o.text);
  };

  if (failure) {
    return <FormScreenFailure text={failure} />;
  }

  const shownTotal = total || rows.length;
  const editing = form !== null;

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2" data-testid={`slik-segment-${tab.code}`}>
      <FormScreenHeader
        icon={<Database size={15} />}
        title={tab.title}
        subtitle={`Total ${shownTotal}${tab.totalLine}`}
        subtitleTestId="slik-segment-total"
        compare={
          <>
            {def.compareKeys && compare === 'none' && (
              <span className="shrink-0 whitespace-nowrap rounded-full bg-slate-100 px-2.5 py-1 text-xs font-semibold text-slate-600 dark:bg-slate-800 dark:text-slate-300" data-testid="slik-compare-none">
                {NO_PREVIOUS_REPORT}
              </span>
            )}
            {def.compareKeys && compare && compare !== 'none' && (
              <CompareSummarySection dataA={compare.prev} dataB={compare.cur} keyColumn={def.compareKeys} excludeColumns={['kode_kantor_temp', 'flag', 'status_cabang']} onRefresh={refreshCompare} />
            )}
          </>
        }
        onExport={() => void exportExcel()}
        onImport={(f) => void importExcel(f)}
        importing={importing}
        onUpdate={() => setUpdateOpen(true)}
        updateLabel="Update"
        onAdd={() => editor.open(initialForm(def))}
        addLabel="Tambah Data"
      />
      <DataTable
        columns={columns}
        data={rows}
        total={shownTotal}
        loading={loading}
        distinctUrl={apiUrl(`${path}/distinct?prefixTable=${encodeURIComponent(prefixTable)}`)}
        onFilterChange={filterChangeHandler(filters, load)}
        onRefresh={() => void load()}
        // The table's own export writes the whole table, whatever the filters.
        onExportAll={async () => rowsOf((await getJson<SegmentReply | Row[]>(`${path}?${new URLSearchParams({ prefixTable })}`)).body)}
        exportFileName={`${tab.template}_${prefixTable}`}
        kindTable={tab.template}
        onRowDoubleClick={(row) => editor.open(formFromRow(def, row))}
        renderBatchActions={
          def.sendFlagMode
            ? (selected, clear) => <SlikBatchStatusButtons prefixTable={prefixTable} rows={selected} mode={def.sendFlagMode!} onClear={clear} onReload={() => void load()} />
            : undefined
        }
        fill
      />
      {editing && (
        <EditorFrame
          title={def.code === 'K01' ? def.editTitle : hasKey(form) ? def.editTitle : def.addTitle}
          tag={def.tag}
          onClose={editor.close}
          footer={<EditorFooter onCancel={editor.close} onDelete={() => void remove()} deleteDisabled={!hasKey(form) || saving} onSave={() => void save()} saveDisabled={saving} saving={saving} />}
        >
          <RefusalBanner refusal={editor.refusal} />
          {def.code === 'K01' ? (
            <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
              {K01_GROUPS.map((g) => (
                <fieldset key={g.title} className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
                  <legend className="px-1 text-sm font-semibold">{g.title}</legend>
                  {g.parts.map((p, i) => (
                    <div key={i} className="mb-2 flex flex-col gap-1.5">
                      {p.title && <p className="text-xs font-semibold text-slate-500">{p.title}</p>}
                      {p.fields.map(([c, label]) => (
                        <label key={c} className="flex flex-col gap-0.5 text-[11px] font-medium">
                          {label}
                          <input
                            className="rounded-md border border-slate-300 px-2 py-1 text-right text-xs dark:border-slate-700 dark:bg-slate-800"
                            value={String(form?.[c] ?? '')}
                            onChange={(e) => editor.set(c, e.target.value)}
                          />
                        </label>
                      ))}
                    </div>
                  ))}
                </fieldset>
              ))}
            </div>
          ) : (
            <EditorFields idPrefix={`slik-edit-${def.code}`} fields={fields} values={form ?? {}} refusal={editor.refusal} onChange={editor.set} />
          )}
        </EditorFrame>
      )}
      <DynamicUpdateModal
        show={updateOpen}
        onClose={() => setUpdateOpen(false)}
        allColumns={updateChoices(def.columns)}
        jenis="slik"
        tableName={`${prefixTable}_${tab.template}`}
        onRefresh={reloadAll}
      />
    </div>
  );
}
