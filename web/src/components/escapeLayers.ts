import { useEffect, useLayoutEffect, useRef } from 'react';

// Overlays stack (a picker's list inside a modal, the log viewer over a form): Escape belongs
// to the topmost one only. The listener sits on the window in the capture phase, so it sees the
// key before the alert dialog reacts to it and reads the alert state as the user saw it.

type Layer = { current: (event: KeyboardEvent) => void };

const layers: Layer[] = [];

function onKeyDown(event: KeyboardEvent) {
  if (event.key === 'Escape') layers[layers.length - 1]?.current(event);
}

/** While `active`, `handler` receives Escape whenever this layer is the topmost one. */
export function useEscapeLayer(handler: (event: KeyboardEvent) => void, active: boolean): void {
  const ref = useRef(handler);
  useLayoutEffect(() => {
    ref.current = handler;
  });
  useEffect(() => {
    if (!active) return;
    layers.push(ref);
    if (layers.length === 1) window.addEventListener('keydown', onKeyDown, true);
    return () => {
      layers.splice(layers.indexOf(ref), 1);
      if (layers.length === 0) window.removeEventListener('keydown', onKeyDown, true);
    };
  }, [active]);
}

/**
 * How many layers are open now. A part of a screen that takes keys of its own can keep the count
 * from when it was last used: a larger count means an overlay opened after it is on top.
 */
export function escapeLayerCount(): number {
  return layers.length;
}
