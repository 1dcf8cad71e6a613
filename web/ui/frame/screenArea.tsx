// The area the screen stack is drawn in, with the bar that floats at its top while a call is away from
// its own screen. The bar belongs to a higher layer, so it publishes the height it stands in through
// this module; the area keeps that much room above the stack, so every screen (tabs, pushed screens,
// sheets drawn inside a screen) starts below the bar, and none while no bar is shown. Screens
// therefore never make room for the bar themselves.
import React, { useLayoutEffect, useSyncExternalStore } from 'react';
import { StyleSheet, View } from 'react-native';

let room = 0;
const listeners = new Set<() => void>();

/** The room kept above the screens, in points (0: none). */
function setTopRoom(px: number): void {
  const next = Number.isFinite(px) && px > 0 ? Math.ceil(px) : 0;
  if (next === room) return;
  room = next;
  for (const l of [...listeners]) l();
}

const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => {
    listeners.delete(l);
  };
};
const read = () => room;

function useTopRoom(): number {
  return useSyncExternalStore(subscribe, read, read);
}

/**
 * Called by the floating bar while it is drawn: the screens keep `height` free above them, from the
 * bar's first paint (a layout effect, so no frame shows a screen under it) until it goes.
 */
export function useFloatingBarRoom(height: number): void {
  useLayoutEffect(() => {
    setTopRoom(height);
  }, [height]);
  useLayoutEffect(() => () => setTopRoom(0), []);
}

/**
 * `bar` floats at the top of the area (first, so Tab meets it before the screen); `children` (the
 * screen stack) start below whatever room it takes.
 */
export function ScreenArea({ bar, children }: { bar?: React.ReactNode; children?: React.ReactNode }) {
  const top = useTopRoom();
  return (
    <View style={styles.fill}>
      {bar}
      <View testID="screen-area" style={[styles.fill, { paddingTop: top }]}>
        {children}
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
});
