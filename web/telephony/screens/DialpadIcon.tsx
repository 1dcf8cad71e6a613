// The keypad glyph of the in-call screen: a three-by-three grid of dots with one more centred below,
// as a phone's keypad has its 0 under the middle column.
import React from 'react';
import { StyleSheet, View } from 'react-native';

const DOT = 5;
const GAP = 3;

export function DialpadIcon({ color = '#FFFFFF' }: { color?: string }) {
  return (
    <View testID="dialpad-icon" aria-hidden importantForAccessibility="no-hide-descendants" style={styles.grid}>
      {Array.from({ length: 10 }, (_, i) => (
        <View key={i} style={[styles.dot, { backgroundColor: color }]} />
      ))}
    </View>
  );
}

const styles = StyleSheet.create({
  // three dots to a row; the tenth wraps alone and is centred
  grid: { width: 3 * DOT + 2 * GAP, flexDirection: 'row', flexWrap: 'wrap', justifyContent: 'center', gap: GAP },
  dot: { width: DOT, height: DOT, borderRadius: DOT / 2 },
});
