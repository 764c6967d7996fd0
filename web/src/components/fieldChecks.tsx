// A shared field that shows a text it has not reported (a partial or impossible date, an
// amount without a digit) holds it here, so the editor around it can refuse to save: the
// caller still has the last good value, and saving would store that old value in place of
// what the user sees on screen. A text field inside a scope over a table is watched too: a save
// asks its column's declared length (read from the catalogue, waited for) before it goes.
import { createContext, useCallback, useContext, useEffect, useId, useMemo, useRef, type ReactNode } from 'react';
import { columnSpecs } from '@/lib/columnLengths';
import { fieldProblem } from './datatable/rowEditor';

export interface HeldText {
  /** What the editor says, the field's label first. */
  message: string;
  /** Marks the field again (its red border and shake). */
  mark?: () => void;
}

/** A text field watched against its column: the table and column it is saved to, its label and text. */
interface WatchedText {
  table: string;
  column: string;
  label: string;
  value: unknown;
}

export class FieldChecks {
  private held = new Map<string, HeldText>();
  private watched = new Map<string, WatchedText>();

  hold(field: string, text: HeldText | null): void {
    if (text) this.held.set(field, text);
    else this.held.delete(field);
  }

  /** The first field still showing a text it has not reported, marked again; null when none. */
  first(): { field: string; message: string } | null {
    for (const [field, text] of this.held) {
      text.mark?.();
      return { field, message: text.message };
    }
    return null;
  }

  watch(key: string, text: WatchedText | null): void {
    if (text) this.watched.set(key, text);
    else this.watched.delete(key);
  }

  /**
   * The first watched text longer than its column declares, once the declarations are read;
   * null when every text fits (or a table declares nothing).
   */
  async firstTooLong(): Promise<{ field: string; message: string } | null> {
    const texts = [...this.watched.values()];
    const specs = new Map(await Promise.all([...new Set(texts.map((t) => t.table))].map(async (t) => [t, await columnSpecs(t)] as const)));
    for (const t of texts) {
      const declared = Object.entries(specs.get(t.table) ?? {}).find(([name]) => name.toLowerCase() === t.column.toLowerCase())?.[1];
      const problem = declared?.length ? fieldProblem({ key: t.column, label: t.label, maxLength: declared.length }, t.value) : null;
      if (problem) return { field: t.column, message: problem };
    }
    return null;
  }
}

const FieldChecksContext = createContext<{ checks: FieldChecks; table?: string } | null>(null);

/** One set of checks for the life of an editor. */
export function useFieldChecks(): FieldChecks {
  const checks = useRef<FieldChecks | null>(null);
  if (!checks.current) checks.current = new FieldChecks();
  return checks.current;
}

/** `table`: the table the scope's text fields are saved to, whose column lengths they are watched against. */
export function FieldCheckScope({ checks, table, children }: { checks: FieldChecks; table?: string; children: ReactNode }) {
  const scope = useMemo(() => ({ checks, table }), [checks, table]);
  return <FieldChecksContext.Provider value={scope}>{children}</FieldChecksContext.Provider>;
}

/**
 * How a field holds (or lets go of) its unreported text. A field outside any editor holds
 * nothing; a field that goes away lets go.
 */
export function useHeldText(field: string | undefined): (text: HeldText | null) => void {
  const checks = useContext(FieldChecksContext)?.checks;
  useEffect(() => () => {
    if (checks && field) checks.hold(field, null);
  }, [checks, field]);
  return useCallback((text: HeldText | null) => {
    if (checks && field) checks.hold(field, text);
  }, [checks, field]);
}

/**
 * Watches a text field saved to `column` of the scope's table, while it is on screen; a field
 * outside a scope over a table, or without a column, is not watched.
 */
export function useColumnWatch(column: string | undefined, label: string | undefined, value: unknown): void {
  const scope = useContext(FieldChecksContext);
  const checks = scope?.checks;
  const table = scope?.table;
  // Rows of one table repeat a column: every field on screen is watched on its own.
  const id = useId();
  const key = table && column ? `${id}.${table}.${column}` : '';
  useEffect(() => {
    if (checks && key && table && column) checks.watch(key, { table, column, label: label || column, value });
  }, [checks, key, table, column, label, value]);
  useEffect(() => () => {
    if (checks && key) checks.watch(key, null);
  }, [checks, key]);
}

/** The message of a field's unreported text: "<label>: <what is wrong> (<typed>)". */
export const heldMessage = (label: string | undefined, field: string | undefined, what: string, typed: string) =>
  `${label || field || 'Isian'}: ${what} (${typed})`;
