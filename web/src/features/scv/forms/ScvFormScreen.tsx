// One SCV working table of a report (all four are this screen, driven by scvForms.ts): every row
// with the server's filter menus, last month's comparison, the row editor, the batch update and
// the workbook exchange.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Users } from 'lucide-react';
import { DataTable, EditorFields, RefusalBanner, refusalOf, useRowEditor, type EditorField, type FilterParams, type Row } from '@/components/datatable';
import { EditorFrame } from '@/components/EditorFrame';
import { CompareSummarySection } from '@/components/report/compare';
import { useFormTable } from '@/components/report/useFormTable';
import { EditorFooter, FormScreenFailure, FormScreenHeader, confirmDelete, filterChangeHandler } from '@/components/report/FormScreenParts';
import { DynamicUpdateModal } from '@/components/report/DynamicUpdateModal';
import { notify } from '@/lib/alertDialogs';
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

const failText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

export function ScvFormScreen({ def, prefixTable, periode, setData }: ScvFormScreenProps) {
  const path = scvFormPath(def);
  const columnsOfForm = formColumns(def);
  const { rows, setRows, columns, total, loading, failure, setFailure, show } = useFormTable(columnsOfForm, rowsOf, setData);
  const editor = useRowEditor<FormValues>(null, def.template);
  const record = editor.values;
  const saving = editor.saving;
  const [importing, setImporting] = useState(false);
  const [updateOpen, setUpdateOpen] = useState(false);
  const [compare, setCompare] = useState<{ prev: Row[]; cur: Row[] }>({ prev: [], cur: [] });
  const filters = useRef<FilterParams>({});

  const load = useCallback(
    () =>
      show(
        readJson(`${path}?${readQuery(prefixTable, filters.current)}`).then((reply) => {
          if (!reply.ok || reply.body === null) throw new Error('read');
          return reply.body;
        }),
      ),
    [path, prefixTable, show],
  );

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

  // Plain text inputs, each checked against what its column declares (length, date, number).
  const fields: EditorField[] = editor.declared(def.fields.map(([label, key]) => ({ key, label, kind: 'text' })));
  const closeEditor = editor.close;

  // A refused save keeps the editor open with every value as the user left it.
  const save = () =>
    editor.save(fields, async (values) => {
      let reply;
      try {
        reply = await sendJson('POST', url(path), saveBody(prefixTable, values));
      } catch (err) {
        reply = { success: false, error: failText(err, '') };
      }
      if (reply.success === true) {
        notify('success', 'Berhasil', 'Data berhasil disimpan!');
        reloadAll();
        return null;
      }
      const refusal = refusalOf(reply, 'Gagal menyimpan data', fields);
      notify('error', 'Gagal Simpan', refusal.message);
      return refusal;
    });

  const remove = async () => {
    if (!(await confirmDelete(canDelete(def, record)))) return;
    const row = record as FormValues;
    let reply;
    try {
      reply = await sendJson('DELETE', url(path), deleteBody(def, prefixTable, row));
    } catch (err) {
      reply = { success: false, error: failText(err, '') };
    }
    if (reply.success === true) {
      notify('success', 'Berhasil', 'Data berhasil dihapus!');
      reloadAll();
      editor.close();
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
    return <FormScreenFailure text={failure} testId="scv-form-error" />;
  }

  const customers = def.key === 'nasabah';
  const shownTotal = total || rows.length;
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2" data-testid={`scv-form-${def.key}`}>
      <FormScreenHeader
        icon={customers ? <Users size={15} /> : undefined}
        title={def.title}
        subtitle={def.totalLine ? `Total ${countText(shownTotal)} ${def.totalLine}` : undefined}
        compare={<CompareSummarySection dataA={compare.prev} dataB={compare.cur} keyColumn={def.compareKeys} excludeColumns={COMPARE_EXCLUDED} onRefresh={loadCompare} />}
        onExport={() => void exportButton()}
        onImport={(f) => void importExcel(f)}
        importing={importing}
        onUpdate={() => setUpdateOpen(true)}
        updateLabel={customers ? 'Batch Update' : 'Update'}
        onAdd={() => editor.open(emptyRow(def))}
        addLabel={customers ? 'Tambah Data' : 'Tambah'}
      />
      <DataTable
        columns={columns}
        kindTable={def.template}
        data={rows}
        total={shownTotal}
        loading={loading}
        distinctUrl={url(`${path}/distinct?${new URLSearchParams({ prefixTable })}`)}
        onFilterChange={filterChangeHandler(filters, load)}
        onRefresh={() => void load()}
        // The table's own command writes the whole table, whatever the filters.
        onExport={() => download(new URLSearchParams({ prefixTable }).toString()).catch((err) => notify('error', 'Export Excel Gagal', failText(err, 'Gagal export data ke Excel.')))}
        onRowDoubleClick={(row) => editor.open(openedRow(def, row))}
      />
      {record && (
        <EditorFrame
          title={customers ? (String(record.cif ?? '').trim() ? 'Edit Data Nasabah' : 'Tambah Data Nasabah') : ''}
          tag={customers ? 'SCV - Form Nasabah' : null}
          onClose={closeEditor}
          footer={
            <EditorFooter
              onCancel={closeEditor}
              onDelete={() => void remove()}
              deleteDisabled={!canDelete(def, record) || saving}
              onSave={() => void save()}
              saveDisabled={customers && saving}
              saving={saving}
            />
          }
        >
          <RefusalBanner refusal={editor.refusal} />
          <EditorFields idPrefix={`scv-edit-${def.key}`} fields={fields} values={record} refusal={editor.refusal} onChange={editor.set} />
        </EditorFrame>
      )}
      <DynamicUpdateModal show={updateOpen} onClose={() => setUpdateOpen(false)} allColumns={updateChoices(columnsOfForm)} jenis="scv" tableName={`${prefixTable}_${def.template}`} onRefresh={reloadAll} />
    </div>
  );
}
