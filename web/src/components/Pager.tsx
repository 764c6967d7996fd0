// The plain lists' pager: a count line on the left, "Prev", "page / pages" and "Next" on the right.
const pagerBtn =
  'inline-flex items-center gap-1 rounded-md border border-slate-300 bg-white px-2 py-1 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200';

export function Pager({ text, page, pages, onPage }: { text: string; page: number; pages: number; onPage: (p: number) => void }) {
  return (
    <div className="flex items-center justify-between text-xs text-slate-500">
      <span>{text}</span>
      <span className="flex items-center gap-2">
        <button type="button" className={pagerBtn} disabled={page <= 1} onClick={() => onPage(page - 1)}>
          Prev
        </button>
        <span>{`${page} / ${pages}`}</span>
        <button type="button" className={pagerBtn} disabled={page >= pages} onClick={() => onPage(page + 1)}>
          Next
        </button>
      </span>
    </div>
  );
}
