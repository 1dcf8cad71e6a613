// One row of the inbox: avatar, title, time, delivery mark, preview and badges, with swipe buttons.
import {
  AlertCircle,
  Archive,
  ArchiveRestore,
  Bell,
  BellOff,
  Check,
  CheckCheck,
  Clock,
  Pin,
  Star,
  Trash2,
  User,
  UserCheck,
} from 'lucide-react-native';
import React, { memo } from 'react';
import { Platform, Pressable, StyleSheet, View } from 'react-native';

import { buildSmsSenderDisplay } from '../../../telephony';
import { formatPhone, relativeTime, relativeTimeShort } from '../../../ui/format';
import { useHint } from '../../../ui/HiddenHint';
import { useHaptic } from '../../../ui/hooks';
import { onWhite, textOnFill } from '../../../ui/ink';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, product, spacing, typography } from '../../../ui/tokens';
import { isolateBidi } from '../../displayText';
import { archiveLabel, derivePreview, rowInitials, unreadBadgeText } from '../../inboxRules';
import type { Conversation } from '../../types';
import { SwipeRow } from './SwipeRow';
import { swipeThreshold } from './swipeRules';

export const SWIPE_BUTTON_WIDTH = 76;

export interface ConversationRowProps {
  conversation: Conversation;
  onPress: (row: Conversation) => void;
  onLongPress?: (row: Conversation) => void;
  onShowActions?: (row: Conversation) => void;
  onArchive?: (row: Conversation) => void;
  onMute?: (row: Conversation) => void;
  onDelete?: (row: Conversation) => void;
  isMuted?: boolean;
  showLineBadge?: boolean;
  borderTop?: boolean;
  isPinned?: boolean;
  /** The colleague's name the directory gives the contact's number, looked up once for the whole list. */
  directoryName?: string;
}

export function rowTitle(c: Conversation, name: string | undefined) {
  const numberLabel = c.contactPhone ? formatPhone(c.contactPhone) : 'Unknown';
  return buildSmsSenderDisplay({
    savedName: c.contactName,
    directoryName: name,
    callerNameResolved: c.callerNameResolved,
    callerNameSource: c.callerNameSource,
    callerGeo: c.callerGeo,
    numberLabel,
    phone: c.contactPhone,
  });
}

function StatusIcon({ status, color, error }: { status: string | null; color: string; error: string }) {
  switch (status) {
    case 'queued':
    case 'sending':
      return <Clock size={12} color={color} />;
    case 'sent':
      return <Check size={12} color={color} />;
    case 'delivered':
    case 'read':
      return <CheckCheck size={12} color={color} />;
    case 'failed':
    case 'undelivered':
      return <AlertCircle size={12} color={error} />;
    default:
      return null;
  }
}

/** One row, drawn again only when its own conversation or its props change (a list passes stable handlers). */
export const ConversationRow = memo(function ConversationRow({
  conversation: c,
  onPress,
  onLongPress,
  onShowActions,
  onArchive,
  onMute,
  onDelete,
  isMuted = false,
  showLineBadge = true,
  borderTop = true,
  isPinned = false,
  directoryName,
}: ConversationRowProps) {
  const colors = useColors();
  const haptic = useHaptic();
  const { title, geoLabel } = rowTitle(c, directoryName);
  const unread = c.unreadCount > 0;
  const preview = derivePreview(c);
  const initials = rowInitials(title);
  const archived = !!c.isArchived;
  const moreActions = onShowActions ?? onLongPress;

  const label = [
    title,
    isPinned ? 'pinned' : null,
    unread ? `${c.unreadCount} unread` : null,
    isMuted ? 'muted' : null,
    c.isStarred ? 'starred' : null,
    c.assignedUserName ? `assigned to ${c.assignedUserName}` : null,
    preview,
    relativeTime(c.lastMessageAt),
  ]
    .filter(Boolean)
    .join(', ');

  const actions = [
    ...(moreActions ? [{ name: 'more', label: 'More actions' }] : []),
    ...(onArchive ? [{ name: 'archive', label: archiveLabel(archived) }] : []),
    ...(onMute ? [{ name: 'mute', label: isMuted ? 'Unmute' : 'Mute' }] : []),
    ...(onDelete ? [{ name: 'delete', label: 'Delete' }] : []),
  ];
  const onAction = (name: string) => {
    if (name === 'more') moreActions?.(c);
    else if (name === 'archive') onArchive?.(c);
    else if (name === 'mute') onMute?.(c);
    else if (name === 'delete') onDelete?.(c);
  };

  // each label in a colour that reads on its button, in light and dark alike
  const swipeButton = (
    key: string,
    text: string,
    a11y: string,
    bg: string,
    fg: string,
    Icon: typeof Archive,
    close: () => void,
    act?: (r: Conversation) => void,
  ) =>
    act ? (
      <Pressable
        key={key}
        accessibilityRole="button"
        accessibilityLabel={a11y}
        // hidden behind the row until it is swiped; the keyboard reaches the same actions through the
        // row's own actions (context menu), so Tab does not stop on what cannot be seen
        {...(Platform.OS === 'web' ? ({ tabIndex: -1 } as object) : null)}
        onPress={() => {
          haptic.ui();
          close();
          act(c);
        }}
        style={[styles.swipeButton, { backgroundColor: bg }]}
      >
        <Icon size={18} color={fg} />
        <Text size="xs" medium numberOfLines={1} style={{ color: fg }}>
          {text}
        </Text>
      </Pressable>
    ) : null;

  const swipeButtons = [onArchive, onMute, onDelete].filter(Boolean).length;
  const renderRight = (close: () => void) => (
    <>
      {swipeButton(
        'archive',
        archiveLabel(archived),
        `${archiveLabel(archived)} conversation`,
        colors.bg.elevated,
        colors.text.primary,
        archived ? ArchiveRestore : Archive,
        close,
        onArchive,
      )}
      {swipeButton(
        'mute',
        isMuted ? 'Unmute' : 'Mute',
        isMuted ? 'Unmute conversation' : 'Mute conversation',
        brand.oatmeal,
        brand.nearBlack,
        isMuted ? Bell : BellOff,
        close,
        onMute,
      )}
      {swipeButton('delete', 'Delete', 'Delete conversation', onWhite(colors.semantic.error), '#fff', Trash2, close, onDelete)}
    </>
  );

  const hint = useHint('Opens the conversation');
  const body = (held: boolean) => (
    <Pressable
      testID={`conversation-row-${c.id}`}
      accessibilityRole="button"
      accessibilityLabel={label}
      {...hint.props}
      accessibilityActions={actions}
      onAccessibilityAction={(e) => onAction(e.nativeEvent.actionName)}
      onPress={() => onPress(c)}
      // a swipeable row's long press is its swipe's to tell from a drag
      onLongPress={onLongPress && !swipeButtons ? () => onLongPress(c) : undefined}
      delayLongPress={400}
      // the web form of the long press and the "More actions" action
      {...(Platform.OS === 'web' && moreActions
        ? {
            onContextMenu: (e: { preventDefault: () => void }) => {
              e.preventDefault();
              moreActions(c);
            },
          }
        : {})}
      style={({ pressed }) => [
        styles.row,
        {
          backgroundColor: pressed || held ? colors.bg.elevated : colors.bg.page,
          borderTopWidth: borderTop ? StyleSheet.hairlineWidth : 0,
          borderTopColor: colors.border.default,
          borderLeftWidth: unread ? 3 : 0,
          borderLeftColor: product.plorn,
        },
      ]}
    >
      <View style={[styles.avatar, { backgroundColor: `${product.plorn}26` }]}>
        {initials ? (
          <Text semibold style={{ color: textOnFill(product.plorn, `${product.plorn}26`, colors), fontSize: 15 }}>
            {initials}
          </Text>
        ) : (
          <User size={20} color={product.plorn} />
        )}
        {isPinned ? (
          <View style={[styles.cornerBadge, { bottom: -2, right: -2, backgroundColor: brand.coral }]}>
            <Pin size={11} color="#fff" />
          </View>
        ) : isMuted ? (
          <View style={[styles.cornerBadge, { top: -2, right: -2, backgroundColor: colors.text.helper }]}>
            <BellOff size={11} color="#fff" />
          </View>
        ) : null}
      </View>
      <View style={{ flex: 1, gap: 3, minWidth: 0 }}>
        <View style={styles.line}>
          <Text
            numberOfLines={1}
            style={{
              flexShrink: 1,
              color: unread ? colors.text.primary : colors.text.body,
              fontFamily: unread ? typography.family.semibold : typography.family.regular,
            }}
          >
            {title}
          </Text>
          {geoLabel ? (
            <Text numberOfLines={1} size="xs" style={{ color: colors.text.helper, maxWidth: '40%' }}>
              {geoLabel}
            </Text>
          ) : null}
          <View style={{ flex: 1 }} />
          {c.isStarred ? <Star size={12} color={brand.oatmeal} fill={brand.oatmeal} /> : null}
          <Text size="xs" style={{ color: colors.text.helper }}>
            {relativeTimeShort(c.lastMessageAt)}
          </Text>
        </View>
        <View style={styles.line}>
          {c.lastMessageDirection === 'outbound' && !c.lastMessageIsNote ? (
            <StatusIcon status={c.lastMessageStatus} color={colors.text.helper} error={colors.semantic.error} />
          ) : null}
          <Text
            numberOfLines={1}
            size="sm"
            style={{
              flex: 1,
              color: unread ? colors.text.body : colors.text.helper,
              fontFamily: unread ? typography.family.medium : typography.family.regular,
            }}
          >
            {isolateBidi(preview)}
          </Text>
          {c.assignedUserName ? (
            <View style={[styles.line, { maxWidth: 96, gap: 2 }]}>
              <UserCheck size={11} color={colors.text.helper} />
              <Text numberOfLines={1} size="xs" style={{ color: colors.text.helper, flexShrink: 1 }}>
                {c.assignedUserName}
              </Text>
            </View>
          ) : null}
          {showLineBadge && c.businessPhoneNumber ? (
            <Text size="xs" style={{ color: colors.text.helper }}>
              {`x${c.businessPhoneNumber.replace(/\D/g, '').slice(-4)}`}
            </Text>
          ) : null}
          {unread ? (
            <View testID="row-unread-badge" style={[styles.unread, { backgroundColor: onWhite(product.plorn) }]}>
              <Text size="xs" bold style={{ color: '#fff' }}>
                {unreadBadgeText(c.unreadCount)}
              </Text>
            </View>
          ) : null}
        </View>
      </View>
      {hint.element}
    </Pressable>
  );

  if (!swipeButtons) return body(false);
  return (
    <SwipeRow
      id={c.id}
      testID={`swipe-row-${c.id}`}
      actionsWidth={SWIPE_BUTTON_WIDTH * swipeButtons}
      threshold={swipeThreshold(swipeButtons)}
      actions={renderRight}
      onOpen={() => haptic.ui()}
      onLongPress={onLongPress ? () => onLongPress(c) : undefined}
    >
      {body}
    </SwipeRow>
  );
});

const styles = StyleSheet.create({
  row: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, paddingHorizontal: spacing.lg, paddingVertical: spacing.md },
  avatar: { width: 44, height: 44, borderRadius: 22, alignItems: 'center', justifyContent: 'center' },
  cornerBadge: { position: 'absolute', width: 20, height: 20, borderRadius: 10, alignItems: 'center', justifyContent: 'center' },
  line: { flexDirection: 'row', alignItems: 'center', gap: 6 },
  unread: { minWidth: 20, height: 20, borderRadius: 10, paddingHorizontal: 5, alignItems: 'center', justifyContent: 'center' },
  swipeButton: { width: SWIPE_BUTTON_WIDTH, alignItems: 'center', justifyContent: 'center', gap: 4, paddingHorizontal: 4 },
});
