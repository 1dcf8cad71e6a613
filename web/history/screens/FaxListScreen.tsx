// Messages → Fax: sent and received faxes with live updates, the fax on its way, search and the
// button that opens the sender. Unread inbound faxes are marked seen each time the screen shows.
import { router, useFocusEffect } from 'expo-router';
import { FileText, Plus } from 'lucide-react-native';
import React, { useCallback, useMemo, useState } from 'react';
import { Pressable, StyleSheet, View } from 'react-native';

import { EmptyState, ListSkeleton } from '../../ui/kit';
import { PullToRefresh } from '../../ui/PullToRefresh';
import { useColors } from '../../ui/ThemeProvider';
import { WindowedList } from '../../ui/WindowedList';
import { brand, product, shadow, spacing } from '../../ui/tokens';
import { faxMatchesQuery, isInProgress, type FaxRecord } from '../fax/rules';
import { useFaxList, useFaxSocket, useMarkAllFaxesSeen } from '../queries/fax';
import { FaxRow, FaxSessionMonitor } from './FaxRow';
import { SearchHeader } from './SearchHeader';

const faxKey = (f: FaxRecord) => f.id;
const openFax = (id: string) => router.push(`/fax/${encodeURIComponent(id)}` as never);
// A row as drawn: the 40 px tile between 12 px paddings and a hairline.
const FAX_ROW_ESTIMATE = 65;

export function FaxListScreen() {
  const c = useColors();
  const list = useFaxList();
  const markAllSeen = useMarkAllFaxesSeen();
  const [query, setQuery] = useState('');
  // Relative times are read afresh each time the list gains focus (and when a fax changes).
  const [now, setNow] = useState(Date.now);
  useFaxSocket();

  // Once per focus; a mark that fails is tried again at the next focus only.
  const listReady = list.isSuccess;
  useFocusEffect(
    useCallback(() => {
      if (listReady) void markAllSeen();
    }, [listReady, markAllSeen]),
  );
  useFocusEffect(useCallback(() => setNow(Date.now()), []));

  const records = useMemo(() => list.data?.records ?? [], [list.data]);
  const trimmed = query.trim();
  const shown = useMemo(() => (trimmed ? records.filter((f) => faxMatchesQuery(f, query)) : records), [records, query, trimmed]);
  const active = records.find(isInProgress);
  const renderItem = useCallback(
    ({ item, index }: { item: FaxRecord; index: number }) => <FaxRow record={item} borderTop={index > 0} onPress={openFax} now={now} />,
    [now],
  );

  let empty: React.ReactNode = null;
  if (shown.length === 0) {
    if (list.isPending) empty = <ListSkeleton rows={8} />;
    else if (list.isError && !list.data)
      empty = (
        <EmptyState
          icon={<FileText size={36} color={product.vorn} />}
          tintColor={product.vorn}
          title="Couldn't load faxes"
          description="Something went wrong loading your fax history. Check your connection and try again."
          onRetry={() => void list.refetch()}
          retrying={list.isFetching}
        />
      );
    else if (records.length > 0) empty = <EmptyState title="No matching faxes" description={`No faxes match \u201C${trimmed}\u201D.`} />;
    else
      empty = (
        <EmptyState
          icon={<FileText size={36} color={product.vorn} />}
          tintColor={product.vorn}
          title="No faxes yet"
          description="Sent and received faxes will appear here."
        />
      );
  }

  return (
    <View style={{ flex: 1, backgroundColor: c.bg.page }}>
      {active ? <FaxSessionMonitor activeFax={active} /> : null}
      <WindowedList
        data={shown}
        keyExtractor={faxKey}
        estimatedItemHeight={FAX_ROW_ESTIMATE}
        initialNumToRender={10}
        maxToRenderPerBatch={8}
        windowSize={7}
        refreshControl={<PullToRefresh refreshing={list.isRefetching} onRefresh={() => void list.refetch()} />}
        ListHeaderComponent={<SearchHeader query={query} onQuery={setQuery} placeholder="Search faxes…" />}
        ListEmptyComponent={<View style={{ paddingTop: spacing['2xl'] }}>{empty}</View>}
        renderItem={renderItem}
        contentContainerStyle={{ paddingBottom: 96 }}
      />
      <Pressable
        accessibilityRole="button"
        accessibilityLabel="Send fax"
        onPress={() => router.push('/send-fax')}
        style={[styles.fab, shadow.md, { backgroundColor: brand.coral }]}
      >
        <Plus size={24} color="#FFFFFF" />
      </Pressable>
    </View>
  );
}

const styles = StyleSheet.create({
  fab: {
    position: 'absolute',
    right: 24,
    bottom: 24,
    width: 52,
    height: 52,
    borderRadius: 26,
    alignItems: 'center',
    justifyContent: 'center',
  },
});
