// Alt with an arrow moves a report screen's form list to the next or previous form shown.
import { useEffect } from 'react';
import { isFormStepKey } from './shortcutKeys';

export function useFormStepKeys(next: (step: 1 | -1) => string, onSelect: (key: string) => void) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const step = isFormStepKey(e);
      if (step === null) return;
      e.preventDefault();
      onSelect(next(step));
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [next, onSelect]);
}
