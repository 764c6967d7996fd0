// One look for every text-like field, so module forms line up whichever widget they use.

export const labelClass = 'text-xs font-semibold text-slate-600 dark:text-slate-300';

export const fieldClass =
  'w-full rounded-lg border bg-white px-3 text-sm text-slate-900 outline-none transition placeholder:text-slate-400 ' +
  'focus:ring-2 disabled:cursor-not-allowed disabled:bg-slate-100 disabled:text-slate-500 ' +
  'dark:bg-slate-800 dark:text-slate-100 dark:placeholder:text-slate-500 dark:disabled:bg-slate-900';

export const fieldBorder = {
  normal: 'border-slate-300 focus:border-blue-500 focus:ring-blue-500/20 dark:border-slate-600 dark:focus:border-blue-400',
  invalid: 'border-red-500 focus:border-red-500 focus:ring-red-500/25 dark:border-red-500',
};
