// Which controls took the focus from a pointer press. Chromium shows (and matches :focus-visible for) a
// clicked control once a key is typed after the click, so that rule alone cannot tell a control the user
// clicked from one they reached with Tab.
const pointerFocused = new WeakSet<EventTarget>();
let pressing = false;
let watching: Document | null = null;

/** Starts noting, once per document, whether each focus came with a pointer press. */
export function watchFocusOrigin(doc: Document | undefined = typeof document === 'undefined' ? undefined : document): void {
  if (!doc || watching === doc || typeof doc.addEventListener !== 'function') return;
  watching = doc;
  const down = () => {
    pressing = true;
  };
  const up = () => {
    pressing = false;
  };
  doc.addEventListener('pointerdown', down, true);
  doc.addEventListener('pointerup', up, true);
  doc.addEventListener('pointercancel', up, true);
  doc.addEventListener(
    'focusin',
    (e) => {
      if (!e.target) return;
      if (pressing) pointerFocused.add(e.target);
      else pointerFocused.delete(e.target);
    },
    true,
  );
}

/** True when the element's current focus came from a pointer press (a click), not from the keyboard. */
export function isFocusedByPointer(el: EventTarget | null): boolean {
  return !!el && pointerFocused.has(el);
}
