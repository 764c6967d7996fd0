import { useEffect, useRef } from 'react';

/**
 * A ref for a log box that is scrolled to its end whenever `content` changes. Only the box
 * scrolls, so the dialog around it stays where the user left it.
 */
export function useScrollToEnd<T extends HTMLElement>(content: unknown) {
  const box = useRef<T>(null);
  useEffect(() => {
    const el = box.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [content]);
  return box;
}
