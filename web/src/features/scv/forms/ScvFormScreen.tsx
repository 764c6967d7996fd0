// One SCV working table of a report (all four are this screen, driven by scvForms.ts): every row
// with the server's filter menus, last month's comparison, the row editor, the batch update and
// the workbook exchange.
import { FilePickButton } from '@/components/FilePickButton';
import { useCallback, useEffect, useRef, useState } from 'react';
import { Download, FileUp, Pencil, Plus, Users } from 'lucide-react';
import { DataTable, EditorFields, type ColumnInput, type EditorField, type FilterParams, type Row } from '@/components/datatable';
import { EditorFrame } from '@/components/EditorFrame';
import { CompareSummarySection } from '@/components/report/compare';
import { DynamicUpdateModal } from '@/components/report/DynamicUpdateModal';
import { ask, notify } from '@/lib/alertDialogs';
import { API_CONFIG } from '@/lib/baseUrl';
import { downloadBlob } from '@/lib/fileSave';
import { importOutcome, readFirstSheet, saveEach } from '@/lib/import/sheetImport';
import { authHeaders, sendJson } from '@/lib/reportRequests';
import { rowByPosition, updateChoices, type FormValues } from '@/lib/reportForms';
import {
  COMPARE_EXCLUDED,
  canDelete,
  compareReads,
  countText,
  deleteBody,
  downloadName,
  emptyRow,
  formColumns,
  openedRow,
  readQuery,
  rowsOf,
  saveBody,
  scvFormPath,
  type ScvFormDef,
} from './scvForms';

export interface ScvFormScreenProps {
  def: ScvFormDef;
  prefixTable: string;
  periode: string;
  /** Every read's rows go back to the preview. */
  setData?: (rows: Row[]) => void;
}

const url = (path: string) => `${API_CONFIG.BASE_URL}${path}`;

async function readJson(path: string, extra: Record<string, string> = {}): Promise<{ ok: boolean; body: unknown }> {
  const res = await fetch(url(path), { headers: authHeaders(extra) });
  let body: unknown = null;
  try {
    body = await res.json();
  } catch {
    body = null;
  }
  return { ok: res.ok, body };
}

const btn =
  'inline-flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-lg border border-slate-200 bg-white px-2.5 py-1 text-xs font-semibold text-slate-700 shadow-sm hover:bg-slate-50 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200';

const failText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

export function ScvFormScreen({ def, prefixTable, periode, setData }: ScvFormScreenProps) {
  const path = scvFormPath(def);
  const columnsOfForm = formColumns(def);
  const [rows, setRows] = useState<Row[]>([]);
  const [columns, setColumns] = useState<ColumnInput[]>(() => [...columnsOfForm]);
  const [total, setTotal] = useState(0);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState('');
  const [record, setRecord] = useState<FormValues | null>(null);
  const [saving, setSaving] = useState(false);
  const [importing, setImporting] = useState(false);
  const [updateOpen, setUpdateOpen] = useState(false);
  const [compare, setCompare] = useState<{ prev: Row[]; cur: Row[] }>({ prev: [], cur: [] });
  const filters = useRef<FilterParams>({});
  const setDataRef = useRef(setData);
  setDataRef.current = setData;

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const reply = await readJson(`${path}?${readQuery(prefixTable, filters.current)}`);
      if (!reply.ok || reply.body === null) throw new Error('read');
      const list = rowsOf(reply.body) as Row[];
      const body = reply.body as { columns?: unknown; total?: unknown };
      if (!Array.isArray(reply.body) && Array.isArray(body.columns) && body.columns.length > 0) setColumns(body.columns as ColumnInput[]);
      setRows(list);
      setTotal(Array.isArray(reply.body) ? list.length : Number(body.total ?? list.length));
      setDataRef.current?.(list);
    } catch {
      setFailure('Gagal mengambil data');
    } finally {
      setLoading(false);
    }
  }, [path, prefixTable]);

  const loadCompare = useCallback(async () => {
    const { previous, current } = compareReads(prefixTable, periode);
    const read = async (q: { prefixTable: string; periode: string }) => {
      const r = await readJson(`${path}?${new URLSearchParams(q)}`, { 'X-Silent': 'true' });
      const refused = r.body !== null && typeof r.body === 'object' && (r.body as { success?: unknown }).success === false;
      return r.ok && !refused ? (rowsOf(r.body) as Row[]) : [];
    };
    try {
      const [prev, cur] = await Promise.all([read(previous), read(current)]);
      setCompare({ prev, cur });
    } catch {
      setCompare({ prev: [], cur: [] });
    }
  }, [path, prefixTable, periode]);

  const reloadAll = useCallback(() => {
    void load();
    void loadCompare();
  }, [load, loadCompare]);

  useEffect(() => {
    setFailure('');
    reloadAll();
  }, [reloadAll]);

  const fields: EditorField[] = def.fields.map(([label, key]) => ({ key, label, kind: 'text' }));
  const closeEditor = () => setRecord(null);

  const save = async () => {
    if (!record) return;
    setSaving(true);
    let reply;
    try {
      reply = await sendJson('POST', url(path), saveBody(prefixTable, record));
    } catch (err) {
      reply = { success: false, error: failText(err, '') };
    }
    setSaving(false);
    setRecord(null);
    if (reply.success === true) {
      notify('success', 'Berhasil', 'Data berhasil disimpan!');
      reloadAll();
    } else {
      const text = reply.error || 'Gagal menyimpan data';
      notify('error', 'Gagal Simpan', text);
      setFailure(text);
    }
  };

  const remove = async () => {
    if (!canDelete(def, record)) {
      notify('warning', 'Pilih Data', 'Silakan pilih data yang ingin dihapus dengan klik dua kali pada baris tabel.');
      return;
    }
    const row = record as FormValues;
    if (!(await ask({ title: 'Konfirmasi Hapus', text: 'Yakin ingin menghapus data ?', confirm: 'Ya, hapus!', icon: 'warning' }))) return;
    let reply;
    try {
      reply = await sendJson('DELETE', url(path), deleteBody(def, prefixTable, row));
    } catch (err) {
      reply = { success: false, error: failText(err, '') };
    }
    if (reply.success === true) {
      notify('success', 'Berhasil', 'Data berhasil dihapus!');
      reloadAll();
      setRecord(null);
    } else {
      const text = reply.error || 'Gagal menghapus data';
      notify('error', 'Gagal Hapus', text);
      setFailure(text);
    }
  };

  // Server workbooks are fetched on the session and saved through the page's file saver.
  const download = async (query: string) => {
    const res = await fetch(url(`${path}/export?${query}`), { headers: authHeaders() });
    if (!res.ok) throw new Error('Gagal mengunduh file Excel dari server.');
    return downloadBlob(await res.blob(), downloadName(def, periode));
  };

  const exportButton = async () => {
    try {
      await download(readQuery(prefixTable, filters.current));
      notify('success', 'Export Berhasil', 'File Excel berhasil diunduh.');
    } catch (err) {
      notify('error', 'Export Excel Gagal', failText(err, 'Gagal export data ke Excel.'));
    }
  };

  const importExcel = async (file: File) => {
    setImporting(true);
    try {
      let read: FormValues[];
      try {
        const lines = await readFirstSheet(file);
        // The first line is always the header; cells are taken by position.
        read = (lines ?? []).slice(1).map((l) => rowByPosition(columnsOfForm, l.cells));
      } catch {
        notify('error', 'Import Excel Gagal', 'Gagal import data dari Excel.');
        return;
      }
      const { saved, failed } = await saveEach(read, async (r) => (await sendJson('POST', url(path), saveBody(prefixTable, r))).success === true);
      setRows(read as Row[]);
      reloadAll();
      const o = importOutcome(saved, failed);
      notify(o.icon, o.title, o.text);
    } finally {
      setImporting(false);
    }
  };

  if (failure) {
    return <div className="flex min-h-[40vh] items-center justify-center text-center font-semibold text-red-600" data-testid="scv-form-error">{failure}</div>;
  }

  const customers = def.key === 'nasabah';
  const shownTotal = total || rows.length;
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2" data-testid={`scv-form-${def.key}`}>
      <div className="flex items-center gap-2">
        {customers && (
          <div className="flex h-7 w-7 shrink-0 items-center justify-center rounded-lg bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">
            <Users size={15} />
          </div>
        )}
        <div className="min-w-0 flex-1 truncate">
          <h3 className="text-sm font-semibold text-slate-900 dark:text-white">{def.title}</h3>
          {def.totalLine && <p className="truncate text-xs text-slate-500 dark:text-slate-400">{`Total ${countText(shownTotal)} ${def.totalLine}`}</p>}
        </div>
        <div className="flex min-w-0 shrink items-center gap-1.5 overflow-x-auto">
          <CompareSummarySection dataA={compare.prev} dataB={compare.cur} keyColumn={def.compareKeys} excludeColumns={COMPARE_EXCLUDED} onRefresh={loadCompare} />
          <button type="button" className={btn} onClick={() => void exportButton()}>
            <Download size={13} /> Export Excel
          </button>
          <FilePickButton accept=".xlsx" label="Import Excel" disabled={importing} className={`${btn} ${importing ? 'opacity-50' : ''}`} onFiles={([f]) => void importExcel(f)}>
            <FileUp size={13} /> Import Excel
          </FilePickButton>
          <button type="button" className={btn} onClick={() => setUpdateOpen(true)}>
            <Pencil size={13} /> {customers ? 'Batch Update' : 'Update'}
          </button>
          <button type="button" className="inline-flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-lg bg-blue-600 px-2.5 py-1 text-xs font-semibold text-white" onClick={() => setRecord(emptyRow(def))}>
            <Plus size={13} /> {customers ? 'Tambah Data' : 'Tambah'}
          </button>
        </div>
      </div>
      <DataTable
        columns={columns}
        data={rows}
        total={shownTotal}
        loading={loading}
        distinctUrl={url(`${path}/distinct?${new URLSearchParams({ prefixTable })}`)}
        onFilterChange={(params) => {
          const same = JSON.stringify(params) === JSON.stringify(filters.current);
          filters.current = params;
          if (!same) void load();
        }}
        onRefresh={() => void load()}
        // The table's own command writes the whole table, whatever the filters.
        onExport={() => download(new URLSearchParams({ prefixTable }).toString()).catch((err) => notify('error', 'Export Excel Gagal', failText(err, 'Gagal export data ke Excel.')))}
        onRowDoubleClick={(row) => setRecord(openedRow(def, row))}
        fill
      />
      {record && (
        <EditorFrame
          title={customers ? (String(record.cif ?? '').trim() ? 'Edit Data Nasabah' : 'Tambah Data Nasabah') : ''}
          tag={customers ? 'SCV - Form Nasabah' : null}
          onClose={closeEditor}
          footer={
            <div className="flex gap-2">
              <button type="button" className={btn} onClick={closeEditor}>
                Batal
              </button>
              <button type="button" className="rounded-lg bg-red-600 px-3 py-1.5 text-xs font-semibold text-white disabled:opacity-40" disabled={!canDelete(def, record) || saving} onClick={() => void remove()}>
                Hapus
              </button>
              <button type="button" className="rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white disabled:opacity-50" disabled={customers && saving} onClick={() => void save()}>
                {saving ? 'Menyimpan...' : 'Simpan'}
              </button>
            </div>
          }
        >
          <EditorFields idPrefix={`scv-edit-${def.key}`} fields={fields} values={record} refusal={null} onChange={(k, v) => setRecord((r) => (r ? { ...r, [k]: v } : r))} />
        </EditorFrame>
      )}
      <DynamicUpdateModal show={updateOpen} onClose={() => setUpdateOpen(false)} allColumns={updateChoices(columnsOfForm)} jenis="scv" tableName={`${prefixTable}_${def.template}`} onRefresh={reloadAll} />
    </div>
  );
}
