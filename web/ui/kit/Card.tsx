// The kit's card: a bordered surface, pressable when given a press action.
import React from 'react';
import { Pressable, StyleProp, View, ViewStyle } from 'react-native';

import { useHaptic } from '../hooks';
import { useColors } from '../ThemeProvider';
import { radius, spacing } from '../tokens';

export function Card({
  children,
  variant = 'default',
  onPress,
  style,
}: {
  children?: React.ReactNode;
  variant?: 'default' | 'elevated';
  onPress?: () => void;
  style?: StyleProp<ViewStyle>;
}) {
  const c = useColors();
  const haptic = useHaptic();
  const look: ViewStyle = {
    borderRadius: radius.xl,
    borderWidth: 1,
    borderColor: c.border.default,
    padding: spacing.lg,
    backgroundColor: variant === 'elevated' ? c.bg.elevated : c.bg.surface,
  };
  if (!onPress) return <View style={[look, style]}>{children}</View>;
  return (
    <Pressable
      onPress={() => {
        haptic.ui();
        onPress();
      }}
      style={({ pressed }) => [look, { opacity: pressed ? 0.75 : 1 }, style]}
    >
      {children}
    </Pressable>
  );
}
