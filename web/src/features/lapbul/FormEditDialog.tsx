// The edit dialog of one form row (a new row when `row` is null). Values stay text as the
// server sends them ("1500.00", "2025-12-31"); the server converts them per column type.
import { useState } from 'react';
import { Pencil, Plus } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { editableColumns, type FormColumn, type FormRow } from './lapbulApi';

export interface FormEditDialogProps {
  formShort: string;
  columns: readonly FormColumn[];
  row: FormRow | null;
  busy: boolean;
  onClose: () => void;
  onSave: (edited: Record<string, string>) => void;
}

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

export function FormEditDialog({ formShort, columns, row, busy, onClose, onSave }: FormEditDialogProps) {
  const fields = editableColumns(columns);
  const [values, setValues] = useState<Record<string, string>>(() => Object.fromEntries(fields.map((c) => [c.key, text(row?.[c.key])])));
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
          <button type="button" disabled={busy} className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50" onClick={() => onSave(values)}>
            Simpan
          </button>
        </div>
      }
    >
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
        {fields.map((c) => {
          const id = `lapbul-edit-${c.key}`;
          return (
            <div key={c.key}>
              <label htmlFor={id} className="mb-1 block text-xs font-semibold text-slate-600 dark:text-slate-300">
                {c.label || c.key}
              </label>
              <input
                id={id}
                name={c.key}
                type={c.type === 'date' ? 'date' : 'text'}
                inputMode={c.type === 'number' || c.type?.startsWith('decimal') ? 'decimal' : undefined}
                className="h-9 w-full rounded-lg border border-slate-300 bg-white px-3 text-sm text-slate-800 outline-none focus:ring-2 focus:ring-blue-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100"
                value={values[c.key] ?? ''}
                onChange={(e) => setValues((v) => ({ ...v, [c.key]: e.target.value }))}
              />
            </div>
          );
        })}
      </div>
    </Modal>
  );
}
