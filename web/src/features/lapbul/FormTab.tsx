// One form of a report: its rows paged by the server (a savings form holds hundreds of
// thousands), filtered there, edited one row at a time, updated in batches through the kit.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Database, FileSpreadsheet, FileUp, Pencil, Plus, ShieldCheck, Trash2, Download } from 'lucide-react';
import { DataTable, refusalOf, useRowEditor, type EditorField, type FilterParams, type Row } from '@/components/datatable';
import { AuditAdjustmentModal } from '@/components/audit/AuditAdjustmentModal';
import { DynamicUpdateModal } from '@/components/report/DynamicUpdateModal';
import { API_CONFIG } from '@/lib/baseUrl';
import { notifyExported } from '@/lib/exportNotice';
import { downloadUrl } from '@/lib/fileSave';
import { useAlertStore } from '@/stores/alertStore';
import { ControlsGap, ReportControls, frameButton as button } from '@/components/report/ReportFrame';
import { deleteRow, editableColumns, isSuccess, lapbulUrl, loadFormCount, loadFormRows, pagerTotal, replyMessage, saveBody, saveRow, uploadPdf, type FormColumn, type FormRow } from './lapbulApi';
import type { LapbulForm } from './lapbulForms';
import { FilePickButton } from '@/components/FilePickButton';
import { FormEditDialog, formValues } from './FormEditDialog';
import { FormCompareBar } from './FormCompareBar';
import { SheetRefusal, importAlert, importInBatches, readFormSheet, sendFormBatch } from './formImport';

export const FORM_PAGE_SIZE = 100;

/** Two filter sets that narrow the same way (empty values count as none). */
export function sameFilters(a: FilterParams, b: FilterParams): boolean {
  const norm = (f: FilterParams) =>
    JSON.stringify(
      Object.entries(f)
        .filter(([, v]) => String(v ?? '').trim() !== '')
        .sort(([x], [y]) => (x < y ? -1 : 1)),
    );
  return norm(a) === norm(b);
}


export interface FormTabProps {
  form: LapbulForm;
  prefixTable: string;
  periode: string;
  /** Bumped by the preview to read the rows again (after an import, say). */
  reloadKey?: number;
  /** Last month's report for the comparison bar; none: nothing to compare. */
  previousPrefix?: string;
}

export function FormTab({ form, prefixTable, periode, reloadKey = 0, previousPrefix }: FormTabProps) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [page, setPage] = useState(1);
  const [filters, setFilters] = useState<FilterParams>({});
  const [rows, setRows] = useState<FormRow[]>([]);
  const [columns, setColumns] = useState<FormColumn[]>([]);
  // The filter's count, read once per filter and change (0 when it took too long, and the pager
  // then grows while full pages keep coming), with the reading it belongs to.
  const [counted, setCounted] = useState<{ of: object; n: number } | null>(null);
  // The reading whose rows are on screen: a count is shown only beside its own rows, so a fast
  // count never stands over the rows of the filter before it.
  const [rowsOf, setRowsOf] = useState<object | null>(null);
  const [loading, setLoading] = useState(true);
  const [version, setVersion] = useState(0);
  const [editing, setEditing] = useState<{ row: FormRow | null } | null>(null);
  const editor = useRowEditor<Record<string, string>>(null, form.table);
  const [batch, setBatch] = useState(false);
  const [audit, setAudit] = useState<{ formCode: string; title: string } | null>(null);
  const [importing, setImporting] = useState(false);
  // The comparison waits for the first page, so the two months' reads never delay it.
  const [firstShown, setFirstShown] = useState(false);
  const request = useRef(0);
  // One reading per filter, edit and reload; paging stays within it.
  const reading = useMemo(() => ({ form: form.code, prefixTable, filters, version, reloadKey }), [form.code, prefixTable, filters, version, reloadKey]);

  // The page is asked for first and never waits for the count, which follows on its own request.
  useEffect(() => {
    const mine = ++request.current;
    const ctrl = new AbortController();
    setLoading(true);
    loadFormRows(form.code, prefixTable, page, FORM_PAGE_SIZE, filters, ctrl.signal)
      .then((p) => {
        if (mine !== request.current) return;
        setRows(p.rows);
        if (p.columns.length > 0) setColumns(p.columns);
        // The last names of the page, when the server had some still to look up.
        p.later?.then(
          (named) => {
            if (mine === request.current) setRows(named);
          },
          () => {
            // An aborted or broken second line leaves those rows without a name.
          },
        );
      })
      .catch((err) => {
        if (mine !== request.current || ctrl.signal.aborted) return;
        setRows([]);
        showAlert({ icon: 'error', title: `Gagal Memuat Form ${form.short}`, text: err instanceof Error ? err.message : String(err) });
      })
      .finally(() => {
        if (mine !== request.current) return;
        setLoading(false);
        setRowsOf(reading);
        setFirstShown(true);
      });
    return () => ctrl.abort();
  }, [form.code, form.short, prefixTable, page, filters, version, reloadKey, showAlert, reading]);

  // Paging keeps the count; a new filter, an edit or a reload counts again.
  useEffect(() => {
    const ctrl = new AbortController();
    setCounted(null);
    loadFormCount(form.code, prefixTable, filters, ctrl.signal)
      .then((n) => {
        if (!ctrl.signal.aborted) setCounted({ of: reading, n });
      })
      .catch(() => {
        // The page's own request reports a failing form; without a count the pager grows.
        if (!ctrl.signal.aborted) setCounted({ of: reading, n: 0 });
      });
    return () => ctrl.abort();
  }, [form.code, prefixTable, filters, version, reloadKey, reading]);

  const counting = counted === null || counted.of !== reading || rowsOf !== reading;
  const total = !counting && counted.n > 0 ? counted.n : pagerTotal(0, page, FORM_PAGE_SIZE, rows.length);

  const reload = useCallback(() => setVersion((v) => v + 1), []);
  // The table reports its filters when it first draws too: the same filters again are no new
  // reading (a second request for the page, the first one cut off).
  const filtersNow = useRef<FilterParams>({});
  const onFilterChange = useCallback((p: FilterParams) => {
    if (sameFilters(filtersNow.current, p)) return;
    filtersNow.current = p;
    setFilters(p);
    setPage(1);
  }, []);

  const openEditor = (row: FormRow | null) => {
    setEditing({ row });
    editor.open(formValues(columns, row));
  };
  const closeEditor = () => {
    setEditing(null);
    editor.close();
  };

  // A refused save keeps the dialog open with the user's values and the column it names marked.
  const save = async (fields: readonly EditorField[]) => {
    const closed = await editor.save(fields, async (edited) => {
      const reply = await saveRow(form.code, prefixTable, saveBody(editing?.row ?? null, edited));
      if (isSuccess(reply)) {
        showAlert({ icon: 'success', title: 'Berhasil', text: replyMessage(reply) });
        return null;
      }
      const refusal = refusalOf(reply, replyMessage(reply), fields);
      showAlert({ icon: 'error', title: 'Gagal Menyimpan', text: refusal.message });
      return refusal;
    });
    if (closed) {
      setEditing(null);
      reload();
    }
  };

  const remove = (row: FormRow) =>
    showAlert({
      icon: 'warning',
      title: 'Hapus Data',
      text: `Hapus baris ID ${String(row.id ?? '')} dari Form ${form.short}?`,
      showCancelButton: true,
      confirmButtonText: 'Ya, Hapus',
      onConfirm: async () => {
        try {
          const reply = await deleteRow(form.code, prefixTable, row.id);
          const ok = isSuccess(reply);
          showAlert({ icon: ok ? 'success' : 'error', title: ok ? 'Berhasil' : 'Gagal Menghapus', text: replyMessage(reply) });
          if (ok) reload();
        } catch (err) {
          showAlert({ icon: 'error', title: 'Gagal Menghapus', text: err instanceof Error ? err.message : String(err) });
        }
      },
    });

  const attach = async (file: File) => {
    try {
      const path = await uploadPdf(file);
      const reply = await saveRow(form.code, prefixTable, { id: '', path });
      const ok = isSuccess(reply);
      showAlert({ icon: ok ? 'success' : 'error', title: ok ? 'Berhasil' : 'Gagal Menyimpan', text: replyMessage(reply) });
      if (ok) reload();
    } catch (err) {
      showAlert({ icon: 'error', title: 'Gagal Mengunggah PDF', text: err instanceof Error ? err.message : String(err) });
    }
  };

  const importSheet = async (file: File) => {
    setImporting(true);
    try {
      let rows;
      try {
        rows = await readFormSheet(file, columns, form.short);
      } catch (err) {
        showAlert({ icon: 'error', title: 'Import Excel Gagal', text: err instanceof SheetRefusal ? err.message : 'Gagal import data dari Excel.' });
        return;
      }
      const result = await importInBatches(rows, sendFormBatch(form.code, prefixTable));
      if (result.saved > 0) reload();
      showAlert(importAlert(result));
    } finally {
      setImporting(false);
    }
  };

  const exportServer = async () => {
    const q = new URLSearchParams(filters);
    q.set('prefixTable', prefixTable);
    const name = `${form.table}.xlsx`;
    const ok = await downloadUrl(`${lapbulUrl(form.code)}/export?${q.toString()}`, name);
    if (ok) notifyExported(name);
    else showAlert({ icon: 'error', title: 'Gagal Ekspor', text: `Gagal mengunduh Form ${form.short}.` });
  };

  const tableName = `${prefixTable}_${form.table}`;
  const shownColumns = columns.length > 0 ? columns : [{ key: 'id', label: 'ID' }];

  return (
    <div className="flex flex-col gap-2" data-testid={`lapbul-form-${form.short}`}>
      <ReportControls>
        <span className="text-sm font-semibold text-slate-700 dark:text-slate-200">
          Form {form.short} <span className="font-mono text-xs text-slate-400">{tableName}</span>
        </span>
        <ControlsGap />
        {firstShown && <FormCompareBar form={form} prefixTable={prefixTable} previousPrefix={previousPrefix} reloadKey={reloadKey} editKey={version} />}
        {form.attachment ? (
          <FilePickButton accept=".pdf,application/pdf" label={`Unggah PDF Form ${form.short}`} className={button} onFiles={([f]) => void attach(f)}>
            <FileUp size={14} /> Unggah PDF
          </FilePickButton>
        ) : (
          <>
            <button type="button" className={button} onClick={() => openEditor(null)} disabled={columns.length === 0}>
              <Plus size={14} /> Tambah Data
            </button>
            <FilePickButton accept=".xlsx" label={`Pilih file Excel Form ${form.short}`} className={button} disabled={columns.length === 0 || importing} onFiles={([f]) => void importSheet(f)}>
              <FileSpreadsheet size={14} /> {importing ? 'Mengimpor...' : 'Import Excel'}
            </FilePickButton>
          </>
        )}
        <button type="button" className={button} onClick={() => setBatch(true)} disabled={columns.length === 0}>
          <Database size={14} /> Update Massal
        </button>
        <button type="button" className={button} onClick={() => void exportServer()}>
          <Download size={14} /> Unduh Excel Form
        </button>
        <button type="button" className={button} onClick={() => setAudit({ formCode: form.table, title: `Audit Selisih & Penyesuaian Sistem (${form.short})` })}>
          <ShieldCheck size={14} /> Audit Selisih & Penyesuaian Sistem ({form.short})
        </button>
        {form.short === '0600' && (
          <button type="button" className={button} onClick={() => setAudit({ formCode: '0600', title: 'Audit Penyesuaian Form 0600 (Kredit yang Diberikan)' })}>
            <ShieldCheck size={14} /> Audit Penyesuaian Form 0600 (Kredit yang Diberikan)
          </button>
        )}
      </ReportControls>
      <DataTable
        columns={shownColumns}
        data={rows as Row[]}
        loading={loading}
        serverSide
        sortable={false}
        page={page}
        pageSize={FORM_PAGE_SIZE}
        total={total}
        onPageChange={setPage}
        onFilterChange={onFilterChange}
        distinctUrl={`${lapbulUrl(form.code)}/distinct?prefixTable=${encodeURIComponent(prefixTable)}`}
        exportFileName={`${form.table}_${periode}`}
        onRefresh={reload}
        onRowDoubleClick={form.attachment ? undefined : (row) => openEditor(row as FormRow)}
        kindTable={form.table}
        // The server's pages on the table's toolbar line: a line of their own would take rows.
        toolbarEnd={<FormPager page={page} total={total} counting={counting} loading={loading} onPage={setPage} />}
        actions={(row) => (
          <div className="flex items-center gap-1">
            {form.attachment && typeof row.path === 'string' && row.path !== '' && (
              <a className="text-xs text-blue-600 underline" href={`${API_CONFIG.BASE_URL}${row.path}`} target="_blank" rel="noreferrer">
                Lihat PDF
              </a>
            )}
            {!form.attachment && (
              <button type="button" title="Ubah Data" aria-label={`Ubah baris ${String(row.id ?? '')}`} className="rounded p-1 text-blue-600 hover:bg-blue-50 dark:hover:bg-slate-700" onClick={() => openEditor(row)}>
                <Pencil size={14} />
              </button>
            )}
            <button type="button" title="Hapus Data" aria-label={`Hapus baris ${String(row.id ?? '')}`} className="rounded p-1 text-rose-600 hover:bg-rose-50 dark:hover:bg-slate-700" onClick={() => remove(row)}>
              <Trash2 size={14} />
            </button>
          </div>
        )}
      />
      {editing && editor.values && (
        <FormEditDialog
          formShort={form.short}
          declared={editor.declared}
          columns={columns}
          row={editing.row}
          values={editor.values}
          refusal={editor.refusal}
          busy={editor.saving}
          onChange={editor.set}
          onClose={closeEditor}
          onSave={(fields) => void save(fields)}
        />
      )}
      <DynamicUpdateModal
        show={batch}
        onClose={() => setBatch(false)}
        jenis="lapbul"
        tableName={tableName}
        allColumns={editableColumns(columns).map((c) => ({ value: c.key, label: c.label || c.key }))}
        onRefresh={reload}
      />
      {audit && <AuditAdjustmentModal isOpen onClose={() => setAudit(null)} modul="LAPBUL" periode={periode} prefixTable={prefixTable} formCode={audit.formCode} title={audit.title} />}
    </div>
  );
}

/**
 * The server's pages: the total counted by the server, or grown while full pages keep coming.
 * While the count is on its way the page is shown and the next one can be asked for.
 */
function FormPager({ page, total, counting, loading, onPage }: { page: number; total: number; counting: boolean; loading: boolean; onPage: (p: number) => void }) {
  const pages = Math.max(1, Math.ceil(total / FORM_PAGE_SIZE));
  return (
    <div className="flex items-center justify-end gap-2 text-xs text-slate-600 dark:text-slate-300" data-testid="lapbul-form-pager">
      <span data-testid="lapbul-form-total">{counting ? 'Menghitung total baris...' : `Total ${total.toLocaleString('id-ID')} baris`}</span>
      <button type="button" className={button} disabled={loading || page <= 1} onClick={() => onPage(page - 1)}>
        Sebelumnya
      </button>
      <span data-testid="lapbul-form-page">
        Halaman {page} dari {counting ? '…' : pages}
      </span>
      <button type="button" className={button} disabled={loading || page >= pages} onClick={() => onPage(page + 1)}>
        Berikutnya
      </button>
    </div>
  );
}
