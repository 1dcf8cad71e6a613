import React from 'react';
import { ActivityIndicator, StyleSheet, View } from 'react-native';

import { Text } from '../../ui/Text';
import { useColors } from '../../ui/ThemeProvider';
import { brand, spacing } from '../../ui/tokens';
import { useAuth } from '../AuthProvider';
import { SESSION_OFFLINE_MESSAGE } from '../queryClient';

// The start route: shown while the session restores, or while it waits for
// the service to come back. The session gate moves the user on from here.
export default function StartScreen() {
  const { sessionOffline } = useAuth();
  const colors = useColors();
  return (
    <View style={[styles.page, { backgroundColor: colors.bg.page }]}>
      {sessionOffline ? (
        <View
          accessible
          accessibilityRole="alert"
          accessibilityLiveRegion="polite"
          accessibilityLabel={SESSION_OFFLINE_MESSAGE}
          style={styles.offline}
          testID="session-offline"
        >
          <Text style={styles.message}>{SESSION_OFFLINE_MESSAGE}</Text>
          <ActivityIndicator size="small" color={brand.coral} />
        </View>
      ) : (
        <ActivityIndicator size="large" color={brand.coral} testID="session-loading" />
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: spacing['2xl'] },
  offline: { alignItems: 'center', gap: spacing.md },
  message: { textAlign: 'center' },
});
