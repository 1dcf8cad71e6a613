// Starting a conversation: a recipient (a contact found by name, or a number), a sending number
// and the first text; then the new conversation opens.
import { useLocalSearchParams, useRouter } from 'expo-router';
import { ChevronDown, X } from 'lucide-react-native';
import React, { useEffect, useMemo, useRef, useState } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, TextInput, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { OfflineBanner } from '../../ui/OfflineBanner';
import { TabletColumn } from '../../ui/TabletColumn';
import { infoAlert } from '../../ui/alerts';
import { formatPhone } from '../../ui/format';
import { useHint } from '../../ui/HiddenHint';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, radius, spacing, typography } from '../../ui/tokens';
import { cleanName } from '../displayText';
import { breadcrumb, isRequestTimeout } from '../frame';
import { newIdempotencyKey } from '../idempotency';
import { canSendNew, isPhoneLike, recipientAfterTyping, SendAttempt, targetNumber, toE164 } from '../newMessageRules';
import { usePhoneAccess, useStartConversation } from '../queries/conversations';
import { useContactSearch } from '../queries/directory';
import { useSendMessage } from '../queries/messages';
import { describeSendFromNumber, eligibleSendFromNumbers } from '../sendFrom';
import { getSmsErrorInfo } from '../sendErrors';
import { contactInitials } from '../tagRules';
import type { SmsContact } from '../types';
import { conversationPath } from './inbox/useRowActions';
import { MAX_MESSAGE_CHARS } from './composer/MessageComposer';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v);
const contactLabel = (c: SmsContact) => cleanName([c.firstName, c.lastName].filter(Boolean).join(' ')) || c.phoneNumber;

export default function NewMessageScreen() {
  const c = useColors();
  const insets = useSafeAreaInsets();
  const router = useRouter();
  const params = useLocalSearchParams<{ to?: string; from?: string; body?: string }>();
  const [toText, setToText] = useState(() => one(params.to) ?? '');
  const [recipientNumber, setRecipientNumber] = useState<string | null>(() => one(params.to) || null);
  const [contact, setContact] = useState<SmsContact | null>(null);
  const [body, setBody] = useState(() => one(params.body) ?? '');
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const fromApplied = useRef(false);
  const attempt = useRef(new SendAttempt());

  const access = usePhoneAccess();
  const eligible = useMemo(() => eligibleSendFromNumbers(access.data?.phones), [access.data]);
  useEffect(() => {
    const from = one(params.from);
    if (fromApplied.current || !from || eligible.length === 0) return;
    if (eligible.some((p) => p.id === from)) {
      setChosenId(from);
      fromApplied.current = true;
    }
  }, [eligible, params.from]);
  const sender = eligible.find((p) => p.id === chosenId) ?? eligible[0] ?? null;

  const query = isPhoneLike(toText) ? '' : toText;
  const search = useContactSearch(contact ? '' : query);
  const showSuggestions = !contact && query.length >= 2 && (search.isFetching || (search.data?.length ?? 0) > 0);

  const start = useStartConversation();
  const send = useSendMessage();
  const pending = start.isPending || send.isPending;
  const target = targetNumber({ contactPhone: contact?.phoneNumber ?? null, toText, recipientNumber });
  const enabled = canSendNew({ target, body, hasSender: !!sender, pending });

  const close = () => {
    breadcrumb('nav', `new-message close, canGoBack=${router.canGoBack()}`);
    if (router.canGoBack()) router.back();
    else router.replace('/(tabs)/messages/sms');
  };

  const submit = async () => {
    if (!enabled || !target || !sender) return;
    const toPhoneNumber = toE164(target);
    const text = body.trim();
    const key = attempt.current.keyFor(`${toPhoneNumber}|${sender.number}|${text}`, newIdempotencyKey);
    try {
      const conv = await start.mutateAsync({ toPhoneNumber, fromPhoneNumber: sender.number });
      await send.mutateAsync({ conversationId: conv.id, body: text, idempotencyKey: key });
      attempt.current.settled(false);
      router.replace(conversationPath(conv.id) as never);
    } catch (error) {
      attempt.current.settled(isRequestTimeout(error));
      const info = getSmsErrorInfo(error, { endpoint: 'new-message' });
      infoAlert(info.title, info.message);
    }
  };

  const changeTo = (t: string) => {
    setToText(t);
    setContact(null);
    setRecipientNumber((previous) => recipientAfterTyping(previous, t));
  };

  const fromText = access.isPending ? 'Loading…' : sender ? describeSendFromNumber(sender) : 'No SMS numbers available';
  const many = eligible.length > 1;
  const fromHint = useHint(many ? 'Choose which number to send from' : undefined);

  return (
    <TabletColumn>
      <View style={{ flex: 1, backgroundColor: c.bg.page, paddingTop: insets.top }}>
        <OfflineBanner />
        <View style={[styles.header, { borderBottomColor: c.border.default }]}>
          <Pressable accessibilityRole="button" accessibilityLabel="Close" onPress={close} style={styles.icon}>
            <X size={22} color={c.text.primary} />
          </Pressable>
          <Text variant="heading" accessibilityRole="header" style={{ flex: 1, fontSize: typography.size.lg }}>
            New Message
          </Text>
          {pending ? (
            <ActivityIndicator accessibilityLabel="Sending" color={brand.coral} />
          ) : (
            <Pressable
              accessibilityRole="button"
              accessibilityLabel="Send message"
              accessibilityState={{ disabled: !enabled }}
              aria-disabled={!enabled}
              disabled={!enabled}
              onPress={() => void submit()}
              style={styles.send}
            >
              <Text semibold style={{ color: enabled ? brand.coral : c.text.disabled }}>
                Send
              </Text>
            </Pressable>
          )}
        </View>
        <View style={[styles.row, { borderBottomColor: c.border.default }]}>
          <Text style={{ color: c.text.helper, width: 48 }}>To</Text>
          {contact ? (
            <View style={[styles.chip, { backgroundColor: c.bg.elevated }]}>
              <Text size="sm" style={{ color: c.text.primary }}>
                {contactLabel(contact)}
              </Text>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={`Remove recipient ${contactLabel(contact) === contact.phoneNumber ? formatPhone(contact.phoneNumber) : contactLabel(contact)}`}
                onPress={() => {
                  setContact(null);
                  setToText('');
                  setRecipientNumber(null);
                }}
              >
                <X size={14} color={c.text.helper} />
              </Pressable>
            </View>
          ) : (
            <TextInput
              autoFocus
              value={toText}
              onChangeText={changeTo}
              placeholder="Name or +1 (555) 000-0000"
              placeholderTextColor={c.text.disabled}
              accessibilityLabel="To: name or phone number"
              keyboardType={isPhoneLike(toText) ? 'phone-pad' : 'default'}
              style={[styles.field, { color: c.text.primary }]}
            />
          )}
        </View>
        {showSuggestions ? (
          <View>
            {search.isFetching && !search.data?.length ? (
              <ActivityIndicator accessibilityLabel="Searching contacts" color={brand.coral} style={{ margin: spacing.md }} />
            ) : (
              (search.data ?? []).map((s) => (
                <Pressable
                  key={s.id}
                  accessibilityRole="button"
                  accessibilityLabel={`${contactLabel(s) === s.phoneNumber ? formatPhone(s.phoneNumber) : contactLabel(s)}, ${formatPhone(s.phoneNumber)}`}
                  onPress={() => {
                    setContact(s);
                    setToText(contactLabel(s));
                    setRecipientNumber(s.phoneNumber || null);
                  }}
                  style={styles.suggestion}
                >
                  <View style={[styles.avatar, { backgroundColor: brand.coralTint20 }]}>
                    <Text size="xs" semibold style={{ color: brand.coral }}>
                      {contactInitials([s.firstName, s.lastName].filter(Boolean).join(' '), s.phoneNumber).toUpperCase()}
                    </Text>
                  </View>
                  <View>
                    <Text style={{ color: c.text.primary }}>{contactLabel(s)}</Text>
                    <Text size="xs" style={{ color: c.text.helper }}>
                      {formatPhone(s.phoneNumber)}
                    </Text>
                  </View>
                </Pressable>
              ))
            )}
          </View>
        ) : null}
        <Pressable
          accessibilityRole="button"
          accessibilityLabel={`From: ${access.isPending ? 'loading' : sender ? describeSendFromNumber(sender) : 'no SMS numbers available'}`}
          {...fromHint.props}
          accessibilityState={many ? { expanded: pickerOpen } : { disabled: true }}
          aria-expanded={many ? pickerOpen : undefined}
          aria-disabled={!many}
          disabled={!many}
          onPress={() => setPickerOpen((o) => !o)}
          style={[styles.row, { borderBottomColor: c.border.default }]}
        >
          <Text style={{ color: c.text.helper, width: 48 }}>From</Text>
          <Text style={{ flex: 1, color: c.text.primary }}>{fromText}</Text>
          {many ? (
            <ChevronDown size={16} color={c.text.helper} style={{ transform: [{ rotate: pickerOpen ? '180deg' : '0deg' }] }} />
          ) : null}
          {fromHint.element}
        </Pressable>
        {pickerOpen && many ? (
          <View accessibilityRole="radiogroup" accessibilityLabel="Send from">
            {eligible.map((p) => {
              const on = p.id === sender?.id;
              return (
                <Pressable
                  key={p.id}
                  accessibilityRole="radio"
                  accessibilityState={{ checked: on }}
                  aria-checked={on}
                  accessibilityLabel={describeSendFromNumber(p)}
                  onPress={() => {
                    setChosenId(p.id);
                    setPickerOpen(false);
                  }}
                  style={styles.suggestion}
                >
                  <Text style={{ flex: 1, color: c.text.primary }}>{describeSendFromNumber(p)}</Text>
                  {on ? (
                    <Text aria-hidden accessibilityElementsHidden style={{ color: brand.coral }}>
                      ✓
                    </Text>
                  ) : null}
                </Pressable>
              );
            })}
          </View>
        ) : null}
        <TextInput
          value={body}
          onChangeText={setBody}
          placeholder="Type a message…"
          placeholderTextColor={c.text.disabled}
          accessibilityLabel="Message"
          maxLength={MAX_MESSAGE_CHARS}
          multiline
          style={[styles.body, { color: c.text.primary, borderColor: c.border.input, backgroundColor: c.bg.surface }]}
        />
      </View>
    </TabletColumn>
  );
}

const styles = StyleSheet.create({
  header: { flexDirection: 'row', alignItems: 'center', gap: spacing.sm, padding: spacing.sm, borderBottomWidth: StyleSheet.hairlineWidth },
  icon: { width: 40, height: 44, alignItems: 'center', justifyContent: 'center' },
  send: { paddingHorizontal: spacing.md, paddingVertical: spacing.sm },
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: spacing.sm,
    paddingHorizontal: spacing.lg,
    paddingVertical: spacing.md,
    borderBottomWidth: StyleSheet.hairlineWidth,
  },
  field: { flex: 1, fontSize: typography.size.base, padding: 0 },
  chip: { flexDirection: 'row', alignItems: 'center', gap: 6, paddingHorizontal: 10, paddingVertical: 4, borderRadius: radius.full },
  suggestion: { flexDirection: 'row', alignItems: 'center', gap: spacing.md, paddingHorizontal: spacing.lg, paddingVertical: spacing.sm },
  avatar: { width: 32, height: 32, borderRadius: 16, alignItems: 'center', justifyContent: 'center' },
  body: {
    minHeight: 160,
    margin: spacing.lg,
    padding: spacing.md,
    borderWidth: 1,
    borderRadius: radius.md,
    fontSize: typography.size.base,
    textAlignVertical: 'top',
  },
});
