// Screens that fill the window below where they start, so their own table is the one thing that
// scrolls: a whole screen (useFillViewport, the height follows the window and the element's top),
// or a report table's grid (useGridFill), which takes the height its workspace view leaves it once
// everything above and below the grid (toolbar, heading, cards, footer) has what it needs.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';

/** The element's height in px from its top to the window's bottom, less `gap`; null before it is placed. */
export function useFillViewport<T extends HTMLElement>(gap = 0): [RefObject<T | null>, number | null] {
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

/** Below this a grid would hide its rows: the screen then keeps its own limit and the view scrolls. */
export const MIN_GRID_HEIGHT = 160;

function scrollerOf(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const y = getComputedStyle(p).overflowY;
    if (y === 'auto' || y === 'scroll') return p;
  }
  return null;
}

/**
 * The height in px that `gridRef`'s element may take inside its workspace view (the element
 * marked `data-tab-view`, in the scrolling area that shows it); null while it is not shown in
 * one (a dialog, a hidden tab, a test without layout) and where the screen leaves it less than
 * MIN_GRID_HEIGHT: the caller then keeps its own limit and the view scrolls as before.
 */
export function useGridFill(gridRef: RefObject<HTMLElement | null>, enabled = true): number | null {
  const [height, setHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const grid = gridRef.current;
    if (!enabled || !grid) return;
    const view = grid.closest<HTMLElement>('[data-tab-view]');
    const scroller = view ? scrollerOf(view) : null;
    if (!view || !scroller) return;
    const measure = () => {
      // A hidden tab (not in the layout) keeps what it had.
      if (grid.getClientRects().length === 0) return;
      const g = grid.getBoundingClientRect();
      const s = scroller.getBoundingClientRect();
      // What the view holds under the grid, and where the grid starts in the scrolled content:
      // neither depends on the grid's own height.
      const below = Math.max(0, view.getBoundingClientRect().bottom - g.bottom);
      const top = g.top - s.top + scroller.scrollTop;
      const rest = Math.floor(scroller.clientHeight - top - below);
      const next = rest >= MIN_GRID_HEIGHT ? rest : null;
      setHeight((h) => (h === next ? h : next));
    };
    measure();
    window.addEventListener('resize', measure);
    const ro = typeof ResizeObserver !== 'undefined' ? new ResizeObserver(measure) : null;
    ro?.observe(view);
    ro?.observe(scroller);
    return () => {
      window.removeEventListener('resize', measure);
      ro?.disconnect();
    };
  }, [gridRef, enabled]);
  return enabled ? height : null;
}
