// "No internet connection" strip shown above every screen while the network is known to be down.
import React, { useEffect, useState } from 'react';
import { StyleSheet, Text, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';

import { onNetStateChange } from '../desktop/connectivity';
import { useColors } from './ThemeProvider';
import { typography } from './tokens';

export function useIsOffline(): boolean {
  const [offline, setOffline] = useState(false);
  useEffect(() => onNetStateChange((s) => setOffline(s.isConnected === false)), []);
  return offline;
}

export function OfflineBanner() {
  const offline = useIsOffline();
  const c = useColors();
  const insets = useSafeAreaInsets();
  if (!offline) return null;
  return (
    <View
      testID="offline-banner"
      accessibilityRole="alert"
      accessibilityLiveRegion="polite"
      style={[styles.strip, { backgroundColor: c.semantic.error, paddingTop: insets.top > 0 ? insets.top : 8 }]}
    >
      <Text maxFontSizeMultiplier={1.6} style={styles.text}>
        No internet connection
      </Text>
    </View>
  );
}

const styles = StyleSheet.create({
  strip: { paddingBottom: 8, paddingHorizontal: 16, alignItems: 'center', zIndex: 1000 },
  text: { color: '#ffffff', fontSize: typography.size.sm, fontFamily: typography.family.medium },
});
