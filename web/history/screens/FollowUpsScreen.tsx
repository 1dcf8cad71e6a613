// The Follow-ups tab: the user's open action items across calls, for plans that include them.
import { useFocusEffect, useRouter } from 'expo-router';
import { AlertCircle, ChevronRight, ListTodo } from 'lucide-react-native';
import React, { useCallback, useState } from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, View, type RefreshControlProps } from 'react-native';
import { useQueryClient } from '@tanstack/react-query';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { infoAlert } from '../../ui/alerts';
import { useHint } from '../../ui/HiddenHint';
import { EmptyState } from '../../ui/kit';
import { PullToRefresh, usePullRefresh } from '../../ui/PullToRefresh';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { useStableCallback } from '../../ui/useStableCallback';
import { WindowedList } from '../../ui/WindowedList';
import { product, radius, spacing } from '../../ui/tokens';
import { relativeTime } from '../frame';
import { MY_FOLLOW_UPS_KEY, useFollowUpsEntitled, useMarkMyFollowUpDone, useMyFollowUps } from '../queries/followUps';
import { useAuth } from '../services';
import type { MyFollowUpRow } from '../types';
import { AiBadge } from './CallFollowUpsPanel';
import { followUpCallLabel, markDoneFailureMessage } from './followUpText';

export const PLAN_NOTICE =
  'Ulvo pulls action items from your recorded calls and lists them here, so nothing you promised on a call slips through. Follow-ups are part of Vorn Ultra. Ask your administrator to turn them on.';

// Memoised with a handler that takes the call's id, so the list moves without re-rendering its cards.
const FollowUpCard = React.memo(function FollowUpCard({
  row,
  onOpen,
  now,
}: {
  row: MyFollowUpRow;
  onOpen: (uniqueid: string) => void;
  now: number;
}) {
  const c = useColors();
  const mark = useMarkMyFollowUpDone();
  const label = followUpCallLabel(row);
  const when = row.callRecordedAt ? relativeTime(row.callRecordedAt, { now }) : '';
  const a11y = `${row.followUp.text}. ${label}${when ? `, ${when}` : ''}`;
  const hint = useHint('Opens the call');
  const markDone = () =>
    mark.mutate(
      { uniqueid: row.callUniqueid, fuId: row.followUp.id },
      { onError: (error) => infoAlert("Couldn't update follow-up", markDoneFailureMessage(error)) },
    );
  return (
    <View
      style={[styles.card, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}
      testID={`my-follow-up-${row.followUp.id}`}
    >
      <Pressable
        accessibilityRole="checkbox"
        aria-checked={false}
        accessibilityLabel={`Mark done: ${row.followUp.text}`}
        disabled={mark.isPending}
        onPress={markDone}
        style={styles.target}
      >
        <View style={[styles.box, { borderColor: c.border.input }]} />
      </Pressable>
      <Pressable
        accessibilityRole="link"
        accessibilityLabel={a11y}
        {...hint.props}
        onPress={() => onOpen(row.callUniqueid)}
        style={{ flex: 1, flexDirection: 'row', alignItems: 'center', gap: spacing.sm, paddingVertical: 12, paddingRight: 12 }}
      >
        <View style={{ flex: 1, gap: 4 }}>
          <Text numberOfLines={2} color={c.text.primary}>
            {row.followUp.text}
          </Text>
          <View style={{ flexDirection: 'row', alignItems: 'center', gap: spacing.sm }}>
            {row.followUp.source === 'ai' ? <AiBadge /> : null}
            <Text variant="caption" numberOfLines={1} style={{ flexShrink: 1 }}>
              {when ? `${label} \u00B7 ${when}` : label}
            </Text>
          </View>
        </View>
        <ChevronRight size={16} color={c.text.disabled} />
        {hint.element}
      </Pressable>
    </View>
  );
});

const followUpKey = (r: MyFollowUpRow) => `${r.callUniqueid}:${r.followUp.id}`;
// A card as drawn with one line of text, and the 8 px above every card but the first.
const FOLLOW_UP_ESTIMATE = 72;

/** A centred notice that still offers pull-to-refresh where the tab has something to re-read. */
function Centered({ children, refreshControl }: { children: React.ReactNode; refreshControl?: React.ReactElement<RefreshControlProps> }) {
  return (
    <ScrollView contentContainerStyle={styles.grow} refreshControl={refreshControl}>
      {children}
    </ScrollView>
  );
}

export default function FollowUpsScreen() {
  const c = useColors();
  const insets = useSafeAreaInsets();
  const router = useRouter();
  const client = useQueryClient();
  const { hasProduct } = useAuth();
  const telephony = hasProduct('vorn');
  const entitlement = useFollowUpsEntitled();
  const entitled = telephony && entitlement.data === true;
  const list = useMyFollowUps(entitled);
  // Relative times are read afresh each time the tab gains focus (and when a row changes).
  const [now, setNow] = useState(Date.now);

  useFocusEffect(
    useCallback(() => {
      setNow(Date.now());
      void client.invalidateQueries({ queryKey: MY_FOLLOW_UPS_KEY });
    }, [client]),
  );
  const open = useStableCallback((uniqueid: string) => router.push(`/calls/${encodeURIComponent(uniqueid)}`));
  const renderItem = useCallback(
    ({ item, index }: { item: MyFollowUpRow; index: number }) => (
      <View style={index > 0 ? styles.apart : null}>
        <FollowUpCard row={item} onOpen={open} now={now} />
      </View>
    ),
    [open, now],
  );

  const { refreshing, onRefresh: refresh } = usePullRefresh(() =>
    Promise.allSettled([telephony ? entitlement.refetch() : null, entitled ? list.refetch() : null]),
  );
  const refreshControl = <PullToRefresh refreshing={refreshing} onRefresh={refresh} />;
  const rows = list.data ?? [];

  let body: React.ReactNode;
  if ((telephony && entitlement.isPending) || (entitled && list.isPending)) {
    body = (
      <View style={styles.center}>
        <ActivityIndicator accessibilityLabel="Loading follow-ups" aria-label="Loading follow-ups" color={c.text.helper} />
      </View>
    );
  } else if (entitlement.isError || list.isError) {
    body = (
      <Centered refreshControl={refreshControl}>
        <EmptyState
          icon={<AlertCircle size={36} color={product.vorn} />}
          tintColor={product.vorn}
          title="Couldn't load your follow-ups"
          description="Check your connection and try again."
          onRetry={() => void refresh()}
          retrying={refreshing}
        />
      </Centered>
    );
  } else if (entitled && rows.length === 0) {
    body = (
      <Centered refreshControl={refreshControl}>
        <EmptyState
          icon={<ListTodo size={36} color={product.vorn} />}
          tintColor={product.vorn}
          title="No open follow-ups"
          description="When Ulvo pulls an action item from one of your calls, it lands here."
        />
      </Centered>
    );
  } else if (entitled) {
    body = (
      <WindowedList
        data={rows}
        keyExtractor={followUpKey}
        estimatedItemHeight={FOLLOW_UP_ESTIMATE}
        initialNumToRender={10}
        maxToRenderPerBatch={8}
        windowSize={7}
        contentContainerStyle={{ padding: spacing.lg }}
        refreshControl={refreshControl}
        renderItem={renderItem}
      />
    );
  } else {
    body = (
      <Centered refreshControl={telephony ? refreshControl : undefined}>
        <EmptyState
          icon={<ListTodo size={36} color={product.vorn} />}
          tintColor={product.vorn}
          title="Follow-ups"
          description={PLAN_NOTICE}
        />
      </Centered>
    );
  }

  return (
    <View style={{ flex: 1, paddingTop: insets.top, backgroundColor: c.bg.page }}>
      <View style={[styles.header, { borderBottomColor: c.border.default }]}>
        <Text variant="heading" accessibilityRole="header">
          Follow-ups
        </Text>
        {entitled && rows.length > 0 ? <Text variant="helper">{`${rows.length} open`}</Text> : null}
      </View>
      <View style={{ flex: 1 }}>{body}</View>
    </View>
  );
}

const styles = StyleSheet.create({
  header: {
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'space-between',
    paddingHorizontal: spacing.lg,
    paddingVertical: spacing.md,
    borderBottomWidth: StyleSheet.hairlineWidth,
  },
  center: { flex: 1, alignItems: 'center', justifyContent: 'center' },
  grow: { flexGrow: 1, justifyContent: 'center' },
  card: { flexDirection: 'row', alignItems: 'center', borderRadius: radius.lg, borderWidth: StyleSheet.hairlineWidth },
  target: { width: 44, height: 44, alignItems: 'center', justifyContent: 'center', marginLeft: 4 },
  box: { width: 22, height: 22, borderRadius: 6, borderWidth: 1.5 },
  apart: { paddingTop: 8 },
});
