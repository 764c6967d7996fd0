import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

/**
 * While `open`, a mouse press anywhere outside the returned ref's element calls `onOutside`
 * (a popover closing itself). The press, not the click, counts: a drag that starts outside
 * closes it at once. Nothing listens while the popover is shut.
 */
export function useOutsidePress<T extends HTMLElement>(open: boolean, onOutside: () => void): RefObject<T | null> {
  const box = useRef<T>(null);
  const handler = useRef(onOutside);
  useLayoutEffect(() => {
    handler.current = onOutside;
  });
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) handler.current();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);
  return box;
}
