// Calls → Recents: the newest 50 calls with search; opening the list marks missed calls seen.
import { useFocusEffect, useRouter } from 'expo-router';
import { AlertCircle, ChevronRight, Phone } from 'lucide-react-native';
import React, { useCallback, useMemo, useState } from 'react';
import { Pressable, StyleSheet, View } from 'react-native';

import { EmptyState, ListSkeleton, SearchBar } from '../../ui/kit';
import { PullToRefresh } from '../../ui/PullToRefresh';
import { Text } from '../../ui/Text';
import { useStableCallback } from '../../ui/useStableCallback';
import { WindowedList } from '../../ui/WindowedList';
import { useColors } from '../../ui/ThemeProvider';
import { brand, product, spacing, typography } from '../../ui/tokens';
import { rowDurationText } from '../callFacts';
import { matchesCallerSearch, relativeTime } from '../frame';
import { RECENT_CALLS_LIMIT, useRecentCalls } from '../queries/calls';
import { useMissedCallsUnread } from '../queries/missedCalls';
import { RECENTS_ROW_LABEL, recentsRowKind } from '../rowKind';
import type { CdrRecord } from '../types';
import { CallRoutingNote, LineTypeBadge, RowKindTile } from './callPieces';
import { useContactLookup } from '../services';
import { callerLine, type ContactLookup } from './useCallerLine';

export const DEGRADED_NOTICE = "Showing cached call history \u2014 we can't reach your phone system right now.";

export function callRowAccessibilityLabel(parts: {
  kindLabel: string;
  name: string;
  geo: string | null;
  lineType: string | null;
  time: string;
  duration: string;
  recorded: boolean;
  note: string | null;
}): string {
  return [
    `${parts.kindLabel} call ${parts.name}`,
    parts.geo,
    parts.lineType,
    parts.time,
    parts.duration,
    parts.recorded ? 'recorded' : null,
    parts.note,
  ]
    .filter((p): p is string => !!p)
    .join(', ');
}

// Memoised, with the screen's shared directory lookup and clock: the list moves without
// re-rendering the rows it keeps, and no row subscribes to the directory itself.
const CallRow = React.memo(function CallRow({
  record,
  onOpen,
  nameOf,
  now,
}: {
  record: CdrRecord;
  onOpen: (id: string) => void;
  nameOf: ContactLookup;
  now: number;
}) {
  const c = useColors();
  const kind = recentsRowKind(record);
  const { display, note } = callerLine(record, nameOf);
  const time = relativeTime(record.callDate, { now });
  const duration = rowDurationText(record.billsec);
  const recorded = record.recordingPath != null;
  const label = callRowAccessibilityLabel({
    kindLabel: RECENTS_ROW_LABEL[kind],
    name: display.primary,
    geo: display.geoLabel,
    lineType: display.lineTypeLabel,
    time,
    duration,
    recorded,
    note,
  });
  return (
    <Pressable
      testID={`recent-${record.id}`}
      accessibilityRole="button"
      accessibilityLabel={label}
      onPress={() => onOpen(record.id)}
      style={({ pressed }) => [styles.row, { borderBottomColor: c.border.default, opacity: pressed ? 0.7 : 1 }]}
    >
      <View>
        <RowKindTile kind={kind} size={36} iconSize={16} />
        {recorded ? <View style={[styles.recordedDot, { borderColor: c.bg.page }]} /> : null}
      </View>
      <View style={{ flex: 1, gap: 2 }}>
        <View style={styles.line}>
          <Text
            numberOfLines={1}
            medium
            maxFontSizeMultiplier={1.6}
            color={c.text.primary}
            style={{ flexShrink: 1, fontSize: typography.size.base }}
          >
            {display.primary}
          </Text>
          {display.secondary ? null : <LineTypeBadge label={display.lineTypeLabel} />}
        </View>
        <CallRoutingNote note={note} />
        {display.secondary ? (
          <View style={styles.line}>
            <Text numberOfLines={1} color={c.text.helper} style={{ flexShrink: 1, fontSize: typography.size.xs }}>
              {display.secondary}
            </Text>
            <LineTypeBadge label={display.lineTypeLabel} />
          </View>
        ) : null}
      </View>
      <View style={{ alignItems: 'flex-end', gap: 2 }}>
        <Text variant="caption">{time}</Text>
        {duration ? <Text variant="caption">{duration}</Text> : null}
      </View>
      <ChevronRight size={16} color={c.text.disabled} />
    </Pressable>
  );
});

const recordKey = (r: CdrRecord) => r.id;
// A row as drawn with one line of text under the name: the tallest of its columns between paddings.
const CALL_ROW_ESTIMATE = 62;

export default function RecentsScreen() {
  const c = useColors();
  const router = useRouter();
  const query = useRecentCalls(RECENT_CALLS_LIMIT);
  const { markAllSeen } = useMissedCallsUnread();
  const [search, setSearch] = useState('');
  const { refetch } = query;
  const nameOf = useContactLookup();
  // Relative times are read afresh each time the list gains focus (and when its records change).
  const [now, setNow] = useState(Date.now);

  useFocusEffect(
    useCallback(() => {
      setNow(Date.now());
      void refetch();
      markAllSeen();
    }, [refetch, markAllSeen]),
  );

  const records = useMemo(() => query.data?.records ?? [], [query.data]);
  const term = search.trim();
  const shown = useMemo(() => (term ? records.filter((r) => matchesCallerSearch(r, term)) : records), [records, term]);
  const open = useStableCallback((id: string) => router.push(`/calls/${encodeURIComponent(id)}`));
  const renderItem = useCallback(
    ({ item }: { item: CdrRecord }) => <CallRow record={item} onOpen={open} nameOf={nameOf} now={now} />,
    [open, nameOf, now],
  );
  const retry = () => void refetch();

  const state = (title: string, description: string, withRetry: boolean, Icon = AlertCircle) => (
    <EmptyState
      icon={<Icon size={36} color={product.vorn} />}
      tintColor={product.vorn}
      title={title}
      description={description}
      onRetry={withRetry ? retry : undefined}
      retrying={query.isFetching}
    />
  );

  let body: React.ReactNode;
  if (query.isPending && query.fetchStatus !== 'idle') {
    body = <ListSkeleton rows={10} />;
  } else if (query.isError) {
    body = state("Couldn't load recent calls", 'Check your connection and try again.', true);
  } else if (query.data?.degraded && records.length === 0) {
    body = state('Call history temporarily unavailable', "We can't reach your phone system right now.", true);
  } else if (records.length === 0) {
    body = state('No Recent Calls', 'Calls from all your devices will appear here.', false, Phone);
  } else {
    body = (
      <WindowedList
        data={shown}
        keyExtractor={recordKey}
        estimatedItemHeight={CALL_ROW_ESTIMATE}
        initialNumToRender={12}
        maxToRenderPerBatch={8}
        windowSize={7}
        refreshControl={<PullToRefresh refreshing={query.isRefetching} onRefresh={retry} />}
        ListHeaderComponent={
          <View style={{ paddingHorizontal: spacing.lg, paddingTop: spacing.md }}>
            <SearchBar value={search} onChangeText={setSearch} placeholder="Search calls…" />
            {query.data?.degraded ? (
              <View accessibilityRole="alert" style={[styles.notice, { backgroundColor: c.bg.surface, borderColor: c.border.default }]}>
                <AlertCircle size={14} color={c.text.helper} />
                <Text variant="caption" style={{ flex: 1 }}>
                  {DEGRADED_NOTICE}
                </Text>
              </View>
            ) : null}
          </View>
        }
        renderItem={renderItem}
        ListEmptyComponent={
          <Text testID="recents-no-match" variant="helper" style={{ textAlign: 'center', padding: spacing['2xl'] }}>
            {`No calls match "${term}".`}
          </Text>
        }
      />
    );
  }
  return <View style={{ flex: 1, backgroundColor: c.bg.page }}>{body}</View>;
}

const styles = StyleSheet.create({
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: spacing.md,
    paddingHorizontal: spacing.lg,
    paddingVertical: spacing.md,
    borderBottomWidth: StyleSheet.hairlineWidth,
  },
  line: { flexDirection: 'row', alignItems: 'center', gap: 6 },
  recordedDot: {
    position: 'absolute',
    top: -1,
    right: -1,
    width: 9,
    height: 9,
    borderRadius: 4.5,
    borderWidth: 1.5,
    backgroundColor: brand.coral,
  },
  notice: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: 6,
    borderWidth: StyleSheet.hairlineWidth,
    borderRadius: 8,
    padding: 10,
    marginBottom: 8,
  },
});
