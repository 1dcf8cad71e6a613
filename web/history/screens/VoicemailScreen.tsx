// Calls → Voicemail: the box's messages with an unread banner, search, one expanded player at a
// time, optimistic read and delete, and a sync with the PBX.
import { useFocusEffect } from 'expo-router';
import { Mic } from 'lucide-react-native';
import React, { useCallback, useMemo, useState } from 'react';
import { StyleSheet, View } from 'react-native';

import { useMakeCallWithGuards } from '../../telephony';
import { confirmAlert, infoAlert } from '../../ui/alerts';
import { textOnFill } from '../../ui/ink';
import { EmptyState, ListSkeleton } from '../../ui/kit';
import { PullToRefresh } from '../../ui/PullToRefresh';
import { Text } from '../../ui/Text';
import { useStableCallback } from '../../ui/useStableCallback';
import { WindowedList } from '../../ui/WindowedList';
import { useColors } from '../../ui/ThemeProvider';
import { product, spacing } from '../../ui/tokens';
import { openInNewWindow } from '../openAddress';
import { getAudioUrl, useDeleteLatch, useMarkVoicemailRead, usePullToRefreshVoicemail, useVoicemail } from '../queries/voicemail';
import { shouldMarkReadOnPlayback, voicemailCallerLabel, voicemailMatchesQuery, type VoicemailMessage } from '../voicemail/rules';
import { useVoicemailAudio } from '../voicemail/useVoicemailAudio';
import { SearchHeader } from './SearchHeader';
import { VoicemailRow } from './VoicemailRow';

export async function downloadVoicemail(id: string): Promise<void> {
  try {
    await openInNewWindow(await getAudioUrl(id));
  } catch {
    infoAlert('Download failed', 'Could not download the voicemail. Please try again.');
  }
}

export function unreadBannerText(messages: VoicemailMessage[]): string | null {
  const n = messages.filter((m) => !m.isRead).length;
  return n > 0 ? `${n} unread ${n === 1 ? 'voicemail' : 'voicemails'}` : null;
}

const messageKey = (m: VoicemailMessage) => m.id;
// A collapsed row as drawn: the 36 px icon between 12 px paddings and a hairline.
const VOICEMAIL_ROW_ESTIMATE = 61;

export function VoicemailScreen() {
  const c = useColors();
  const list = useVoicemail();
  const { messages, refetch } = list;
  const { refreshing, onRefresh } = usePullToRefreshVoicemail();
  const markRead = useMarkVoicemailRead();
  const call = useMakeCallWithGuards();
  const [expanded, setExpanded] = useState<string | null>(null);
  const [query, setQuery] = useState('');
  // Relative times are read afresh each time the list gains focus (and when a message changes).
  const [now, setNow] = useState(Date.now);

  useFocusEffect(
    useCallback(() => {
      setNow(Date.now());
      void refetch();
    }, [refetch]),
  );

  const onPlaying = useCallback(
    (id: string) => {
      const message = list.data?.messages.find((m) => m.id === id);
      if (shouldMarkReadOnPlayback(message, 'playing')) markRead.mutate({ id, isRead: true });
    },
    [list.data, markRead],
  );
  const player = useVoicemailAudio(expanded, onPlaying);
  const deleteNow = useDeleteLatch(useCallback((id: string) => setExpanded((cur) => (cur === id ? null : cur)), []));

  const trimmed = query.trim();
  const shown = useMemo(() => (trimmed ? messages.filter((m) => voicemailMatchesQuery(m, query)) : messages), [messages, query, trimmed]);

  const confirmDelete = useStableCallback((m: VoicemailMessage) => {
    const caller = voicemailCallerLabel(m);
    confirmAlert({
      title: 'Delete Voicemail',
      message: `Delete voicemail from ${caller}?`,
      confirmText: 'Delete',
      destructive: true,
      onConfirm: () => deleteNow(m.id),
    });
  });
  const toggle = useCallback((id: string) => setExpanded((cur) => (cur === id ? null : id)), []);
  const callBack = useStableCallback((number: string) => void call(number));
  const download = useCallback((id: string) => void downloadVoicemail(id), []);
  const renderItem = useCallback(
    ({ item }: { item: VoicemailMessage }) => (
      <VoicemailRow
        message={item}
        expanded={expanded === item.id}
        onToggle={toggle}
        onDelete={confirmDelete}
        player={expanded === item.id ? player : null}
        onCallBack={callBack}
        onDownload={download}
        now={now}
      />
    ),
    [expanded, player, toggle, confirmDelete, callBack, download, now],
  );
  const banner = useMemo(() => unreadBannerText(messages), [messages]);

  if (list.isPending) return <ListSkeleton rows={6} />;
  if (list.isError && !list.data) {
    return (
      <View style={styles.center}>
        <EmptyState
          icon={<Mic size={36} color={product.vorn} />}
          tintColor={product.vorn}
          title="Couldn't load voicemail"
          description="Check your connection and try again."
          onRetry={() => void refetch()}
          retrying={list.isFetching}
        />
      </View>
    );
  }
  if (messages.length === 0) {
    return (
      <View style={styles.center}>
        <EmptyState
          icon={<Mic size={36} color={product.vorn} />}
          tintColor={product.vorn}
          title="No Voicemails"
          description="Voicemails left on your extension will appear here."
          onRetry={() => void onRefresh()}
          retryLabel="Check again"
          retrying={refreshing}
        />
      </View>
    );
  }

  return (
    <View style={{ flex: 1, backgroundColor: c.bg.page }}>
      {banner ? (
        <View testID="voicemail-unread-banner" style={[styles.banner, { backgroundColor: `${product.vorn}18` }]}>
          <Text medium color={textOnFill(product.vorn, `${product.vorn}18`, c)}>
            {banner}
          </Text>
        </View>
      ) : null}
      <WindowedList
        data={shown}
        keyExtractor={messageKey}
        estimatedItemHeight={VOICEMAIL_ROW_ESTIMATE}
        initialNumToRender={10}
        maxToRenderPerBatch={8}
        windowSize={7}
        refreshControl={<PullToRefresh refreshing={refreshing} onRefresh={() => void onRefresh()} />}
        ListHeaderComponent={<SearchHeader query={query} onQuery={setQuery} placeholder="Search voicemail…" />}
        ListEmptyComponent={
          <Text variant="helper" style={{ textAlign: 'center', padding: spacing['2xl'] }}>
            {`No voicemails match \u201C${trimmed}\u201D.`}
          </Text>
        }
        renderItem={renderItem}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  center: { flex: 1, justifyContent: 'center' },
  banner: { paddingHorizontal: spacing.lg, paddingVertical: spacing.sm },
});
