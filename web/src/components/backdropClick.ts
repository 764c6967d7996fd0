import { useRef, type MouseEvent } from 'react';

/**
 * Handlers for a backdrop that closes on a click outside its frame. A press that starts inside
 * the frame (selecting text, dragging a column) and ends on the backdrop is not such a click.
 */
export function useBackdropClick(onOutside: () => void) {
  const pressedOnBackdrop = useRef(false);
  return {
    onMouseDown: (event: MouseEvent<HTMLElement>) => {
      pressedOnBackdrop.current = event.target === event.currentTarget;
    },
    onClick: (event: MouseEvent<HTMLElement>) => {
      if (pressedOnBackdrop.current && event.target === event.currentTarget) onOutside();
      pressedOnBackdrop.current = false;
    },
  };
}
