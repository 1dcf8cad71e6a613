// Calls → Contacts: the organisation directory with a Favorites filter, search, stars and calling.
import { Phone, Star, Users } from 'lucide-react-native';
import React, { useCallback, useMemo, useState } from 'react';
import { Pressable, StyleSheet, TextInput, View } from 'react-native';

import { usePreferences } from '../../src/preferences';
import { Avatar, EmptyState, ListSkeleton } from '../../ui/kit';
import { hitArea } from '../../ui/hitArea';
import { PullToRefresh } from '../../ui/PullToRefresh';
import { useSingleFlight } from '../../ui/useSingleFlight';
import { useStableCallback } from '../../ui/useStableCallback';
import { WindowedList } from '../../ui/WindowedList';
import { iconOn, onWhite, useInk } from '../../ui/ink';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { product, radius, spacing, typography } from '../../ui/tokens';
import { showCallFailure } from '../calls/callGuards';
import { maybeHandleEmergencyDial } from '../calls/dialTarget';
import { useSipFields } from '../SipProvider';
import { promptUseHereIfOtherTab } from '../line/tabLeader';
import { contactInitials, contactName, filterContacts, type ContactsTab } from '../directory/contacts';
import { useOrgDirectory, type DirectoryExtension } from '../directory/directory';

// Rows dial straight through the engine; the root layout opens the in-call screen once it rings.
// One call attempt at a time: a second press while the first is being placed does nothing.
export function useDirectoryDial() {
  const { sipStatus, makeCall, isOtherTabActive, takeOverRegistration } = useSipFields(
    'sipStatus',
    'makeCall',
    'isOtherTabActive',
    'takeOverRegistration',
  );
  const dial = useCallback(
    async (number: string) => {
      try {
        const emergency = await maybeHandleEmergencyDial(number, sipStatus);
        if (emergency.handled) return;
        if (promptUseHereIfOtherTab({ isOtherTabActive, takeOverRegistration })) return;
        await makeCall(number);
      } catch (error) {
        showCallFailure(error);
      }
    },
    [sipStatus, makeCall, isOtherTabActive, takeOverRegistration],
  );
  return useSingleFlight(dial);
}

// Rows are memoised with stable handlers that take the extension, so the list moves without
// re-rendering the rows it keeps.
const ContactRow = React.memo(function ContactRow({
  entry,
  starred,
  onToggleStar,
  onCall,
}: {
  entry: DirectoryExtension;
  starred: boolean;
  onToggleStar: (extension: string) => void;
  onCall: (extension: string) => void;
}) {
  const c = useColors();
  const name = contactName(entry);
  return (
    <View style={[styles.row, { borderBottomColor: c.border.default }]}>
      <Avatar initials={contactInitials(entry)} size={40} bg={product.vorn} />
      <View style={{ flex: 1 }}>
        <Text numberOfLines={1} color={c.text.primary} medium>
          {name}
        </Text>
        <Text variant="helper">{`Ext. ${entry.extension}`}</Text>
      </View>
      <Pressable
        testID={`contact-star-${entry.extension}`}
        accessibilityRole="button"
        accessibilityLabel={starred ? `Remove ${name} from favorites` : `Add ${name} to favorites`}
        aria-pressed={starred}
        onPress={() => onToggleStar(entry.extension)}
        style={hitArea(8)}
      >
        <View style={styles.star}>
          <Star
            size={20}
            color={starred ? iconOn(c.semantic.favorite, c.bg.page) : c.text.helper}
            fill={starred ? iconOn(c.semantic.favorite, c.bg.page) : 'transparent'}
          />
        </View>
      </Pressable>
      <Pressable
        testID={`contact-call-${entry.extension}`}
        accessibilityRole="button"
        accessibilityLabel={`Call ${name}`}
        onPress={() => onCall(entry.extension)}
        style={[styles.call, { backgroundColor: onWhite(c.semantic.success, { icon: true }) }]}
      >
        <Phone size={18} color="#FFFFFF" fill="#FFFFFF" />
      </Pressable>
    </View>
  );
});

const contactKey = (e: DirectoryExtension) => e.id;
// A row as drawn: the 40 px avatar between 12 px paddings and a hairline.
const CONTACT_ROW_ESTIMATE = 65;

export function ContactsScreen() {
  const c = useColors();
  const ink = useInk();
  const [tab, setTab] = useState<ContactsTab>('directory');
  const [search, setSearch] = useState('');
  const query = useOrgDirectory();
  const { isFavorite, toggleFavorite } = usePreferences();
  const dial = useDirectoryDial();
  const entries = useMemo(() => query.data ?? [], [query.data]);
  const list = useMemo(() => filterContacts(entries, tab, search, isFavorite), [entries, tab, search, isFavorite]);
  const onToggleStar = useStableCallback(toggleFavorite);
  const onCall = useStableCallback((extension: string) => void dial(extension));
  const renderItem = useCallback(
    ({ item }: { item: DirectoryExtension }) => (
      <ContactRow entry={item} starred={isFavorite(item.extension)} onToggleStar={onToggleStar} onCall={onCall} />
    ),
    [isFavorite, onToggleStar, onCall],
  );

  const tabButton = (key: ContactsTab, label: string) => {
    const selected = tab === key;
    return (
      <Pressable
        key={key}
        accessibilityRole="tab"
        aria-selected={selected}
        onPress={() => setTab(key)}
        style={[styles.tab, selected ? { borderBottomColor: ink.vorn } : { borderBottomColor: 'transparent' }]}
      >
        <Text semibold={selected} color={selected ? ink.vorn : c.text.helper}>
          {label}
        </Text>
      </Pressable>
    );
  };

  let body: React.ReactNode;
  if (query.isPending) {
    body = <ListSkeleton rows={8} />;
  } else if (query.isError && !query.data) {
    // a failed background refetch keeps the loaded list on screen
    body = (
      <EmptyState
        icon={<Users size={36} color={product.vorn} />}
        tintColor={product.vorn}
        title="Could Not Load Directory"
        description="Check your connection and try again."
        onRetry={() => void query.refetch()}
        retrying={query.isFetching}
      />
    );
  } else if (entries.length === 0) {
    body = (
      <EmptyState
        icon={<Users size={36} color={product.vorn} />}
        tintColor={product.vorn}
        title="No Extensions"
        description="Extensions assigned in your organization will appear here."
        onRetry={() => void query.refetch()}
        retryLabel="Check again"
        retrying={query.isFetching}
      />
    );
  } else {
    const emptyText =
      tab === 'favorites' && !search.trim()
        ? 'No favorites yet \u2014 star a contact to add it here.'
        : `No results for \u201C${search}\u201D`;
    body = (
      <WindowedList
        data={list}
        keyExtractor={contactKey}
        estimatedItemHeight={CONTACT_ROW_ESTIMATE}
        initialNumToRender={12}
        maxToRenderPerBatch={8}
        windowSize={7}
        refreshControl={<PullToRefresh refreshing={query.isRefetching} onRefresh={() => void query.refetch()} />}
        renderItem={renderItem}
        ListEmptyComponent={
          <Text testID="contacts-empty" variant="helper" style={{ textAlign: 'center', padding: spacing['2xl'] }}>
            {emptyText}
          </Text>
        }
      />
    );
  }

  return (
    <View style={{ flex: 1, backgroundColor: c.bg.page }}>
      <View accessibilityRole="tablist" style={[styles.tabs, { borderBottomColor: c.border.default }]}>
        {tabButton('directory', 'Directory')}
        {tabButton('favorites', 'Favorites')}
      </View>
      {query.isSuccess && entries.length > 0 ? (
        <View style={{ paddingHorizontal: spacing.lg, paddingTop: spacing.md }}>
          <TextInput
            value={search}
            onChangeText={setSearch}
            placeholder="Search by name or extension"
            accessibilityLabel="Search by name or extension"
            autoCorrect={false}
            autoCapitalize="none"
            placeholderTextColor={c.text.disabled}
            style={[styles.search, { borderColor: c.border.input, backgroundColor: c.bg.surface, color: c.text.primary }]}
          />
        </View>
      ) : null}
      <View style={{ flex: 1 }}>{body}</View>
    </View>
  );
}

const styles = StyleSheet.create({
  tabs: { flexDirection: 'row', borderBottomWidth: StyleSheet.hairlineWidth, paddingHorizontal: spacing.lg, gap: spacing.xl },
  tab: { paddingVertical: spacing.md, borderBottomWidth: 2 },
  search: {
    borderWidth: 1,
    borderRadius: radius.md,
    paddingHorizontal: spacing.md,
    paddingVertical: 10,
    fontSize: typography.size.base,
    fontFamily: typography.family.regular,
  },
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: spacing.md,
    paddingHorizontal: spacing.lg,
    paddingVertical: spacing.md,
    borderBottomWidth: StyleSheet.hairlineWidth,
  },
  star: { width: 36, height: 36, alignItems: 'center', justifyContent: 'center' },
  call: { width: 36, height: 36, borderRadius: 18, alignItems: 'center', justifyContent: 'center' },
});
