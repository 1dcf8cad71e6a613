// The conversation's messages with day separators. The scroller runs bottom-up (the newest message
// at offset 0), so the thread opens at its newest message and stays there while rows are measured,
// fonts, images and late pages load; older pages land above without moving the view. It follows
// new messages while the reader is near the bottom and brings them into view when told to (a send).
// Only a window of the rows around the view is in the page (useThreadWindow), however long the thread.
import React, { memo, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState } from 'react';
import {
  ActivityIndicator,
  Animated,
  Platform,
  Pressable,
  ScrollView,
  StyleSheet,
  View,
  type LayoutChangeEvent,
  type NativeScrollEvent,
  type NativeSyntheticEvent,
} from 'react-native';

import { legible } from '../../../ui/contrast';
import { sameElement } from '../../../ui/sameElement';
import { onWhite } from '../../../ui/ink';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, spacing } from '../../../ui/tokens';
import { groupFlags } from '../../attribution';
import type { MessageListItem } from '../../dates';
import { unreadBadgeText } from '../../inboxRules';
import type { SmsMessage } from '../../types';
import { MessageBubble } from '../bubbles/MessageBubble';
import { afterScroll, readScroll, STICK_PX, TOP_ZONE, type ThreadReading } from './threadScroll';
import { useThreadWindow, type ObserveRow } from './useThreadWindow';

export interface MessageListHandle {
  /** Follows the newest message from now on and scrolls to it. */
  stickToNewest: () => void;
}

export interface MessageListProps {
  items: MessageListItem[];
  managed: boolean;
  hasOlder: boolean;
  loadingOlder: boolean;
  loadOlder: () => void;
  onInfo: (m: SmsMessage) => void;
  onRetry?: (m: SmsMessage) => void;
  currentUserId: string | null;
  orgUserNames: string[];
  unreadCount: number;
  /** The reader is back near the newest message (the older pages may go). */
  onNearNewest?: () => void;
  ref?: React.Ref<MessageListHandle>;
}

// A row's height before it is drawn, and the window: a screen's worth first, then ten rows a frame,
// eleven screens in all with the view in the middle (a page of 50 short messages fits in it whole).
const ROW_ESTIMATE = 56;
const WINDOW = { estimate: ROW_ESTIMATE, initial: 20, batch: 10, screens: 11, bottomPad: spacing.md };
/** Farther than this many views from the newest message, the way back starts with a jump. */
const JUMP_VIEWS = 2;

// The web view keeps the reader's place when content changes by holding the first element in view
// still. A day separator or the older-page strip sits above messages that an older page adds, so
// held still it would carry the view up with them, and a spacer changes its height as the window
// moves: only messages hold the view.
const NOT_AN_ANCHOR = { overflowAnchor: 'none' } as object;

interface RowProps {
  /** A day separator's label, or the message of a message row. */
  label?: string;
  message?: SmsMessage;
  first: boolean;
  last: boolean;
  retry: boolean;
  onInfo: (m: SmsMessage) => void;
  onRetry: (m: SmsMessage) => void;
  currentUserId: string | null;
  orgUserNames: string[];
}

// One row, drawn again only when its own message (the cache keeps unchanged ones as they were) or
// its place in a group changes, not when a page or a message is added elsewhere.
const Row = memo(function Row({ label, message: m, first, last, retry, onInfo, onRetry, currentUserId, orgUserNames }: RowProps) {
  const c = useColors();
  if (!m) {
    return (
      <View style={[styles.date, NOT_AN_ANCHOR]}>
        <View style={[styles.hairline, { backgroundColor: c.border.default }]} />
        <Text size="xs" medium style={{ color: c.text.helper, backgroundColor: c.bg.page, paddingHorizontal: 8 }}>
          {label}
        </Text>
        <View style={[styles.hairline, { backgroundColor: c.border.default }]} />
      </View>
    );
  }
  return (
    <MessageBubble
      message={m}
      onInfoPress={() => onInfo(m)}
      onRetry={retry ? () => onRetry(m) : undefined}
      isFirstInGroup={first}
      isLastInGroup={last}
      currentUserId={currentUserId}
      orgUserNames={orgUserNames}
    />
  );
});

type Scrollable = { scrollTop: number; scrollHeight: number; clientHeight: number };

const scrollableOf = (list: React.RefObject<ScrollView | null>) => list.current?.getScrollableNode?.() as Scrollable | undefined;

const keyOf = (item: MessageListItem) => (item.type === 'date' ? item.key : `m-${item.data.id}`);

interface CellProps {
  itemKey: string;
  observe: ObserveRow;
  still?: boolean;
  children: React.ReactNode;
}

/**
 * One row's box, whose height the window keeps by the row's key; `still` false: never the anchor.
 * Drawn again only when its row's element differs from the last one (the row is memoised).
 */
const Cell = memo(
  function Cell({ itemKey, observe, still = true, children }: CellProps) {
    const ref = useRef<View>(null);
    useLayoutEffect(() => observe(ref.current as unknown as HTMLElement | null, itemKey), [observe, itemKey]);
    return (
      <View ref={ref} style={still ? undefined : NOT_AN_ANCHOR}>
        {children}
      </View>
    );
  },
  (a: CellProps, b: CellProps) =>
    a.itemKey === b.itemKey && a.observe === b.observe && a.still === b.still && sameElement(a.children, b.children),
);
const fromBottomOf = (n: Scrollable) =>
  readScroll({ offset: n.scrollTop, contentHeight: n.scrollHeight, viewport: n.clientHeight }).fromBottom;

export function MessageList(p: MessageListProps) {
  const scroller = useRef<ScrollView>(null);
  const stick = useRef(p.managed);
  const reading = useRef<ThreadReading | null>(null);
  const followTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const [showNewest, setShowNewest] = useState(false);
  const fade = useRef(new Animated.Value(0)).current;
  const latest = useRef(p);
  latest.current = p;

  const messages = useMemo(() => p.items.flatMap((i) => (i.type === 'message' ? [i.data] : [])), [p.items]);
  const flags = useMemo(() => groupFlags(messages), [messages]);
  const keys = useMemo(() => p.items.map(keyOf), [p.items]);
  const win = useThreadWindow(keys, WINDOW);

  useEffect(() => {
    Animated.timing(fade, { toValue: showNewest ? 1 : 0, duration: 200, useNativeDriver: false }).start();
  }, [showNewest, fade]);

  const toNewest = useCallback((animated: boolean) => {
    const n = scrollableOf(scroller);
    if (!n || fromBottomOf(n) === 0) return;
    // from far back, a jump to a view short of the newest first: a smooth scroll over the whole
    // way would draw every screen between
    if (animated && fromBottomOf(n) > JUMP_VIEWS * n.clientHeight) scroller.current?.scrollTo({ y: -n.clientHeight, animated: false });
    scroller.current?.scrollTo({ y: 0, animated });
  }, []);

  // Follows the newest message: smoothly, then once more without animation in case the content
  // grew while it scrolled. The scroll reports of the way down are the list's, not the reader's.
  const following = useRef(false);
  const follow = useCallback(() => {
    const n = scrollableOf(scroller);
    if (!n || fromBottomOf(n) === 0) return;
    following.current = true;
    toNewest(true);
    clearTimeout(followTimer.current);
    followTimer.current = setTimeout(() => {
      following.current = false;
      if (stick.current) toNewest(false);
    }, 350);
  }, [toNewest]);

  useImperativeHandle(
    p.ref,
    () => ({
      stickToNewest: () => {
        stick.current = true;
        follow();
      },
    }),
    [follow],
  );

  useEffect(() => () => clearTimeout(followTimer.current), []);

  // New items (a message, the reader's own send, a refetch): decided before the browser lays them
  // out, with the reader's place as it was.
  useLayoutEffect(() => {
    if (p.managed && stick.current) follow();
  }, [p.items, p.managed, follow]);

  // The same for content that grows without new items: an image, a late row, the interface font.
  const onContentSizeChange = () => {
    if (p.managed && stick.current) follow();
  };

  const onScroll = (e: NativeSyntheticEvent<NativeScrollEvent>) => {
    if (!p.managed) return;
    const { contentOffset, contentSize, layoutMeasurement } = e.nativeEvent;
    const now = readScroll({ offset: contentOffset.y, contentHeight: contentSize.height, viewport: layoutMeasurement.height });

    if (following.current && now.fromBottom === 0) following.current = false;
    const next = afterScroll(reading.current, now, {
      stick: stick.current,
      hasOlder: p.hasOlder,
      loadingOlder: p.loadingOlder,
      following: following.current,
    });
    reading.current = now;
    stick.current = next.stick;
    setShowNewest(next.showNewest);
    win.moved(now.fromBottom, now.viewport);
    if (next.askOlder) p.loadOlder();
    else if (now.fromBottom < STICK_PX && now.viewport > 0) p.onNearNewest?.();
  };

  // a paging fetch that ended without its page (a refresh superseded it) while the reader still
  // waits at the top: asked for again, as no further scroll will come from there
  const wasLoadingOlder = useRef(p.loadingOlder);
  const { loadingOlder, hasOlder, loadOlder, managed } = p;
  useEffect(() => {
    const ended = wasLoadingOlder.current && !loadingOlder;
    wasLoadingOlder.current = loadingOlder;
    const n = scrollableOf(scroller);
    if (!ended || !managed || !hasOlder || !n || n.clientHeight <= 0) return;
    const now = readScroll({ offset: n.scrollTop, contentHeight: n.scrollHeight, viewport: n.clientHeight });
    if (now.fromTop <= TOP_ZONE * now.viewport) loadOlder();
  }, [loadingOlder, hasOlder, loadOlder, managed]);

  // a reader at the newest message when a fetch lands (the older pages could not go while it ran)
  const { onNearNewest } = p;
  useEffect(() => {
    const r = reading.current;
    if (r && r.fromBottom < STICK_PX && r.viewport > 0) onNearNewest?.();
  }, [p.items, onNearNewest]);

  const onLayout = (e: LayoutChangeEvent) => {
    const n = scrollableOf(scroller);
    win.moved(n ? fromBottomOf(n) : 0, e.nativeEvent.layout.height);
  };

  const onInfo = useCallback((m: SmsMessage) => latest.current.onInfo(m), []);
  const onRetry = useCallback((m: SmsMessage) => latest.current.onRetry?.(m), []);

  return (
    <View style={{ flex: 1 }}>
      <ScrollView
        ref={scroller}
        testID="message-list"
        onContentSizeChange={onContentSizeChange}
        onScroll={onScroll}
        onLayout={onLayout}
        scrollEventThrottle={32}
        style={styles.scroller}
        contentContainerStyle={{ paddingHorizontal: spacing.md, paddingBottom: spacing.md }}
      >
        {p.managed ? (
          <View style={[styles.olderStrip, NOT_AN_ANCHOR]}>
            {p.loadingOlder ? <ActivityIndicator size="small" color={brand.coral} /> : null}
          </View>
        ) : null}
        <View style={[{ height: win.above }, NOT_AN_ANCHOR]} />
        {p.items.slice(win.from, win.to + 1).map((item) => {
          const key = keyOf(item);
          if (item.type === 'date')
            return (
              <Cell key={key} itemKey={key} observe={win.observe} still={false}>
                <Row
                  label={item.label}
                  first
                  last
                  retry={false}
                  onInfo={onInfo}
                  onRetry={onRetry}
                  currentUserId={p.currentUserId}
                  orgUserNames={p.orgUserNames}
                />
              </Cell>
            );
          const m = item.data;
          const f = flags.get(m.id) ?? { first: true, last: true };
          const failed = m.status === 'failed' || m.status === 'undelivered';
          return (
            <Cell key={key} itemKey={key} observe={win.observe}>
              <Row
                message={m}
                first={f.first}
                last={f.last}
                retry={!!p.onRetry && failed}
                onInfo={onInfo}
                onRetry={onRetry}
                currentUserId={p.currentUserId}
                orgUserNames={p.orgUserNames}
              />
            </Cell>
          );
        })}
        <View style={[{ height: win.below }, NOT_AN_ANCHOR]} />
      </ScrollView>
      {p.managed ? (
        <Animated.View
          pointerEvents={showNewest ? 'auto' : 'none'}
          accessibilityElementsHidden={!showNewest}
          aria-hidden={!showNewest}
          style={[styles.newest, { opacity: fade, bottom: spacing.md }]}
        >
          <Pressable
            accessibilityRole="button"
            accessibilityLabel={p.unreadCount > 0 ? `Scroll to newest message, ${p.unreadCount} unread` : 'Scroll to newest message'}
            onPress={() => toNewest(true)}
            // faded out, it takes no Tab stop either
            {...(Platform.OS === 'web' && !showNewest ? ({ tabIndex: -1 } as object) : null)}
            style={[styles.newestButton, { backgroundColor: onWhite(brand.coral) }]}
          >
            <Text style={{ color: '#fff', fontSize: 18 }}>↓</Text>
            {p.unreadCount > 0 ? (
              <View style={styles.newestBadge}>
                <Text size={10} bold style={{ color: legible(brand.coral, '#FFFFFF') }}>
                  {unreadBadgeText(p.unreadCount)}
                </Text>
              </View>
            ) : null}
          </Pressable>
        </Animated.View>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  // bottom-up: the content sits at the bottom and offset 0 is its end
  scroller: { flexDirection: 'column-reverse' },
  date: { flexDirection: 'row', alignItems: 'center', marginVertical: spacing.md },
  hairline: { flex: 1, height: StyleSheet.hairlineWidth },
  olderStrip: { height: 40, alignItems: 'center', justifyContent: 'center' },
  newest: { position: 'absolute', right: spacing.lg },
  newestButton: { width: 44, height: 44, borderRadius: 22, alignItems: 'center', justifyContent: 'center' },
  newestBadge: {
    position: 'absolute',
    top: -4,
    right: -4,
    minWidth: 18,
    height: 18,
    borderRadius: 9,
    backgroundColor: '#fff',
    alignItems: 'center',
    justifyContent: 'center',
    paddingHorizontal: 3,
  },
});
