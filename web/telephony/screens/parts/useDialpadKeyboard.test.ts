// What Enter means on a screen with a keypad: the number's action, unless the keyboard itself put the
// focus on a control (which Enter then presses).
import { dialpadKeyAction } from './useDialpadKeyboard';
import { watchFocusOrigin } from './focusOrigin';

const enter = (target: EventTarget | null) =>
  dialpadKeyAction({ key: 'Enter', metaKey: false, ctrlKey: false, altKey: false, target }, true);

function control(): HTMLElement {
  const el = document.createElement('div');
  el.setAttribute('role', 'radio');
  el.tabIndex = 0;
  document.body.appendChild(el);
  return el;
}

// As a mouse press: the focus moves between pointerdown and pointerup.
function click(el: HTMLElement): void {
  el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
  el.focus();
  el.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }));
}

beforeAll(() => {
  // jsdom has no PointerEvent; a plain event of that type is what the listeners hear
  if (typeof globalThis.PointerEvent === 'undefined') (globalThis as { PointerEvent?: unknown }).PointerEvent = class extends Event {};
  watchFocusOrigin(document);
});
afterEach(() => {
  document.body.innerHTML = '';
});

describe('Enter on a screen with a keypad', () => {
  it.each([
    ['a mode clicked with the mouse, then digits typed', (el: HTMLElement) => click(el), { kind: 'submit' }],
    ['a control reached with the keyboard', (el: HTMLElement) => el.focus(), null],
    [
      'a control clicked, then left and reached again with the keyboard',
      (el: HTMLElement) => {
        click(el);
        el.blur();
        el.focus();
      },
      null,
    ],
  ])('%s', (_what, focus, expected) => {
    const el = control();
    focus(el);
    expect(enter(el)).toEqual(expected);
  });

  it("on nothing focused it is the number's action", () => {
    expect(enter(document.body)).toEqual({ kind: 'submit' });
  });
});
