// The web form of accessibilityHint (dropped on the web): a visually hidden text a control points
// at with aria-describedby. The hint must name a keyboard path too, since accessibility actions
// do nothing on the web.
import React, { useId } from 'react';
import { StyleSheet, Text } from 'react-native';

/** A stable id for one control's hint. */
export function useHintId(): string {
  return `hint-${useId().replace(/[^A-Za-z0-9_-]/g, '')}`;
}

export function HiddenHint({ id, text }: { id: string; text: string }) {
  return (
    <Text nativeID={id} aria-hidden style={styles.hidden}>
      {text}
    </Text>
  );
}

const styles = StyleSheet.create({
  hidden: { position: 'absolute', width: 1, height: 1, margin: -1, overflow: 'hidden', opacity: 0 },
});
