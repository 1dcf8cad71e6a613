// One message of a conversation: bubble, attribution, attachments, time and delivery mark, and the
// failed-delivery affordance. Text is always drawn as text, never as markup.
import * as Clipboard from 'expo-clipboard';
import { AlertCircle, Check, CheckCheck, Clock } from 'lucide-react-native';
import React, { useEffect, useRef } from 'react';
import { Animated, Platform, Pressable, StyleSheet, View } from 'react-native';

import { optionsAlert } from '../../../ui/alerts';
import { useHint } from '../../../ui/HiddenHint';
import { useHaptic, useReducedMotion } from '../../../ui/hooks';
import { inkFor, onWhite, textOnFill } from '../../../ui/ink';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, radius } from '../../../ui/tokens';
import { deriveAttributionFirstName, deriveAttributionInitial, shouldShowStaffAttribution } from '../../attribution';
import { formatTimeOfDay, parseSmsDate } from '../../dates';
import { isolateBidi } from '../../displayText';
import { highlightMentions } from '../../mentions';
import type { SmsMessage } from '../../types';
import { Attachment } from './Attachments';

export const US_BOUND_10DLC_REQUIRED = 'us_bound_10dlc_required';
export const TENDLC_BLOCK_COPY =
  "Sending to US numbers requires an approved 10DLC campaign with this number assigned to it. UCaaS campaigns also require the number to be routed directly to one person. Check this number's 10DLC registration and its SMS routing. Canadian numbers and incoming messages are unaffected.";

export interface MessageBubbleProps {
  message: SmsMessage;
  onRetry?: () => void;
  onInfoPress?: () => void;
  isFirstInGroup?: boolean;
  isLastInGroup?: boolean;
  currentUserId?: string | null;
  orgUserNames?: string[];
}

const is10dlc = (m: SmsMessage) => String(m.error_code ?? '').toLowerCase() === US_BOUND_10DLC_REQUIRED;

export function bubbleTime(m: SmsMessage): string {
  const d = parseSmsDate(m.createdAt);
  return d ? formatTimeOfDay(d) : '';
}

function SendingDots() {
  const reduced = useReducedMotion();
  const values = useRef([0, 1, 2].map(() => new Animated.Value(reduced ? 0.7 : 0.3))).current;
  useEffect(() => {
    if (reduced) return;
    const loops = values.map((v, i) =>
      Animated.loop(
        Animated.sequence([
          Animated.delay(i * 150),
          Animated.timing(v, { toValue: 1, duration: 300, useNativeDriver: false }),
          Animated.timing(v, { toValue: 0.3, duration: 300, useNativeDriver: false }),
        ]),
      ),
    );
    loops.forEach((l) => l.start());
    return () => loops.forEach((l) => l.stop());
  }, [reduced, values]);
  const c = useColors();
  return (
    <View accessible accessibilityLabel="Sending" style={{ flexDirection: 'row', gap: 2 }}>
      {values.map((v, i) => (
        <Animated.View key={i} style={{ width: 3, height: 3, borderRadius: 1.5, backgroundColor: c.text.helper, opacity: v }} />
      ))}
    </View>
  );
}

function StatusMark({ status }: { status: string }) {
  const c = useColors();
  if (status === 'queued' || status === 'sending') return <SendingDots />;
  if (status === 'sent') return <Check size={12} color={c.text.helper} accessibilityLabel="Sent" />;
  if (status === 'delivered') return <CheckCheck size={12} color={c.text.helper} accessibilityLabel="Delivered" />;
  if (status === 'failed' || status === 'undelivered')
    return <AlertCircle size={12} color={c.semantic.error} accessibilityLabel="Not delivered" />;
  return <Clock size={12} color={c.text.helper} />;
}

export function MessageBubble({
  message: m,
  onRetry,
  onInfoPress,
  isFirstInGroup = true,
  isLastInGroup = true,
  currentUserId = null,
  orgUserNames = [],
}: MessageBubbleProps) {
  const c = useColors();
  const haptic = useHaptic();
  const outbound = m.direction === 'outbound';
  const note = m.isInternalNote === true;
  const failed = !note && (m.status === 'failed' || m.status === 'undelivered');
  const media = Array.isArray(m.media_urls) ? m.media_urls : [];
  const time = bubbleTime(m);
  const attributionName = shouldShowStaffAttribution({ message: m, isFirstInGroup, currentUserId }) ? deriveAttributionFirstName(m) : null;
  const rightSide = outbound || note;

  const failedAction = () => {
    haptic.ui();
    if (is10dlc(m)) {
      optionsAlert({ title: '10DLC registration required', message: TENDLC_BLOCK_COPY, options: [{ text: 'OK' }] });
      return;
    }
    optionsAlert({
      title: 'Delivery failed',
      message: 'This message was not delivered. Retry or view details to see the carrier reason.',
      options: [
        { text: 'Cancel', style: 'cancel' },
        ...(onInfoPress ? [{ text: 'Details', onPress: onInfoPress }] : []),
        ...(onRetry ? [{ text: 'Retry', onPress: onRetry }] : []),
      ],
    });
  };

  const longPress = () => {
    haptic.ui();
    optionsAlert({
      title: 'Options',
      options: [
        { text: 'Copy Message', onPress: () => void Clipboard.setStringAsync(m.body ?? '') },
        { text: 'Copy Phone Number', onPress: () => void Clipboard.setStringAsync((outbound ? m.to : m.from) ?? '') },
        ...(onInfoPress ? [{ text: 'Message Info', onPress: onInfoPress }] : []),
        { text: 'Cancel', style: 'cancel' },
      ],
    });
  };

  const small = 4;
  const big = radius.xl;
  const corners = rightSide
    ? {
        borderTopRightRadius: isFirstInGroup ? big : small,
        borderBottomRightRadius: isLastInGroup ? small : big,
        borderTopLeftRadius: big,
        borderBottomLeftRadius: big,
      }
    : {
        borderTopLeftRadius: isFirstInGroup ? big : small,
        borderBottomLeftRadius: isLastInGroup ? small : big,
        borderTopRightRadius: big,
        borderBottomRightRadius: big,
      };
  const bubbleColors = note
    ? { backgroundColor: `${c.semantic.warning}1F`, borderColor: `${c.semantic.warning}66`, borderWidth: StyleSheet.hairlineWidth }
    : outbound
      ? { backgroundColor: onWhite(brand.coral) }
      : { backgroundColor: c.bg.surface };
  const textColor = note ? c.text.primary : outbound ? brand.onCoral : c.text.primary;

  const bodyText = m.body ? (
    <Text style={{ color: textColor, lineHeight: 22 }}>
      {note
        ? highlightMentions(m.body, orgUserNames).map((r, i) =>
            r.mention ? (
              <Text key={i} semibold style={{ color: textOnFill(brand.coral, `${c.semantic.warning}1F`, c) }}>
                {isolateBidi(r.text)}
              </Text>
            ) : (
              isolateBidi(r.text)
            ),
          )
        : isolateBidi(m.body)}
    </Text>
  ) : null;

  const a11yLabel = [
    note ? 'Internal note' : null,
    outbound ? 'Sent' : 'Received',
    m.body || null,
    time || null,
    failed ? 'not delivered' : null,
  ]
    .filter(Boolean)
    .join(', ');
  const a11yActions = [
    { name: 'copy', label: 'Copy message' },
    { name: 'copyPhone', label: 'Copy phone number' },
    ...(onInfoPress ? [{ name: 'info', label: 'Message info' }] : []),
    ...(failed && onRetry && !is10dlc(m) ? [{ name: 'retry', label: 'Retry sending' }] : []),
  ];
  const single = media.length === 0;
  const hint = useHint(failed && single ? 'Opens retry and delivery details' : undefined);

  return (
    <View
      nativeID={`msg-${m.id}`}
      testID={`msg-${m.id}`}
      style={{ alignItems: rightSide ? 'flex-end' : 'flex-start', marginVertical: 3, marginBottom: isLastInGroup ? 3 : 1 }}
    >
      {attributionName ? (
        <View accessible accessibilityLabel={`Sent by ${attributionName}`} style={styles.attribution}>
          <View style={[styles.attrAvatar, { backgroundColor: c.bg.elevated }]}>
            <Text size={10} style={{ color: c.text.body }}>
              {deriveAttributionInitial(m)}
            </Text>
          </View>
          <Text size="xs" medium style={{ color: c.text.helper }}>
            {attributionName}
          </Text>
        </View>
      ) : null}
      {note ? (
        <Text size="xs" semibold style={{ color: inkFor(c).warning, marginBottom: 2 }}>
          Internal note
        </Text>
      ) : null}
      <Pressable
        accessible={single}
        accessibilityRole={single ? 'text' : undefined}
        accessibilityLabel={single ? a11yLabel : undefined}
        {...hint.props}
        accessibilityActions={single ? a11yActions : undefined}
        onAccessibilityAction={(e) => {
          const n = e.nativeEvent.actionName;
          if (n === 'copy') void Clipboard.setStringAsync(m.body ?? '');
          else if (n === 'copyPhone') void Clipboard.setStringAsync((outbound ? m.to : m.from) ?? '');
          else if (n === 'info') onInfoPress?.();
          else if (n === 'retry') onRetry?.();
        }}
        onPress={failed ? failedAction : undefined}
        onLongPress={longPress}
        {...(Platform.OS === 'web'
          ? {
              onContextMenu: (e: { preventDefault: () => void; target: unknown; currentTarget: unknown }) => {
                if (e.target !== e.currentTarget && !single) return;
                e.preventDefault();
                longPress();
              },
            }
          : {})}
        style={[styles.bubble, corners, bubbleColors]}
      >
        {media.map((url, i) => (
          <Attachment key={`${url}-${i}`} url={url} />
        ))}
        {bodyText}
        {hint.element}
      </Pressable>
      <View style={[styles.meta, { flexDirection: 'row' }]}>
        {time ? (
          <Text size="xs" style={{ color: c.text.helper }}>
            {time}
          </Text>
        ) : null}
        {outbound && !note ? <StatusMark status={String(m.status)} /> : null}
      </View>
      {failed ? (
        <Pressable accessibilityRole="button" accessibilityLabel="Message not delivered. Retry or view details" onPress={failedAction}>
          <Text size="xs" medium style={{ color: c.semantic.error }}>
            Not delivered · tap for options
          </Text>
        </Pressable>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  bubble: { maxWidth: '78%', paddingHorizontal: 12, paddingVertical: 8, gap: 6 },
  meta: { alignItems: 'center', gap: 4, marginTop: 2, paddingHorizontal: 4 },
  attribution: { flexDirection: 'row', alignItems: 'center', gap: 4, marginBottom: 2 },
  attrAvatar: { width: 18, height: 18, borderRadius: 9, alignItems: 'center', justifyContent: 'center' },
});
