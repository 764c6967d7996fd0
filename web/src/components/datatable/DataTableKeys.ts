// Which data table owns the keyboard. Every mounted table (kept-alive hidden tabs too) registers
// its root here; a key press belongs to one displayed table only: the last one the user clicked
// or focused, else the first displayed one in document order. The shell detaches or hides the
// inactive tabs, so a table there is not displayed and never acts.
import { isAltCombo, isLetter } from '@/lib/shortcutKeys';

export type TableKeyAction = 'export' | 'differences' | 'compact' | 'pins' | 'fullscreen' | 'density' | 'reset' | 'virtual' | 'shortcuts';

interface Owner {
  root: () => HTMLElement | null;
  touched: number;
}

const owners: Owner[] = [];
let clock = 0;
let watching = false;

function onUserEvent(event: Event): void {
  const target = event.target;
  if (!(target instanceof Node)) return;
  for (const o of owners) if (o.root()?.contains(target)) o.touched = ++clock;
}

/** The table is drawn: attached, not hidden by itself or an ancestor. */
export function isDisplayed(el: HTMLElement | null): boolean {
  if (!el || !el.isConnected) return false;
  const check = (el as HTMLElement & { checkVisibility?: () => boolean }).checkVisibility;
  if (typeof check === 'function') return check.call(el);
  for (let n: HTMLElement | null = el; n; n = n.parentElement) {
    if (n.hidden) return false;
    const style = n.ownerDocument.defaultView?.getComputedStyle(n);
    if (style && (style.display === 'none' || style.visibility === 'hidden')) return false;
  }
  return true;
}

/** Registers a table root; the returned function unregisters it. */
export function registerKeyOwner(root: () => HTMLElement | null): { release: () => void; owns: () => boolean } {
  const me: Owner = { root, touched: 0 };
  owners.push(me);
  if (!watching && typeof document !== 'undefined') {
    watching = true;
    document.addEventListener('pointerdown', onUserEvent, true);
    document.addEventListener('mousedown', onUserEvent, true);
    document.addEventListener('focusin', onUserEvent, true);
  }
  return {
    release: () => {
      const at = owners.indexOf(me);
      if (at >= 0) owners.splice(at, 1);
    },
    owns: () => currentOwner() === me,
  };
}

function currentOwner(): Owner | null {
  const shown = owners.filter((o) => isDisplayed(o.root()));
  if (shown.length === 0) return null;
  let best: Owner | null = null;
  for (const o of shown) if (o.touched > 0 && (!best || o.touched > best.touched)) best = o;
  if (best) return best;
  shown.sort((a, b) => {
    const ra = a.root();
    const rb = b.root();
    if (!ra || !rb) return 0;
    return ra.compareDocumentPosition(rb) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
  });
  return shown[0];
}

// Characters Alt/Option types on some layouts for the table's letters.
const ALT_CHARS: Readonly<Record<string, string>> = { ß: 's', '√': 'v', ƒ: 'f', '∂': 'd', µ: 'm', '®': 'r', π: 'p', '´': 'e', '€': 'e' };

function altLetter(e: KeyboardEvent, letter: string): boolean {
  if (!isAltCombo(e)) return false;
  if (isLetter(e, letter)) return true;
  if (ALT_CHARS[e.key] === letter) return true;
  return letter === 'e' && e.key === 'Dead' && e.code === 'KeyE';
}

function typingIn(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT';
}

/** The table's action for a key press, or null. Alt combinations act also inside filter boxes. */
export function tableKeyAction(e: KeyboardEvent): TableKeyAction | null {
  if (altLetter(e, 'e')) return 'export';
  if (altLetter(e, 's')) return 'differences';
  if (altLetter(e, 'm')) return 'compact';
  if (altLetter(e, 'p')) return 'pins';
  if (altLetter(e, 'f')) return 'fullscreen';
  if (altLetter(e, 'd')) return 'density';
  if (altLetter(e, 'r')) return 'reset';
  if (altLetter(e, 'v')) return 'virtual';
  if (e.key === '?' && !e.ctrlKey && !e.metaKey && !e.altKey && !typingIn(e.target)) return 'shortcuts';
  return null;
}
