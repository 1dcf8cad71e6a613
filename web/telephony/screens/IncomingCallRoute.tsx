// "/incoming-call": a hand-over route that forwards once to the in-call screen (or the tabs on decline).
import { Redirect, router, useLocalSearchParams } from 'expo-router';
import React, { useEffect, useRef } from 'react';
import { ActivityIndicator, View } from 'react-native';

import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { spacing } from '../../ui/tokens';

export function IncomingCallRoute() {
  const c = useColors();
  const { action } = useLocalSearchParams<{ action?: string | string[] }>();
  const done = useRef(false);
  // Only the first parameters count: a later run finds it done.
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    router.replace(action === 'decline' ? '/(tabs)' : '/in-call');
  }, [action]);
  return (
    <View
      accessible
      accessibilityLabel="Connecting call"
      accessibilityLiveRegion="polite"
      aria-live="polite"
      style={{ flex: 1, alignItems: 'center', justifyContent: 'center', backgroundColor: c.bg.page, gap: spacing.md }}
    >
      <ActivityIndicator size="large" color={c.text.helper} />
      <Text variant="helper">{'Connecting\u2026'}</Text>
    </View>
  );
}

// "/webrtc-test" exists in the route table but only leads home in this build.
export function WebRtcTestScreen() {
  return <Redirect href="/" />;
}
