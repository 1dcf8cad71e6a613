// One conversation of the shared inbox: header, tags, banners, the thread, presence and composer.
import { useQueryClient } from '@tanstack/react-query';
import { useFocusEffect, useLocalSearchParams, useRouter } from 'expo-router';
import { ArrowLeft } from 'lucide-react-native';
import React, { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Animated, Pressable, StyleSheet, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { buildSmsSenderDisplay } from '../../telephony';
import { formatPhone } from '../../ui/format';
import { useReducedMotion } from '../../ui/hooks';
import { Button } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, spacing } from '../../ui/tokens';
import { setActiveConversation } from '../activeConversation';
import { buildMessageListWithSeparators } from '../dates';
import { useAuth, usePreferences, useSocket } from '../frame';
import { useMarkAsRead, useToggleStar } from '../queries/conversations';
import { useOrgUsers } from '../queries/directory';
import { smsKeys } from '../queries/keys';
import { useConversationMessages, useConversationSearch, useKeepNewestPage, useOlderMessages } from '../queries/messages';
import { ReconnectingBanner } from '../ReconnectingBanner';
import { useRetiredVersion, withoutRetired } from '../retiredMessages';
import type { SmsMessage } from '../types';
import { presenceLine, useConversationPresence } from '../useConversationPresence';
import { useSmsSocket } from '../useSmsSocket';
import { MessageComposer } from './composer/MessageComposer';
import { ContactBanners, ConversationHeader, ConversationSearchBar, TagsStrip } from './conversation/ConversationHeader';
import { assigneeLabel, conversationTags, headerInitials, isBlockedNow, tagSuggestions, teammateNames } from './conversation/derived';
import { MessageList, type MessageListHandle } from './conversation/MessageList';
import { newestInboundId, threadMessages } from './conversation/threadMessages';
import { useCachedRowState } from './conversation/useCachedRowState';
import { useConversationActions } from './conversation/useConversationActions';
import { useComposerDraft } from './conversation/useComposerDraft';
import { useSendFlow } from './conversation/useSendFlow';
import { ContactInfoSheet } from './sheets/ContactInfoSheet';
import { ConversationTagsSheet } from './sheets/ConversationTagsSheet';
import { MessageInfoSheet } from './sheets/MessageInfoSheet';

function ThreadSkeleton() {
  const c = useColors();
  const reduced = useReducedMotion();
  const opacity = useRef(new Animated.Value(reduced ? 0.55 : 0.3)).current;
  useEffect(() => {
    if (reduced) return;
    const loop = Animated.loop(
      Animated.sequence([
        Animated.timing(opacity, { toValue: 0.8, duration: 600, useNativeDriver: false }),
        Animated.timing(opacity, { toValue: 0.3, duration: 600, useNativeDriver: false }),
      ]),
    );
    loop.start();
    return () => loop.stop();
  }, [opacity, reduced]);
  const bubble = (side: 'left' | 'right', width: `${number}%`) => (
    <View
      style={{
        alignSelf: side === 'right' ? 'flex-end' : 'flex-start',
        width,
        height: 42,
        borderRadius: 16,
        backgroundColor: c.bg.elevated,
      }}
    />
  );
  return (
    <Animated.View
      accessible
      accessibilityRole="progressbar"
      accessibilityLabel="Loading"
      style={{ opacity, gap: spacing.md, padding: spacing.lg, flex: 1 }}
    >
      {bubble('right', '60%')}
      {bubble('left', '72%')}
      {bubble('right', '45%')}
      {bubble('left', '55%')}
    </Animated.View>
  );
}

export default function ConversationScreen() {
  const params = useLocalSearchParams<{ conversationId?: string | string[] }>();
  const raw = Array.isArray(params.conversationId) ? params.conversationId[0] : params.conversationId;
  const id = raw ?? '';
  const c = useColors();
  const insets = useSafeAreaInsets();
  const router = useRouter();
  const qc = useQueryClient();
  const { user } = useAuth();
  const currentUserId = user?.id != null ? String(user.id) : null;
  const { isBlocked: isBlockedNumber } = usePreferences();
  const { isConnected } = useSocket();
  const list = useRef<MessageListHandle>(null);

  const [focused, setFocused] = useState(true);
  const draft = useComposerDraft();
  const text = draft.text;
  const [contactOpen, setContactOpen] = useState(false);
  const [tagsOpen, setTagsOpen] = useState(false);
  const [infoFor, setInfoFor] = useState<SmsMessage | null>(null);
  const [searchOpen, setSearchOpen] = useState(false);
  const [search, setSearch] = useState('');

  const thread = useConversationMessages(id || null, { focused });
  const keepNewestPage = useKeepNewestPage(id || null);
  const older = useOlderMessages(thread);
  const first = thread.data?.pages?.[0];
  const contact = first?.contact;
  const detail = first?.conversation;
  const [starred, setStarred] = useState(false);
  useEffect(() => {
    if (typeof detail?.isStarred === 'boolean') setStarred(detail.isStarred);
  }, [detail?.isStarred]);

  useSmsSocket(id || null, { focused, contactPhone: contact?.phoneNumber ?? null });
  const presence = useConversationPresence(id || null, currentUserId);
  const { mutate: markRead } = useMarkAsRead();
  const star = useToggleStar();
  const users = useOrgUsers();

  const focusCount = useRef(0);
  useFocusEffect(
    useCallback(() => {
      if (!id) return undefined;
      setFocused(true);
      setActiveConversation(id);
      focusCount.current += 1;
      if (focusCount.current > 1) void qc.invalidateQueries({ queryKey: smsKeys.thread(id) });
      markRead(id);
      return () => {
        setFocused(false);
        setActiveConversation(null);
      };
    }, [id, qc, markRead]),
  );

  const { signature, rows } = useCachedRowState(id);
  const blocked = isBlockedNow(signature, contact, isBlockedNumber);
  const tags = conversationTags(detail, rows, id);
  const suggestions = useMemo(() => tagSuggestions(tags, rows), [tags, rows]);
  const display = contact
    ? buildSmsSenderDisplay({
        savedName: [contact.firstName, contact.lastName].filter(Boolean).join(' '),
        callerNameResolved: contact.callerNameResolved,
        callerNameSource: contact.callerNameSource,
        callerGeo: contact.callerGeo,
        // the number as the inbox row shows it
        numberLabel: contact.phoneNumber ? formatPhone(contact.phoneNumber) : '…',
        phone: contact.phoneNumber,
      })
    : null;
  const title = display?.title || '…';
  const actions = useConversationActions({
    id,
    title,
    contact,
    detail,
    muted: signature[0] === '1',
    archived: signature[1] === '1',
    spam: signature[2] === '1',
    blocked,
    currentUserId,
    openTags: () => setTagsOpen(true),
  });
  const assignee = actions.assignedToMe ? 'Assigned to you' : assigneeLabel(detail);
  const flow = useSendFlow({
    id,
    contactPhone: contact?.phoneNumber ?? null,
    title,
    onResent: () => list.current?.stickToNewest(),
    onRetried: (m) => draft.resent(m.idempotencyKey),
  });
  const names = useMemo(() => teammateNames(users.data ?? []), [users.data]);

  const searching = searchOpen && search.trim().length >= 2;
  const found = useConversationSearch(searching ? id : null, search);
  const retired = useRetiredVersion();
  const loaded = useMemo(() => threadMessages(thread.data?.pages), [thread.data]);
  const items = useMemo(() => {
    const messages = searching ? (found.data?.messages ?? []) : loaded;
    return buildMessageListWithSeparators(withoutRetired(id, messages));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- retired counts changes of the set withoutRetired reads
  }, [searching, found.data, loaded, id, retired]);

  // A text that polling brought (the socket is down) into the conversation the user is reading is
  // marked read, as the socket's arrival is; the first load is the focus's to mark.
  const newestInbound = useMemo(() => (thread.data ? newestInboundId(loaded) : undefined), [thread.data, loaded]);
  const seenInbound = useRef<string | null | undefined>(undefined);
  // A run for a change of the others alone finds the newest text already seen and marks nothing.
  useEffect(() => {
    if (newestInbound === undefined) return;
    const before = seenInbound.current;
    seenInbound.current = newestInbound;
    if (before !== undefined && newestInbound && newestInbound !== before && focused && !isConnected) markRead(id);
  }, [newestInbound, focused, isConnected, id, markRead]);

  const onChangeText = (t: string) => {
    draft.change(t);
    if (t.trim()) presence.notifyTyping();
    else presence.stopTyping();
  };

  const onSend = (images: Parameters<typeof flow.sendNew>[1], isNote: boolean, mentions: string[]) => {
    const body = text.trim();
    if (!id || (!body && images.length === 0)) return;
    draft.clear();
    presence.stopTyping();
    list.current?.stickToNewest();
    flow.sendNew(body, images, isNote, mentions, draft.giveBack);
  };

  const goBack = actions.back;
  const line = presenceLine(presence.viewers);

  if (thread.isError && !thread.data) {
    return (
      <View style={{ flex: 1, backgroundColor: c.bg.page, paddingTop: insets.top }}>
        <View style={[styles.errorHeader, { borderBottomColor: c.border.default }]}>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Go back"
            onPress={goBack}
            style={{ width: 40, height: 44, alignItems: 'center', justifyContent: 'center' }}
          >
            <ArrowLeft size={22} color={c.text.primary} />
          </Pressable>
          <Text semibold style={{ color: c.text.primary }}>
            Conversation
          </Text>
        </View>
        <View style={styles.errorBody}>
          <Text accessibilityLiveRegion="polite" aria-live="polite" style={{ color: c.text.body, textAlign: 'center' }}>
            Couldn&apos;t load this conversation. Check your connection and try again.
          </Text>
          <Button
            label="Retry"
            variant="secondary"
            accessibilityLabel="Retry loading conversation"
            loading={thread.isRefetching}
            onPress={() => void thread.refetch()}
          />
        </View>
      </View>
    );
  }

  return (
    <View style={{ flex: 1, backgroundColor: c.bg.page, paddingTop: insets.top }} testID="conversation-screen">
      <ConversationHeader
        title={title}
        initials={headerInitials(title)}
        phone={contact?.phoneNumber ?? null}
        geoLabel={display?.geoLabel ?? null}
        assignee={assignee}
        blocked={blocked}
        starred={starred}
        searchOpen={searchOpen}
        onBack={goBack}
        onContact={() => contact && setContactOpen(true)}
        onCall={() =>
          contact?.phoneNumber && router.push({ pathname: '/(tabs)/calls/dialpad', params: { to: contact.phoneNumber } } as never)
        }
        onToggleSearch={() => {
          if (searchOpen) setSearch('');
          setSearchOpen(!searchOpen);
        }}
        onStar={() => {
          setStarred((s) => !s);
          star.mutate(id);
        }}
        onMore={actions.openOptions}
      />
      <TagsStrip tags={tags} onPress={() => setTagsOpen(true)} />
      <ReconnectingBanner />
      {searchOpen ? <ConversationSearchBar value={search} onChange={setSearch} /> : null}
      <ContactBanners optedOut={!!contact?.isOptedOut} blocked={blocked} canUnblock={!!contact?.id} onUnblock={actions.block} />
      {thread.isPending || (searching && found.isPending) ? (
        <ThreadSkeleton />
      ) : searching && found.isError ? (
        <Text style={[styles.centred, { color: c.text.helper }]}>Couldn&apos;t search this conversation.</Text>
      ) : searching && items.length === 0 ? (
        <Text style={[styles.centred, { color: c.text.helper }]}>{`No messages match “${search.trim()}”.`}</Text>
      ) : (
        <MessageList
          ref={searching ? undefined : list}
          key={searching ? 'search' : 'thread'}
          items={items}
          managed={!searching}
          hasOlder={!!thread.hasNextPage}
          loadingOlder={older.loadingOlder}
          loadOlder={older.loadOlder}
          onInfo={setInfoFor}
          onRetry={searching ? undefined : flow.retry}
          currentUserId={currentUserId}
          orgUserNames={names}
          unreadCount={detail?.unreadCount ?? 0}
          onNearNewest={searching ? undefined : keepNewestPage}
        />
      )}
      {line ? (
        <Text
          testID="presence-line"
          numberOfLines={1}
          size="xs"
          style={{ paddingHorizontal: spacing.lg, color: line.typing ? brand.coral : c.text.helper }}
        >
          {line.text}
        </Text>
      ) : null}
      <View style={{ paddingBottom: insets.bottom }}>
        <MessageComposer value={text} onChangeText={onChangeText} onSend={onSend} isSending={flow.isSending} />
      </View>
      {contact ? (
        <ContactInfoSheet
          visible={contactOpen}
          onClose={() => setContactOpen(false)}
          contact={contact}
          conversationId={id}
          isBlocked={blocked}
          onToggleBlock={contact.id ? actions.block : undefined}
        />
      ) : null}
      <MessageInfoSheet visible={!!infoFor} onClose={() => setInfoFor(null)} message={infoFor} conversationId={id} />
      <ConversationTagsSheet
        visible={tagsOpen}
        onClose={() => setTagsOpen(false)}
        conversationId={id}
        initialTags={tags}
        suggestions={suggestions}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  errorHeader: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: spacing.sm,
    padding: spacing.xs,
    borderBottomWidth: StyleSheet.hairlineWidth,
  },
  errorBody: { flex: 1, alignItems: 'center', justifyContent: 'center', gap: spacing.lg, padding: spacing.xl },
  centred: { textAlign: 'center', marginTop: spacing.xl, paddingHorizontal: spacing.lg },
});
