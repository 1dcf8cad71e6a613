// Calls → Contacts: the organisation directory with a Favorites filter, search, stars and calling.
import { Phone, Star, Users } from 'lucide-react-native';
import React, { useCallback, useState } from 'react';
import { FlatList, Pressable, StyleSheet, TextInput, View } from 'react-native';

import { usePreferences } from '../../src/preferences';
import { Avatar, EmptyState, ListSkeleton } from '../../ui/kit';
import { PullToRefresh } from '../../ui/PullToRefresh';
import { useSingleFlight } from '../../ui/useSingleFlight';
import { iconOn, onWhite, useInk } from '../../ui/ink';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { product, radius, spacing, typography } from '../../ui/tokens';
import { showCallFailure } from '../callGuards';
import { maybeHandleEmergencyDial } from '../dialTarget';
import { useSipFields } from '../SipProvider';
import { promptUseHereIfOtherTab } from '../tabLeader';
import { contactInitials, contactName, filterContacts, type ContactsTab } from './contacts';
import { useOrgDirectory, type DirectoryExtension } from './directory';

// Rows dial straight through the engine; the root layout opens the in-call screen once it rings.
// One call attempt at a time: a second press while the first is being placed does nothing.
export function useDirectoryDial() {
  const { sipStatus, makeCall, isOtherTabActive, takeOverRegistration } = useSipFields('sipStatus', 'makeCall', 'isOtherTabActive', 'takeOverRegistration');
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

function ContactRow({
  entry,
  starred,
  onToggleStar,
  onCall,
}: {
  entry: DirectoryExtension;
  starred: boolean;
  onToggleStar: () => void;
  onCall: () => void;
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
        onPress={onToggleStar}
        hitSlop={8}
        style={styles.star}
      >
        <Star
          size={20}
          color={starred ? iconOn(c.semantic.favorite, c.bg.page) : c.text.helper}
          fill={starred ? iconOn(c.semantic.favorite, c.bg.page) : 'transparent'}
        />
      </Pressable>
      <Pressable
        testID={`contact-call-${entry.extension}`}
        accessibilityRole="button"
        accessibilityLabel={`Call ${name}`}
        onPress={onCall}
        style={[styles.call, { backgroundColor: onWhite(c.semantic.success, { icon: true }) }]}
      >
        <Phone size={18} color="#FFFFFF" fill="#FFFFFF" />
      </Pressable>
    </View>
  );
}

export function ContactsScreen() {
  const c = useColors();
  const ink = useInk();
  const [tab, setTab] = useState<ContactsTab>('directory');
  const [search, setSearch] = useState('');
  const query = useOrgDirectory();
  const { isFavorite, toggleFavorite } = usePreferences();
  const dial = useDirectoryDial();
  const entries = query.data ?? [];
  const list = filterContacts(entries, tab, search, isFavorite);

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
      <FlatList
        data={list}
        keyExtractor={(e) => e.id}
        refreshControl={<PullToRefresh refreshing={query.isRefetching} onRefresh={() => void query.refetch()} />}
        renderItem={({ item }) => (
          <ContactRow
            entry={item}
            starred={isFavorite(item.extension)}
            onToggleStar={() => toggleFavorite(item.extension)}
            onCall={() => void dial(item.extension)}
          />
        )}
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
            style={[
              styles.search,
              { borderColor: c.border.input, backgroundColor: c.bg.surface, color: c.text.primary },
            ]}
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
