// A long list that keeps only a window of its rows in the page: the rows on screen and a few
// screens either side; the rest stand as two spacers. Each row's height is taken the first time it
// is drawn (from the resize observer, which reads no layout of its own) and kept by key, so rows that
// scroll back in are not measured again and the list's own work per frame does not grow with its
// length. Rows that have not been drawn yet count with the average height of those that have.
//
// Props follow FlatList's names. Rows should be memoised components with stable props: the list
// re-renders its window, not the rows, when it moves. Outside the web it is FlatList itself.
import React, { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef } from 'react';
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

import { sameElement } from './sameElement';
import { useRowWindow } from './useRowWindow';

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
  const view = useRef({ scrollTop: 0, viewport: 0, header: 0 }).current;
  const keys = useMemo(() => data.map((item, i) => keyExtractor(item, i)), [data, keyExtractor]);
  const padTop = paddingTopOf(contentContainerStyle);
  const { range, offsets, schedule, noteHeights } = useRowWindow(keys, estimatedItemHeight, initialNumToRender, () => ({
    top: view.scrollTop - view.header - padTop,
    viewport: view.viewport,
    screens: windowSize,
    batch: maxToRenderPerBatch,
  }));

  // One observer for the list's rows (by key), its header and its viewport.
  const observer = useMemo(() => {
    if (typeof ResizeObserver === 'undefined') return null;
    return new ResizeObserver((entries) => {
      const rows: [string, number][] = [];
      for (const entry of entries) {
        const key = (entry.target as Observed).__windowedKey;
        const size = entry.borderBoxSize?.[0]?.blockSize ?? entry.contentRect.height;
        if (key === VIEWPORT) view.viewport = size;
        else if (key === HEADER) view.header = size;
        else if (key !== undefined) rows.push([key, size]);
      }
      noteHeights(rows);
      schedule();
    });
  }, [noteHeights, schedule, view]);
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

interface CellProps {
  itemKey: string;
  observe: Observe;
  children: React.ReactNode;
}

/**
 * One row's box, whose height the list keeps by the row's key; drawn again only when its row's
 * element differs from the last one (a memoised row with the same props would draw nothing new).
 */
const Cell = memo(
  function Cell({ itemKey, observe, children }: CellProps) {
    const ref = useRef<Observed | null>(null);
    useLayoutEffect(() => observe(ref.current, itemKey), [observe, itemKey]);
    return <View ref={ref as never}>{children}</View>;
  },
  (a: CellProps, b: CellProps) => a.itemKey === b.itemKey && a.observe === b.observe && sameElement(a.children, b.children),
);
