// "/blocked-numbers": the user's personal block list on the telephony service and its two
// switches. The service enforces the list; this screen reads and edits it.
import { Stack } from 'expo-router';
import { PhoneOff, X } from 'lucide-react-native';
import React, { useState } from 'react';
import { ActivityIndicator, ScrollView, StyleSheet, View } from 'react-native';

import { Button, EmptyState, IconButton, Input } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { spacing } from '../../ui/tokens';
import { blockedNumbersGateMessage, normalizeBlockNumber } from '../blockedNumbers';
import { failureText } from '../failures';
import { confirmAlert, formatPhone, infoAlert } from '../frame';
import {
  useAddBlockedNumber,
  useBlockedNumbers,
  useRemoveBlockedNumber,
  useUpdateBlockedNumbersSettings,
  type BlockedNumbersSettings,
} from '../queries/blockedNumbers';
import { Banner, SettingsSection, SwitchRow } from './parts';

export const INCOMPLETE_NUMBER = 'Enter a full phone number, including the area code.';
export const ALREADY_LISTED = 'That number is already on your list.';

const failed = (title: string, error: unknown, fallback: string) => infoAlert(title, failureText(error) || fallback);

export function BlockedNumbersScreen() {
  const c = useColors();
  const list = useBlockedNumbers();
  const add = useAddBlockedNumber();
  const remove = useRemoveBlockedNumber();
  const settings = useUpdateBlockedNumbersSettings();
  const [typed, setTyped] = useState('');
  const [inlineError, setInlineError] = useState<string | null>(null);
  const data = list.data;

  const submit = () => {
    if (add.isPending || typed.trim() === '') return;
    const number = normalizeBlockNumber(typed);
    if (number === null) {
      setInlineError(INCOMPLETE_NUMBER);
      return;
    }
    if (data?.numbers.includes(number)) {
      setInlineError(ALREADY_LISTED);
      return;
    }
    setInlineError(null);
    add.mutate(number, {
      onSuccess: () => setTyped(''),
      onError: (e) => failed("Couldn't Block Number", e, 'The number could not be added. Please try again.'),
    });
  };

  const unblock = (number: string) => {
    const shown = formatPhone(number);
    confirmAlert({
      title: 'Unblock this number?',
      message: `${shown} will be removed from your block list.`,
      confirmText: 'Unblock',
      destructive: true,
      onConfirm: () =>
        remove.mutate(number, {
          onError: (e) => failed("Couldn't Unblock Number", e, 'The number could not be removed. Please try again.'),
        }),
    });
  };

  const save = (change: BlockedNumbersSettings) =>
    settings.mutate(change, {
      onError: (e) => failed("Couldn't Save Setting", e, 'The change was not saved. Please try again.'),
    });

  const gate = list.isError ? blockedNumbersGateMessage(list.error) : null;
  // "already on your list" holds only while it is true: once the number leaves the list (unblocked
  // here or elsewhere), the field stops saying so
  const typedNumber = normalizeBlockNumber(typed);
  const shownError = inlineError === ALREADY_LISTED && !(typedNumber !== null && data?.numbers.includes(typedNumber)) ? null : inlineError;

  return (
    <ScrollView style={{ flex: 1, backgroundColor: c.bg.page }} contentContainerStyle={styles.content} keyboardShouldPersistTaps="handled">
      <Stack.Screen options={{ headerShown: true, title: 'Blocked Numbers', headerBackTitle: 'Back' }} />
      <Text variant="helper">
        Blocked numbers are rejected before your extension rings, as long as call blocking is on below. Your list is personal — it doesn't
        change what anyone else in your organization receives.
      </Text>
      {list.isPending ? <ActivityIndicator size="small" color={c.text.helper} /> : null}
      {list.isError ? (
        gate ? (
          <Banner tone="error" text={gate} testID="blocked-numbers-error" />
        ) : (
          <Banner
            tone="error"
            text="Couldn't load your blocked numbers."
            actionLabel="Retry"
            actionAccessibilityLabel="Retry loading blocked numbers"
            onAction={() => void list.refetch()}
            testID="blocked-numbers-error"
          />
        )
      ) : null}
      {data ? (
        <>
          {!data.blockEnabled ? (
            <Banner
              tone="warning"
              title="Blocking is turned off"
              text="Your list and settings are saved, but nothing is being blocked right now. Turn on Call blocking to start rejecting these calls."
            />
          ) : null}
          <SettingsSection title="Settings">
            <SwitchRow
              label="Call blocking"
              line={
                data.blockEnabled
                  ? 'Your extension rejects the calls covered by the settings here.'
                  : 'Off — your list is stored but never checked.'
              }
              value={data.blockEnabled}
              disabled={settings.isPending}
              onValueChange={(v) => save({ blockEnabled: v })}
            />
            <SwitchRow
              label="Block anonymous callers"
              line={`Rejects calls that arrive with no caller ID.${data.blockEnabled ? '' : ' Takes effect once call blocking is on.'}`}
              value={data.blockAnonymous}
              disabled={settings.isPending}
              onValueChange={(v) => save({ blockAnonymous: v })}
              last
            />
          </SettingsSection>
          <SettingsSection title="Blocked Numbers" testID="blocked-numbers-list">
            {data.numbers.length === 0 ? (
              <View style={{ paddingVertical: spacing.lg }}>
                <EmptyState
                  icon={<PhoneOff size={32} color={c.text.helper} />}
                  title="No blocked numbers"
                  description="Add a number below and calls from it stop reaching your extension."
                />
              </View>
            ) : (
              data.numbers.map((number, i) => {
                const shown = formatPhone(number);
                const removing = remove.isPending && remove.variables === number;
                return (
                  <View
                    key={number}
                    style={[styles.row, i < data.numbers.length - 1 ? { borderBottomWidth: 1, borderBottomColor: c.border.default } : null]}
                  >
                    <Text style={{ flex: 1 }} color={c.text.primary}>
                      {shown}
                    </Text>
                    {removing ? (
                      <ActivityIndicator size="small" color={c.text.helper} accessibilityLabel={`Unblocking ${shown}`} />
                    ) : (
                      <IconButton
                        size={36}
                        icon={<X size={16} color={c.text.helper} />}
                        accessibilityLabel={`Unblock ${shown}`}
                        onPress={() => unblock(number)}
                      />
                    )}
                  </View>
                );
              })
            )}
          </SettingsSection>
          <SettingsSection title="Add a Number">
            <View style={{ padding: spacing.lg, gap: spacing.md }}>
              <Input
                label="Phone number"
                placeholder="(647) 555-1234"
                value={typed}
                onChangeText={(t) => {
                  setTyped(t);
                  setInlineError(null);
                }}
                editable={!add.isPending}
                keyboardType="phone-pad"
                autoComplete="tel"
                textContentType="telephoneNumber"
                returnKeyType="done"
                onSubmitEditing={submit}
                error={shownError ?? undefined}
              />
              <Button label="Block Number" loading={add.isPending} disabled={typed.trim() === ''} onPress={submit} />
            </View>
          </SettingsSection>
          <Text variant="caption">
            Blocking applies to calls that reach your extension directly. Calls that come to you through a ring group, queue or auto
            attendant are not checked against this list.
          </Text>
        </>
      ) : null}
    </ScrollView>
  );
}

export default BlockedNumbersScreen;

const styles = StyleSheet.create({
  content: { padding: spacing['2xl'], gap: spacing['2xl'], width: '100%', maxWidth: 640, alignSelf: 'center' },
  row: { flexDirection: 'row', alignItems: 'center', paddingHorizontal: 16, paddingVertical: 10, gap: spacing.md },
});
