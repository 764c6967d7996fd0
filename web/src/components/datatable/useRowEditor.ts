// The row editor's state, the same in every module: the values being edited, the refusal on
// screen and the save. A save that is refused, by the editor's own checks or by the server,
// keeps the editor open with every value the user typed; only a saved row closes it. A field
// that still shows a text it has not reported (held in `checks`) stops the save too. An editor
// over a table reads that table's declarations when it opens and every save waits for them, so
// a value its column cannot hold is stopped even when "Simpan" comes before the catalogue's answer.
import { useCallback, useRef, useState } from 'react';
import { useFieldChecks, type FieldChecks } from '../fieldChecks';
import { columnSpecs, useColumnSpecs } from '@/lib/columnLengths';
import { firstProblem, sendableValues, withColumnSpecs, type ColumnSpec, type EditRefusal, type EditorField } from './rowEditor';

export type EditValues = Record<string, unknown>;

export interface RowEditorState<V extends EditValues> {
  values: V | null;
  refusal: EditRefusal | null;
  saving: boolean;
  /** The held texts of the editor's fields: give them to the fields through `FieldCheckScope`. */
  checks: FieldChecks;
  /** The fields with what the editor's table declares, for drawing them; as given until it is read. */
  declared: (fields: readonly EditorField[]) => EditorField[];
  open: (values: V) => void;
  close: () => void;
  /** One field changed; a refusal naming it is cleared. */
  set: (key: string, value: unknown) => void;
  /**
   * Checks the fields (with what the editor's table, or `columns`, declares, once it is read), then sends the values
   * (numbers with the decimal point); `send` answers null when the row was saved, else the
   * refusal. Resolves true when the editor closed.
   */
  save: (fields: readonly EditorField[], send: (values: V) => Promise<EditRefusal | null>, columns?: Promise<Readonly<Record<string, ColumnSpec>>>) => Promise<boolean>;
}

/**
 * `initial`: the values of an editor that is open from the start (a form always on screen);
 * `table`: the table its row goes to, whose declarations check the fields.
 */
export function useRowEditor<V extends EditValues = EditValues>(initial: V | null = null, table?: string): RowEditorState<V> {
  const [values, setValues] = useState<V | null>(initial);
  const specs = useColumnSpecs(table ?? '', table !== undefined && table !== '' && values !== null);
  const [refusal, setRefusal] = useState<EditRefusal | null>(null);
  const [saving, setSaving] = useState(false);
  const current = useRef<V | null>(null);
  current.current = values;
  const checks = useFieldChecks();

  // A save may follow an open at once (a form that stores what it was just given).
  const open = useCallback((v: V) => {
    current.current = v;
    setRefusal(null);
    setValues(v);
  }, []);
  const close = useCallback(() => {
    current.current = null;
    setRefusal(null);
    setValues(null);
  }, []);
  const set = useCallback((key: string, value: unknown) => {
    setValues((v) => (v ? ({ ...v, [key]: value } as V) : v));
    setRefusal((r) => (r && (r.field === key || !r.field) ? null : r));
  }, []);
  const save = useCallback(async (given: readonly EditorField[], send: (values: V) => Promise<EditRefusal | null>, columns?: Promise<Readonly<Record<string, ColumnSpec>>>) => {
    if (!current.current) return false;
    const declaring = columns ?? (table ? columnSpecs(table) : undefined);
    const fields = declaring ? withColumnSpecs(given, await declaring) : given;
    const v = current.current;
    if (!v) return false;
    const held = checks.first();
    const stopped = held ? { message: held.message, ...(fields.some((f) => f.key === held.field) ? { field: held.field } : {}) } : firstProblem(fields, v);
    if (stopped) {
      setRefusal(stopped);
      return false;
    }
    setSaving(true);
    try {
      let r: EditRefusal | null;
      try {
        r = await send(sendableValues(fields, v));
      } catch (err) {
        r = { message: err instanceof Error && err.message ? err.message : 'Gagal menyimpan data' };
      }
      if (r) {
        setRefusal(r);
        return false;
      }
      setRefusal(null);
      setValues(null);
      return true;
    } finally {
      setSaving(false);
    }
  }, [checks, table]);
  const declared = useCallback((fields: readonly EditorField[]) => withColumnSpecs(fields, specs), [specs]);
  return { values, refusal, saving, checks, declared, open, close, set, save };
}
