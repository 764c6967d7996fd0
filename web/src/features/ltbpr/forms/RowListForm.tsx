// One row-list form of the annual report: the entry panel above the list of the form's rows. A
// click on a row loads it for editing; a save posts the form with its id (new and chosen rows
// alike) and reads the list again, as does a confirmed delete.
import { useCallback, useEffect, useMemo, useState, type ChangeEvent } from 'react';
import { Trash2 } from 'lucide-react';
import { RefusalBanner, refusalOf, useRowEditor, type EditorField } from '@/components/datatable';
import { FieldCheckScope } from '@/components/fieldChecks';
import { FieldFrame } from '@/components/FieldFrame';
import { InputCurrency } from '@/components/InputCurrency';
import { InputField } from '@/components/InputField';
import { InputTextAreaField } from '@/components/InputTextAreaField';
import { Section } from '@/components/Section';
import { SelectField } from '@/components/SelectField';
import { fieldBorder, fieldClass } from '@/components/fieldStyles';
import { ask, notify } from '@/lib/alertDialogs';
import { deleteLtbprRow, loadLtbprForm, postLtbpr } from '../ltbprApi';
import type { FormScreenProps } from './types';
import {
  DEFAULT_FLAG_DETAIL,
  cellText,
  codeOfTab,
  emptyRow,
  formOfTab,
  isChosen,
  listColumns,
  openedRow,
  saveBody,
  type RowField,
  type RowListConfig,
  type RowValues,
} from './rowListConfigs';

interface Changed {
  target: { name: string; value: unknown };
}

const shown = (v: unknown) => (v === null || v === undefined ? '' : String(v));

const primaryButton =
  'inline-flex items-center gap-1.5 rounded-lg bg-purple-600 px-4 py-2 text-xs font-semibold text-white shadow-sm hover:bg-purple-700 disabled:opacity-50';
const plainButton =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 bg-white px-4 py-2 text-xs font-semibold text-slate-700 hover:bg-slate-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200';

// Typed as text, so what the user typed stays in view and the save names a text that is no
// number instead of the browser dropping it.
function NumberField({ label, name, value, onChange }: { label: string; name: string; value: unknown; onChange: (e: ChangeEvent<HTMLInputElement>) => void }) {
  return (
    <FieldFrame label={label} name={name}>
      <input id={name} name={name} type="text" inputMode="decimal" autoComplete="off" value={shown(value)} onChange={onChange} className={`h-9 ${fieldClass} ${fieldBorder.normal}`} />
    </FieldFrame>
  );
}

/** The checks of a row-list field: its widget as the shared editor reads it. */
export function rowListEditorField(f: RowField): EditorField {
  const kind = f.widget === 'number' || f.widget === 'amount' ? 'number' : f.widget === 'date' ? 'date' : f.widget === 'list' ? 'select' : 'text';
  return { key: f.name, label: f.label, kind };
}

function EntryField({ field, form, onChange }: { field: RowField; form: RowValues; onChange: (e: Changed) => void }) {
  const value = form[field.name];
  const disabled = field.disabledWhen?.(form) ?? false;
  switch (field.widget) {
    case 'area':
      return <InputTextAreaField label={field.label} name={field.name} value={value} disabled={disabled} onChange={onChange} />;
    case 'number':
      return <NumberField label={field.label} name={field.name} value={value} onChange={onChange} />;
    case 'date':
      return <InputField label={field.label} name={field.name} value={value} type="date" disabled={disabled} onChange={onChange} />;
    case 'amount':
      return <InputCurrency label={field.label} name={field.name} value={value === '' ? null : (value as number | string | null)} disabled={disabled} onChange={onChange} />;
    case 'list':
      return <SelectField label={field.label} name={field.name} value={shown(value)} options={field.list ?? []} disabled={disabled} onChange={onChange} />;
    default:
      return <InputField label={field.label} name={field.name} value={value} disabled={disabled} onChange={onChange} />;
  }
}

export function RowListForm({ config, tab, report, cache }: FormScreenProps & { config: RowListConfig }) {
  const form = formOfTab(tab);
  const [rows, setRows] = useState<RowValues[] | null>(() => (cache.get(tab) as RowValues[] | undefined) ?? null);
  const [failed, setFailed] = useState(false);
  // The entry panel is always open: a save that is refused keeps every value as typed.
  const editor = useRowEditor<RowValues>(emptyRow(config), tab);
  const entry = editor.values ?? emptyRow(config);
  const [deleting, setDeleting] = useState(false);
  const saving = editor.saving || deleting;
  const chosen = isChosen(entry);
  const fields = useMemo(() => editor.declared(config.fields.map(rowListEditorField)), [config.fields, editor.declared]);

  const read = useCallback(async () => {
    const got = await loadLtbprForm(form, report.prefixTable);
    cache.set(tab, got);
    setRows(got);
  }, [form, report.prefixTable, cache, tab]);

  useEffect(() => {
    if (cache.has(tab)) return;
    read().catch(() => setFailed(true));
  }, [cache, tab, read]);

  // A later read that fails keeps the list as it was shown.
  const reread = () => read().catch(() => undefined);
  const change = (e: Changed) => editor.set(e.target.name, e.target.value);
  const reset = () => editor.open(emptyRow(config));

  const save = async () => {
    const wasChosen = chosen;
    const saved = await editor.save(fields, async (values) => {
      let reply: unknown;
      try {
        reply = await postLtbpr(form, saveBody(config, values, report));
      } catch (err) {
        reply = { error: err instanceof Error ? err.message : '' };
      }
      if ((reply as { success?: unknown } | null)?.success === true) return null;
      const refusal = refusalOf(reply, 'Gagal menyimpan data', fields);
      notify('error', 'Gagal Simpan', refusal.message);
      return refusal;
    });
    if (!saved) return;
    notify('success', 'Berhasil', wasChosen ? 'Data berhasil diupdate!' : 'Data berhasil disimpan!');
    reset();
    await reread();
  };

  const remove = async (row: RowValues) => {
    if (!(await ask({ title: 'Konfirmasi Hapus', text: 'Yakin ingin menghapus data ini?', confirm: 'Ya, Hapus', icon: 'warning' }))) return;
    setDeleting(true);
    let ok = false;
    try {
      ok = (await deleteLtbprRow(form, report.prefixTable, row.id)).success === true;
    } catch {
      ok = false;
    }
    setDeleting(false);
    if (!ok) {
      notify('error', 'Gagal Hapus', 'Gagal menghapus data');
      return;
    }
    notify('success', 'Berhasil', 'Data berhasil dihapus!');
    reset();
    await reread();
  };

  if (failed) return <p className="py-10 text-center text-sm font-semibold text-red-600">Gagal mengambil data Form {codeOfTab(tab)}</p>;

  const list = rows ?? [];
  return (
    <div className="flex flex-col gap-3" data-testid={`ltbpr-rowlist-${tab}`}>
      <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">{config.title}</h3>
      <Section title={config.entryTitle}>
        <RefusalBanner refusal={editor.refusal} />
        <FieldCheckScope checks={editor.checks}>
          <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
            <InputField label="Flag Detail" name="flag_detail" value={entry.flag_detail} disabled />
            <InputField label="Kode Komponen" name="kode_komponen" value={entry.kode_komponen} disabled />
            {config.fields.map((f) => (
              <div key={f.name} className={f.widget === 'area' ? 'md:col-span-2' : undefined}>
                <EntryField field={f} form={entry} onChange={change} />
              </div>
            ))}
          </div>
        </FieldCheckScope>
        <div className="mt-3 flex gap-2">
          <button type="button" className={primaryButton} disabled={saving} onClick={() => void save()}>
            {saving ? 'Menyimpan...' : chosen ? 'Update' : 'Simpan'}
          </button>
          {chosen && (
            <button type="button" className={plainButton} onClick={reset}>
              Batal
            </button>
          )}
        </div>
      </Section>
      <Section title={config.listTitle}>
        <div className="overflow-x-auto">
          <table className="w-full text-left text-xs" data-testid="ltbpr-rowlist-table">
            <thead className="bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300">
              <tr>
                {listColumns(config).map((c) => (
                  <th key={c.key} className="px-2 py-1.5">
                    {c.label}
                  </th>
                ))}
                {config.canDelete && <th className="px-2 py-1.5">Aksi</th>}
              </tr>
            </thead>
            <tbody>
              {rows === null && (
                <tr>
                  <td colSpan={config.fields.length + 3} className="px-2 py-4 text-center text-slate-500">
                    Memuat data...
                  </td>
                </tr>
              )}
              {rows !== null && list.length === 0 && (
                <tr>
                  <td colSpan={config.fields.length + 3} className="px-2 py-4 text-center text-slate-500">
                    Belum ada data
                  </td>
                </tr>
              )}
              {list.map((row, i) => (
                <tr
                  key={shown(row.id) || i}
                  title="Klik untuk edit"
                  aria-selected={chosen && shown(entry.id) === shown(row.id)}
                  className="cursor-pointer border-b border-slate-100 align-top hover:bg-purple-50 aria-selected:bg-purple-100 dark:border-slate-800 dark:hover:bg-purple-500/10"
                  onClick={() => editor.open(openedRow(config, row))}
                >
                  <td className="px-2 py-1.5">{shown(row.flag_detail) || DEFAULT_FLAG_DETAIL}</td>
                  <td className="px-2 py-1.5">{shown(row.kode_komponen) || config.kodeKomponen}</td>
                  {config.fields.map((f) => (
                    <td key={f.name} className="whitespace-pre-wrap px-2 py-1.5">
                      {cellText(f, row, i === list.length - 1)}
                    </td>
                  ))}
                  {config.canDelete && (
                    <td className="px-2 py-1.5">
                      <button
                        type="button"
                        title="Hapus"
                        aria-label="Hapus"
                        disabled={saving}
                        className="rounded p-1 text-red-600 hover:bg-red-50 disabled:opacity-40 dark:hover:bg-red-500/10"
                        onClick={(e) => {
                          e.stopPropagation();
                          void remove(row);
                        }}
                      >
                        <Trash2 size={14} />
                      </button>
                    </td>
                  )}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </Section>
    </div>
  );
}
