// The reduced-motion readers on the web: each mounted reader follows the system's preference, and one
// that unmounts leaves no listener behind on the media query (a listener left there keeps its screen).
import { act, renderHook } from '@testing-library/react-native';

jest.mock('../src/preferences', () => ({ usePreferences: () => ({ preferences: {} }) }));

class FakeQuery extends EventTarget {
  matches = false;
  listeners = new Set<EventListenerOrEventListenerObject>();
  addEventListener(type: string, l: EventListenerOrEventListenerObject | null) {
    if (l) this.listeners.add(l);
    super.addEventListener(type, l);
  }
  removeEventListener(type: string, l: EventListenerOrEventListenerObject | null) {
    if (l) this.listeners.delete(l);
    super.removeEventListener(type, l);
  }
  change(matches: boolean) {
    this.matches = matches;
    this.dispatchEvent(Object.assign(new Event('change'), { matches }));
  }
}
const query = new FakeQuery();
Object.defineProperty(window, 'matchMedia', {
  value: (q: string) => (q === '(prefers-reduced-motion: reduce)' ? query : null),
  configurable: true,
});

import { useReducedMotion } from './hooks';

it('every mounted reader follows the preference, and an unmounted one leaves no listener', () => {
  const first = renderHook(() => useReducedMotion());
  const second = renderHook(() => useReducedMotion());
  expect(query.listeners.size).toBe(2);
  act(() => query.change(true));
  expect([first.result.current, second.result.current]).toEqual([true, true]);
  first.unmount();
  expect(query.listeners.size).toBe(1);
  act(() => query.change(false));
  expect(second.result.current).toBe(false);
  second.unmount();
  expect(query.listeners.size).toBe(0);
  // a reader mounted while the preference is on starts with it
  query.change(true);
  expect(renderHook(() => useReducedMotion()).result.current).toBe(true);
});
