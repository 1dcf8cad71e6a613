// The contact's card over the conversation: call, back to the conversation, copy, favourite, block.
import { Ban, Copy, MessageSquare, Phone, Star } from 'lucide-react-native';
import React from 'react';
import { Pressable, StyleSheet, View } from 'react-native';

import {
  isDialCancelledError,
  isMicPermissionDeniedError,
  maybeHandleEmergencyDial,
  openInCallScreen,
  promptUseHereIfOtherTab,
  showMicBlockedAlert,
  useSip,
} from '../../../telephony';
import { infoAlert } from '../../../ui/alerts';
import { copyToClipboard } from '../../../ui/clipboard';
import { formatPhone } from '../../../ui/format';
import { useHint } from '../../../ui/HiddenHint';
import { iconOn, inkFor, textOnFill } from '../../../ui/ink';
import { Badge, BottomSheet, Divider } from '../../../ui/kit';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, semantic, spacing } from '../../../ui/tokens';
import { parseSmsDate } from '../../dates';
import { cleanName } from '../../displayText';
import { usePreferences } from '../../frame';
import { contactInitials } from '../../tagRules';
import type { ConversationContact } from '../../types';

export interface ContactInfoSheetProps {
  visible: boolean;
  onClose: () => void;
  contact: ConversationContact;
  conversationId: string;
  isBlocked?: boolean;
  onToggleBlock?: () => void;
}

export function contactName(contact: ConversationContact): string {
  return cleanName([contact.firstName, contact.lastName].filter(Boolean).join(' ')) || contact.phoneNumber || '…';
}

export function ContactInfoSheet({ visible, onClose, contact, isBlocked = false, onToggleBlock }: ContactInfoSheetProps) {
  const c = useColors();
  const sip = useSip();
  const { isFavorite, toggleFavorite } = usePreferences();
  const number = contact.phoneNumber ?? '';
  const name = contactName(contact);
  const initials = contactInitials([contact.firstName, contact.lastName].filter(Boolean).join(' '), number);
  const favourite = !!number && isFavorite(number);
  const since = contact.createdAt ? parseSmsDate(contact.createdAt) : null;
  const smsHint = useHint('Returns to the conversation');
  const blockHint = useHint(isBlocked ? 'Messages from this sender show in the inbox again' : undefined);

  const call = async () => {
    onClose();
    if (!number) return;
    try {
      const emergency = await maybeHandleEmergencyDial(number, sip.sipStatus);
      if (emergency.handled) return;
      if (promptUseHereIfOtherTab({ isOtherTabActive: sip.isOtherTabActive, takeOverRegistration: sip.takeOverRegistration })) return;
      await sip.makeCall(number);
      if (await sip.waitCallHeard()) openInCallScreen();
    } catch (error) {
      if (isDialCancelledError(error)) return;
      if (isMicPermissionDeniedError(error)) return showMicBlockedAlert('make');
      const message = error instanceof Error && error.message ? error.message : 'Could not place call. Please try again.';
      infoAlert('Call failed', message);
    }
  };

  const square = (label: string, a11y: string, icon: React.ReactNode, onPress: () => void, extra: object = {}) => (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={a11y}
      onPress={onPress}
      style={[styles.square, { backgroundColor: c.bg.elevated }]}
      {...extra}
    >
      {icon}
      <Text size="xs" medium style={{ color: c.text.body }}>
        {label}
      </Text>
    </Pressable>
  );

  return (
    <BottomSheet visible={visible} onClose={onClose} closeLabel="Close contact details" testID="contact-sheet">
      <View style={{ alignItems: 'center', gap: 6 }}>
        <View style={[styles.avatar, { backgroundColor: brand.coralTint20 }]}>
          <Text semibold style={{ color: textOnFill(brand.coral, brand.coralTint20, c), fontSize: 22 }}>
            {initials}
          </Text>
        </View>
        <Text accessibilityRole="header" size="xl" bold style={{ color: c.text.primary }}>
          {name}
        </Text>
        <Text style={{ color: c.text.helper }}>{number ? formatPhone(number) : '—'}</Text>
        {contact.email ? <Text style={{ color: c.text.helper }}>{contact.email}</Text> : null}
        <View style={{ flexDirection: 'row', gap: 6 }}>
          {contact.isOptedOut ? <Badge label="Opted Out" variant="error" /> : null}
          {isBlocked ? <Badge label="Blocked" /> : null}
        </View>
      </View>
      <View style={styles.squares}>
        {square('Call', `Call ${name}`, <Phone size={20} color={iconOn(brand.coral, c.bg.surface)} />, () => void call())}
        {square('SMS', 'SMS', <MessageSquare size={20} color={c.text.body} />, onClose, smsHint.props)}
        {smsHint.element}
        {square('Copy', 'Copy phone number', <Copy size={20} color={c.text.body} />, () => {
          void copyToClipboard(number).then((copied) =>
            copied
              ? infoAlert('Copied', `${formatPhone(number)} copied to the clipboard.`)
              : infoAlert('Copy failed', 'Could not copy this number.'),
          );
        })}
        {square(
          favourite ? 'Saved' : 'Save',
          'Save to favorites',
          <Star size={20} color={semantic.favorite} fill={favourite ? semantic.favorite : 'transparent'} />,
          () => number && toggleFavorite(number),
          {
            accessibilityState: { selected: favourite },
            'aria-pressed': favourite,
            style: [styles.square, { backgroundColor: favourite ? '#f59e0b22' : c.bg.elevated }],
          },
        )}
      </View>
      <Divider />
      {contact.createdAt ? (
        <View style={styles.row}>
          <Text style={{ color: c.text.helper }}>Contact since</Text>
          <Text style={{ color: c.text.body }}>
            {since ? since.toLocaleDateString(undefined, { month: 'long', day: 'numeric', year: 'numeric' }) : '—'}
          </Text>
        </View>
      ) : null}
      <Pressable
        accessibilityRole="button"
        onPress={() => number && toggleFavorite(number)}
        style={[styles.wide, { borderColor: favourite ? semantic.favorite : c.border.default }]}
      >
        <Text medium style={{ color: c.text.body }}>
          {favourite ? 'Remove from Favorites' : 'Add to Favorites'}
        </Text>
      </Pressable>
      {onToggleBlock ? (
        <>
          <Pressable
            accessibilityRole="button"
            {...blockHint.props}
            onPress={onToggleBlock}
            style={[styles.wide, { borderColor: c.border.default, flexDirection: 'row', gap: 6 }]}
          >
            <Ban size={16} color={isBlocked ? c.text.body : inkFor(c).error} />
            <Text medium style={{ color: isBlocked ? c.text.body : inkFor(c).error }}>
              {isBlocked ? 'Unblock Sender' : 'Block Sender'}
            </Text>
          </Pressable>
          {blockHint.element}
        </>
      ) : null}
    </BottomSheet>
  );
}

const styles = StyleSheet.create({
  avatar: { width: 64, height: 64, borderRadius: 32, alignItems: 'center', justifyContent: 'center' },
  squares: { flexDirection: 'row', justifyContent: 'center', gap: spacing.md, marginVertical: spacing.lg },
  square: { width: 64, height: 64, borderRadius: 12, alignItems: 'center', justifyContent: 'center', gap: 4 },
  row: { flexDirection: 'row', justifyContent: 'space-between', paddingVertical: spacing.md },
  wide: { borderWidth: 1, borderRadius: 10, paddingVertical: 12, alignItems: 'center', justifyContent: 'center', marginTop: spacing.sm },
});
