// Pull-to-refresh for every list that has it, passed as a list's `refreshControl`. On the web React
// Native's RefreshControl is a plain view that never fires, so this one wraps the list itself: a
// wheel or trackpad pull past the top refreshes (./pullGesture), and so does the reload shortcut
// (F5, Ctrl/Cmd+R) while focus is inside the list, without reloading the page. A spinner over the
// top of the list shows the pull and the refresh. Elsewhere it is React Native's own control.
import { ArrowDown } from 'lucide-react-native';
import React, { useCallback, useEffect, useRef, useState } from 'react';
import { ActivityIndicator, Platform, RefreshControl, StyleSheet, View, type StyleProp, type ViewStyle } from 'react-native';

import { IDLE_PULL, isReloadShortcut, PULL_GESTURE_GAP_MS, PULL_THRESHOLD_PX, wheelPull } from './pullGesture';
import { useColors } from './ThemeProvider';

export interface PullToRefreshProps {
  refreshing: boolean;
  onRefresh: () => void;
  /** Off: the list scrolls as usual and nothing refreshes. */
  enabled?: boolean;
  /** The list itself, handed over by the ScrollView this control is given to. */
  children?: React.ReactNode;
  style?: StyleProp<ViewStyle>;
}

/**
 * A refresh the person started, one at a time: `refreshing` stays up until it settles, so the
 * indicator shows the person's own refresh and not every background refetch.
 */
export function usePullRefresh(run: () => Promise<unknown> | unknown): { refreshing: boolean; onRefresh: () => void } {
  const [refreshing, setRefreshing] = useState(false);
  const running = useRef(false);
  const mounted = useRef(true);
  const latest = useRef(run);
  latest.current = run;
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );
  const onRefresh = useCallback(() => {
    if (running.current) return;
    running.current = true;
    setRefreshing(true);
    void (async () => {
      try {
        await latest.current();
      } catch {
        // the list shows its own error state
      } finally {
        running.current = false;
        if (mounted.current) setRefreshing(false);
      }
    })();
  }, []);
  return { refreshing, onRefresh };
}

export function PullToRefresh(props: PullToRefreshProps) {
  if (Platform.OS !== 'web') {
    const { children, ...rest } = props;
    return <RefreshControl {...rest}>{children}</RefreshControl>;
  }
  return <WebPullToRefresh {...props} />;
}

function WebPullToRefresh({ refreshing, onRefresh, enabled = true, children, style }: PullToRefreshProps) {
  const c = useColors();
  const host = useRef<View>(null);
  const [pulled, setPulled] = useState(0);
  const latest = useRef({ refreshing, onRefresh, enabled });
  latest.current = { refreshing, onRefresh, enabled };

  useEffect(() => {
    const node = host.current as unknown as HTMLElement | null;
    if (!node || typeof node.addEventListener !== 'function') return undefined;
    // Clicking a row's blank part keeps focus inside the list, where the shortcut applies.
    if (!node.hasAttribute('tabindex')) node.setAttribute('tabindex', '-1');
    let state = IDLE_PULL;
    let settle: ReturnType<typeof setTimeout> | null = null;
    const refresh = () => {
      const now = latest.current;
      if (now.enabled && !now.refreshing) now.onRefresh();
    };
    const onWheel = (e: WheelEvent) => {
      if (!latest.current.enabled) return;
      const scroller = node.firstElementChild as HTMLElement | null;
      const result = wheelPull(state, {
        deltaY: e.deltaY,
        deltaMode: e.deltaMode,
        timeStamp: e.timeStamp,
        atTop: !scroller || scroller.scrollTop <= 0,
      });
      state = result.state;
      setPulled(state.pull);
      if (result.refresh) refresh();
      if (settle) clearTimeout(settle);
      settle = setTimeout(() => setPulled(0), PULL_GESTURE_GAP_MS);
    };
    const onKeyDown = (e: KeyboardEvent) => {
      if (!latest.current.enabled || !isReloadShortcut(e)) return;
      e.preventDefault();
      if (!e.repeat) refresh();
    };
    node.addEventListener('wheel', onWheel, { passive: true });
    node.addEventListener('keydown', onKeyDown);
    return () => {
      node.removeEventListener('wheel', onWheel);
      node.removeEventListener('keydown', onKeyDown);
      if (settle) clearTimeout(settle);
    };
  }, []);

  const progress = Math.min(1, pulled / PULL_THRESHOLD_PX);
  const shown = enabled && (refreshing || progress > 0);
  return (
    <View ref={host} testID="pull-to-refresh" style={[style, styles.host]}>
      {children}
      {shown ? (
        <View
          pointerEvents="none"
          testID="pull-to-refresh-indicator"
          accessibilityRole="progressbar"
          accessibilityLabel={refreshing ? 'Refreshing' : 'Pull to refresh'}
          aria-busy={refreshing}
          style={[
            styles.badge,
            { backgroundColor: c.bg.elevated, borderColor: c.border.default, opacity: refreshing ? 1 : 0.4 + 0.6 * progress },
          ]}
        >
          {refreshing ? (
            <ActivityIndicator size="small" color={c.text.helper} />
          ) : (
            <View style={{ transform: [{ rotate: `${Math.round(180 * progress)}deg` }] }}>
              <ArrowDown size={18} color={c.text.helper} />
            </View>
          )}
        </View>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  // the list takes focus for the shortcut; a click into it draws no focus ring
  host: { position: 'relative', outlineStyle: 'none' } as unknown as ViewStyle,
  badge: {
    position: 'absolute',
    top: 12,
    alignSelf: 'center',
    width: 36,
    height: 36,
    borderRadius: 18,
    borderWidth: StyleSheet.hairlineWidth,
    alignItems: 'center',
    justifyContent: 'center',
    shadowColor: '#000',
    shadowOffset: { width: 0, height: 2 },
    shadowOpacity: 0.18,
    shadowRadius: 6,
  },
});
