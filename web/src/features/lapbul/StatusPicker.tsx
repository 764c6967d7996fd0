// The report's status. A stored status the picker does not offer (the text import's "Selesai")
// is shown as it is and nothing is sent until the user picks one of the offered three.
import { STATUS_OPTIONS } from './lapbulApi';

export function pickerChoices(stored: string): { value: string; offered: boolean }[] {
  const shown = stored.trim() || 'Draft';
  const list = STATUS_OPTIONS.map((s) => ({ value: s as string, offered: true }));
  return list.some((o) => o.value === shown) ? list : [{ value: shown, offered: false }, ...list];
}

export function StatusPicker({ stored, disabled, onPick }: { stored: string; disabled?: boolean; onPick: (status: string) => void }) {
  const shown = stored.trim() || 'Draft';
  const green = shown === 'Sudah Lapor';
  return (
    <label className="inline-flex items-center gap-2 text-xs font-semibold text-slate-600 dark:text-slate-300">
      Status Laporan
      <select
        aria-label="Status Laporan"
        disabled={disabled}
        value={shown}
        className={`h-[26px] rounded-lg border px-2 text-xs font-semibold outline-none ${green ? 'border-emerald-300 bg-emerald-50 text-emerald-700' : 'border-amber-300 bg-amber-50 text-amber-700'}`}
        onChange={(e) => {
          const v = e.target.value;
          if (v !== shown && (STATUS_OPTIONS as readonly string[]).includes(v)) onPick(v);
        }}
      >
        {pickerChoices(stored).map((o) => (
          <option key={o.value} value={o.value} disabled={!o.offered}>
            {o.value}
          </option>
        ))}
      </select>
    </label>
  );
}
