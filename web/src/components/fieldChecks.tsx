// A shared field that shows a text it has not reported (a partial or impossible date, an
// amount without a digit) holds it here, so the editor around it can refuse to save: the
// caller still has the last good value, and saving would store that old value in place of
// what the user sees on screen.
import { createContext, useCallback, useContext, useEffect, useRef, type ReactNode } from 'react';

export interface HeldText {
  /** What the editor says, the field's label first. */
  message: string;
  /** Marks the field again (its red border and shake). */
  mark?: () => void;
}

export class FieldChecks {
  private held = new Map<string, HeldText>();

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
}

const FieldChecksContext = createContext<FieldChecks | null>(null);

/** One set of checks for the life of an editor. */
export function useFieldChecks(): FieldChecks {
  const checks = useRef<FieldChecks | null>(null);
  if (!checks.current) checks.current = new FieldChecks();
  return checks.current;
}

export function FieldCheckScope({ checks, children }: { checks: FieldChecks; children: ReactNode }) {
  return <FieldChecksContext.Provider value={checks}>{children}</FieldChecksContext.Provider>;
}

/**
 * How a field holds (or lets go of) its unreported text. A field outside any editor holds
 * nothing; a field that goes away lets go.
 */
export function useHeldText(field: string | undefined): (text: HeldText | null) => void {
  const checks = useContext(FieldChecksContext);
  useEffect(() => () => {
    if (checks && field) checks.hold(field, null);
  }, [checks, field]);
  return useCallback((text: HeldText | null) => {
    if (checks && field) checks.hold(field, text);
  }, [checks, field]);
}

/** The message of a field's unreported text: "<label>: <what is wrong> (<typed>)". */
export const heldMessage = (label: string | undefined, field: string | undefined, what: string, typed: string) =>
  `${label || field || 'Isian'}: ${what} (${typed})`;
