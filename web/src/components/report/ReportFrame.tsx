// The frame every report screen is laid out in: the report's own controls (its card, the
// whole-report actions, a summary, the form strip, the form's heading and buttons) take as few
// lines as fit, and the table under them takes the rest of the view (the grid measures what is
// left, see useGridFill). Controls wrap onto a further line rather than being cut or dropped; a
// heading too long for its line is shortened with its whole text as tooltip.
import { useEffect, useState, type ReactNode } from 'react';
import { MoreHorizontal } from 'lucide-react';
import { useEscapeLayer } from '@/components/escapeLayers';
import { useOutsidePress } from '@/components/outsidePress';
import { useShortWindow } from '@/lib/useShortWindow';

/** A button of a report screen's controls: one line high, its label whole. */
export const frameButton =
  'inline-flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-lg border border-slate-300 bg-white px-2.5 py-1 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700';

/** A select among the controls, as high as a frame button. */
export const frameSelect = 'h-[26px] rounded-lg border border-slate-300 bg-white px-2 text-xs dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100';

const card = 'rounded-xl border border-slate-200 bg-white dark:border-slate-700 dark:bg-slate-900';

/** The screen: its control lines and, last, what holds the table. */
export function ReportFrame({ testId, children, padded = false, prefix }: { testId: string; children: ReactNode; padded?: boolean; prefix?: string }) {
  return (
    <div className={`flex flex-col gap-2 ${padded ? 'p-2' : ''}`} data-testid={testId} data-report-frame="" data-prefix={prefix}>
      {children}
    </div>
  );
}

/**
 * One block of controls laid out in as few lines as the width allows: each control keeps its
 * label, what does not fit goes to the next line. `boxed` draws it as the report's card.
 */
export function ReportControls({ children, testId, boxed = false, className = '' }: { children: ReactNode; testId?: string; boxed?: boolean; className?: string }) {
  return (
    <div className={`flex flex-wrap items-center gap-x-2 gap-y-1.5 ${boxed ? `${card} px-2 py-1.5` : ''} ${className}`} data-testid={testId}>
      {children}
    </div>
  );
}

/**
 * A heading and its line under it, beside the controls: it keeps room enough to be read and a
 * narrow window shortens it, its whole text then as tooltip.
 */
export function ReportHeading({ title, subtitle, testId, subtitleTestId, level = 2, className = '' }: {
  title: ReactNode;
  subtitle?: ReactNode;
  testId?: string;
  subtitleTestId?: string;
  level?: 2 | 3;
  className?: string;
}) {
  const text = typeof title === 'string' ? title : undefined;
  const Tag = level === 2 ? 'h2' : 'h3';
  return (
    <div className={`min-w-[10rem] max-w-full flex-[0_1_auto] ${className}`}>
      <Tag className="truncate text-sm font-bold leading-5 text-slate-800 dark:text-slate-100" title={text} data-testid={testId}>
        {title}
      </Tag>
      {subtitle !== undefined && subtitle !== null && (
        <p className="truncate text-xs leading-4 text-slate-500 dark:text-slate-400" title={typeof subtitle === 'string' ? subtitle : undefined} data-testid={subtitleTestId}>
          {subtitle}
        </p>
      )}
    </div>
  );
}

/** Pushes what follows to the line's right end. */
export function ControlsGap() {
  return <span className="flex-1" />;
}

/** A figure of the report (a count, a sum) with its title and note, on one line. */
export function ReportFigure({ title, value, note, testId }: { title: string; value: ReactNode; note?: string; testId?: string }) {
  return (
    <div className="flex flex-wrap items-baseline gap-x-2 rounded-lg border border-slate-200 px-2 py-1 dark:border-slate-700">
      <div className="text-xs text-slate-500 dark:text-slate-400">{title}</div>
      <div className="text-sm font-semibold" data-testid={testId}>
        {value}
      </div>
      {note && <div className="text-xs text-slate-500 dark:text-slate-400">{note}</div>}
    </div>
  );
}

/**
 * The rarely used actions of a screen with many. A window of full height shows them on the
 * control lines; a short one (see useShortWindow) folds them into one menu ("Lainnya", its mark ⋯) beside the
 * rest, so the table keeps its rows while every action stays one click away with its own label.
 * A click on an action closes the menu; Escape and a press outside close it too.
 */
export function ReportMoreActions({ children, testId }: { children: ReactNode; testId?: string }) {
  const short = useShortWindow();
  const [open, setOpen] = useState(false);
  const box = useOutsidePress<HTMLDivElement>(open, () => setOpen(false));
  useEscapeLayer(() => setOpen(false), open);
  useEffect(() => {
    if (!short) setOpen(false);
  }, [short]);
  if (!short) return <>{children}</>;
  return (
    <div ref={box} className="relative" data-testid={testId}>
      {/* Only its mark, so it stays on the line of the actions it stands beside. */}
      <button type="button" className={frameButton} aria-label="Lainnya" title="Lainnya" aria-haspopup="true" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <MoreHorizontal size={14} />
      </button>
      {open && (
        <div
          className={`absolute right-0 top-full z-30 mt-1 flex w-max flex-col items-stretch gap-1 p-1.5 shadow-lg ${card}`}
          role="group"
          aria-label="Aksi lainnya"
          onClick={(e) => {
            if ((e.target as HTMLElement).closest('button:not(:disabled)')) setOpen(false);
          }}
        >
          {children}
        </div>
      )}
    </div>
  );
}
