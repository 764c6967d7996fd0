// Matching of the page's keyboard shortcuts. A letter matches by its key code or by its
// character in any case (keyboard layouts differ); "Alt" also means Cmd+Shift, and the
// characters a Mac's Option key types count as their letters.

const OPTION_CHARS: Readonly<Record<string, string>> = { µ: 'm', '®': 'r', π: 'p', '˙': 'h' };

type KeyLike = Pick<KeyboardEvent, 'key' | 'code' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey'>;

/** True when the event names `letter` (a-z), by code, character or Option character. */
export function isLetter(e: KeyLike, letter: string): boolean {
  const l = letter.toLowerCase();
  if (e.code === `Key${l.toUpperCase()}`) return true;
  const k = (e.key ?? '').toLowerCase();
  return k === l || OPTION_CHARS[e.key] === l;
}

/** Alt alone (no Ctrl or Cmd), or Cmd with Shift. */
export function isAltCombo(e: KeyLike): boolean {
  return (e.altKey && !e.ctrlKey && !e.metaKey) || (e.metaKey && e.shiftKey && !e.ctrlKey);
}

/** Ctrl or Cmd held. */
export function isCtrlOrCmd(e: KeyLike): boolean {
  return e.ctrlKey || e.metaKey;
}

/** Alt+<letter> in the page's sense (see the file comment). */
export function isAltLetter(e: KeyLike, letter: string): boolean {
  return isAltCombo(e) && isLetter(e, letter);
}

/** True while the user types: the focus is in an input, a text area, a list box or editable text. */
export function isTyping(target: EventTarget | null = typeof document !== 'undefined' ? document.activeElement : null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT';
}

/** Alt with an arrow moves through the forms, but not while the user types in a field. */
export function isFormStepKey(e: { altKey: boolean; key: string; target: EventTarget | null }): 1 | -1 | null {
  if (!e.altKey || (e.key !== 'ArrowDown' && e.key !== 'ArrowUp')) return null;
  const tag = (e.target as { tagName?: string } | null)?.tagName?.toUpperCase();
  if (tag === 'INPUT' || tag === 'TEXTAREA') return null;
  return e.key === 'ArrowDown' ? 1 : -1;
}
