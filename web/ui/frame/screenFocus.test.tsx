import React, { act } from 'react';
import { Pressable, Text } from 'react-native';

import { flush, renderDom } from '../testing/testDom';
import { ScreenFocusScope } from './screenFocus';

// A navigator's screen: focused or not, with the focus and blur events the scope listens to.
function fakeScreen(focused: boolean) {
  const listeners = { focus: new Set<() => void>(), blur: new Set<() => void>() };
  const screen = {
    focused,
    isFocused: () => screen.focused,
    addListener: (type: 'focus' | 'blur', cb: () => void) => {
      listeners[type].add(cb);
      return () => listeners[type].delete(cb);
    },
    set: async (next: boolean) => {
      screen.focused = next;
      await act(async () => listeners[next ? 'focus' : 'blur'].forEach((cb) => cb()));
      await flush();
    },
  };
  return screen;
}

// jsdom lays nothing out: an element counts as drawn unless it sits in something marked hidden
const realRects = HTMLElement.prototype.getClientRects;
beforeAll(() => {
  HTMLElement.prototype.getClientRects = function (this: HTMLElement) {
    return (this.closest('[data-hidden]') ? [] : [{}]) as unknown as DOMRectList;
  };
});
afterAll(() => {
  HTMLElement.prototype.getClientRects = realRects;
});

function Screens({ a, b }: { a: ReturnType<typeof fakeScreen>; b: ReturnType<typeof fakeScreen> }) {
  return (
    <>
      <ScreenFocusScope navigation={a}>
        <Pressable testID="a-first" accessibilityRole="button">
          <Text>first</Text>
        </Pressable>
        <Pressable testID="a-second" accessibilityRole="button">
          <Text>second</Text>
        </Pressable>
      </ScreenFocusScope>
      <ScreenFocusScope navigation={b}>
        <Pressable testID="b-only" accessibilityRole="button">
          <Text>other</Text>
        </Pressable>
      </ScreenFocusScope>
      <Pressable testID="tab-bar" accessibilityRole="tab">
        <Text>tab</Text>
      </Pressable>
    </>
  );
}

const scopeOf = (el: HTMLElement | null) => el?.parentElement as HTMLElement;
const focus = (el: HTMLElement | null) => act(async () => el!.focus());
const blur = () => act(async () => (document.activeElement as HTMLElement).blur());

describe('screens kept mounted while not shown', () => {
  it('take no focus: the screen not shown is inert, the one shown is not', async () => {
    const a = fakeScreen(true);
    const b = fakeScreen(false);
    const r = await renderDom(<Screens a={a} b={b} />);
    expect(scopeOf(r.byTestId('b-only')).hasAttribute('inert')).toBe(true);
    expect(scopeOf(r.byTestId('a-first')).hasAttribute('inert')).toBe(false);
    await b.set(true);
    await a.set(false);
    expect(scopeOf(r.byTestId('a-first')).hasAttribute('inert')).toBe(true);
    expect(scopeOf(r.byTestId('b-only')).hasAttribute('inert')).toBe(false);
    r.unmount();
  });

  it('a screen shown again takes the focus back where it was when the focus was left behind', async () => {
    const a = fakeScreen(true);
    const b = fakeScreen(false);
    const r = await renderDom(<Screens a={a} b={b} />);
    await focus(r.byTestId('a-second'));
    // a pushed screen covers A and takes the focus; when it goes, the focus is on the page itself
    await a.set(false);
    await blur();
    await a.set(true);
    expect(document.activeElement).toBe(r.byTestId('a-second'));
    r.unmount();
  });

  it('focus left inside a screen that is no longer shown moves to the screen that is', async () => {
    const a = fakeScreen(true);
    const b = fakeScreen(false);
    const r = await renderDom(<Screens a={a} b={b} />);
    await focus(r.byTestId('a-first'));
    await a.set(false);
    await b.set(true);
    expect(document.activeElement).toBe(scopeOf(r.byTestId('b-only')));
    r.unmount();
  });

  it('leaves the focus alone where it can be seen (the tab bar that switched the screen)', async () => {
    const a = fakeScreen(true);
    const b = fakeScreen(false);
    const r = await renderDom(<Screens a={a} b={b} />);
    await focus(r.byTestId('tab-bar'));
    await a.set(false);
    await b.set(true);
    expect(document.activeElement).toBe(r.byTestId('tab-bar'));
    r.unmount();
  });
});
