// One OBOX form of one report: its rows, editor, workbook exchange and attachments.
import { FilePickButton } from '@/components/FilePickButton';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Download, FileUp, Plus, RefreshCw } from 'lucide-react';
import { DataTable, RefusalBanner, refusalOf, useRowEditor, type EditorField, type Row } from '@/components/datatable';
import { FieldCheckScope } from '@/components/fieldChecks';
import { EditorFrame } from '@/components/EditorFrame';
import { FieldFrame } from '@/components/FieldFrame';
import { InputCurrency } from '@/components/InputCurrency';
import { InputField } from '@/components/InputField';
import { SelectField } from '@/components/SelectField';
import { fieldBorder, fieldClass } from '@/components/fieldStyles';
import { exportExcel, labelOfKey } from '@/lib/export/exportExcel';
import { cellText, importOutcome, readFirstSheet, saveEach } from '@/lib/import/sheetImport';
import { useAlertStore } from '@/stores/alertStore';
import { useReferenceStore } from '@/stores/referenceStore';
import { ReportControls, ReportHeading } from '@/components/report/ReportFrame';
import { deleteFormRow, distinctUrl, loadFormRows, saveFormRow } from './oboxFormApi';
import { OboxUnsPanel } from './OboxUnsPanel';
import { doneText, editorFields, findOboxForm, formColumns, formDefaults, hasUns, importKey, rowReference, type OboxField, type OboxFormDef } from './oboxForms';

export type OboxRow = Record<string, unknown>;

/** Where the report screen keeps the rows each form screen loaded (dropped after a restore). */
export interface OboxRowSlot {
  get(template: string): OboxRow[] | undefined;
  set(template: string, rows: OboxRow[]): void;
}

export interface OboxFormScreenProps {
  /** The form's template (`obx_cr_006`). */
  template: string;
  prefixTable: string;
  periode: string;
  slot: OboxRowSlot;
}

export const OBOX_PAGE_SIZE = 50;

const LOAD_FAILED = 'Gagal mengambil data';
const CR006_EMPTY = "Belum ada data atau gagal memuat data OBOX. Silakan klik 'Hitung Data' terlebih dahulu.";

const button = 'inline-flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-lg border border-slate-300 bg-white px-3 py-1.5 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200';

/** Typed text as a number with at most two decimals ("6,25" reads 6.25); null while not one. */
export function twoDecimals(typed: string): string | null {
  const t = typed.replace(',', '.');
  return /^-?\d*(\.\d{0,2})?$/.test(t) ? t : null;
}

function DecimalField({ field, value, onChange }: { field: OboxField; value: unknown; onChange: (v: string) => void }) {
  const id = `obox-edit-${field.column}`;
  return (
    <FieldFrame label={field.label} name={id}>
      <input
        id={id}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        placeholder="0.00"
        value={value === null || value === undefined ? '' : String(value)}
        onChange={(e) => {
          const v = twoDecimals(e.target.value);
          if (v !== null) onChange(v);
        }}
        className={`h-9 text-right font-mono ${fieldClass} ${fieldBorder.normal}`}
      />
    </FieldFrame>
  );
}

/** The checks of an OBOX field: its kind as the shared editor reads it. */
export function oboxEditorField(f: OboxField): EditorField {
  const kind = f.decimals || f.kind === 'A' ? 'number' : f.kind === 'D' ? 'date' : f.kind === 'S' ? 'select' : 'text';
  return { key: f.column, label: f.label, kind };
}

function OboxEditorField({ field, value, offices, onChange }: { field: OboxField; value: unknown; offices: ReadonlyArray<{ value: unknown; label?: unknown }>; onChange: (v: unknown) => void }) {
  const name = `obox-edit-${field.column}`;
  if (field.decimals) return <DecimalField field={field} value={value} onChange={onChange} />;
  switch (field.kind) {
    case 'A':
      return <InputCurrency label={field.label} name={name} value={value as number | string | null} onChange={(e) => onChange(e.target.value)} />;
    case 'D':
      return <InputField label={field.label} name={name} type="date" value={value} onChange={(e) => onChange(e.target.value)} />;
    case 'S':
      return (
        <FieldFrame label={field.label} name={name}>
          <SelectField name={name} value={value} options={[{ value: '000', label: 'Kantor Gabungan' }, ...offices]} onChange={(e) => onChange(e.target.value)} />
        </FieldFrame>
      );
    default:
      return <InputField label={field.label} name={name} value={value} onChange={(e) => onChange(e.target.value)} />;
  }
}

export function OboxFormScreen({ template, prefixTable, slot }: OboxFormScreenProps) {
  const form = findOboxForm(template);
  if (!form) return <div className="p-4 text-sm">{template}</div>;
  return <FormScreen key={template} form={form} prefixTable={prefixTable} slot={slot} />;
}

function FormScreen({ form, prefixTable, slot }: { form: OboxFormDef; prefixTable: string; slot: OboxRowSlot }) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const offices = (useReferenceStore((s) => s.data?.app_kode_kantor) ?? []) as ReadonlyArray<{ value: unknown; label?: unknown }>;
  const [rows, setRows] = useState<OboxRow[]>([]);
  const [columns, setColumns] = useState<string[]>(() => formColumns(form));
  const [page, setPage] = useState(1);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  const editor = useRowEditor<OboxRow>(null, form.template);
  const record = editor.values;
  const saving = editor.saving;
  const [importing, setImporting] = useState(false);
  const [panelRow, setPanelRow] = useState<OboxRow | null>(null);
  const request = useRef(0);
  const isCr006 = form.code === 'CR006';

  const load = useCallback(async () => {
    if (isCr006 && !prefixTable) return;
    const mine = ++request.current;
    setLoading(true);
    try {
      const got = await loadFormRows(form.segment, prefixTable, isCr006);
      if (mine !== request.current) return;
      setRows(got.rows);
      if (got.columns.length > 0) setColumns(got.columns);
      if (form.code !== 'OP002') slot.set(form.template, got.rows);
      setError('');
    } catch {
      if (mine === request.current) setError(isCr006 ? CR006_EMPTY : LOAD_FAILED);
    } finally {
      if (mine === request.current) setLoading(false);
    }
    // The slot is the preview's and lives as long as it does.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [form, prefixTable, isCr006]);

  useEffect(() => {
    void load();
  }, [load]);

  const fields = useMemo(() => editorFields(form), [form]);
  const defaults = useMemo(() => formDefaults(form), [form]);
  const openEditor = (row: OboxRow | null) => editor.open({ ...defaults, ...(row ?? {}) });
  const closeEditor = editor.close;
  const checked = useMemo(() => editor.declared(fields.map(oboxEditorField)), [fields, editor.declared]);
  const hasId = record !== null && record.id !== undefined && record.id !== null && String(record.id) !== '';

  // A refused save keeps the editor open with every value as the user left it.
  const save = () =>
    editor.save(checked, async (values) => {
      // OP002 sends plain values only.
      const body = form.code === 'OP002' ? Object.fromEntries(Object.entries(values).filter(([, v]) => v === null || ['string', 'number', 'boolean'].includes(typeof v))) : values;
      let reply;
      try {
        reply = await saveFormRow(form.segment, prefixTable, body);
      } catch (err) {
        reply = { success: false, error: err instanceof Error ? err.message : undefined };
      }
      if (reply.success) {
        showAlert({ icon: 'success', title: 'Berhasil', text: doneText(form, 'disimpan') });
        void load();
        return null;
      }
      const refusal = refusalOf(reply, 'Gagal menyimpan data', checked);
      showAlert({ icon: 'error', title: 'Gagal Simpan', text: refusal.message });
      return refusal;
    });

  const remove = () => {
    if (!record || !hasId) {
      showAlert({ icon: 'warning', title: 'Pilih Data', text: 'Silakan pilih data yang ingin dihapus dengan klik dua kali pada baris tabel.' });
      return;
    }
    const id = record.id;
    showAlert({
      icon: 'warning',
      title: 'Konfirmasi Hapus',
      text: 'Yakin ingin menghapus data ?',
      showCancelButton: true,
      confirmButtonText: 'Ya, hapus!',
      cancelButtonText: 'Batal',
      onConfirm: async () => {
        let reply;
        try {
          reply = await deleteFormRow(form.segment, prefixTable, id);
        } catch (err) {
          reply = { success: false, error: err instanceof Error ? err.message : undefined };
        }
        if (reply.success) {
          showAlert({ icon: 'success', title: 'Berhasil', text: doneText(form, 'dihapus') });
          editor.close();
          void load();
        } else {
          const text = reply.error || 'Gagal menghapus data';
          showAlert({ icon: 'error', title: 'Gagal Hapus', text });
          if (!isCr006) setError(text);
        }
      },
    });
  };

  const exportRows = async () => {
    try {
      await exportExcel({ sheetName: form.exportSheet, fileName: form.exportFile, columns: columns.map((key) => ({ key, label: labelOfKey(key) })), rows });
      showAlert({ icon: 'success', title: 'Export Berhasil', text: 'Data berhasil diexport ke Excel' });
    } catch {
      showAlert({ icon: 'error', title: 'Export Excel Gagal', text: 'Gagal export data ke Excel.' });
    }
  };

  const importRows = async (file: File) => {
    setImporting(true);
    try {
      let records: OboxRow[];
      try {
        const lines = (await readFirstSheet(file)) ?? [];
        const known = ['id', ...columns];
        const keys = (lines[0]?.cells ?? []).map((h) => importKey(cellText(h), known));
        records = lines.slice(1).map((l) => Object.fromEntries(keys.map((k, i) => [k, cellText(l.cells[i])])));
      } catch {
        showAlert({ icon: 'error', title: 'Import Excel Gagal', text: 'Gagal import data dari Excel.' });
        return;
      }
      const { saved, failed } = await saveEach(records, async (r) => (await saveFormRow(form.segment, prefixTable, r)).success === true);
      setRows(records);
      showAlert(importOutcome(saved, failed));
    } finally {
      setImporting(false);
    }
  };

  // Marks the loaded rows of the reference (or of the id) before the reload confirms it.
  const mark = useCallback(
    (reference: string, id: unknown, has: boolean) =>
      setRows((rs) =>
        rs.map((r) =>
          rowReference(form, r) === reference || (id !== undefined && id !== null && String(r.id) === String(id)) ? { ...r, status_uns: has ? '1' : '0', has_uns: has } : r,
        ),
      ),
    [form],
  );

  if (error && !(isCr006 && rows.length > 0)) {
    return (
      <div className="flex min-h-[40vh] flex-col items-center justify-center gap-3 text-center font-semibold text-red-600" data-testid="obox-form-error">
        <p>{error}</p>
        {isCr006 && (
          <button type="button" className={button} onClick={() => void load()}>
            <RefreshCw size={13} /> Coba Ambil Data Lagi
          </button>
        )}
      </div>
    );
  }

  const tableColumns = columns.map((key) => ({ key, label: labelOfKey(key) }));
  const plain = form.noun !== undefined;
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2" data-testid={`obox-form-${form.code}`}>
      <ReportControls>
        <ReportHeading title={form.title} subtitle={form.subtitle ? `Total ${rows.length}${form.subtitle}` : undefined} className="flex-1" />
        <button type="button" className={button} onClick={() => void exportRows()}>
          <Download size={13} /> Export Excel
        </button>
        <FilePickButton accept=".xlsx" label="Import Excel" disabled={importing} className={`${button} ${importing ? 'opacity-50' : ''}`} onFiles={([f]) => void importRows(f)}>
          <FileUp size={13} /> Import Excel
        </FilePickButton>
        <button type="button" className="inline-flex shrink-0 items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white" onClick={() => openEditor(null)}>
          <Plus size={13} /> {plain ? 'Tambah Data' : 'Tambah'}
        </button>
      </ReportControls>
      <DataTable
        columns={tableColumns}
        kindTable={form.template}
        data={rows as Row[]}
        loading={loading}
        page={page}
        localPageSize={OBOX_PAGE_SIZE}
        onPageChange={setPage}
        distinctUrl={distinctUrl(form.segment, prefixTable)}
        exportable={false}
        onRefresh={() => void load()}
        onRowDoubleClick={(row) => openEditor(row as OboxRow)}
        actionsFirst
        actions={(row) => <UnsButton row={row as OboxRow} onClick={() => setPanelRow(row as OboxRow)} />}
      />
      {record && (
        <EditorFrame title={plain ? `${hasId ? 'Edit' : 'Tambah'} ${form.noun}` : ''} tag={`Form ${form.code}`} onClose={closeEditor}
          footer={
            <div className="flex gap-2">
              <button type="button" className={button} onClick={closeEditor}>
                Batal
              </button>
              <button type="button" className="rounded-lg bg-red-600 px-3 py-1.5 text-xs font-semibold text-white disabled:opacity-40" disabled={!hasId || saving} onClick={remove}>
                Hapus
              </button>
              <button type="button" className="rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white disabled:opacity-50" disabled={saving} onClick={() => void save()}>
                {saving ? 'Menyimpan...' : 'Simpan'}
              </button>
            </div>
          }
        >
          <RefusalBanner refusal={editor.refusal} />
          <FieldCheckScope checks={editor.checks}>
            <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
              {fields.map((f) => (
                <OboxEditorField key={f.column} field={f} value={record[f.column]} offices={offices} onChange={(v) => editor.set(f.column, v)} />
              ))}
            </div>
          </FieldCheckScope>
        </EditorFrame>
      )}
      {panelRow && <OboxUnsPanel form={form} prefixTable={prefixTable} row={panelRow} onClose={() => setPanelRow(null)} onMark={mark} onReload={() => void load()} />}
    </div>
  );
}

function UnsButton({ row, onClick }: { row: OboxRow; onClick: () => void }) {
  const has = hasUns(row);
  return (
    <button
      type="button"
      title={has ? 'Terdapat Dokumen UNS Terlampir (Klik untuk kelola)' : 'Belum ada Dokumen UNS (Klik untuk upload)'}
      onClick={onClick}
      className={`inline-flex items-center gap-1.5 whitespace-nowrap rounded-md px-2 py-0.5 text-[11px] font-semibold ${has ? 'bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-300' : 'bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300'}`}
    >
      {has && <span className="h-1.5 w-1.5 animate-pulse rounded-full bg-emerald-500" />}
      {has ? 'UNS (Ada)' : 'Upload UNS'}
    </button>
  );
}
