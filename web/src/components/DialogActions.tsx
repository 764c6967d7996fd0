import type { ReactNode } from 'react';

/**
 * The action row of a dialog whose body scrolls (ModalOnly and the like): it stays stuck to
 * the bottom of the scrolling body, so the buttons are on screen however tall the content.
 * The negative margins meet the body's padding (px-5 py-4).
 */
export function DialogActions({ children, testId }: { children: ReactNode; testId?: string }) {
  return (
    <div
      data-testid={testId}
      data-dialog-actions=""
      className="sticky bottom-0 z-10 -mx-5 -mb-4 mt-auto flex justify-end gap-2 border-t border-slate-200 bg-slate-50 px-5 py-3 dark:border-slate-700 dark:bg-slate-900"
    >
      {children}
    </div>
  );
}
