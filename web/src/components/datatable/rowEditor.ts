// What every module's row editor shares: the kinds of field, a refused save read from the
// server's reply, and the checks that stop a value before it is sent. A refused save never
// closes the editor: the user's values stay and the field the server names is marked.
import { isRealDate, toDateDigits } from '../dateDigits';
import type { PickerOptionInput } from '../SelectPicker';

export type EditorFieldKind = 'text' | 'date' | 'number' | 'select';

export interface EditorField {
  key: string;
  label: string;
  kind?: EditorFieldKind;
  /** A code's reference list (kind "select"). */
  options?: readonly PickerOptionInput[];
  /** The column's length: a longer value is stopped in the editor. */
  maxLength?: number;
  readOnly?: boolean;
  /**
   * What the column holds when the widget does not say it: a plain text input over a date or
   * number column is checked (and a number's decimal comma read) as that column's value.
   */
  holds?: 'date' | 'number';
}

/** A column as the database declares it: its length, and whether it holds a date or a number. */
export interface ColumnSpec {
  length?: number;
  holds?: 'date' | 'number';
}

/** A save the server (or the editor itself) refused: its message, and the column it names. */
export interface EditRefusal {
  message: string;
  field?: string;
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');

/**
 * The refusal in a reply: the message of an envelope (`responseDesc`, `responseMessage`) or of a
 * plain reply (`error`, `message`), and the column from `responseData.field` or a top-level
 * `field`. A reply without a column whose message starts with a field's label ("Tanggal Mulai:
 * tanggal tidak valid") names that field.
 */
export function refusalOf(body: unknown, fallback: string, fields: readonly Pick<EditorField, 'key' | 'label'>[] = []): EditRefusal {
  const b = (body && typeof body === 'object' ? body : {}) as Record<string, unknown>;
  const data = (b.responseData && typeof b.responseData === 'object' ? b.responseData : {}) as Record<string, unknown>;
  const message = str(b.responseDesc) || str(b.responseMessage) || str(b.error) || str(b.message) || fallback;
  const named = str(data.field) || str(b.field);
  const byKey = (k: string) => fields.find((f) => f.key.toLowerCase() === k.toLowerCase())?.key;
  let field = named ? (byKey(named) ?? named) : undefined;
  if (!field) {
    const head = /^([^:]{1,80}):/.exec(message)?.[1].trim().toLowerCase();
    if (head) field = fields.find((f) => f.label.toLowerCase() === head || f.key.toLowerCase() === head)?.key;
  }
  return field ? { message, field } : { message };
}

/** The kind of field for a column of this type and name (the server's column types). */
export function fieldKindOf(type: string | undefined, key: string): EditorFieldKind {
  const t = (type ?? '').toLowerCase();
  if (t === 'date' || t === 'datetime' || /^(tanggal|tgl)_/.test(key)) return 'date';
  if (t === 'number' || t === 'int' || t === 'integer' || t === 'float' || t.startsWith('decimal')) return 'number';
  return 'text';
}

/** A date as the editor keeps it: YYYY-MM-DD, or empty; anything else unreadable. */
export function isoDate(digits: string): string {
  return `${digits.slice(0, 4)}-${digits.slice(4, 6)}-${digits.slice(6, 8)}`;
}

/**
 * A typed number as the database reads it, or null when it is none. An Indonesian officer
 * types the decimal comma ("85,5") and may group thousands with dots ("1.250,75"); a lone dot
 * stays the decimal point it was ("6.25").
 */
export function numberText(typed: string): string | null {
  // A rate may be written with its sign ("12,5 %").
  const t = typed.trim().replace(/\s*%$/, '');
  if (/^-?\d+$/.test(t)) return t;
  if (/^-?\d+[.,]\d+$/.test(t)) return t.replace(',', '.');
  if (/^-?\d{1,3}(\.\d{3})+(,\d+)?$/.test(t)) return t.replace(/\./g, '').replace(',', '.');
  return null;
}

const holdsOf = (field: EditorField) => field.holds ?? field.kind;

/** What stops a value in the editor, before it is sent; null when it may go. */
export function fieldProblem(field: EditorField, value: unknown): string | null {
  const text = value === null || value === undefined ? '' : String(value);
  if (field.maxLength !== undefined && field.maxLength > 0 && text.length > field.maxLength) {
    return `${field.label}: paling banyak ${field.maxLength} karakter (terisi ${text.length})`;
  }
  if (text.trim() === '') return null;
  const holds = holdsOf(field);
  if (holds === 'date') {
    // The database's "no date" markers read as empty; anything else must be a real date.
    const digits = toDateDigits(text);
    if (digits !== '' && !isRealDate(digits)) return `${field.label}: tanggal tidak valid (${text})`;
  }
  if (holds === 'number' && typeof value !== 'number' && numberText(text) === null) return `${field.label}: harus berupa angka (${text})`;
  return null;
}

/** The values as they are sent: a number typed with the decimal comma goes with the point. */
export function sendableValues<V extends Record<string, unknown>>(fields: readonly EditorField[], values: V): V {
  let out: V | null = null;
  for (const f of fields) {
    const v = values[f.key];
    if (holdsOf(f) !== 'number' || typeof v !== 'string') continue;
    const n = numberText(v);
    if (n !== null && n !== v) (out ??= { ...values } as V)[f.key as keyof V] = n as V[keyof V];
  }
  return out ?? values;
}

/**
 * The fields with what their columns declare: a text column's length (a text, picker or
 * plain-input field), and, for a plain text input, whether it holds a date or a number.
 */
export function withColumnSpecs(fields: readonly EditorField[], specs: Readonly<Record<string, ColumnSpec>> | null): EditorField[] {
  const byName = new Map(Object.entries(specs ?? {}).map(([k, v]) => [k.toLowerCase(), v]));
  return fields.map((f) => {
    const declared = byName.get(f.key.toLowerCase());
    if (!declared) return f;
    const plain = (f.kind ?? 'text') === 'text';
    return {
      ...f,
      maxLength: f.maxLength ?? (plain || f.kind === 'select' ? declared.length : undefined),
      holds: f.holds ?? (plain ? declared.holds : undefined),
    };
  });
}

/** The first field whose value the editor stops, as a refusal. */
export function firstProblem(fields: readonly EditorField[], values: Readonly<Record<string, unknown>>): EditRefusal | null {
  for (const f of fields) {
    if (f.readOnly) continue;
    const p = fieldProblem(f, values[f.key]);
    if (p) return { message: p, field: f.key };
  }
  return null;
}
