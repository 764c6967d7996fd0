// A screen that fills the window below where it starts, so its own table is the one thing that
// scrolls: the height follows the window and the element's top (header, tab bar, zoom).
import { useLayoutEffect, useRef, useState } from 'react';

/** The element's height in px from its top to the window's bottom, less `gap`; null before it is placed. */
export function useFillViewport<T extends HTMLElement>(gap = 0): [React.RefObject<T | null>, number | null] {
  const ref = useRef<T | null>(null);
  const [height, setHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => {
      // A hidden tab (not in the layout) keeps the height it had.
      if (el.offsetParent === null && el.getClientRects().length === 0) return;
      const top = el.getBoundingClientRect().top;
      const next = Math.max(320, Math.floor(window.innerHeight - top - gap));
      setHeight((h) => (h === next ? h : next));
    };
    measure();
    window.addEventListener('resize', measure);
    const ro = typeof ResizeObserver !== 'undefined' ? new ResizeObserver(measure) : null;
    ro?.observe(document.documentElement);
    if (el.parentElement) ro?.observe(el.parentElement);
    return () => {
      window.removeEventListener('resize', measure);
      ro?.disconnect();
    };
  }, [gap]);
  return [ref, height];
}
