// A long list that keeps only a window of its rows in the page: the rows on screen and a few
// screens either side; the rest stand as two spacers. Each row's height is taken the first time it
// is drawn (from the resize observer, which reads no layout of its own) and kept by key, so rows that
// scroll back in are not measured again and the list's own work per frame does not grow with its
// length. Rows that have not been drawn yet count with the average height of those that have.
//
// Props follow FlatList's names. Rows should be memoised components with stable props: the list
// re-renders its window, not the rows, when it moves. Outside the web it is FlatList itself.
import React, { startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from 'react';
import {
  FlatList,
  Platform,
  ScrollView,
  StyleSheet,
  View,
  type NativeScrollEvent,
  type NativeSyntheticEvent,
  type RefreshControlProps,
  type StyleProp,
  type ViewStyle,
} from 'react-native';

import { windowFor, type Range } from './windowing';

export interface WindowedListProps<T> {
  data: readonly T[];
  keyExtractor: (item: T, index: number) => string;
  renderItem: (info: { item: T; index: number }) => React.ReactElement | null;
  /** The height a row counts with until one has been drawn. */
  estimatedItemHeight: number;
  /** Rows drawn first, before the list knows its size. */
  initialNumToRender?: number;
  /** Rows added per frame while the window fills. */
  maxToRenderPerBatch?: number;
  /** The window's height in screens, the visible one in the middle. */
  windowSize?: number;
  ListHeaderComponent?: React.ReactElement | null;
  ListEmptyComponent?: React.ReactElement | null;
  ListFooterComponent?: React.ReactElement | null;
  contentContainerStyle?: StyleProp<ViewStyle>;
  refreshControl?: React.ReactElement<RefreshControlProps>;
  style?: StyleProp<ViewStyle>;
  testID?: string;
}

export function WindowedList<T>(props: WindowedListProps<T>) {
  if (Platform.OS !== 'web') return <NativeList {...props} />;
  return <WebWindowedList {...props} />;
}

function NativeList<T>({ estimatedItemHeight: _e, data, ...rest }: WindowedListProps<T>) {
  return <FlatList data={data} removeClippedSubviews {...rest} />;
}

const nextFrame = (f: () => void) =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(f) : (setTimeout(f, 16) as unknown as number);
const cancelFrame = (id: number) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id));

type Observed = HTMLElement & { __windowedKey?: string };
type Observe = (node: Observed | null, key: string) => () => void;

function paddingTopOf(style: StyleProp<ViewStyle>): number {
  const s = StyleSheet.flatten(style) ?? {};
  const v = s.paddingTop ?? s.paddingVertical ?? s.padding ?? 0;
  return typeof v === 'number' ? v : 0;
}

function WebWindowedList<T>({
  data,
  keyExtractor,
  renderItem,
  estimatedItemHeight,
  initialNumToRender = 10,
  maxToRenderPerBatch = 10,
  windowSize = 7,
  ListHeaderComponent,
  ListEmptyComponent,
  ListFooterComponent,
  contentContainerStyle,
  refreshControl,
  style,
  testID,
}: WindowedListProps<T>) {
  // Kept across renders and changed in place; heightsVersion tells the render a height changed.
  const heights = useRef(new Map<string, number>()).current;
  const measured = useRef({ total: 0, count: 0 }).current;
  const view = useRef({ scrollTop: 0, viewport: 0, header: 0 }).current;
  const [heightsVersion, bumpHeights] = useReducer((v: number) => v + 1, 0);
  const [range, setRange] = useState<Range>(() => ({ first: 0, last: Math.min(data.length, initialNumToRender) - 1 }));

  const keys = useMemo(() => data.map((item, i) => keyExtractor(item, i)), [data, keyExtractor]);
  // Each row's top: measured heights, else the average of those measured (the estimate before any).
  const offsets = useMemo(() => {
    const estimate = measured.count > 0 ? measured.total / measured.count : estimatedItemHeight;
    const out = new Float64Array(keys.length + 1);
    for (let i = 0; i < keys.length; i++) out[i + 1] = out[i] + (heights.get(keys[i]) ?? estimate);
    return out;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [keys, heightsVersion, estimatedItemHeight]);

  const latest = useRef({ offsets, range, windowSize, maxToRenderPerBatch, padTop: 0 });
  latest.current = { offsets, range, windowSize, maxToRenderPerBatch, padTop: paddingTopOf(contentContainerStyle) };

  const frame = useRef<number | null>(null);
  const filling = useRef(false);
  const update = useCallback(() => {
    frame.current = null;
    const { offsets: o, range: cur, windowSize: screens, maxToRenderPerBatch: batch, padTop } = latest.current;
    if (view.viewport <= 0) return; // not laid out (a hidden tab): keep what is drawn
    const top = view.scrollTop - view.header - padTop;
    const { range: next, done, urgent } = windowFor(o, cur, top, view.viewport, screens, batch, filling.current);
    filling.current = !done;
    if (next.first === cur.first && next.last === cur.last) return;
    latest.current.range = next;
    // Rows on screen that are not drawn are drawn at once; the rest of the window is drawn as a
    // transition, which yields to frames while it renders. The next step follows its commit.
    if (urgent) setRange(next);
    else startTransition(() => setRange(next));
  }, [view]);
  const schedule = useCallback(() => {
    if (frame.current === null) frame.current = nextFrame(update);
  }, [update]);
  useEffect(
    () => () => {
      if (frame.current !== null) cancelFrame(frame.current);
    },
    [],
  );
  // New data or new heights: the window may have to move; a window still filling goes on.
  useEffect(schedule, [offsets, schedule]);
  useEffect(() => {
    if (filling.current) schedule();
  }, [range, schedule]);

  // One observer for the list's rows (by key), its header and its viewport.
  const observer = useMemo(() => {
    if (typeof ResizeObserver === 'undefined') return null;
    return new ResizeObserver((entries) => {
      let changed = false;
      for (const entry of entries) {
        const node = entry.target as Observed;
        const key = node.__windowedKey;
        const size = entry.borderBoxSize?.[0]?.blockSize ?? entry.contentRect.height;
        if (key === VIEWPORT) view.viewport = size;
        else if (key === HEADER) view.header = size;
        else if (key !== undefined && size > 0) {
          const before = heights.get(key);
          if (before !== undefined && Math.abs(before - size) < 0.5) continue;
          if (before === undefined) {
            measured.count += 1;
            measured.total += size;
          } else measured.total += size - before;
          heights.set(key, size);
          changed = true;
        }
      }
      // New heights move only what is off screen (spacers, the window's bounds): no hurry.
      if (changed) startTransition(bumpHeights);
      schedule();
    });
  }, [heights, measured, schedule, view]);
  useEffect(() => () => observer?.disconnect(), [observer]);
  const observe = useCallback<Observe>(
    (node, key) => {
      if (!node || !observer) return () => undefined;
      node.__windowedKey = key;
      observer.observe(node);
      return () => observer.unobserve(node);
    },
    [observer],
  );

  const viewportRef = useRef<Observed | null>(null);
  const headerRef = useRef<Observed | null>(null);
  useLayoutEffect(() => observe(viewportRef.current, VIEWPORT), [observe]);
  const hasHeader = !!ListHeaderComponent;
  useLayoutEffect(() => (hasHeader ? observe(headerRef.current, HEADER) : undefined), [observe, hasHeader]);

  const onScroll = useCallback(
    (e: NativeSyntheticEvent<NativeScrollEvent>) => {
      view.scrollTop = e.nativeEvent.contentOffset.y;
      schedule();
    },
    [schedule, view],
  );

  const n = keys.length;
  const first = Math.max(0, Math.min(range.first, n - 1));
  const last = Math.min(range.last, n - 1);
  const rows: React.ReactElement[] = [];
  for (let i = first; i <= last; i++) {
    rows.push(
      <Cell key={keys[i]} itemKey={keys[i]} observe={observe}>
        {renderItem({ item: data[i], index: i })}
      </Cell>,
    );
  }
  return (
    <ScrollView
      ref={viewportRef as never}
      testID={testID}
      style={[styles.scroller, style]}
      contentContainerStyle={contentContainerStyle}
      refreshControl={refreshControl}
      onScroll={onScroll}
      scrollEventThrottle={16}
    >
      {hasHeader ? <View ref={headerRef as never}>{ListHeaderComponent}</View> : null}
      {n === 0 ? (
        (ListEmptyComponent ?? null)
      ) : (
        <>
          <View style={{ height: offsets[first] }} />
          {rows}
          <View style={{ height: offsets[n] - offsets[last + 1] }} />
        </>
      )}
      {ListFooterComponent ?? null}
    </ScrollView>
  );
}

const styles = StyleSheet.create({
  // Sized by the screen, never by its rows: otherwise every window move makes the screen's flex
  // layout measure the whole drawn content again to size the list.
  scroller: { flexBasis: 0 },
});

const VIEWPORT = '#viewport';
const HEADER = '#header';

/** One row's box, whose height the list keeps by the row's key. */
function Cell({ itemKey, observe, children }: { itemKey: string; observe: Observe; children: React.ReactNode }) {
  const ref = useRef<Observed | null>(null);
  useLayoutEffect(() => observe(ref.current, itemKey), [observe, itemKey]);
  return <View ref={ref as never}>{children}</View>;
}
