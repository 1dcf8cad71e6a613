// "Confirm your location for 911": shown when the line must be used from a confirmed location and
// has no live confirmation, never while anything happens on the call surface, and not again for
// an hour after "Not now". Mounted by the tab frame.
import { useQueryClient } from '@tanstack/react-query';
import { useSegments } from 'expo-router';
import React, { useCallback, useEffect, useRef, useState } from 'react';
import { StyleSheet, View } from 'react-native';

import { BottomSheet, Button } from '../../ui/kit';
import { Text } from '../../ui/Text';
import { semantic, spacing } from '../../ui/tokens';
import { failureText } from '../failures';
import { addBreadcrumb, isPreInviteAnswered, onAppStateChange, useCallKit, useSip } from '../frame';
import {
  CALL_SETTLE_MS,
  DISPATCHABLE_LOCATION_KEY,
  SNOOZE_MS,
  confirmDispatchableLocation,
  getDispatchableLocation,
  isCallSurfaceBusy,
  needsConfirmation,
  preselectedChoice,
  recheckDelayMs,
  type DispatchableLocation,
} from '../queries/e911';
import { DispatchableLocationChoices } from './DispatchableLocationChoices';

export const PROMPT_TITLE = 'Confirm your location for 911';
export const ALWAYS_CALL_911 = 'You can always call 911, whether or not you confirm.';
export const NO_CHOICES_HINT =
  'Your organization has no validated locations to choose from yet. Ask your administrator to add your address as a location.';
const NOT_LISTED_HINT = 'Not listed? Ask your administrator to add your address as a location.';

/** The save error's text: the failure's own message when it has one. */
export function locationSaveError(error: unknown): string {
  const m = failureText(error);
  return m ? `Couldn’t save your location: ${m}` : 'Couldn’t save your location. Try again.';
}

function fallbackLine(location: DispatchableLocation): string {
  const id = location.snapshot?.locationId;
  if (!id) return 'If you don’t confirm, 911 calls use your organization’s default 911 setup, which may not be where you are.';
  const name = location.choices.find((c) => c.id === id)?.name || location.snapshot?.locationName || 'your saved location';
  return `If you don’t confirm, 911 calls use your saved location: ${name}.`;
}

function useCallSurfaceBusy(): boolean {
  const sip = useSip();
  const { activeCallUuid } = useCallKit();
  const segments = useSegments() as string[];
  return isCallSurfaceBusy({
    callState: sip.callState,
    consultState: sip.consultState,
    hasPendingCall: !!sip.pendingCall,
    hasHeldCall: sip.hasHeldCall,
    preInviteAnswered: isPreInviteAnswered(),
    nativeCallUuid: activeCallUuid,
    onInCallScreen: segments[0] === 'in-call',
  });
}

export function ConfirmLocationPrompt({ settleMs = CALL_SETTLE_MS }: { settleMs?: number }) {
  const queryClient = useQueryClient();
  const busy = useCallSurfaceBusy();
  const [location, setLocation] = useState<DispatchableLocation | null>(null);
  const [wanted, setWanted] = useState(false);
  const [selected, setSelected] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [settled, setSettled] = useState(false);
  const snoozeUntil = useRef(0);
  const inFlight = useRef(false);
  const expiryTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const busySinceSettle = useRef(false);
  const mounted = useRef(true);

  const check = useCallback(async () => {
    if (inFlight.current) return;
    inFlight.current = true;
    try {
      let read: DispatchableLocation;
      try {
        read = await getDispatchableLocation();
      } catch (e) {
        addBreadcrumb('e911', 'dispatchable-location check failed', { error: failureText(e) }, 'info');
        return;
      }
      if (!mounted.current) return;
      setLocation(read);
      const now = Date.now();
      if (expiryTimer.current) clearTimeout(expiryTimer.current);
      expiryTimer.current = null;
      const delay = recheckDelayMs(read, now);
      if (delay !== null) expiryTimer.current = setTimeout(() => void checkRef.current(), delay);
      if (!needsConfirmation(read, now)) {
        setWanted(false);
      } else if (now >= snoozeUntil.current) {
        setSelected(preselectedChoice(read));
        setError(null);
        setWanted(true);
      }
    } finally {
      inFlight.current = false;
    }
  }, []);
  const checkRef = useRef(check);
  checkRef.current = check;

  useEffect(() => {
    mounted.current = true;
    void check();
    const off = onAppStateChange((state) => {
      if (state === 'active') void check();
    });
    return () => {
      mounted.current = false;
      off();
      if (expiryTimer.current) clearTimeout(expiryTimer.current);
    };
  }, [check]);

  // The surface must have been idle for the settle time; after a busy spell it checks again.
  useEffect(() => {
    if (busy) {
      setSettled(false);
      busySinceSettle.current = true;
      return;
    }
    const timer = setTimeout(() => {
      setSettled(true);
      if (busySinceSettle.current) {
        busySinceSettle.current = false;
        void check();
      }
    }, settleMs);
    return () => clearTimeout(timer);
  }, [busy, settleMs, check]);

  const notNow = () => {
    snoozeUntil.current = Date.now() + SNOOZE_MS;
    setWanted(false);
  };

  const confirm = async () => {
    if (!selected || saving) return;
    setSaving(true);
    setError(null);
    try {
      await confirmDispatchableLocation(selected);
      if (!mounted.current) return;
      setWanted(false);
      void queryClient.invalidateQueries({ queryKey: DISPATCHABLE_LOCATION_KEY });
      void check();
    } catch (e) {
      if (mounted.current) setError(locationSaveError(e));
    } finally {
      if (mounted.current) setSaving(false);
    }
  };

  const shown = !!location && wanted && !busy && settled;
  if (!location) return null;
  return (
    <BottomSheet
      visible={shown}
      onClose={notNow}
      variant="center"
      hideClose
      title={PROMPT_TITLE}
      sheetStyle={styles.sheet}
      testID="e911-prompt"
    >
      <View style={{ gap: spacing.md }}>
        <Text variant="helper">
          Your administrator set this line to use the location you confirm here for 911 calls. KORVANET uses it for 911 calls from this line
          for the next 24 hours.
        </Text>
        <Text variant="helper">{fallbackLine(location)}</Text>
        <Text bold>{ALWAYS_CALL_911}</Text>
        {location.choices.length === 0 ? (
          <Text variant="caption">{NO_CHOICES_HINT}</Text>
        ) : (
          <>
            <DispatchableLocationChoices choices={location.choices} selectedId={selected} onSelect={setSelected} disabled={saving} />
            <Text variant="caption">{NOT_LISTED_HINT}</Text>
          </>
        )}
        {error ? (
          <Text variant="helper" color={semantic.error} role="alert" aria-live="polite">
            {error}
          </Text>
        ) : null}
        <View style={styles.buttons}>
          <Button label="Not now" variant="ghost" disabled={saving} onPress={notNow} style={{ flex: 1 }} />
          <Button
            label="I’m here — confirm"
            loading={saving}
            disabled={!selected || saving}
            onPress={() => void confirm()}
            style={{ flex: 1 }}
          />
        </View>
      </View>
    </BottomSheet>
  );
}

const styles = StyleSheet.create({
  sheet: { width: '100%', maxWidth: 420, alignSelf: 'center' },
  buttons: { flexDirection: 'row', gap: spacing.sm },
});
