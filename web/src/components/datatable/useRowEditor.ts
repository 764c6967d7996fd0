// The row editor's state, the same in every module: the values being edited, the refusal on
// screen and the save. A save that is refused, by the editor's own checks or by the server,
// keeps the editor open with every value the user typed; only a saved row closes it.
import { useCallback, useRef, useState } from 'react';
import { firstProblem, type EditRefusal, type EditorField } from './rowEditor';

export type EditValues = Record<string, unknown>;

export interface RowEditorState<V extends EditValues> {
  values: V | null;
  refusal: EditRefusal | null;
  saving: boolean;
  open: (values: V) => void;
  close: () => void;
  /** One field changed; a refusal naming it is cleared. */
  set: (key: string, value: unknown) => void;
  /**
   * Checks the fields, then sends; `send` answers null when the row was saved, else the
   * refusal. Resolves true when the editor closed.
   */
  save: (fields: readonly EditorField[], send: (values: V) => Promise<EditRefusal | null>) => Promise<boolean>;
}

export function useRowEditor<V extends EditValues = EditValues>(): RowEditorState<V> {
  const [values, setValues] = useState<V | null>(null);
  const [refusal, setRefusal] = useState<EditRefusal | null>(null);
  const [saving, setSaving] = useState(false);
  const current = useRef<V | null>(null);
  current.current = values;

  const open = useCallback((v: V) => {
    setRefusal(null);
    setValues(v);
  }, []);
  const close = useCallback(() => {
    setRefusal(null);
    setValues(null);
  }, []);
  const set = useCallback((key: string, value: unknown) => {
    setValues((v) => (v ? ({ ...v, [key]: value } as V) : v));
    setRefusal((r) => (r && (r.field === key || !r.field) ? null : r));
  }, []);
  const save = useCallback(async (fields: readonly EditorField[], send: (values: V) => Promise<EditRefusal | null>) => {
    const v = current.current;
    if (!v) return false;
    const stopped = firstProblem(fields, v);
    if (stopped) {
      setRefusal(stopped);
      return false;
    }
    setSaving(true);
    try {
      let r: EditRefusal | null;
      try {
        r = await send(v);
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
  }, []);
  return { values, refusal, saving, open, close, set, save };
}
