// The colour a module gives its report list. Tailwind only keeps classes it sees written out,
// so every theme spells its classes in full.

export type ReportListTheme = 'blue' | 'indigo' | 'emerald' | 'teal' | 'cyan' | 'purple' | 'rose' | 'amber' | 'orange' | 'slate';

export interface ThemeClasses {
  /** The solid button ("Buka", "Buat Laporan Baru"). */
  button: string;
  /** The icon tile of the toolbar. */
  tile: string;
  /** Text that takes the theme on hover (the report name). */
  hoverText: string;
  /** Focus ring of the inputs. */
  focus: string;
  /** The chosen segment of the status switch. */
  segment: string;
}

const T: Record<ReportListTheme, ThemeClasses> = {
  blue: {
    button: 'bg-blue-600 hover:bg-blue-700 text-white shadow-blue-500/25',
    tile: 'from-blue-500 to-sky-400 shadow-blue-500/30',
    hoverText: 'hover:text-blue-600 dark:hover:text-blue-300',
    focus: 'focus:border-blue-500 focus:ring-blue-500/20 dark:focus:border-blue-400',
    segment: 'bg-blue-600 text-white',
  },
  indigo: {
    button: 'bg-indigo-600 hover:bg-indigo-700 text-white shadow-indigo-500/25',
    tile: 'from-indigo-500 to-violet-400 shadow-indigo-500/30',
    hoverText: 'hover:text-indigo-600 dark:hover:text-indigo-300',
    focus: 'focus:border-indigo-500 focus:ring-indigo-500/20 dark:focus:border-indigo-400',
    segment: 'bg-indigo-600 text-white',
  },
  emerald: {
    button: 'bg-emerald-600 hover:bg-emerald-700 text-white shadow-emerald-500/25',
    tile: 'from-emerald-500 to-teal-400 shadow-emerald-500/30',
    hoverText: 'hover:text-emerald-600 dark:hover:text-emerald-300',
    focus: 'focus:border-emerald-500 focus:ring-emerald-500/20 dark:focus:border-emerald-400',
    segment: 'bg-emerald-600 text-white',
  },
  teal: {
    button: 'bg-teal-600 hover:bg-teal-700 text-white shadow-teal-500/25',
    tile: 'from-teal-500 to-cyan-400 shadow-teal-500/30',
    hoverText: 'hover:text-teal-600 dark:hover:text-teal-300',
    focus: 'focus:border-teal-500 focus:ring-teal-500/20 dark:focus:border-teal-400',
    segment: 'bg-teal-600 text-white',
  },
  cyan: {
    button: 'bg-cyan-600 hover:bg-cyan-700 text-white shadow-cyan-500/25',
    tile: 'from-cyan-500 to-sky-400 shadow-cyan-500/30',
    hoverText: 'hover:text-cyan-600 dark:hover:text-cyan-300',
    focus: 'focus:border-cyan-500 focus:ring-cyan-500/20 dark:focus:border-cyan-400',
    segment: 'bg-cyan-600 text-white',
  },
  purple: {
    button: 'bg-purple-600 hover:bg-purple-700 text-white shadow-purple-500/25',
    tile: 'from-purple-500 to-fuchsia-400 shadow-purple-500/30',
    hoverText: 'hover:text-purple-600 dark:hover:text-purple-300',
    focus: 'focus:border-purple-500 focus:ring-purple-500/20 dark:focus:border-purple-400',
    segment: 'bg-purple-600 text-white',
  },
  rose: {
    button: 'bg-rose-600 hover:bg-rose-700 text-white shadow-rose-500/25',
    tile: 'from-rose-500 to-pink-400 shadow-rose-500/30',
    hoverText: 'hover:text-rose-600 dark:hover:text-rose-300',
    focus: 'focus:border-rose-500 focus:ring-rose-500/20 dark:focus:border-rose-400',
    segment: 'bg-rose-600 text-white',
  },
  amber: {
    button: 'bg-amber-500 hover:bg-amber-600 text-white shadow-amber-500/25',
    tile: 'from-amber-500 to-yellow-400 shadow-amber-500/30',
    hoverText: 'hover:text-amber-600 dark:hover:text-amber-300',
    focus: 'focus:border-amber-500 focus:ring-amber-500/20 dark:focus:border-amber-400',
    segment: 'bg-amber-500 text-white',
  },
  orange: {
    button: 'bg-orange-600 hover:bg-orange-700 text-white shadow-orange-500/25',
    tile: 'from-orange-500 to-amber-400 shadow-orange-500/30',
    hoverText: 'hover:text-orange-600 dark:hover:text-orange-300',
    focus: 'focus:border-orange-500 focus:ring-orange-500/20 dark:focus:border-orange-400',
    segment: 'bg-orange-600 text-white',
  },
  slate: {
    button: 'bg-slate-700 hover:bg-slate-800 text-white shadow-slate-500/25 dark:bg-slate-600 dark:hover:bg-slate-500',
    tile: 'from-slate-600 to-slate-400 shadow-slate-500/30',
    hoverText: 'hover:text-slate-900 dark:hover:text-white',
    focus: 'focus:border-slate-500 focus:ring-slate-500/20 dark:focus:border-slate-400',
    segment: 'bg-slate-700 text-white',
  },
};

/** An unknown theme name (a module's typo) falls back to blue instead of an unstyled card. */
export function themeClasses(theme: string | undefined): ThemeClasses {
  return T[(theme ?? 'blue') as ReportListTheme] ?? T.blue;
}
