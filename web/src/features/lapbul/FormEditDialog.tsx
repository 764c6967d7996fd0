// The edit dialog of one form row (a new row when `row` is null). Values stay text as the
// server sends them ("1500.00", "2025-12-31"); the server converts them per column type. The
// values and a refused save live in the data kit's row editor, which keeps the dialog open.
import { useMemo } from 'react';
import { Pencil, Plus } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { EditorFields, RefusalBanner, fieldKindOf, type EditRefusal, type EditorField } from '@/components/datatable';
import { editableColumns, type FormColumn, type FormRow } from './lapbulApi';

export interface FormEditDialogProps {
  formShort: string;
  /** The fields with what the form's master table declares (the editor's `declared`). */
  declared?: (fields: readonly EditorField[]) => EditorField[];
  columns: readonly FormColumn[];
  row: FormRow | null;
  values: Readonly<Record<string, unknown>>;
  refusal: EditRefusal | null;
  busy: boolean;
  onChange: (key: string, value: unknown) => void;
  onClose: () => void;
  onSave: (fields: readonly EditorField[]) => void;
}

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** The editor's fields of a form: every column but the id and the looked-up name. */
export function formFields(columns: readonly FormColumn[]): EditorField[] {
  return editableColumns(columns).map((c) => ({ key: c.key, label: c.label || c.key, kind: fieldKindOf(c.type, c.key) }));
}

/** The values a row opens with, as text. */
export function formValues(columns: readonly FormColumn[], row: FormRow | null): Record<string, string> {
  return Object.fromEntries(editableColumns(columns).map((c) => [c.key, text(row?.[c.key])]));
}

export function FormEditDialog({ formShort, declared = (f) => [...f], columns, row, values, refusal, busy, onChange, onClose, onSave }: FormEditDialogProps) {
  const fields = useMemo(() => declared(formFields(columns)), [columns, declared]);
  return (
    <Modal
      onClose={onClose}
      size="xl"
      icon={row ? <Pencil size={18} /> : <Plus size={18} />}
      title={row ? `Ubah Data Form ${formShort}` : `Tambah Data Form ${formShort}`}
      subtitle={row ? `ID ${text(row.id)}` : undefined}
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" className="rounded-lg border border-slate-300 px-4 py-2 text-sm dark:border-slate-600" onClick={onClose}>
            Batal
          </button>
          <button type="button" disabled={busy} className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50" onClick={() => onSave(fields)}>
            {busy ? 'Menyimpan...' : 'Simpan'}
          </button>
        </div>
      }
    >
      <RefusalBanner refusal={refusal} />
      <EditorFields idPrefix="lapbul-edit" className="grid grid-cols-1 gap-3 md:grid-cols-2" fields={fields} values={values} refusal={refusal} onChange={onChange} />
    </Modal>
  );
}
