// The web form of announceForAccessibility (which does nothing on the web): a visually hidden
// polite live region that is always mounted, so a change of its text is spoken.
import React from 'react';
import { StyleSheet, Text } from 'react-native';

export function PoliteAnnouncement({ text, testID }: { text: string | null; testID?: string }) {
  return (
    <Text testID={testID} role="status" aria-live="polite" accessibilityLiveRegion="polite" style={styles.hidden}>
      {text ?? ''}
    </Text>
  );
}

const styles = StyleSheet.create({
  hidden: {
    position: 'absolute',
    width: 1,
    height: 1,
    margin: -1,
    padding: 0,
    overflow: 'hidden',
    opacity: 0,
    borderWidth: 0,
  },
});
