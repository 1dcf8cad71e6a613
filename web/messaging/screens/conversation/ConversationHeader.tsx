// The conversation's header row, tags strip and contact banners.
import { ArrowLeft, Info, MoreVertical, Phone, Search, Star, Tag } from 'lucide-react-native';
import React from 'react';
import { Pressable, StyleSheet, TextInput, View } from 'react-native';

import { formatPhone } from '../../../ui/format';
import { useHint } from '../../../ui/HiddenHint';
import { iconOn, textOnFill } from '../../../ui/ink';
import { ClearSearchButton } from '../../../ui/kit';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, radius, spacing, typography } from '../../../ui/tokens';
import { isolateBidi } from '../../displayText';
import { useAuth, usePopOutClearance } from '../../frame';

export interface ConversationHeaderProps {
  title: string;
  initials: string;
  phone: string | null;
  geoLabel: string | null;
  assignee: string | null;
  blocked: boolean;
  starred: boolean;
  searchOpen: boolean;
  onBack: () => void;
  onContact: () => void;
  onCall: () => void;
  onToggleSearch: () => void;
  onStar: () => void;
  onMore: () => void;
}

const SEP = '  \u00B7  ';

export function ConversationHeader(p: ConversationHeaderProps) {
  const c = useColors();
  // a browser tab pins its "Pop out" button over the top right: Star and More stay clear of it
  const clearance = usePopOutClearance(useAuth().isAuthenticated);
  const subtitle = [p.phone ? formatPhone(p.phone) : '', p.geoLabel, p.assignee].filter(Boolean).join(SEP);
  const hint = useHint('Shows contact details');
  const icon = (label: string, node: React.ReactNode, onPress: () => void, extra: object = {}) => (
    <Pressable accessibilityRole="button" accessibilityLabel={label} onPress={onPress} style={styles.icon} {...extra}>
      {node}
    </Pressable>
  );
  return (
    <View style={[styles.row, { borderBottomColor: c.border.default, paddingRight: spacing.xs + clearance }]}>
      {icon('Go back', <ArrowLeft size={22} color={c.text.primary} />, p.onBack)}
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={`${p.title}${p.phone ? `, ${formatPhone(p.phone)}` : ''}${p.blocked ? ', blocked' : ''}`}
        {...hint.props}
        onPress={p.onContact}
        style={styles.centre}
      >
        <View style={[styles.avatar, { backgroundColor: brand.coralTint20 }]}>
          <Text size="xs" semibold style={{ color: textOnFill(brand.coral, brand.coralTint20, c) }}>
            {p.initials}
          </Text>
        </View>
        <View style={{ flex: 1, minWidth: 0 }}>
          <Text numberOfLines={1} semibold testID="conversation-title" style={{ color: c.text.primary }}>
            {p.title}
          </Text>
          {subtitle ? (
            <Text numberOfLines={1} size="xs" style={{ color: c.text.helper }}>
              {subtitle}
            </Text>
          ) : null}
        </View>
        {hint.element}
      </Pressable>
      {icon('Call contact', <Phone size={20} color={iconOn(brand.coral, c.bg.page)} />, p.onCall)}
      {icon('Contact info', <Info size={20} color={c.text.body} />, p.onContact)}
      {icon(p.searchOpen ? 'Close search' : 'Search messages', <Search size={20} color={c.text.body} />, p.onToggleSearch, {
        'aria-expanded': p.searchOpen,
        accessibilityState: { expanded: p.searchOpen },
      })}
      {icon(
        'Star conversation',
        <Star size={20} color={iconOn(brand.oatmeal, c.bg.page)} fill={p.starred ? iconOn(brand.oatmeal, c.bg.page) : 'transparent'} />,
        p.onStar,
        {
          'aria-pressed': p.starred,
          accessibilityState: { selected: p.starred },
        },
      )}
      {icon('More options', <MoreVertical size={20} color={c.text.body} />, p.onMore)}
    </View>
  );
}

export function TagsStrip({ tags, onPress }: { tags: string[]; onPress: () => void }) {
  const c = useColors();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={tags.length ? `Tags: ${tags.join(', ')}. Edit tags` : 'Add tags'}
      onPress={onPress}
      style={styles.tags}
    >
      <Tag size={13} color={c.text.helper} />
      {tags.length === 0 ? (
        <Text size="xs" style={{ color: c.text.helper }}>
          Add tags
        </Text>
      ) : (
        tags.map((t) => (
          // a long tag is cut to the width of the screen, never widening it
          <View key={t} style={[styles.tag, { backgroundColor: c.bg.elevated }]}>
            <Text size="xs" numberOfLines={1} style={{ color: c.text.body }}>
              {isolateBidi(t)}
            </Text>
          </View>
        ))
      )}
    </Pressable>
  );
}

export function ConversationSearchBar({ value, onChange }: { value: string; onChange: (t: string) => void }) {
  const c = useColors();
  return (
    <View style={[styles.search, { borderColor: c.border.input, backgroundColor: c.bg.surface }]}>
      <Search size={16} color={c.text.disabled} />
      <TextInput
        autoFocus
        value={value}
        onChangeText={onChange}
        placeholder="Search in conversation…"
        placeholderTextColor={c.text.disabled}
        accessibilityLabel="Search in conversation"
        style={{ flex: 1, color: c.text.primary, fontSize: typography.size.base, padding: 0 }}
      />
      {value ? <ClearSearchButton onPress={() => onChange('')} /> : null}
    </View>
  );
}

export function ContactBanners({
  optedOut,
  blocked,
  canUnblock,
  onUnblock,
}: {
  optedOut: boolean;
  blocked: boolean;
  canUnblock: boolean;
  onUnblock: () => void;
}) {
  const c = useColors();
  return (
    <>
      {optedOut ? (
        <View style={[styles.banner, { backgroundColor: `${c.semantic.error}22` }]}>
          <Text size="xs" style={{ color: c.text.primary }}>
            This contact has opted out of SMS — messages may not be delivered
          </Text>
        </View>
      ) : null}
      {blocked && canUnblock ? (
        <View
          accessibilityLiveRegion="polite"
          aria-live="polite"
          style={[styles.banner, styles.blocked, { backgroundColor: c.bg.elevated }]}
        >
          <Text size="xs" style={{ flex: 1, color: c.text.primary }}>
            You blocked this sender. New messages from them are hidden from the inbox.
          </Text>
          <Pressable accessibilityRole="button" accessibilityLabel="Unblock sender" onPress={onUnblock}>
            <Text size="xs" semibold style={{ color: brand.coral }}>
              Unblock
            </Text>
          </Pressable>
        </View>
      ) : null}
    </>
  );
}

const styles = StyleSheet.create({
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    paddingHorizontal: spacing.xs,
    paddingVertical: spacing.xs,
    borderBottomWidth: StyleSheet.hairlineWidth,
  },
  icon: { width: 40, height: 44, alignItems: 'center', justifyContent: 'center' },
  centre: { flex: 1, flexDirection: 'row', alignItems: 'center', gap: spacing.sm, minWidth: 0 },
  avatar: { width: 32, height: 32, borderRadius: 16, alignItems: 'center', justifyContent: 'center' },
  tags: { flexDirection: 'row', alignItems: 'center', flexWrap: 'wrap', gap: 6, paddingHorizontal: spacing.lg, paddingVertical: 6 },
  tag: { paddingHorizontal: 8, paddingVertical: 2, borderRadius: radius.full, maxWidth: '100%', flexShrink: 1 },
  search: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: spacing.sm,
    margin: spacing.sm,
    paddingHorizontal: 12,
    paddingVertical: 8,
    borderWidth: 1,
    borderRadius: radius.md,
  },
  banner: { paddingHorizontal: spacing.lg, paddingVertical: 8 },
  blocked: { flexDirection: 'row', alignItems: 'center', gap: spacing.sm },
});
