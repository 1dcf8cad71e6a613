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

export interface Hint {
  /** For the control: the hint as React Native's prop, and on the web the id of the text that describes it. */
  props: { accessibilityHint?: string; 'aria-describedby'?: string };
  /** The hidden text, placed beside the control; null without a hint. */
  element: React.ReactElement | null;
}

/** One control's hint, the same text in both forms; without a text, nothing. */
export function useHint(text: string | undefined): Hint {
  const id = useHintId();
  if (!text) return { props: {}, element: null };
  return { props: { accessibilityHint: text, 'aria-describedby': id }, element: <HiddenHint id={id} text={text} /> };
}

const styles = StyleSheet.create({
  hidden: { position: 'absolute', width: 1, height: 1, margin: -1, overflow: 'hidden', opacity: 0 },
});
