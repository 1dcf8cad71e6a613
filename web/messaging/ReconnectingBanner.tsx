// "Live updates paused" strip: shown once the socket has been down for 3 s while the device is online.
import React, { useEffect, useState } from 'react';
import { StyleSheet, Text, View } from 'react-native';

import { useIsOffline } from '../ui/OfflineBanner';
import { useColors } from '../ui/ThemeProvider';
import { typography } from '../ui/tokens';
import { useSocket } from './frame';

export const RECONNECTING_DELAY_MS = 3000;
export const RECONNECTING_TEXT = 'Reconnecting — messages may be delayed';

export function ReconnectingBanner() {
  const { isConnected } = useSocket();
  const offline = useIsOffline();
  const c = useColors();
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (isConnected || offline) {
      setShown(false);
      return;
    }
    const t = setTimeout(() => setShown(true), RECONNECTING_DELAY_MS);
    return () => clearTimeout(t);
  }, [isConnected, offline]);
  if (!shown) return null;
  return (
    <View
      testID="reconnecting-banner"
      accessibilityRole="alert"
      accessibilityLiveRegion="polite"
      aria-live="polite"
      style={[styles.strip, { backgroundColor: c.semantic.warning }]}
    >
      <Text maxFontSizeMultiplier={1.6} style={styles.text}>
        {RECONNECTING_TEXT}
      </Text>
    </View>
  );
}

const styles = StyleSheet.create({
  strip: { paddingVertical: 6, paddingHorizontal: 16, alignItems: 'center' },
  text: { color: '#1a1a1a', fontSize: typography.size.xs, fontFamily: typography.family.medium },
});
