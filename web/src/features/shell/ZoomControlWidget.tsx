import { useEffect, useState } from 'react';
import { Minus, Plus, RotateCcw, ZoomIn } from 'lucide-react';
import { useOutsidePress } from '@/components/outsidePress';
import { MIN_ZOOM, PRESET_ZOOMS, RESET_ZOOM, useZoomStore } from '@/stores/zoomStore';

// The plus buttons stop here; the keys and the preset list still reach the store's maximum.
const BUTTON_MAX = 140;
const FULL_PRESETS = [90, 100, 110, 120, 125];

// One window listener however many controls are on screen; none while no control is.
let shown = 0;

function onZoomKey(e: KeyboardEvent): void {
  if (e.defaultPrevented || !(e.ctrlKey || e.metaKey) || e.altKey) return;
  const zoom = useZoomStore.getState();
  if (e.key === '=' || e.key === '+') zoom.zoomIn();
  else if (e.key === '-') zoom.zoomOut();
  else if (e.key === '0') zoom.resetZoom();
  else return;
  // The browser's own zoom must not act as well.
  e.preventDefault();
}

function useZoomKeys(): void {
  useEffect(() => {
    if (shown++ === 0) window.addEventListener('keydown', onZoomKey);
    return () => {
      if (--shown === 0) window.removeEventListener('keydown', onZoomKey);
    };
  }, []);
}

export interface ZoomControlWidgetProps {
  variant?: 'compact' | 'full';
  className?: string;
}

const iconButton =
  'inline-flex h-6 w-6 items-center justify-center rounded-md text-slate-600 transition hover:bg-slate-200 disabled:cursor-not-allowed disabled:opacity-40 dark:text-slate-300 dark:hover:bg-slate-700';

export function ZoomControlWidget({ variant = 'compact', className = '' }: ZoomControlWidgetProps) {
  useZoomKeys();
  return variant === 'full' ? <FullZoom className={className} /> : <CompactZoom className={className} />;
}

function CompactZoom({ className }: { className: string }) {
  const { zoom, zoomIn, zoomOut, setZoom, resetZoom } = useZoomStore();
  const [open, setOpen] = useState(false);
  const box = useOutsidePress<HTMLDivElement>(open, () => setOpen(false));

  return (
    <div ref={box} className={`relative inline-flex items-center gap-0.5 rounded-lg border border-slate-200 bg-white p-0.5 dark:border-slate-700 dark:bg-slate-800 ${className}`}>
      <button type="button" className={iconButton} title="Perkecil Font & Tampilan [Ctrl -]" aria-label="Perkecil Font & Tampilan [Ctrl -]" disabled={zoom <= MIN_ZOOM} onClick={zoomOut}>
        <Minus size={13} />
      </button>
      <button
        type="button"
        title="Pilih Ukuran Font / Skala Tampilan"
        aria-expanded={open}
        onClick={() => setOpen((v) => !v)}
        className="h-6 min-w-[3rem] rounded-md px-1 text-center font-mono text-[11px] font-semibold text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-700"
      >
        {`${zoom}%`}
      </button>
      <button type="button" className={iconButton} title="Perbesar Font & Tampilan [Ctrl +]" aria-label="Perbesar Font & Tampilan [Ctrl +]" disabled={zoom >= BUTTON_MAX} onClick={zoomIn}>
        <Plus size={13} />
      </button>
      {open && (
        <div role="menu" className="absolute right-0 top-full z-[60] mt-1 w-44 rounded-xl border border-slate-200 bg-white p-1.5 text-xs shadow-xl dark:border-slate-700 dark:bg-slate-900">
          <div className="flex items-center justify-between px-2 pb-1.5 pt-0.5">
            <span className="font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">Skala Zoom</span>
            <button
              type="button"
              title="Kembali ke standar 100%"
              className="font-semibold text-blue-600 hover:underline dark:text-sky-400"
              onClick={() => {
                resetZoom();
                setOpen(false);
              }}
            >
              Reset
            </button>
          </div>
          {PRESET_ZOOMS.map((z) => (
            <button
              key={z}
              type="button"
              role="menuitemradio"
              aria-checked={z === zoom}
              onClick={() => {
                setZoom(z);
                setOpen(false);
              }}
              className={`flex w-full items-center justify-between rounded-md px-2 py-1 text-left hover:bg-slate-100 dark:hover:bg-slate-800 ${
                z === zoom ? 'bg-blue-50 font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-sky-300' : 'text-slate-700 dark:text-slate-200'
              }`}
            >
              <span className="font-mono">{`${z}%`}</span>
              {z === RESET_ZOOM && <span className="rounded bg-emerald-50 px-1.5 text-[10px] text-emerald-700 dark:bg-emerald-500/10 dark:text-emerald-300">Standar</span>}
              {z >= 115 && <span className="rounded bg-amber-50 px-1.5 text-[10px] text-amber-700 dark:bg-amber-500/10 dark:text-amber-300">Besar</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

function FullZoom({ className }: { className: string }) {
  const { zoom, zoomIn, zoomOut, setZoom, resetZoom } = useZoomStore();
  const button =
    'inline-flex h-8 flex-1 items-center justify-center gap-1 rounded-lg border border-slate-200 bg-white text-xs font-semibold text-slate-700 transition hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-40 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700';
  return (
    <div className={`rounded-xl border border-slate-200 bg-slate-50 p-3 dark:border-slate-700 dark:bg-slate-800/60 ${className}`}>
      <div className="mb-2 flex items-center justify-between text-xs">
        <span className="flex items-center gap-1.5 font-semibold text-slate-600 dark:text-slate-300">
          <ZoomIn size={13} />
          Skala Tampilan (Font & UI)
        </span>
        <span className="font-mono font-semibold text-blue-600 dark:text-sky-400">{`${zoom}%`}</span>
      </div>
      <div className="flex gap-1.5">
        <button type="button" className={button} title="Perkecil Tampilan (Ctrl + -)" disabled={zoom <= MIN_ZOOM} onClick={zoomOut}>
          <Minus size={13} />
          Kecil
        </button>
        <button type="button" className={`${button} max-w-[2.5rem]`} title="Reset ke 100% (Ctrl + 0)" aria-label="Reset ke 100% (Ctrl + 0)" onClick={resetZoom}>
          <RotateCcw size={13} />
        </button>
        <button type="button" className={button} title="Perbesar Tampilan (Ctrl + +)" disabled={zoom >= BUTTON_MAX} onClick={zoomIn}>
          <Plus size={13} />
          Besar
        </button>
      </div>
      <div className="mt-2 flex gap-1">
        {FULL_PRESETS.map((z) => (
          <button
            key={z}
            type="button"
            onClick={() => setZoom(z)}
            className={`flex-1 rounded-md py-1 font-mono text-[11px] font-semibold transition ${
              z === zoom ? 'bg-blue-600 text-white' : 'bg-white text-slate-600 hover:bg-slate-100 dark:bg-slate-900 dark:text-slate-300 dark:hover:bg-slate-700'
            }`}
          >
            {z}
          </button>
        ))}
      </div>
    </div>
  );
}
