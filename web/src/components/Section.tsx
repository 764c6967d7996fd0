import type { ReactNode } from 'react';

export interface SectionProps {
  id?: string;
  title?: ReactNode;
  /** A background class; a dark-theme background is added when it names none. */
  color?: string;
  className?: string;
  children?: ReactNode;
}

export function Section({ id, title, color = 'bg-white', className = '', children }: SectionProps) {
  const darkBackground = /(^|\s)dark:bg-/.test(color) ? '' : 'dark:bg-slate-800/70';
  return (
    <section
      id={id}
      className={`scroll-mt-4 rounded-xl border border-slate-200 p-4 shadow-sm dark:border-slate-700 ${color} ${darkBackground} ${className}`}
    >
      {title && (
        <h3 className="mb-3 flex items-center gap-2 text-sm font-semibold text-slate-800 dark:text-slate-100">
          <span className="h-1.5 w-1.5 rounded-full bg-blue-500" />
          {title}
        </h3>
      )}
      {children}
    </section>
  );
}
