import { useMemo, useState } from 'react';
import { Eye, EyeOff, Pin, PinOff, Search, SlidersHorizontal } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { playClick, playTick } from '@/lib/sounds';

export interface ColumnVisibilityItem {
  /** The column's key. */
  id: string;
  /** Its label, else the key. */
  name: string;
}

export type ColumnPresetId = 'default' | 'npl' | 'accounting' | 'legal';

export interface ColumnPreset {
  id: ColumnPresetId;
  label: string;
  /** A column stays visible when its lower-cased key holds one of these; none = every column. */
  keywords: readonly string[];
}

// prettier-ignore
export const COLUMN_PRESETS: readonly ColumnPreset[] = [
  { id: 'default',    label: 'Semua Kolom', keywords: [] },
  { id: 'npl',        label: 'Audit NPL',   keywords: ['no_rekening', 'nomor_rekening', 'nama_nasabah', 'nama_debitur', 'nama', 'kolektibilitas', 'kol', 'jumlah_hari_tunggakan', 'tunggakan', 'plafon', 'baki_debet', 'ppap', 'status'] },
  { id: 'accounting', label: 'Accounting',  keywords: ['no_rekening', 'nomor_rekening', 'nama_nasabah', 'nama_debitur', 'nama', 'baki_debet', 'bunga', 'denda', 'provisi', 'titipan', 'saldo'] },
  { id: 'legal',      label: 'Legalitas',   keywords: ['no_rekening', 'nomor_rekening', 'nama_nasabah', 'nama_debitur', 'nama', 'akad', 'perjanjian', 'tgl_mulai', 'tgl_jatuh_tempo', 'agunan', 'pengikatan'] },
];

/** At most this many columns are pinned. */
export const MAX_PINNED_COLUMNS = 4;

/**
 * The hidden column keys after a preset: none for "default", else every key without one of the
 * preset's keywords. Null when the preset would hide every column (the columns stay as they are).
 */
export function presetHiddenColumns(preset: ColumnPresetId, keys: readonly string[]): string[] | null {
  const p = COLUMN_PRESETS.find((x) => x.id === preset);
  if (!p || p.keywords.length === 0) return [];
  const hidden = keys.filter((k) => {
    const lower = k.toLowerCase();
    return !p.keywords.some((w) => lower.includes(w));
  });
  return hidden.length === keys.length ? null : hidden;
}

export interface ColumnVisibilityModalProps {
  isOpen: boolean;
  onClose: () => void;
  columns: readonly ColumnVisibilityItem[];
  hiddenColumns: ReadonlySet<string> | readonly string[];
  /** In pin order. */
  pinnedColumns: readonly string[];
  /** The table refuses to hide its last visible column. */
  onToggleColumn: (id: string) => void;
  onTogglePin: (id: string) => void;
  onClearPins: () => void;
  onShowAll: () => void;
  /**
   * Called with the preset and the keys it hides (`presetHiddenColumns`); not called when the
   * preset would hide every column.
   */
  onApplyPreset: (preset: ColumnPresetId, hiddenIds: string[]) => void;
}

/** The column panel: show, hide and pin columns, and apply audit presets. Changes apply at once. */
export function ColumnVisibilityModal(props: ColumnVisibilityModalProps) {
  if (!props.isOpen) return null;
  return <OpenPanel {...props} />;
}

function OpenPanel({
  onClose,
  columns,
  hiddenColumns,
  pinnedColumns,
  onToggleColumn,
  onTogglePin,
  onClearPins,
  onShowAll,
  onApplyPreset,
}: ColumnVisibilityModalProps) {
  const [search, setSearch] = useState('');
  const hidden = useMemo(() => (hiddenColumns instanceof Set ? hiddenColumns : new Set(hiddenColumns as readonly string[])), [hiddenColumns]);
  const visibleCount = columns.filter((c) => !hidden.has(c.id)).length;
  const pinCount = pinnedColumns.length;
  const needle = search.trim().toLowerCase();
  const shown = needle === '' ? columns : columns.filter((c) => c.name.toLowerCase().includes(needle) || c.id.toLowerCase().includes(needle));

  const applyPreset = (id: ColumnPresetId) => {
    playClick();
    const hiddenIds = presetHiddenColumns(
      id,
      columns.map((c) => c.id),
    );
    if (hiddenIds !== null) onApplyPreset(id, hiddenIds);
  };

  const togglePin = (id: string) => {
    playTick();
    if (!pinnedColumns.includes(id) && pinCount >= MAX_PINNED_COLUMNS) return;
    onTogglePin(id);
  };

  const title = (
    <>
      Atur Kolom Tabel ({visibleCount}/{columns.length} Aktif)
      {pinCount > 0 && ' '}
      {pinCount > 0 && <span className="ml-1 rounded-full bg-amber-100 px-2 py-0.5 text-[11px] font-semibold text-amber-700 dark:bg-amber-500/15 dark:text-amber-300">{pinCount} Terkunci</span>}
    </>
  );

  const footer = (
    <div className="flex w-full flex-wrap items-center justify-between gap-2">
      <div className="flex flex-wrap gap-2">
        <button
          type="button"
          onClick={onShowAll}
          className="rounded-lg border border-slate-200 px-3 py-1.5 text-sm font-medium text-slate-700 hover:bg-slate-100 dark:border-slate-700 dark:text-slate-200 dark:hover:bg-slate-800"
        >
          Centang Semua
        </button>
        {pinCount > 0 && (
          <button
            type="button"
            onClick={() => {
              playClick();
              onClearPins();
            }}
            className="rounded-lg border border-amber-200 px-3 py-1.5 text-sm font-medium text-amber-700 hover:bg-amber-50 dark:border-amber-500/30 dark:text-amber-300 dark:hover:bg-amber-500/10"
          >
            Lepas Semua Kunci ({pinCount})
          </button>
        )}
      </div>
      <button type="button" onClick={onClose} className="rounded-lg bg-blue-600 px-4 py-1.5 text-sm font-semibold text-white hover:bg-blue-700">
        Terapkan & Tutup
      </button>
    </div>
  );

  return (
    <Modal
      onClose={onClose}
      size="lg"
      icon={<SlidersHorizontal size={18} />}
      title={title}
      subtitle="Pilih kolom yang tampil, dan klik ikon 📌 untuk mengunci kolom di sisi kiri saat digeser"
      footer={footer}
    >
      <div className="flex flex-col gap-3">
        <div className="flex flex-wrap items-center gap-2">
          <span className="text-xs font-semibold text-slate-500 dark:text-slate-400">Preset:</span>
          {COLUMN_PRESETS.map((p) => (
            <button
              key={p.id}
              type="button"
              data-preset={p.id}
              onClick={() => applyPreset(p.id)}
              className="rounded-full border border-slate-200 px-3 py-1 text-xs font-medium text-slate-700 transition hover:border-blue-300 hover:bg-blue-50 hover:text-blue-700 dark:border-slate-700 dark:text-slate-200 dark:hover:border-blue-500/40 dark:hover:bg-blue-500/10 dark:hover:text-blue-300"
            >
              {p.label}
            </button>
          ))}
        </div>
        <div className="relative">
          <Search size={14} className="pointer-events-none absolute left-2.5 top-1/2 -translate-y-1/2 text-slate-400" />
          <input
            type="text"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder="Cari nama atau kode kolom..."
            className="w-full rounded-lg border border-slate-200 bg-slate-50 py-1.5 pl-8 pr-3 text-sm outline-none focus:border-blue-400 focus:ring-2 focus:ring-blue-500/20 dark:border-slate-700 dark:bg-slate-800"
          />
        </div>
        <ul className="grid max-h-[50vh] grid-cols-1 gap-1 overflow-y-auto sm:grid-cols-2">
          {shown.map((c) => {
            const isHidden = hidden.has(c.id);
            const pinned = pinnedColumns.includes(c.id);
            return (
              <li
                key={c.id}
                data-column={c.id}
                className={`flex items-center gap-2 rounded-lg border px-2 py-1.5 ${
                  isHidden
                    ? 'border-slate-100 bg-slate-50 text-slate-400 dark:border-slate-800 dark:bg-slate-900 dark:text-slate-500'
                    : 'border-slate-200 bg-white dark:border-slate-700 dark:bg-slate-800/60'
                }`}
              >
                <button
                  type="button"
                  aria-pressed={!isHidden}
                  title={isHidden ? 'Tampilkan kolom' : 'Sembunyikan kolom'}
                  onClick={() => {
                    playTick();
                    onToggleColumn(c.id);
                  }}
                  className="flex min-w-0 flex-1 items-center gap-2 text-left"
                >
                  {isHidden ? <EyeOff size={14} className="shrink-0" /> : <Eye size={14} className="shrink-0 text-blue-600 dark:text-blue-400" />}
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-sm font-medium">{c.name}</span>
                    {c.name !== c.id && <span className="block truncate font-mono text-[10px] text-slate-400">{c.id}</span>}
                  </span>
                </button>
                <button
                  type="button"
                  disabled={isHidden}
                  aria-pressed={pinned}
                  title={pinned ? 'Lepas kunci kolom (unpin)' : 'Kunci kolom ini ke kiri saat scroll (freeze)'}
                  onClick={() => togglePin(c.id)}
                  className={`shrink-0 rounded p-1 transition disabled:cursor-not-allowed disabled:opacity-30 ${
                    pinned ? 'bg-amber-100 text-amber-700 dark:bg-amber-500/15 dark:text-amber-300' : 'text-slate-400 hover:bg-slate-100 hover:text-slate-700 dark:hover:bg-slate-700'
                  }`}
                >
                  {pinned ? <PinOff size={14} /> : <Pin size={14} />}
                </button>
              </li>
            );
          })}
        </ul>
      </div>
    </Modal>
  );
}
