import type { ReactNode } from 'react';
import { Keyboard } from 'lucide-react';
import { Modal } from './Modal';

/** A key caption's box; a caller may add to it (a width, a deeper bottom edge). */
export const keyCapClass =
  'rounded-md border border-slate-300 bg-slate-50 px-1.5 py-0.5 font-mono text-[11px] font-semibold text-slate-700 shadow-sm dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200';

// The report screens' panel names each category for assistive tech and sets its rows' text apart
// from their keys; the window's guide spreads each row's label and keys to the two sides.
const LOOKS = {
  panel: {
    box: 'flex flex-col gap-4',
    labelled: true,
    heading: 'mb-1.5 text-[11px] font-bold uppercase tracking-wider text-blue-600 dark:text-blue-400',
    list: 'divide-y divide-slate-100 overflow-hidden rounded-xl border border-slate-200 dark:divide-slate-800 dark:border-slate-700',
    row: 'flex items-center gap-3 px-3 py-2 text-sm',
  },
  guide: {
    box: 'space-y-4',
    labelled: false,
    heading: 'mb-1.5 text-[11px] font-semibold uppercase tracking-wide text-blue-600 dark:text-sky-400',
    list: 'divide-y divide-slate-100 rounded-xl border border-slate-200 dark:divide-slate-800 dark:border-slate-700',
    row: 'flex items-center justify-between gap-3 px-3 py-2 text-sm',
  },
} as const;

interface ShortcutSectionsProps<C extends string, R extends { category: C }> {
  categories: readonly C[];
  /** In the order they are listed within a category. */
  shortcuts: readonly R[];
  look: keyof typeof LOOKS;
  rowKey: (row: R) => string;
  /** What one row shows inside its list item. */
  children: (row: R) => ReactNode;
}

/** The shortcuts grouped under their categories, in the categories' order; a category with none is left out. */
export function ShortcutSections<C extends string, R extends { category: C }>({ categories, shortcuts, look, rowKey, children }: ShortcutSectionsProps<C, R>) {
  const style = LOOKS[look];
  const groups = categories.map((category) => ({ category, rows: shortcuts.filter((row) => row.category === category) })).filter((g) => g.rows.length > 0);
  return (
    <div className={style.box}>
      {groups.map(({ category, rows }) => (
        <section key={category} aria-label={style.labelled ? category : undefined}>
          <h3 className={style.heading}>{category}</h3>
          <ul className={style.list}>
            {rows.map((row) => (
              <li key={rowKey(row)} className={style.row}>
                {children(row)}
              </li>
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}

interface ShortcutDialogProps<C extends string, R extends { category: C }> extends ShortcutSectionsProps<C, R> {
  isOpen: boolean;
  /** Called on a click outside the box, on the header's close button and on Escape. */
  onClose: () => void;
  title: string;
  subtitle: string;
  footer: ReactNode;
}

/** A guide to the keyboard as a dialog of its own: the shortcuts under their categories. */
export function ShortcutDialog<C extends string, R extends { category: C }>({ isOpen, onClose, title, subtitle, footer, ...sections }: ShortcutDialogProps<C, R>) {
  if (!isOpen) return null;
  return (
    <Modal onClose={onClose} size="lg" icon={<Keyboard size={18} />} title={title} subtitle={subtitle} footer={footer}>
      <ShortcutSections {...sections} />
    </Modal>
  );
}
