// A window too short for the shell's full chrome: below this height the ribbon folds to its tab
// strip and the workspace tab bar takes its compact height, so a report screen keeps room for
// its table's rows. Taller windows keep the full layout.
import { useEffect, useState } from 'react';

export const SHORT_WINDOW_HEIGHT = 800;

const isShort = () => typeof window !== 'undefined' && window.innerHeight < SHORT_WINDOW_HEIGHT;

/** Whether the window is shorter than SHORT_WINDOW_HEIGHT; follows every resize. */
export function useShortWindow(): boolean {
  const [short, setShort] = useState(isShort);
  useEffect(() => {
    const onResize = () => setShort(isShort());
    onResize();
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return short;
}
