// The full-screen covers of the app lock and the keyguard: they lie above every screen and take every
// press, so nothing beneath them can be reached until they go.
import { Lock } from 'lucide-react-native';
import React from 'react';
import { StyleSheet, View } from 'react-native';

import { Button } from '../ui/kit';
import { Text } from '../ui/Text';
import { useColors } from '../ui/ThemeProvider';
import { spacing } from '../ui/tokens';

export interface CoverAction {
  label: string;
  accessibilityLabel?: string;
  onPress: () => void;
  variant?: 'primary' | 'secondary' | 'ghost';
}

export function LockCover({
  title,
  message,
  actions,
  testID,
  above,
}: {
  title: string;
  message: string;
  actions: CoverAction[];
  testID: string;
  above?: boolean;
}) {
  const c = useColors();
  return (
    <View
      testID={testID}
      accessibilityViewIsModal
      style={[StyleSheet.absoluteFill, styles.cover, { backgroundColor: c.bg.page, zIndex: above ? 1001 : 1000 }]}
    >
      <Lock size={40} color={c.text.helper} />
      <Text variant="heading" accessibilityRole="header" style={styles.center}>
        {title}
      </Text>
      <Text variant="helper" style={styles.center}>
        {message}
      </Text>
      {actions.map((a) => (
        <Button
          key={a.label}
          label={a.label}
          accessibilityLabel={a.accessibilityLabel}
          variant={a.variant ?? 'primary'}
          onPress={a.onPress}
          style={styles.button}
        />
      ))}
    </View>
  );
}

/** The non-interactive overlay shown while the app is not in front and privacy is wanted. */
export function PrivacyCover() {
  const c = useColors();
  return (
    <View
      testID="app-lock-privacy-cover"
      pointerEvents="none"
      style={[StyleSheet.absoluteFill, styles.cover, { backgroundColor: c.bg.page, zIndex: 1000 }]}
    >
      <Lock size={40} color={c.text.helper} />
    </View>
  );
}

const styles = StyleSheet.create({
  cover: { alignItems: 'center', justifyContent: 'center', padding: spacing['2xl'], gap: spacing.md },
  center: { textAlign: 'center' },
  button: { alignSelf: 'stretch' },
});
