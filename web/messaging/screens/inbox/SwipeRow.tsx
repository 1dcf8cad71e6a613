// A row that slides aside to show its action buttons, for the mouse and the trackpad as for a
// finger: a drag (at half the pointer's pace) or a two-finger sideways scroll opens it past its
// threshold. The row owns the whole gesture from the press on, so a drag never moves the pager it
// sits in and never counts as a press; the row's press and long press are decided here too. Rows
// of one list share a group, which keeps at most one of them open.
import React, { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { Animated, PanResponder, StyleSheet, View, type GestureResponderEvent } from 'react-native';

import { dragOffset, PRESS_SLOP, swipeSettle, SWIPE_SLOP, type SwipeSettle } from './swipeRules';

export const LONG_PRESS_MS = 400;
/** A trackpad scroll is over once no wheel event came for this long. */
export const WHEEL_SETTLE_MS = 150;

interface SwipeGroupValue {
  /** The row `id` opened (or began a gesture): every other open row closes. */
  claim: (id: string, close: () => void) => void;
  release: (id: string) => void;
}

const SwipeGroupContext = createContext<SwipeGroupValue | null>(null);

/** Keeps at most one row of the list open. */
export function SwipeGroup({ children }: { children: React.ReactNode }) {
  const open = useRef<{ id: string; close: () => void } | null>(null);
  const value = useMemo<SwipeGroupValue>(
    () => ({
      claim: (id, close) => {
        const before = open.current;
        open.current = { id, close };
        if (before && before.id !== id) before.close();
      },
      release: (id) => {
        if (open.current?.id === id) open.current = null;
      },
    }),
    [],
  );
  return <SwipeGroupContext.Provider value={value}>{children}</SwipeGroupContext.Provider>;
}

export interface SwipeRowProps {
  id: string;
  /** The width of the action buttons (the open row's offset). */
  actionsWidth: number;
  /** How far the row must be moved to open. */
  threshold: number;
  actions: (close: () => void) => React.ReactNode;
  onOpen?: () => void;
  onLongPress?: () => void;
  /** The row itself; `pressed` while a press on it is held. */
  children: (pressed: boolean) => React.ReactNode;
  testID?: string;
}

export function SwipeRow({ id, actionsWidth, threshold, actions, onOpen, onLongPress, children, testID }: SwipeRowProps) {
  const group = useContext(SwipeGroupContext);
  const x = useRef(new Animated.Value(0)).current;
  const restedAt = useRef(0); // 0 closed, -actionsWidth open
  const now = useRef(0);
  const [revealed, setRevealed] = useState(false);
  const [pressed, setPressed] = useState(false);
  const host = useRef<View>(null);
  // this gesture: a drag, a long press, or a press that closed the open row; then the browser's
  // click that follows it is not a press of the row
  const gesture = useRef({ dragging: false, swallowClick: false });
  const longPressTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const wheelTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latest = useRef({ onOpen, onLongPress, threshold, actionsWidth, group });
  latest.current = { onOpen, onLongPress, threshold, actionsWidth, group };

  const settle = useRef((to: SwipeSettle) => {
    const { actionsWidth: width, group: g } = latest.current;
    const target = to === 'open' ? -width : 0;
    const wasOpen = restedAt.current !== 0;
    restedAt.current = target;
    now.current = target;
    if (to === 'open') {
      g?.claim(id, () => settle('closed'));
      if (!wasOpen) latest.current.onOpen?.();
    } else g?.release(id);
    Animated.timing(x, { toValue: target, duration: 180, useNativeDriver: false }).start(({ finished }) => {
      if (finished && restedAt.current === 0) setRevealed(false);
    });
  }).current;
  const close = useCallback(() => settle('closed'), [settle]);

  const moveTo = useCallback(
    (to: number) => {
      now.current = to;
      x.setValue(to);
    },
    [x],
  );
  // a gesture begins on this row: whichever other row is open closes, and this one shows its buttons
  const begin = useCallback(() => {
    latest.current.group?.claim(id, () => settle('closed'));
    if (restedAt.current === 0) latest.current.group?.release(id);
  }, [id, settle]);
  const clearLongPress = () => clearTimeout(longPressTimer.current);
  const settleWhereItIs = useCallback(
    () => settle(swipeSettle(restedAt.current, now.current, latest.current.threshold, latest.current.actionsWidth)),
    [settle],
  );

  const responder = useMemo(
    () =>
      PanResponder.create({
        // the row takes the press at once, before the pager or the list can: what follows is its to decide
        onStartShouldSetPanResponderCapture: () => true,
        onPanResponderGrant: () => {
          gesture.current = { dragging: false, swallowClick: false };
          begin();
          setPressed(true);
          clearLongPress();
          longPressTimer.current = setTimeout(() => {
            if (!latest.current.onLongPress) return;
            gesture.current.swallowClick = true;
            setPressed(false);
            latest.current.onLongPress();
          }, LONG_PRESS_MS);
        },
        onPanResponderMove: (_e, g) => {
          if (Math.hypot(g.dx, g.dy) > PRESS_SLOP) clearLongPress();
          const t = gesture.current;
          if (!t.dragging) {
            if (t.swallowClick || Math.abs(g.dx) <= SWIPE_SLOP) return;
            t.dragging = true;
            t.swallowClick = true;
            clearLongPress();
            setPressed(false);
            setRevealed(true);
          }
          moveTo(dragOffset(restedAt.current, g.dx, latest.current.actionsWidth));
        },
        onPanResponderRelease: () => {
          clearLongPress();
          setPressed(false);
          const t = gesture.current;
          if (t.dragging) settleWhereItIs();
          else if (restedAt.current !== 0 && !t.swallowClick) {
            // a press on an open row closes it rather than opening the conversation
            t.swallowClick = true;
            settle('closed');
          }
        },
        onPanResponderTerminate: () => {
          clearLongPress();
          setPressed(false);
          if (gesture.current.dragging) settleWhereItIs();
        },
        // a drag begun on a row stays the row's (the pager asks for it as the pointer moves); a
        // native scroll of the list, the context menu or a lost window take it
        onPanResponderTerminationRequest: (e: GestureResponderEvent) =>
          !/move$/.test(String((e.nativeEvent as { type?: unknown } | undefined)?.type ?? '')),
      }),
    [begin, moveTo, settle, settleWhereItIs],
  );

  useEffect(() => {
    const el = host.current as unknown as HTMLElement | null;
    if (!el || typeof el.addEventListener !== 'function') return undefined;
    const onClick = (e: Event) => {
      if (!gesture.current.swallowClick) return;
      gesture.current.swallowClick = false;
      e.stopPropagation();
      e.preventDefault();
    };
    // a two-finger sideways scroll on a trackpad moves the row, not the page
    const onWheel = (e: WheelEvent) => {
      if (Math.abs(e.deltaX) <= Math.abs(e.deltaY)) return;
      e.preventDefault();
      if (!wheelTimer.current) {
        begin();
        setRevealed(true);
      }
      moveTo(Math.min(0, Math.max(-latest.current.actionsWidth, now.current - e.deltaX)));
      clearTimeout(wheelTimer.current);
      wheelTimer.current = setTimeout(() => {
        wheelTimer.current = undefined;
        settleWhereItIs();
      }, WHEEL_SETTLE_MS);
    };
    el.addEventListener('click', onClick, true);
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      el.removeEventListener('click', onClick, true);
      el.removeEventListener('wheel', onWheel);
    };
  }, [begin, moveTo, settleWhereItIs]);

  useEffect(
    () => () => {
      clearLongPress();
      clearTimeout(wheelTimer.current);
      latest.current.group?.release(id);
    },
    [id],
  );

  return (
    <View ref={host} testID={testID} style={styles.row} {...responder.panHandlers}>
      {revealed ? <View style={[styles.actions, { width: actionsWidth }]}>{actions(close)}</View> : null}
      <Animated.View style={{ transform: [{ translateX: x }] }}>{children(pressed)}</Animated.View>
    </View>
  );
}

const styles = StyleSheet.create({
  // the row's text is not selected by a drag across it
  row: { overflow: 'hidden', userSelect: 'none' },
  actions: { position: 'absolute', top: 0, right: 0, bottom: 0, flexDirection: 'row' },
});
