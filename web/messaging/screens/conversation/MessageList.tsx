// The conversation's messages with day separators, opening at the newest, following new ones while
// the reader is near the bottom and holding the view still while older pages load above.
import React, { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { ActivityIndicator, Animated, FlatList, Platform, Pressable, StyleSheet, View, type NativeScrollEvent, type NativeSyntheticEvent } from 'react-native';

import { legible } from '../../../ui/contrast';
import { onWhite } from '../../../ui/ink';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, spacing } from '../../../ui/tokens';
import { groupFlags } from '../../attribution';
import type { MessageListItem } from '../../dates';
import { unreadBadgeText } from '../../inboxRules';
import type { SmsMessage } from '../../types';
import { MessageBubble } from '../bubbles/MessageBubble';
import { asksForOlderPage } from './olderPage';

export interface MessageListProps {
  items: MessageListItem[];
  managed: boolean;
  loadingDone: boolean;
  hasOlder: boolean;
  loadingOlder: boolean;
  loadOlder: () => void;
  onInfo: (m: SmsMessage) => void;
  onRetry?: (m: SmsMessage) => void;
  currentUserId: string | null;
  orgUserNames: string[];
  unreadCount: number;
}

const topOf = (id: string) =>
  typeof document === 'undefined' ? null : (document.getElementById(`msg-${id}`)?.getBoundingClientRect().top ?? null);

export function MessageList(p: MessageListProps) {
  const c = useColors();
  const list = useRef<FlatList<MessageListItem>>(null);
  const stick = useRef(true);
  const [initialDone, setInitialDone] = useState(!p.managed);
  const initialRef = useRef(!p.managed);
  const offset = useRef(0);
  const viewport = useRef(0);
  const content = useRef(0);
  const anchor = useRef<{ id: string; top: number; offset: number } | null>(null);
  const timers = useRef<{ initial?: ReturnType<typeof setTimeout>; follow?: ReturnType<typeof setTimeout>; anchor?: ReturnType<typeof setTimeout> }>({});
  const [showNewest, setShowNewest] = useState(false);
  const fade = useRef(new Animated.Value(0)).current;

  const messages = useMemo(() => p.items.flatMap((i) => (i.type === 'message' ? [i.data] : [])), [p.items]);
  const flags = useMemo(() => groupFlags(messages), [messages]);

  useEffect(() => {
    Animated.timing(fade, { toValue: showNewest ? 1 : 0, duration: 200, useNativeDriver: false }).start();
  }, [showNewest, fade]);

  useEffect(() => {
    if (p.managed && p.loadingDone && p.items.length === 0 && !initialRef.current) {
      initialRef.current = true;
      setInitialDone(true);
    }
  }, [p.managed, p.loadingDone, p.items.length]);

  // the anchor goes 500 ms after the older page has loaded
  useEffect(() => {
    if (p.loadingOlder || !anchor.current) return;
    clearTimeout(timers.current.anchor);
    timers.current.anchor = setTimeout(() => (anchor.current = null), 500);
  }, [p.loadingOlder]);

  // the scroll view may still report a scroll after the list has gone
  const mounted = useRef(true);
  useEffect(() => {
    const t = timers.current;
    mounted.current = true;
    return () => {
      mounted.current = false;
      clearTimeout(t.initial);
      clearTimeout(t.follow);
      clearTimeout(t.anchor);
    };
  }, []);

  // Moves the view by however far the anchored message moved, from where the view is now: the
  // older page lands in the same commit as its items, before any size change is reported.
  const holdAnchor = () => {
    const a = anchor.current;
    if (!a) return false;
    const now = topOf(a.id);
    if (now === null) return true;
    const delta = now - a.top;
    if (Math.abs(delta) > 1) {
      const node = list.current?.getScrollableNode?.() as { scrollTop?: number } | undefined;
      const current = typeof node?.scrollTop === 'number' ? node.scrollTop : a.offset;
      list.current?.scrollToOffset({ offset: Math.max(0, current + delta), animated: false });
    }
    return true;
  };

  useLayoutEffect(() => {
    if (p.managed) holdAnchor();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [p.items]);

  const onContentSizeChange = (_w: number, h: number) => {
    content.current = h;
    if (!p.managed) return;
    if (!initialRef.current) {
      if (h <= 0) return;
      list.current?.scrollToEnd({ animated: false });
      stick.current = true;
      clearTimeout(timers.current.initial);
      timers.current.initial = setTimeout(() => {
        list.current?.scrollToEnd({ animated: false });
        initialRef.current = true;
        setInitialDone(true);
      }, 150);
      return;
    }
    if (holdAnchor()) return;
    if (stick.current) {
      list.current?.scrollToEnd({ animated: true });
      clearTimeout(timers.current.follow);
      timers.current.follow = setTimeout(() => {
        if (stick.current) list.current?.scrollToEnd({ animated: false });
      }, 350);
    }
  };

  const onScroll = (e: NativeSyntheticEvent<NativeScrollEvent>) => {
    if (!p.managed || !mounted.current) return;
    const { contentOffset, contentSize, layoutMeasurement } = e.nativeEvent;
    const previousY = offset.current;
    offset.current = contentOffset.y;
    if (!initialRef.current) return;
    viewport.current = layoutMeasurement.height;
    const distance = contentSize.height - layoutMeasurement.height - contentOffset.y;
    stick.current = distance < 150;
    setShowNewest(distance > 200);
    const reading = { y: contentOffset.y, previousY, viewport: layoutMeasurement.height, hasOlder: p.hasOlder, loadingOlder: p.loadingOlder, held: !!anchor.current };
    if (asksForOlderPage(reading)) {
      const first = messages[0];
      anchor.current = first ? { id: first.id, top: topOf(first.id) ?? 0, offset: contentOffset.y } : { id: '', top: 0, offset: contentOffset.y };
      p.loadOlder();
    }
  };

  const renderItem = ({ item }: { item: MessageListItem }) => {
    if (item.type === 'date') {
      return (
        <View style={styles.date}>
          <View style={[styles.hairline, { backgroundColor: c.border.default }]} />
          <Text size="xs" medium style={{ color: c.text.helper, backgroundColor: c.bg.page, paddingHorizontal: 8 }}>
            {item.label}
          </Text>
          <View style={[styles.hairline, { backgroundColor: c.border.default }]} />
        </View>
      );
    }
    const m = item.data;
    const f = flags.get(m.id) ?? { first: true, last: true };
    const failed = m.status === 'failed' || m.status === 'undelivered';
    return (
      <MessageBubble
        message={m}
        onInfoPress={() => p.onInfo(m)}
        onRetry={p.onRetry && failed ? () => p.onRetry!(m) : undefined}
        isFirstInGroup={f.first}
        isLastInGroup={f.last}
        currentUserId={p.currentUserId}
        orgUserNames={p.orgUserNames}
      />
    );
  };

  return (
    <View style={{ flex: 1 }}>
      <FlatList
        ref={list}
        testID="message-list"
        data={p.items}
        keyExtractor={(i) => (i.type === 'date' ? i.key : `m-${i.data.id}`)}
        renderItem={renderItem}
        onContentSizeChange={onContentSizeChange}
        onLayout={(e) => (viewport.current = e.nativeEvent.layout.height)}
        onScroll={onScroll}
        scrollEventThrottle={32}
        style={{ opacity: initialDone ? 1 : 0 }}
        contentContainerStyle={{ paddingHorizontal: spacing.md, paddingBottom: spacing.md }}
        ListHeaderComponent={
          p.managed ? <View style={styles.olderStrip}>{p.loadingOlder ? <ActivityIndicator size="small" color={brand.coral} /> : null}</View> : null
        }
      />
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
            onPress={() => list.current?.scrollToEnd({ animated: true })}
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
  date: { flexDirection: 'row', alignItems: 'center', marginVertical: spacing.md },
  hairline: { flex: 1, height: StyleSheet.hairlineWidth },
  olderStrip: { height: 40, alignItems: 'center', justifyContent: 'center' },
  newest: { position: 'absolute', right: spacing.lg },
  newestButton: { width: 44, height: 44, borderRadius: 22, alignItems: 'center', justifyContent: 'center' },
  newestBadge: { position: 'absolute', top: -4, right: -4, minWidth: 18, height: 18, borderRadius: 9, backgroundColor: '#fff', alignItems: 'center', justifyContent: 'center', paddingHorizontal: 3 },
});
