// Placeholder rows while a list loads, breathing unless motion is reduced.
import React, { useEffect, useRef } from 'react';
import { Animated, StyleSheet, View } from 'react-native';

import { useReducedMotion } from '../hooks';
import { useColors } from '../ThemeProvider';
import { radius, spacing } from '../tokens';

export function ListSkeleton({ rows = 5 }: { rows?: number }) {
  const c = useColors();
  const reduced = useReducedMotion();
  const opacity = useRef(new Animated.Value(0.6)).current;
  useEffect(() => {
    if (reduced) {
      opacity.setValue(0.6);
      return;
    }
    opacity.setValue(0.4);
    const loop = Animated.loop(
      Animated.sequence([
        Animated.timing(opacity, { toValue: 0.8, duration: 600, useNativeDriver: false }),
        Animated.timing(opacity, { toValue: 0.4, duration: 600, useNativeDriver: false }),
      ]),
    );
    loop.start();
    return () => loop.stop();
  }, [opacity, reduced]);
  const bar = (w: `${number}%`) => ({ height: 13, width: w, borderRadius: radius.sm, backgroundColor: c.bg.elevated });
  return (
    <Animated.View accessible accessibilityRole="progressbar" accessibilityLabel="Loading" style={{ opacity }}>
      {Array.from({ length: rows }, (_, i) => (
        <View
          key={i}
          style={{
            flexDirection: 'row',
            alignItems: 'center',
            paddingHorizontal: 16,
            paddingVertical: 12,
            gap: spacing.md,
            borderTopWidth: StyleSheet.hairlineWidth,
            borderTopColor: c.border.default,
          }}
        >
          <View style={{ width: 44, height: 44, borderRadius: 22, backgroundColor: c.bg.elevated }} />
          <View style={{ flex: 1, gap: 6 }}>
            <View style={bar('55%')} />
            <View style={bar('80%')} />
          </View>
        </View>
      ))}
    </Animated.View>
  );
}
