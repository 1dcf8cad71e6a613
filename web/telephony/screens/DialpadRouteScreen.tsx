// The Calls tab's dialpad: typed digits, dial-link prefill, redial and the guarded call.
import { router, useLocalSearchParams } from 'expo-router';
import { Phone } from 'lucide-react-native';
import React, { useCallback, useEffect, useState } from 'react';
import { Pressable, View, type LayoutChangeEvent } from 'react-native';

import { isDesktopShell } from '../../desktop/platform';
import { usePreferences } from '../../src/preferences';
import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { useHaptic } from '../../ui/hooks';
import { onWhite, useInk } from '../../ui/ink';
import { useSingleFlight } from '../../ui/useSingleFlight';
import { openInCallScreen, placeGuardedCall, useMakeCallWithGuards } from '../calls/callGuards';
import { isEmergencyDialCode } from '../calls/dialTarget';
import { useSipFields } from '../SipProvider';
import type { SipStatus } from '../types';
import { zeroBecomesPlus } from './parts/callRules';
import { DialpadScreen } from './DialpadScreen';
import { useDialpadKeyboard } from './parts/useDialpadKeyboard';
import { useInboundDialParam } from './parts/useInboundDialParam';

// the medium pad with its display and call button needs about this much height
const COMPACT_BELOW_PX = 560;

export interface DialButtonState {
  canCall: boolean;
  canRedial: boolean;
}

export function dialButtonState(o: {
  digits: string;
  busy: boolean;
  sipStatus: SipStatus;
  isOtherTabActive: boolean;
  inShell: boolean;
  lastDialedNumber: string | null | undefined;
}): DialButtonState {
  const registered = o.sipStatus === 'registered';
  const canCall = o.digits.length > 0 && !o.busy && (isEmergencyDialCode(o.digits) || registered || (o.isOtherTabActive && !o.inShell));
  const canRedial = o.digits.length === 0 && !o.busy && registered && !!o.lastDialedNumber;
  return { canCall, canRedial };
}

function StatusLine({ status, onRetry }: { status: SipStatus; onRetry: () => void }) {
  const ink = useInk();
  switch (status) {
    case 'failed':
      return (
        <Pressable accessibilityRole="button" accessibilityLabel="Connection failed. Retry connection" onPress={onRetry}>
          <Text testID="dialpad-status" variant="helper" color={ink.error} style={{ textDecorationLine: 'underline' }}>
            {'Connection Failed \u2014 Tap to Retry'}
          </Text>
        </Pressable>
      );
    case 'wifi_only':
      return (
        <Text testID="dialpad-status" variant="helper" color={ink.warning}>
          {'Wi-Fi only \u2014 connect to Wi-Fi to make calls'}
        </Text>
      );
    case 'connecting':
      return (
        <Text testID="dialpad-status" variant="helper">
          {'Connecting\u2026'}
        </Text>
      );
    case 'error':
      return (
        <Text testID="dialpad-status" variant="helper">
          {'Reconnecting\u2026'}
        </Text>
      );
    default:
      return (
        <Text testID="dialpad-status" variant="helper">
          {' '}
        </Text>
      );
  }
}

export function DialpadRouteScreen() {
  const c = useColors();
  const haptic = useHaptic();
  const params = useLocalSearchParams<{ to?: string | string[]; n?: string | string[] }>();
  const { sipStatus, makeCall, prepareCall, waitCallHeard, isOtherTabActive, takeOverRegistration, retryConnection } = useSipFields(
    'sipStatus',
    'makeCall',
    'prepareCall',
    'waitCallHeard',
    'isOtherTabActive',
    'takeOverRegistration',
    'retryConnection',
  );
  const { preferences, setPreference, toggleFavorite } = usePreferences();
  const callFavorite = useSingleFlight(useMakeCallWithGuards());
  const [digits, setDigits] = useState('');
  const [busy, setBusy] = useState(false);
  // the keypad shrinks where the medium one would not leave room for the call button (the
  // narrowest window is 640 high). Only the size is kept: a new height of the same size, or the
  // zero height of a hidden tab, renders nothing again.
  const [size, setSize] = useState<'sm' | 'md'>('md');
  const onLayout = useCallback((e: LayoutChangeEvent) => {
    const h = e.nativeEvent.layout.height;
    if (h > 0) setSize(h < COMPACT_BELOW_PX ? 'sm' : 'md');
  }, []);

  useInboundDialParam(params.to, params.n, sipStatus, setDigits, () => router.setParams({ to: undefined, n: undefined }));

  // While a number is typed, the call's connection gathers, so pressing call does not wait for it.
  // It starts once the frame with the number has been drawn: making the connection takes a frame's
  // time, and a dial link's number would otherwise wait for it.
  const dialling = digits.length > 0 && sipStatus === 'registered';
  useEffect(() => {
    if (!dialling) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(prepareCall, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [dialling, digits, prepareCall]);

  const lastDialed = preferences.lastDialedNumber;
  const { canCall, canRedial } = dialButtonState({
    digits,
    busy,
    sipStatus,
    isOtherTabActive,
    inShell: isDesktopShell(),
    lastDialedNumber: lastDialed,
  });

  // a second press while a call is being placed does nothing (two quick presses, Enter then click)
  const press = useSingleFlight(async () => {
    if (canRedial && lastDialed) {
      haptic.dialpad('light');
      setDigits(lastDialed);
      return;
    }
    if (!canCall) return;
    const number = digits;
    try {
      await placeGuardedCall(number, {
        sipStatus,
        makeCall,
        waitCallHeard,
        isOtherTabActive,
        takeOverRegistration,
        setLastDialed: (n) => setPreference('lastDialedNumber', n),
        openInCall: () => {
          setDigits('');
          openInCallScreen();
        },
        haptic: () => {
          setBusy(true);
          haptic.dialpad('medium');
        },
      });
    } finally {
      setBusy(false);
    }
  });

  const onDigit = useCallback((k: string) => setDigits((d) => d + k), []);
  const onBackspace = useCallback(() => {
    haptic.dialpad('light');
    setDigits((d) => d.slice(0, -1));
  }, [haptic]);
  const onClearAll = useCallback(() => {
    haptic.dialpad('medium');
    setDigits('');
  }, [haptic]);
  const onLongPressZero = useCallback(() => setDigits(zeroBecomesPlus), []);

  useDialpadKeyboard({
    onDigit,
    onBackspace,
    onClearAll,
    onLongPressZero,
    onSubmit: () => {
      if (canCall || canRedial) void press();
    },
  });

  const enabled = canCall || canRedial;
  const wifiOnly = sipStatus === 'wifi_only';
  // the success green in the shade a white icon stands out on
  const background = enabled ? onWhite(c.semantic.success, { icon: true }) : wifiOnly ? `${c.semantic.warning}33` : c.bg.elevated;
  return (
    <View style={{ flex: 1 }} onLayout={onLayout}>
      <DialpadScreen
        digits={digits}
        showCursor
        onBackspace={onBackspace}
        onClearAll={onClearAll}
        favorites={preferences.favorites}
        onFavoritePress={(n) => void callFavorite(n)}
        onFavoriteLongPress={(n) => {
          haptic.ui('medium');
          toggleFavorite(n);
        }}
        onDigit={onDigit}
        onLongPressZero={onLongPressZero}
        showLetters
        playTone
        size={size}
        action={{
          icon: <Phone size={30} color={enabled ? '#FFFFFF' : c.text.disabled} fill={enabled ? '#FFFFFF' : 'transparent'} />,
          backgroundColor: background,
          onPress: () => void press(),
          disabled: !enabled,
          accessibilityLabel: canRedial ? 'Redial last number' : 'Call',
          statusText: <StatusLine status={sipStatus} onRetry={() => void retryConnection()} />,
        }}
      />
    </View>
  );
}
