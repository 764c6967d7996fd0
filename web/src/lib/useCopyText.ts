import { useCallback, useEffect, useRef, useState } from 'react';

export async function copyText(value: string): Promise<void> {
  if (navigator.clipboard?.writeText) {
    await navigator.clipboard.writeText(value);
    return;
  }
  // The window's own scheme is not a secure context everywhere; the selection copy still works.
  const area = document.createElement('textarea');
  area.value = value;
  document.body.appendChild(area);
  area.select();
  document.execCommand('copy');
  area.remove();
}

/** A copy button's action and its "copied" flag, which falls back after `ms`. */
export function useCopyText(ms = 2000): [boolean, (value: string) => Promise<void>] {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = useCallback(
    async (value: string) => {
      try {
        await copyText(value);
      } catch {
        // Nothing copied: the button keeps its label.
        return;
      }
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), ms);
    },
    [ms],
  );
  return [copied, copy];
}
