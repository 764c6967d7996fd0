import { useEffect, useRef } from 'react';

export interface LoaderOverlayProps {
  text?: string;
  /** true: covers the nearest positioned panel; false: the whole window, above everything. */
  absolute?: boolean;
}

export function LoaderOverlay({ text = 'Memproses data...', absolute = true }: LoaderOverlayProps) {
  const coverRef = useRef<HTMLDivElement>(null);
  const barRef = useRef<HTMLDivElement>(null);

  // Web Animations keep the overlay free of global keyframes in the style sheet.
  useEffect(() => {
    coverRef.current?.animate?.([{ opacity: 0 }, { opacity: 1 }], { duration: 180, easing: 'ease-out' });
    const bar = barRef.current?.animate?.([{ transform: 'translateX(-100%)' }, { transform: 'translateX(250%)' }], {
      duration: 1200,
      iterations: Infinity,
      easing: 'ease-in-out',
    });
    return () => bar?.cancel();
  }, []);

  return (
    <div
      ref={coverRef}
      role="status"
      aria-live="polite"
      className={`${absolute ? 'absolute z-30' : 'fixed z-[9000]'} inset-0 flex items-center justify-center bg-slate-900/35 backdrop-blur-[2px]`}
    >
      <div className="flex w-full max-w-[300px] flex-col items-center gap-3 rounded-2xl border border-slate-200 bg-white px-6 py-5 shadow-2xl dark:border-slate-700 dark:bg-slate-800">
        <div className="h-9 w-9 animate-spin rounded-full border-[3px] border-blue-100 border-t-blue-600 dark:border-slate-600 dark:border-t-blue-400" />
        <p className="text-center text-sm font-medium text-slate-700 dark:text-slate-200">{text}</p>
        <div className="h-1 w-full overflow-hidden rounded-full bg-slate-100 dark:bg-slate-700">
          <div ref={barRef} className="h-full w-2/5 rounded-full bg-blue-500" />
        </div>
      </div>
    </div>
  );
}
