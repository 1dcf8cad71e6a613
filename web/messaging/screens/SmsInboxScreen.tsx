// The shared inbox: every conversation of the user's business numbers, narrowed by search, line
// and filter, pinned ones first, with row actions and the compose button.
import { useRouter } from 'expo-router';
import {
  AlertCircle,
  Archive,
  ArchiveRestore,
  Ban,
  Lock,
  MailOpen,
  MessageSquare,
  PenSquare,
  Pin,
  ShieldAlert,
  ShieldCheck,
} from 'lucide-react-native';
import React, { useCallback, useMemo, useState } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';

import { useContactLookup } from '../../telephony';
import { formatPhone } from '../../ui/format';
import { inkFor } from '../../ui/ink';
import { BottomSheet, EmptyState, ListSkeleton, SearchBar } from '../../ui/kit';
import { PullToRefresh, usePullRefresh } from '../../ui/PullToRefresh';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, product, spacing } from '../../ui/tokens';
import { useStableCallback } from '../../ui/useStableCallback';
import { usePreferences } from '../frame';
import { conversationRowActions, inboxFilters, isConversationBlocked, type InboxFilter, type RowActionIcon } from '../inboxRules';
import { useConversations, usePhoneAccess } from '../queries/conversations';
import { ReconnectingBanner } from '../ReconnectingBanner';
import type { Conversation } from '../types';
import { usePinnedConversations } from '../usePinnedConversations';
import { useSmsSocket } from '../useSmsSocket';
import { FilterChips, PhoneChipBar } from './inbox/Chips';
import { NearEnd } from './inbox/NearEnd';
import { InboxRows } from './inbox/InboxRows';
import { useRowActions } from './inbox/useRowActions';

const ACTION_ICONS: Record<RowActionIcon, typeof Pin> = { Pin, MailOpen, Archive, ArchiveRestore, ShieldCheck, ShieldAlert, Ban };

function emptyCopy(o: { failed: boolean; filter: InboxFilter; search: string; line: string | null; noAccess: boolean }) {
  if (o.failed) return { icon: 'error', title: "Couldn't load messages", text: 'Check your connection and try again.' } as const;
  const searching = !!o.search.trim();
  if (o.filter === 'blocked' && !searching && !o.line)
    return { icon: 'ban', title: 'No blocked senders', text: 'Senders you block appear here, so you can unblock them.' } as const;
  if (searching || o.line || o.filter !== 'all')
    return { icon: 'message', title: 'No results', text: 'Try a different search, filter, or phone number.' } as const;
  if (o.noAccess)
    return {
      icon: 'lock',
      title: 'No messaging access',
      text: "You don't have access to any SMS lines yet. Ask your administrator to grant you messaging access.",
    } as const;
  return { icon: 'product', title: 'No conversations yet', text: 'Tap the compose button to send your first message.' } as const;
}

export default function SmsInboxScreen() {
  const c = useColors();
  const router = useRouter();
  const { isBlocked } = usePreferences();
  const [line, setLine] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<InboxFilter>('all');
  const [sheetRow, setSheetRow] = useState<Conversation | null>(null);
  const { pinnedIds, togglePin } = usePinnedConversations();
  const actions = useRowActions(togglePin);
  useSmsSocket(null);

  const access = usePhoneAccess();
  const phones = useMemo(() => (access.data?.phones ?? []).filter((p) => p.messagingEnabled === true), [access.data]);
  const noAccess = access.isSuccess && phones.length === 0;

  const filters = useMemo(() => inboxFilters(line, search, filter), [line, search, filter]);
  const list = useConversations(filters);
  const pull = usePullRefresh(() => list.refetch());
  // the rows draw a fresh answer in the background (InboxRows)
  const answer = useMemo(() => ({ data: list.data, filters }), [list.data, filters]);
  const showLineBadge = !line && phones.length > 1;
  const directoryName = useContactLookup();
  // the rows are memoised: every handler they get keeps its identity while the screen re-renders
  const onOpen = useStableCallback(actions.open);
  const onArchive = useStableCallback(actions.archive);
  const onMute = useStableCallback(actions.mute);
  const onDelete = useStableCallback(actions.remove);
  const loadMore = useCallback(() => {
    if (list.hasNextPage && !list.isFetchingNextPage) void list.fetchNextPage();
  }, [list]);

  const empty = emptyCopy({ failed: list.isError, filter, search, line, noAccess });
  const emptyIcon = {
    error: <AlertCircle size={36} color={c.semantic.error} />,
    ban: <Ban size={36} color={c.text.helper} />,
    message: <MessageSquare size={36} color={c.text.helper} />,
    lock: <Lock size={36} color={c.text.helper} />,
    product: <MessageSquare size={36} color={product.plorn} />,
  }[empty.icon];

  const sheetActions = sheetRow
    ? conversationRowActions(sheetRow, { pinned: pinnedIds.has(sheetRow.id), blocked: isConversationBlocked(sheetRow, isBlocked) })
    : [];

  return (
    <View style={{ flex: 1, backgroundColor: c.bg.page }}>
      <ReconnectingBanner />
      <View style={{ paddingHorizontal: spacing.lg, paddingTop: spacing.md }}>
        <SearchBar value={search} onChangeText={setSearch} placeholder="Search conversations…" accessibilityLabel="Search conversations" />
      </View>
      <PhoneChipBar phones={phones} selected={line} onSelect={setLine} />
      <FilterChips value={filter} onChange={setFilter} />
      {list.isPending ? (
        <ListSkeleton rows={3} />
      ) : (
        <InboxRows
          answer={answer}
          filter={filter}
          isBlocked={isBlocked}
          pinnedIds={pinnedIds}
          showLineBadge={showLineBadge}
          directoryName={directoryName}
          onOpen={onOpen}
          onShowActions={setSheetRow}
          onArchive={onArchive}
          onMute={onMute}
          onDelete={onDelete}
          refreshControl={<PullToRefresh {...pull} />}
          footer={
            <View style={{ paddingBottom: 96 }}>
              <NearEnd armed={!!list.hasNextPage && !list.isFetchingNextPage} onNear={loadMore} />
              {list.isFetchingNextPage ? <ActivityIndicator size="small" color={brand.coral} style={{ marginTop: spacing.md }} /> : null}
            </View>
          }
          // a function: the list's refetching state is read (and followed) only while it is empty
          renderEmpty={() => (
            <View style={{ flex: 1, justifyContent: 'center' }}>
              <EmptyState
                icon={emptyIcon}
                tintColor={empty.icon === 'product' ? product.plorn : undefined}
                title={empty.title}
                description={empty.text}
                onRetry={list.isError ? () => void list.refetch() : undefined}
                retrying={list.isRefetching}
              />
            </View>
          )}
        />
      )}
      {!noAccess ? (
        <Pressable
          accessibilityRole="button"
          accessibilityLabel="Compose message"
          onPress={() => router.push('/new-message')}
          style={[styles.compose, { backgroundColor: brand.coral }]}
        >
          <PenSquare size={22} color="#fff" />
        </Pressable>
      ) : null}
      <BottomSheet
        visible={!!sheetRow}
        onClose={() => setSheetRow(null)}
        title={sheetRow ? sheetRow.contactName || formatPhone(sheetRow.contactPhone) : ''}
        closeLabel="Close conversation actions"
        sheetStyle={{ maxWidth: 480, width: '100%', alignSelf: 'center' }}
        testID="conversation-actions"
      >
        {sheetActions.map((a) => {
          const Icon = ACTION_ICONS[a.icon];
          const color = a.destructive ? inkFor(c).error : c.text.primary;
          return (
            <Pressable
              key={a.key}
              accessibilityRole="button"
              onPress={() => {
                const row = sheetRow!;
                setSheetRow(null);
                actions.run(a.key, row);
              }}
              style={({ pressed }) => [styles.sheetRow, { backgroundColor: pressed ? c.bg.elevated : 'transparent' }]}
            >
              <Icon size={18} color={color} testID={`action-icon-${a.icon}`} />
              <Text style={{ color }}>{a.label}</Text>
            </Pressable>
          );
        })}
      </BottomSheet>
    </View>
  );
}

const styles = StyleSheet.create({
  compose: {
    position: 'absolute',
    right: spacing.lg,
    bottom: spacing.lg,
    width: 52,
    height: 52,
    borderRadius: 26,
    alignItems: 'center',
    justifyContent: 'center',
  },
  sheetRow: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: spacing.md,
    paddingVertical: 14,
    paddingHorizontal: spacing.sm,
    borderRadius: 8,
  },
});
