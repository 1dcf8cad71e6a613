// Keeps the keyboard on the screen that is shown. Navigators keep inactive screens mounted (tabs
// side by side in a pager, earlier tabs under the current one) and only mark them aria-hidden, so
// Tab would walk into them and the browser would scroll their clipped pager to show what took the
// focus. Each screen's content sits in a scope that is `inert` while the screen is not focused; when
// a screen is shown and the focus was left behind (on the page itself or inside a screen now
// hidden), it moves into the shown screen: back to where it last was there, else to the screen.
import React, { useEffect, useRef, useState } from 'react';
import { Platform, StyleSheet, View } from 'react-native';

interface FocusEvents {
  isFocused: () => boolean;
  addListener: (type: 'focus' | 'blur', cb: () => void) => () => void;
}

/** Whether the focused element is nowhere a person can see it: the page itself, or inside something hidden or inert. */
export function focusIsLost(doc: Document = document): boolean {
  const el = doc.activeElement as HTMLElement | null;
  if (!el || el === doc.body || el === doc.documentElement) return true;
  if (!el.isConnected || el.closest('[inert],[aria-hidden="true"]')) return true;
  return el.getClientRects().length === 0;
}

function useScreenFocused(navigation: FocusEvents): boolean {
  const [focused, setFocused] = useState(() => navigation.isFocused());
  useEffect(() => {
    setFocused(navigation.isFocused());
    const offFocus = navigation.addListener('focus', () => setFocused(true));
    const offBlur = navigation.addListener('blur', () => setFocused(false));
    return () => {
      offFocus();
      offBlur();
    };
  }, [navigation]);
  return focused;
}

export function ScreenFocusScope({ navigation, children }: { navigation: FocusEvents; children: React.ReactNode }) {
  const focused = useScreenFocused(navigation);
  const ref = useRef<View>(null);
  const last = useRef<HTMLElement | null>(null);

  useEffect(() => {
    if (Platform.OS !== 'web') return undefined;
    const el = ref.current as unknown as HTMLElement | null;
    if (!el || typeof el.addEventListener !== 'function') return undefined;
    const remember = (e: FocusEvent) => {
      if (e.target !== el) last.current = e.target as HTMLElement;
    };
    el.addEventListener('focusin', remember);
    return () => el.removeEventListener('focusin', remember);
  }, []);

  useEffect(() => {
    if (Platform.OS !== 'web') return;
    const el = ref.current as unknown as HTMLElement | null;
    if (!el || typeof el.toggleAttribute !== 'function') return;
    el.toggleAttribute('inert', !focused);
    if (!focused) return;
    // an inner screen that was shown in the same change has already taken the focus
    if (!focusIsLost(el.ownerDocument)) return;
    const back = last.current;
    if (back && back.isConnected && el.contains(back) && back.getClientRects().length > 0) back.focus({ preventScroll: true });
    if (focusIsLost(el.ownerDocument)) el.focus({ preventScroll: true });
  }, [focused]);

  return (
    <View ref={ref} style={styles.scope} {...(Platform.OS === 'web' ? ({ tabIndex: -1 } as object) : null)}>
      {children}
    </View>
  );
}

/** The `screenLayout` of a navigator whose screens stay mounted while not shown. */
export function screenFocusLayout({ navigation, children }: { navigation: unknown; children: React.ReactElement }) {
  return <ScreenFocusScope navigation={navigation as FocusEvents}>{children}</ScreenFocusScope>;
}

const styles = StyleSheet.create({
  // the scope itself takes the focus only as a starting point for Tab: it draws no ring
  scope: { flex: 1, outlineStyle: 'none' } as object,
});
