// The emergency-location sheet: the line's 911 confirmation (for lines that must confirm where the
// user is) and the E911 addresses the organisation set. A failed save keeps the sheet open with the error.
import React, { useEffect, useState } from 'react';
import { ScrollView, StyleSheet, View } from 'react-native';

import { BottomSheet, Button } from '../../../ui/kit';
import { formatPhone } from '../../../ui/format';
import { inkFor } from '../../../ui/ink';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { radius, spacing } from '../../../ui/tokens';
import { confirmDispatchableLocation, hasLiveConfirmation, preselectedChoice, useDispatchableLocation } from '../../queries/e911';
import { useMyE911, type E911Address } from '../../queries/myE911';
import { DispatchableLocationChoices } from '../DispatchableLocationChoices';

export function saveErrorText(error: unknown): string {
  const message = error instanceof Error ? error.message.trim() : '';
  return message ? `Couldn’t save your location: ${message}` : 'Couldn’t save your location. Try again.';
}

function LineConfirmation({ open }: { open: boolean }) {
  const c = useColors();
  const location = useDispatchableLocation(open);
  const data = location.data;
  const [choice, setChoice] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!data) return;
    setChoice((cur) => cur ?? preselectedChoice(data));
  }, [data]);

  if (!data?.orvikNomadic) return null;
  const confirmed = hasLiveConfirmation(data, Date.now());
  const name = data.snapshot?.locationName || 'your location';

  const confirm = async () => {
    if (!choice) return;
    setSaving(true);
    setError(null);
    try {
      await confirmDispatchableLocation(choice);
      await location.refetch();
    } catch (e) {
      setError(saveErrorText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <View style={{ gap: spacing.sm }}>
      <Text semibold color={c.text.primary}>
        Your location for 911 on this line
      </Text>
      <Text variant="helper">
        {confirmed
          ? `Confirmed: ${name}. Confirmations last 24 hours.`
          : 'Not confirmed. Pick where you are so 911 calls from Orvik send help to the right place.'}
      </Text>
      {data.choices.length === 0 ? (
        <Text variant="helper">
          Your organization has no validated locations to choose from yet. Ask your administrator to add your address as a location.
        </Text>
      ) : (
        <>
          <DispatchableLocationChoices choices={data.choices} selectedId={choice} onSelect={setChoice} disabled={saving} />
          {error ? (
            <Text variant="caption" color={inkFor(c).error} accessibilityRole="alert" accessibilityLiveRegion="polite" aria-live="polite">
              {error}
            </Text>
          ) : null}
          <Button label="I’m here — confirm" disabled={!choice || saving} loading={saving} onPress={() => void confirm()} />
        </>
      )}
      <Text variant="caption">You can always call 911, whether or not you confirm.</Text>
    </View>
  );
}

function AddressCard({ entry }: { entry: E911Address }) {
  const c = useColors();
  const a = entry.address ?? ({} as E911Address['address']);
  return (
    <View style={[styles.address, { borderColor: c.border.default }]}>
      <Text color={c.text.primary}>{formatPhone(entry.phoneNumber ?? '')}</Text>
      {entry.friendlyName ? <Text semibold>{entry.friendlyName}</Text> : null}
      <Text variant="helper">{`${a.street1 ?? ''}${a.street2 ? `, ${a.street2}` : ''}`}</Text>
      <Text variant="helper">{`${a.city ?? ''}, ${a.state ?? ''} ${a.zip ?? ''}`}</Text>
      {entry.validatedAt ? (
        <Text variant="caption" color={inkFor(c).success}>
          Validated
        </Text>
      ) : (
        <Text variant="caption" color={inkFor(c).warning}>
          Pending validation
        </Text>
      )}
    </View>
  );
}

export function EmergencyLocationSheet({ visible, onClose }: { visible: boolean; onClose: () => void }) {
  const e911 = useMyE911();
  const entries = e911.data ?? [];
  return (
    <BottomSheet
      visible={visible}
      onClose={onClose}
      variant="center"
      title="Emergency Location (E911)"
      closeLabel="Close emergency location"
      sheetStyle={styles.sheet}
      testID="e911-sheet"
    >
      <ScrollView contentContainerStyle={{ gap: spacing.md }}>
        <LineConfirmation open={visible} />
        {entries.length > 0 ? (
          <>
            {entries.map((entry, i) => (
              <AddressCard key={`${entry.phoneNumber}-${i}`} entry={entry} />
            ))}
            <Text variant="caption">To update your E911 address, contact your administrator or visit Quorvel.</Text>
          </>
        ) : (
          <View style={{ gap: spacing.xs }}>
            <Text variant="helper">No E911 location configured for your account.</Text>
            <Text variant="helper">Contact your administrator to set one up.</Text>
          </View>
        )}
      </ScrollView>
    </BottomSheet>
  );
}

const styles = StyleSheet.create({
  sheet: { width: '100%', maxWidth: 420, maxHeight: '85%', alignSelf: 'center' },
  address: { borderWidth: 1, borderRadius: radius.md, padding: spacing.md, gap: 2 },
});
