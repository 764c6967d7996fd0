import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { isAlertOpen } from '@/stores/alertStore';
import { useBackdropClick } from './backdropClick';
import { useEscapeLayer } from './escapeLayers';

export interface ViewerFrameProps {
  isOpen: boolean;
  /** Called on Escape and on a click on the backdrop, unless an alert is open above the viewer. */
  onClose: () => void;
  /** The dialog's accessible name. */
  label: string;
  /** The backdrop: its layer, tint and padding. */
  backdropClass: string;
  /** The dialog's box: its size, colours and layout. */
  boxClass: string;
  children: ReactNode;
}

/**
 * A viewer laid over the whole window. An alert above it (a confirmation, an error) owns Escape
 * and the clicks outside it, so answering the alert never closes the viewer too.
 */
export function ViewerFrame({ isOpen, onClose, label, backdropClass, boxClass, children }: ViewerFrameProps) {
  const closeUnlessAlert = () => {
    if (!isAlertOpen()) onClose();
  };
  const backdrop = useBackdropClick(closeUnlessAlert);
  useEscapeLayer(closeUnlessAlert, isOpen);
  if (!isOpen) return null;
  return createPortal(
    <div {...backdrop} className={backdropClass}>
      <div role="dialog" aria-modal="true" aria-label={label} className={boxClass}>
        {children}
      </div>
    </div>,
    document.body,
  );
}
