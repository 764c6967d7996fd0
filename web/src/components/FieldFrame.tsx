import type { ReactNode } from 'react';
import { labelClass } from './fieldStyles';

/** A form control under its label; the label points at the control whose id is `name`. */
export function FieldFrame({ label, name, children }: { label?: string; name?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      {label && (
        <label htmlFor={name} className={labelClass}>
          {label}
        </label>
      )}
      {children}
    </div>
  );
}
